/*
 * Writes the token counts as a JSON object; both members are present even when zero.
 */
#include "Overbrow/Assistant/AssistantChat.h"

namespace overbrow {

tarnwick::JSONValue AssistantUsage::toJSON() const {
    return tarnwick::JSONValue::object({{"inputTokens", tarnwick::JSONValue(inputTokens)},
                                        {"outputTokens", tarnwick::JSONValue(outputTokens)}});
}

} // namespace overbrow
