#pragma once

// A printing option of the canonical form for peers that expect every solidus escaped: the
// companion tool's bridge compares request bodies as its own encoder writes them.

#include "TarnwickProtocol/Core/CanonicalJSON.h"

#include <string>

namespace tarnwick {

// The canonical text of the value with every "/" written as "\/".
std::string canonicalEscapingSolidus(const JSONValue &value);

} // namespace tarnwick
