#pragma once

// How often the awareness summary is read on its own, in whole minutes; 0 means never.

#include <QString>

namespace overbrow {

class UserDefaults;

struct AwarenessCheckSetting {
    static inline const QString minutesKey =
        QStringLiteral("app.vantrel.notch.awarenessCheckMinutes");
    static constexpr int maxMinutes = 1440;

    explicit AwarenessCheckSetting(UserDefaults &defaults) : defaults(&defaults) {}

    // The stored integer clamped to 0…1440: absent, 0 or negative gives 0.
    int minutes() const;
    // Stored unchanged.
    void setMinutes(qint64 minutes) const;

    UserDefaults *defaults;
};

} // namespace overbrow
