#pragma once

#include "Overbrow/Workspace/TarnwickHarnessID.h"

#include <QString>

#include <set>

namespace overbrow {

class UserDefaults;

using TarnwickHarnessSet = std::set<TarnwickHarnessID>;

// The user's answer to the first-run question of the agent connector, and every later
// per-agent choice, kept in the user defaults. It caches nothing, so two stores over the same
// defaults always agree.
struct WorkConsentStore {
    UserDefaults *defaults;

    explicit WorkConsentStore(UserDefaults &store) : defaults(&store) {}

    static inline const QString consentVersionKey =
        QStringLiteral("tarnwick.desktop.consentVersion");
    static inline const QString allowedAgentsKey = QStringLiteral("tarnwick.desktop.allowedAgents");
    static inline const QString disconnectedAgentsKey =
        QStringLiteral("tarnwick.desktop.disconnectedAgents");
    static inline const QString listSessionsKey = QStringLiteral("tarnwick.desktop.listSessions");

    // Stores the consent dialog's answer; the version goes last.
    void record(const TarnwickHarnessSet &offered, const TarnwickHarnessSet &allowed,
                bool listsSessions) const;
    void allow(TarnwickHarnessID harness) const;
    void disallow(TarnwickHarnessID harness) const;
    // Consent answered, the harness allowed and not disconnected.
    bool mayAutoConnect(TarnwickHarnessID harness) const;

    // A missing key, or a value that is not an array of strings, is the empty set; strings
    // that name no harness are skipped.
    TarnwickHarnessSet agents(const QString &key) const;
    void save(const TarnwickHarnessSet &harnesses, const QString &key) const;

    // A stored version of 1 or more means the question was answered; missing reads as 0.
    qint64 consentVersion() const;
    bool consentAnswered() const { return consentVersion() >= 1; }
    // The stored list-sessions choice, false before consent.
    bool listsSessions() const;
};

} // namespace overbrow
