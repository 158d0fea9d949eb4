#pragma once

// The map file that keeps the session-to-investigation links across restarts:
// `session-investigations.json` in the bridge folder of the application folder, one JSON
// object {"sessions": {<external id>: <investigation id>}}, written to a private temporary
// file and moved into place.

#include "Overbrow/Foundation/UnreadableFile.h"
#include "Overbrow/LedgerViewer/DesktopBridge.h"

#include <QString>

#include <functional>
#include <map>
#include <optional>

namespace overbrow {

class BridgeInvestigationStore {
public:
    using Clock = std::function<IntakeTime()>;

    static inline const QString fileName = QStringLiteral("session-investigations.json");
    static inline const QString temporaryName = QStringLiteral("session-investigations.tmp");

    // `clock` names the file that an unreadable map is moved aside to.
    explicit BridgeInvestigationStore(QString directory, Clock clock = {});

    // The bridge folder of the application folder of the given home (the user's when none).
    static QString defaultDirectory(const std::optional<QString> &home = std::nullopt);

    const QString &directory() const { return directory_; }
    const std::optional<QString> &lastError() const { return lastError_; }
    const std::map<QString, QString> &entries() const { return entries_; }

    // Reads the map file into `entries` and returns it; a missing file gives the empty map.
    std::map<QString, QString> load();
    // Sets one link and saves the file.
    void set(const QString &externalId, const QString &investigationId);

private:
    void save();
    // A map file that could not be read is kept beside the new one rather than overwritten:
    // its links may still be wanted.
    bool moveUnreadableAside();

    QString directory_;
    Clock clock_;
    std::optional<QString> lastError_;
    std::map<QString, QString> entries_;
    UnreadableFile unreadable_;
};

} // namespace overbrow
