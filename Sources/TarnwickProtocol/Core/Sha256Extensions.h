#pragma once

// SHA-256 on the processor's own SHA instructions (x86 SHA extensions), which hash a record
// line about ten times faster than portable code. `crypto::sha256` uses it where the
// processor has them and libsodium elsewhere; both give the same digest.

#include <array>
#include <cstdint>
#include <string_view>

namespace tarnwick::crypto {

// True when this processor has the SHA extensions (and the SSE levels the code needs).
bool haveSha256Extensions();
// Only where haveSha256Extensions() is true.
std::array<std::uint8_t, 32> sha256WithExtensions(std::string_view data);

} // namespace tarnwick::crypto
