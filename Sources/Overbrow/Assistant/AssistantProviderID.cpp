/*
 * Converts provider ids to and from text and JSON by way of the shared enum vocabulary, whose
 * texts stand in the header in declaration order.
 */
#include "Overbrow/Assistant/AssistantProviderID.h"

namespace overbrow::AssistantProviderIDs {

std::array<AssistantProviderID, 7> allCases() {
    return tarnwick::allCases<AssistantProviderID>();
}

QString rawValue(AssistantProviderID id) {
    const std::string_view raw = tarnwick::rawValue(id);
    // The size is passed along because a string_view need not end in a null; Latin-1 is enough, as
    // the seven texts are plain ASCII.
    return QString::fromLatin1(raw.data(), static_cast<qsizetype>(raw.size()));
}

std::optional<AssistantProviderID> fromRawValue(const QString &raw) {
    return tarnwick::fromRawValue<AssistantProviderID>(raw.toStdString());
}

tarnwick::JSONValue toJSON(AssistantProviderID id) {
    return tarnwick::JSONValue(tarnwick::rawValue(id));
}

std::optional<AssistantProviderID> fromJSON(const tarnwick::JSONValue &value) {
    const std::string *text = value.stringValue();
    if (!text)
        return std::nullopt;
    return tarnwick::fromRawValue<AssistantProviderID>(*text);
}

} // namespace overbrow::AssistantProviderIDs
