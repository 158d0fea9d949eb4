/*
 * Hashes bytes, makes random ones and converts between bytes and hex or base64 text. Each function
 * that calls libsodium runs ensureSodium first, so callers need no set-up step, but an
 * initialisation failure reaches them as an exception. The string and vector overloads of the
 * encoders forward to the pointer-and-size forms, which do the work. The decoders answer malformed
 * text with nullopt and never with a partial result.
 */
#include "TarnwickProtocol/Core/Crypto.h"

#include "TarnwickProtocol/Core/Sha256Extensions.h"

#include <sodium.h>

#include <stdexcept>

namespace tarnwick::crypto {

namespace {
void ensureSodium() {
    // The static runs sodium_init once, even when several threads arrive together, and keeps the
    // outcome: after a failure every later call throws too.
    static const bool ready = sodium_init() >= 0;
    if (!ready)
        throw std::runtime_error("libsodium failed to initialise");
}
} // namespace

std::array<std::uint8_t, 32> sha256(std::string_view data) {
    if (haveSha256Extensions())
        return sha256WithExtensions(data);
    ensureSodium();
    std::array<std::uint8_t, 32> out{};
    crypto_hash_sha256(out.data(), reinterpret_cast<const unsigned char *>(data.data()),
                       data.size());
    return out;
}

std::array<std::uint8_t, 64> sha512(std::string_view data) {
    ensureSodium();
    std::array<std::uint8_t, 64> out{};
    crypto_hash_sha512(out.data(), reinterpret_cast<const unsigned char *>(data.data()),
                       data.size());
    return out;
}

std::string sha256Hex(std::string_view data) {
    const auto h = sha256(data);
    return hexLower(h.data(), h.size());
}

std::string hexLower(const std::uint8_t *data, std::size_t size) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string out(size * 2, '\0');
    for (std::size_t i = 0; i < size; ++i) {
        out[2 * i] = digits[data[i] >> 4];
        out[2 * i + 1] = digits[data[i] & 0xF];
    }
    return out;
}

std::string hexLower(const Bytes &bytes) {
    return hexLower(bytes.data(), bytes.size());
}

// Reads two digits per byte, in either case: "fF" gives 15 << 4 | 15 = 255. Empty text gives an
// empty vector, not nullopt.
std::optional<Bytes> fromHex(std::string_view hex) {
    if (hex.size() % 2 != 0)
        return std::nullopt;
    auto nibble = [](char c) -> int {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        return -1;
    };
    Bytes out;
    out.reserve(hex.size() / 2);
    for (std::size_t i = 0; i < hex.size(); i += 2) {
        const int hi = nibble(hex[i]), lo = nibble(hex[i + 1]);
        if (hi < 0 || lo < 0)
            return std::nullopt;
        out.push_back(static_cast<std::uint8_t>(hi << 4 | lo));
    }
    return out;
}

Bytes randomBytes(std::size_t count) {
    if (count == 0)
        return {}; // an empty vector may have no storage to hand to libsodium
    ensureSodium();
    Bytes out(count);
    randombytes_buf(out.data(), out.size());
    return out;
}

std::string base64Encode(const std::uint8_t *data, std::size_t size) {
    ensureSodium();
    // The library's length counts the NUL it writes, so the string needs room for it: 3 bytes take
    // 5 characters here and end as 4.
    std::string out(sodium_base64_encoded_len(size, sodium_base64_VARIANT_ORIGINAL), '\0');
    sodium_bin2base64(out.data(), out.size(), data, size, sodium_base64_VARIANT_ORIGINAL);
    out.resize(out.size() - 1); // the terminating NUL
    return out;
}

std::string base64Encode(std::string_view data) {
    return base64Encode(reinterpret_cast<const std::uint8_t *>(data.data()), data.size());
}

std::string base64Encode(const Bytes &bytes) {
    return base64Encode(bytes.data(), bytes.size());
}

std::optional<Bytes> base64Decode(std::string_view text) {
    ensureSodium();
    if (text.size() % 4 != 0)
        return std::nullopt;
    // Four characters give at most three bytes; the extra one keeps the buffer non-empty for empty
    // text.
    Bytes out(text.size() / 4 * 3 + 1);
    std::size_t written = 0;
    const char *end = nullptr;
    if (sodium_base642bin(out.data(), out.size(), text.data(), text.size(), nullptr, &written, &end,
                          sodium_base64_VARIANT_ORIGINAL) != 0)
        return std::nullopt;
    // Since an end pointer is passed, libsodium can stop at a foreign character and still return
    // success; this comparison refuses such text.
    if (end != text.data() + text.size())
        return std::nullopt;
    out.resize(written);
    return out;
}

} // namespace tarnwick::crypto
