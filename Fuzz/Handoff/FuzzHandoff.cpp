// The handoff decoder and armour reader on any text: a packet that decodes encodes to bytes
// that decode to it again, bare and inside an armour (also one with CR LF line ends); the
// armour reader agrees with the rules written out plainly over whole lines, and gives no
// more payload than the decoder's cap and a byte; and the decoder looks at no byte of a text
// longer than its cap (the bytes past the cap lie on a page that may not be read, so a look
// ends the run).

#include "TarnwickProtocol/Core/UnicodeText.h"
#include "TarnwickProtocol/Handoff/HandoffArmor.h"
#include "TarnwickProtocol/Handoff/HandoffPacket.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

using namespace tarnwick;

namespace {

constexpr std::size_t kLargestInput = 1 << 20;

[[noreturn]] void fault(const char *what) {
    std::fprintf(stderr, "%s\n", what);
    std::abort();
}

// Room for `cap` readable bytes that end where an unreadable page begins.
class GuardedRoom {
public:
    explicit GuardedRoom(std::size_t cap) : cap_(cap) {
        const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
        const std::size_t readable = (cap + page - 1) / page * page;
        auto *base = static_cast<unsigned char *>(mmap(
            nullptr, readable + page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
        if (base == MAP_FAILED || mprotect(base + readable, page, PROT_NONE) != 0)
            fault("cannot map the guarded room");
        end_ = base + readable;
    }

    // A view of `size` bytes (more than the cap) whose first `cap` bytes are the start of
    // `bytes` (padded with spaces); the rest lies on the unreadable page.
    std::string_view beyondCap(std::string_view bytes, std::size_t size) const {
        unsigned char *start = end_ - cap_;
        std::memset(start, ' ', cap_);
        std::memcpy(start, bytes.data(), std::min(bytes.size(), cap_));
        return {reinterpret_cast<const char *>(start), size};
    }

private:
    std::size_t cap_;
    unsigned char *end_;
};

// The reader's rules over whole lines, each cut into its characters.
std::string_view plainTrimmedStart(std::string_view line) {
    const auto bounds = text::graphemeBounds(line);
    std::size_t k = 0;
    while (k + 1 < bounds.size()) {
        std::size_t at = bounds[k];
        if (!text::isWhitespaceOrNewline(text::nextScalar(line, at)))
            break;
        ++k;
    }
    return line.substr(bounds[k]);
}

std::optional<std::string_view> plainAfter(std::string_view line, std::string_view prefix) {
    const auto bounds = text::graphemeBounds(line);
    const auto count = text::graphemeCount(prefix);
    if (bounds.size() - 1 < count || !text::canonicallyEqual(line.substr(0, bounds[count]), prefix))
        return std::nullopt;
    return line.substr(bounds[count]);
}

std::optional<std::string_view> plainBeforeClosing(std::string_view line) {
    const auto bounds = text::graphemeBounds(line);
    if (bounds.size() - 1 < 5)
        return std::nullopt;
    const auto cut = bounds[bounds.size() - 1 - 5];
    if (!text::canonicallyEqual(line.substr(cut), "-----"))
        return std::nullopt;
    return line.substr(0, cut);
}

std::expected<Dearmored, ArmorError> plainDearmor(std::string_view input) {
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    for (std::size_t i = 0; i <= input.size(); ++i)
        if (i == input.size() || input[i] == '\n') {
            std::string_view line = input.substr(start, i - start);
            if (i < input.size() && line.ends_with('\r'))
                line.remove_suffix(1);
            lines.push_back(line);
            start = i + 1;
        }
    std::size_t begin = 0;
    std::optional<std::string_view> rest;
    for (; begin < lines.size() && !rest; ++begin)
        rest = plainAfter(plainTrimmedStart(lines[begin]), handoffBeginMarker);
    if (!rest)
        return std::unexpected(ArmorError::missingBegin);
    const auto nonce = plainBeforeClosing(*rest);
    if (!nonce)
        return std::unexpected(ArmorError::badBegin);
    std::string joined;
    for (std::size_t i = begin; i < lines.size(); ++i) {
        const auto endRest = plainAfter(plainTrimmedStart(lines[i]), handoffEndMarker);
        if (!endRest) {
            if (i > begin)
                joined += '\n';
            joined.append(lines[i]);
            continue;
        }
        const auto endNonce = plainBeforeClosing(*endRest);
        if (!endNonce)
            return std::unexpected(ArmorError::missingEnd);
        if (!text::canonicallyEqual(*endNonce, *nonce))
            return std::unexpected(ArmorError::nonceMismatch);
        bool blank = true;
        for (const char32_t c : text::scalars(joined))
            blank = blank && text::isWhitespaceOrNewline(c);
        if (blank)
            return std::unexpected(ArmorError::emptyPayload);
        joined.resize(std::min(joined.size(), handoffMaxEncodedBytes + 1));
        return Dearmored{std::string(*nonce), std::move(joined)};
    }
    return std::unexpected(ArmorError::missingEnd);
}

std::string withCarriageReturns(std::string_view text) {
    std::string out;
    for (const char c : text) {
        if (c == '\n')
            out += '\r';
        out += c;
    }
    return out;
}

// A nonce as the composer makes one: the first eight hexadecimal digits of a UUID.
std::string composerNonce(std::uint32_t seed) {
    char uuid[40];
    std::snprintf(uuid, sizeof uuid, "%08x-0000-4000-8000-000000000000", seed);
    return nonceFromUUID(uuid);
}

void checkRoundTrip(const HandoffPacket &p, const std::string &nonce) {
    const std::string bytes = p.encoded();
    const auto again = HandoffPacket::decode(bytes);
    if (bytes.size() > handoffMaxEncodedBytes) {
        // Canonical numbers can be longer than the text they were read from (1E5 is 100000).
        if (again || again.error() != HandoffPacketError::tooLarge)
            fault("an encoding beyond the cap was not refused as too large");
        return;
    }
    if (!again || !(*again == p))
        fault("a decoded packet does not decode again from its encoding");
    const std::string armored = p.armored(nonce);
    for (const std::string &text : {armored, withCarriageReturns(armored)}) {
        const auto read = dearmor(text);
        if (!read || read->json != bytes || read->nonce != cleanNonce(nonce))
            fault("an armoured packet does not read back");
    }
    const auto fromArmor = HandoffPacket::decode(dearmor(armored)->json);
    if (!fromArmor || !(*fromArmor == p))
        fault("an armoured packet does not decode to itself");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    if (size > kLargestInput)
        return 0;
    static const GuardedRoom packetRoom(handoffMaxEncodedBytes);
    const std::string_view input(reinterpret_cast<const char *>(data), size);

    std::uint32_t seed = 0;
    std::memcpy(&seed, data, std::min<std::size_t>(size, sizeof seed));
    const std::string nonce = composerNonce(seed);

    if (const auto p = HandoffPacket::decode(input))
        checkRoundTrip(*p, nonce);
    else if (size > handoffMaxEncodedBytes && p.error() != HandoffPacketError::tooLarge)
        fault("a text beyond the cap was not refused as too large");

    const auto read = dearmor(input);
    if (read != plainDearmor(input))
        fault("the armour reader and the plain rules disagree");
    if (read) {
        if (read->json.size() > handoffMaxEncodedBytes + 1)
            fault("the armour reader gave more payload than the cap and a byte");
        if (const auto p = HandoffPacket::decode(read->json))
            checkRoundTrip(*p, nonce);
    }

    // The same input at the start of a text one byte (or more) past the cap: refused as too
    // large without a look at the bytes past the cap.
    const std::size_t over = 1 + (size > 0 ? data[0] : 0);
    const auto packetText = packetRoom.beyondCap(input, handoffMaxEncodedBytes + over);
    const auto decoded = HandoffPacket::decode(packetText);
    if (decoded || decoded.error() != HandoffPacketError::tooLarge)
        fault("a text past the cap was not refused as too large");
    return 0;
}
