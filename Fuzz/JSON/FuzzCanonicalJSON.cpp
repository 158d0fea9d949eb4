// Any bytes that parse must print to canonical text that parses again to the same canonical
// text: the printer's output is always valid input, and printing is a fixed point.

#include "TarnwickProtocol/Core/CanonicalJSON.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char *>(data), size);
    const auto parsed = tarnwick::JSONValue::parseBytes(bytes);
    if (!parsed)
        return 0;
    const std::string first = parsed->canonical();
    const auto again = tarnwick::JSONValue::parseBytes(first);
    if (!again) {
        std::fprintf(stderr, "canonical text does not parse: %s\n", again.error().reason.c_str());
        std::abort();
    }
    const std::string second = again->canonical();
    if (second != first) {
        std::fprintf(stderr, "canonical text changed on re-parsing:\n%s\n%s\n", first.c_str(),
                     second.c_str());
        std::abort();
    }
    return 0;
}
