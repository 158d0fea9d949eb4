#pragma once

// What the replay tests share: times as seconds since 1970, sessions, history entries and
// stored steps built by hand, and a history store in a temporary folder fed with hook rows.

#include "Tabs/AgentsTestSupport.h"

#include "Overbrow/Intake/HookFeedEntry.h"
#include "Overbrow/Intake/SessionRegistry.h"
#include "Overbrow/Stores/HistoryRecords.h"
#include "Overbrow/Stores/HistoryStore.h"

#include "Support/TempDir.h"

#include <QString>

#include <optional>
#include <string>
#include <vector>

class QWidget;

namespace replaytest {

using agentstest::at;

inline const overbrow::RegistrySessionKey codexKey{"codex", 4102, "ttys002"};

overbrow::RegistrySession session(const overbrow::RegistrySessionKey &key,
                                  overbrow::RegistrySession::State state, double last,
                                  bool live = true,
                                  std::optional<std::string> sessionID = std::nullopt);

overbrow::HistoryEntry entry(double seconds, tarnwick::HookEventKind kind,
                             std::optional<std::string> tool = std::nullopt,
                             std::string summary = {},
                             std::optional<overbrow::HistoryOutcome> outcome = std::nullopt,
                             const overbrow::RegistrySessionKey &key = codexKey);

overbrow::SessionStep step(double seconds, std::int64_t seq,
                           std::optional<std::string> tool = std::nullopt,
                           std::string status = "open",
                           std::optional<std::string> input = std::nullopt,
                           std::optional<std::string> output = std::nullopt,
                           const overbrow::RegistrySessionKey &key = codexKey);

// Saves a picture of the widget as the notch draws it (on the panel's black fill) into the
// build folder's screenshots as <name>.png.
void saveShot(QWidget *widget, const QString &name);

// A history store in a folder of its own.
struct History {
    testsupport::TempDir dir;
    overbrow::HistoryStore store{dir / "history"};

    // A hook row of the session, recorded as the feed's recorder would; a tool row also
    // becomes a stored step.
    overbrow::HookFeedEntry add(double seconds, tarnwick::HookEventKind kind,
                                std::optional<std::string> tool = std::nullopt,
                                std::string summary = {},
                                const overbrow::RegistrySessionKey &key = codexKey);
};

} // namespace replaytest
