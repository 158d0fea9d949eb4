/*
 * Recognises an installer focus, checking that one exists before reading its kind.
 */
#include "Overbrow/Stores/AgentsFocusConsumer.h"

namespace overbrow::AgentsFocusConsumer {

bool expandsInstaller(const std::optional<AgentsFocus> &focus) {
    return focus && focus->kind == AgentsFocus::Kind::installer;
}

} // namespace overbrow::AgentsFocusConsumer
