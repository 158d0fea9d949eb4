// Any bytes that parse must print to canonical text that parses again to the same canonical
// text: the printer's output is always valid input, and printing is a fixed point. Parts moved
// out of a read document live in its arena until the last of them is gone, so they must print
// as before once the document itself is destroyed.

#include "TarnwickProtocol/Core/CanonicalJSON.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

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
    std::vector<std::pair<std::string, tarnwick::JSONValue>> parts;
    {
        std::optional<tarnwick::JSONValue> document = *tarnwick::JSONValue::parseBytes(bytes);
        if (auto *array = document->arrayValue()) {
            for (auto &element : *array) {
                std::string text = element.canonical();
                parts.emplace_back(std::move(text), std::move(element));
            }
        } else if (auto *object = document->objectValue()) {
            for (const std::string &key : object->keys()) {
                tarnwick::JSONValue *value = object->find(key);
                std::string text = value->canonical();
                parts.emplace_back(std::move(text), std::move(*value));
            }
        }
        document.reset();
    }
    for (const auto &[before, part] : parts) {
        if (part.canonical() != before) {
            std::fprintf(stderr, "a part moved out of its document changed:\n%s\n%s\n",
                         before.c_str(), part.canonical().c_str());
            std::abort();
        }
    }
    return 0;
}
