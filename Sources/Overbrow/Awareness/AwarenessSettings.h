#pragma once

// The privacy switch of every awareness surface. It lives only in the user defaults, so every
// surface that reads it sees the same value.

#include <QString>

namespace overbrow {

class UserDefaults;

struct AwarenessSettings {
    static inline const QString hideDetailsKey = QStringLiteral("app.vantrel.notch.hideDetails");

    explicit AwarenessSettings(UserDefaults &defaults) : defaults(&defaults) {}

    // False when the key is absent.
    bool hideDetails() const;
    void setHideDetails(bool hide) const;

    UserDefaults *defaults;
};

} // namespace overbrow
