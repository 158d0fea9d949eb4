#pragma once

// Hashes, random bytes and base64 over libsodium.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarnwick::crypto {

using Bytes = std::vector<std::uint8_t>;

std::array<std::uint8_t, 32> sha256(std::string_view data);
std::array<std::uint8_t, 64> sha512(std::string_view data);
// Lower-case hexadecimal SHA-256 of the bytes.
std::string sha256Hex(std::string_view data);

std::string hexLower(const std::uint8_t *data, std::size_t size);
std::string hexLower(const Bytes &bytes);
std::optional<Bytes> fromHex(std::string_view hex);

Bytes randomBytes(std::size_t count);

// Standard base64 with padding.
std::string base64Encode(const std::uint8_t *data, std::size_t size);
std::string base64Encode(std::string_view data);
std::string base64Encode(const Bytes &bytes);
// Strict standard base64 (padding required, no whitespace); nothing on any fault.
std::optional<Bytes> base64Decode(std::string_view text);

} // namespace tarnwick::crypto
