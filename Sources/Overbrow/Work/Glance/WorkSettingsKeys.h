#pragma once

#include <QString>

namespace overbrow {

class UserDefaults;

// One on/off Work setting bound to its key: reading answers the stored Boolean, or the default
// while the key holds none (the default itself is never written); setting stores it at once.
struct WorkStoredBool {
    QString key;
    bool fallback;

    bool get(const UserDefaults &defaults) const;
    void set(UserDefaults &defaults, bool value) const;
};

// The same for a text setting.
struct WorkStoredText {
    QString key;
    QString fallback;

    QString get(const UserDefaults &defaults) const;
    void set(UserDefaults &defaults, const QString &value) const;
};

// The Work settings with their keys and defaults.
namespace WorkSettingsKeys {

extern const WorkStoredText appearance;
extern const WorkStoredBool showInMenuBar;
extern const WorkStoredText repository;
extern const WorkStoredText opener;
extern const WorkStoredText defaultAgent;
extern const WorkStoredBool alertNeedsYou;
extern const WorkStoredBool alertFinished;
extern const WorkStoredBool alertInterrupted;
extern const WorkStoredBool alertSound;
extern const WorkStoredBool autoRefresh;
// Whether the next launch starts the notch shell (read only at launch).
extern const WorkStoredBool notchShell;

// Every Work setting's key starts with this.
inline const QString prefix = QStringLiteral("tarnwick.desktop.");

} // namespace WorkSettingsKeys

} // namespace overbrow
