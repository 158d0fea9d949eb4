/*
 * Compares session keys loosely and converts them to and from JSON. Absent fields are left out
 * when writing and read back as absent, while one malformed member rejects the whole record rather
 * than yielding a partial key.
 */
#include "Overbrow/Intake/SessionKey.h"

namespace overbrow {

namespace {
template <typename T> bool conflicts(const std::optional<T> &a, const std::optional<T> &b) {
    return a && b && *a != *b;
}

// Absent and null give an absent text; a string gives it; anything else is a fault.
bool readOptionalString(const tarnwick::JSONValue &object, std::string_view key,
                        std::optional<std::string> &out) {
    const tarnwick::JSONValue *member = object[key];
    if (!member || member->isNull())
        return true;
    const std::string *text = member->stringValue();
    if (!text)
        return false;
    out = *text;
    return true;
}
} // namespace

// Looser than operator== and not transitive: keys with pid 7 and pid 8 both match a key without a
// pid, but not each other. It therefore cannot serve for grouping or as a map key's equality.
bool SessionKey::matches(const SessionKey &other) const {
    return agent == other.agent && !conflicts(sessionID, other.sessionID) &&
           !conflicts(pid, other.pid) && !conflicts(tty, other.tty);
}

tarnwick::JSONValue SessionKey::json() const {
    tarnwick::JSONObject object;
    object.set("agent", agent);
    if (sessionID)
        object.set("sessionID", *sessionID);
    if (pid)
        object.set("pid", static_cast<long long>(*pid));
    if (tty)
        object.set("tty", *tty);
    return object;
}

std::optional<SessionKey> SessionKey::fromJSON(const tarnwick::JSONValue &value) {
    if (!value.objectValue())
        return std::nullopt;
    const tarnwick::JSONValue *agent = value["agent"];
    if (!agent || !agent->stringValue())
        return std::nullopt;
    SessionKey key;
    key.agent = *agent->stringValue();
    if (!readOptionalString(value, "sessionID", key.sessionID) ||
        !readOptionalString(value, "tty", key.tty))
        return std::nullopt;
    // The range is checked before the narrowing cast, which would otherwise wrap: 4294967295 is
    // kept, 4294967296 and -1 reject the record, and so does a number that is not of the integer
    // kind.
    if (const tarnwick::JSONValue *pid = value["pid"]; pid && !pid->isNull()) {
        const auto number = pid->kind() == tarnwick::JSONValue::Kind::integer
                                ? pid->intValue()
                                : std::optional<std::int64_t>();
        if (!number || *number < 0 || *number > 0xFFFFFFFFLL)
            return std::nullopt;
        key.pid = static_cast<std::uint32_t>(*number);
    }
    return key;
}

} // namespace overbrow
