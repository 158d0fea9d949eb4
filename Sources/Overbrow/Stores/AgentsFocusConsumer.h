#pragma once

// Whether a focus request for the Agents tab asks for the hook installer: the one request
// that the tab consumes (a session focus is left for whoever shows that session).

#include "Overbrow/Stores/AppStore.h"

#include <optional>

namespace overbrow::AgentsFocusConsumer {

// True exactly for the installer focus; false for a session focus and for none.
bool expandsInstaller(const std::optional<AgentsFocus> &focus);

} // namespace overbrow::AgentsFocusConsumer
