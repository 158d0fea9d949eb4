// The handoff decoder and armour reader on any text: a packet that decodes encodes to bytes
// that decode to it again, bare and inside an armour; and neither reader looks at a single
// byte of a text longer than its cap (the bytes past the cap lie on a page that may not be
// read, so a look ends the run).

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
    const auto read = dearmor(armored);
    if (armored.size() > handoffMaxArmoredBytes) {
        if (read || read.error() != ArmorError::tooLarge)
            fault("an armour beyond the cap was not refused as too large");
        return;
    }
    if (!read || read->json != bytes || read->nonce != cleanNonce(nonce))
        fault("an armoured packet does not read back");
    const auto fromArmor = HandoffPacket::decode(read->json);
    if (!fromArmor || !(*fromArmor == p))
        fault("an armoured packet does not decode to itself");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    if (size > kLargestInput)
        return 0;
    static const GuardedRoom packetRoom(handoffMaxEncodedBytes);
    static const GuardedRoom armorRoom(handoffMaxArmoredBytes);
    const std::string_view input(reinterpret_cast<const char *>(data), size);

    std::uint32_t seed = 0;
    std::memcpy(&seed, data, std::min<std::size_t>(size, sizeof seed));
    const std::string nonce = composerNonce(seed);

    if (const auto p = HandoffPacket::decode(input))
        checkRoundTrip(*p, nonce);
    else if (size > handoffMaxEncodedBytes && p.error() != HandoffPacketError::tooLarge)
        fault("a text beyond the cap was not refused as too large");

    if (const auto read = dearmor(input)) {
        if (const auto p = HandoffPacket::decode(read->json))
            checkRoundTrip(*p, nonce);
    } else if (size > handoffMaxArmoredBytes && read.error() != ArmorError::tooLarge) {
        fault("a paste beyond the cap was not refused as too large");
    }

    // The same input at the start of a text one byte (or more) past each cap: refused as too
    // large without a look at the bytes past the cap.
    const std::size_t over = 1 + (size > 0 ? data[0] : 0);
    const auto packetText = packetRoom.beyondCap(input, handoffMaxEncodedBytes + over);
    const auto decoded = HandoffPacket::decode(packetText);
    if (decoded || decoded.error() != HandoffPacketError::tooLarge)
        fault("a text past the cap was not refused as too large");
    const auto armorText = armorRoom.beyondCap(input, handoffMaxArmoredBytes + over);
    const auto read = dearmor(armorText);
    if (read || read.error() != ArmorError::tooLarge)
        fault("a paste past the cap was not refused as too large");
    return 0;
}
