#include "TarnwickProtocol/Core/JSONSolidus.h"

namespace tarnwick {

std::string canonicalEscapingSolidus(const JSONValue &value) {
    // Outside texts the canonical form has no solidus (punctuation, numbers and literals
    // never hold one), and none of its escapes does, so each solidus byte is a character of
    // a key or a text; no byte of a multi-byte UTF-8 sequence equals it.
    const std::string canonical = value.canonical();
    std::string out;
    out.reserve(canonical.size() + 8);
    for (const char c : canonical) {
        if (c == '/')
            out.push_back('\\');
        out.push_back(c);
    }
    return out;
}

} // namespace tarnwick
