/*
 * Builds the replay tests' records from plain seconds and a session key, converting times through
 * at(). Entries and steps get a fresh random id on creation, so a test that needs matching ids
 * must copy them. History::add instead sends a hook row through a real store, which makes the
 * records itself.
 */
#include "Replay/ReplayTestSupport.h"

#include "Awareness/AwarenessShots.h"

#include "Overbrow/Design/NotchChrome.h"

#include <chrono>

using namespace overbrow;

namespace replaytest {

RegistrySession session(const RegistrySessionKey &key, RegistrySession::State state, double last,
                        bool live, std::optional<std::string> sessionID) {
    // The second time lies 60 seconds before the last one, so a last of 100 goes with 40.
    return RegistrySession::make(key, state, at(last), tarnwick::HookEventKind::preToolUse,
                                 std::move(sessionID), at(last - 60), std::nullopt, std::nullopt,
                                 live);
}

HistoryEntry entry(double seconds, tarnwick::HookEventKind kind, std::optional<std::string> tool,
                   std::string summary, std::optional<HistoryOutcome> outcome,
                   const RegistrySessionKey &key) {
    // Working folder and detail stay empty; a test that needs them sets them on the result.
    return HistoryEntry::make(QUuid::createUuid(), at(seconds), key.agent, key.pid, key.tty,
                              std::nullopt, kind, std::move(tool), summary, std::move(outcome),
                              std::nullopt, std::nullopt, std::nullopt);
}

SessionStep step(double seconds, std::int64_t seq, std::optional<std::string> tool,
                 std::string status, std::optional<std::string> input,
                 std::optional<std::string> output, const RegistrySessionKey &key) {
    SessionStep s;
    s.entryId = QUuid::createUuid();
    s.timestamp = at(seconds);
    s.agent = key.agent;
    s.pid = key.pid;
    s.tty = key.tty;
    // The kind is fixed, whatever tool is given.
    s.kind = tarnwick::HookEventKind::preToolUse;
    s.toolName = std::move(tool);
    s.seq = seq;
    s.input = std::move(input);
    s.output = std::move(output);
    s.status = std::move(status);
    return s;
}

void saveShot(QWidget *widget, const QString &name) {
    awarenesstest::saveShot(widget, name, NotchChrome::fill());
}

HookFeedEntry History::add(double seconds, tarnwick::HookEventKind kind,
                           std::optional<std::string> tool, std::string summary,
                           const RegistrySessionKey &key) {
    HookFeedEntry row = agentstest::entry(key, kind, seconds, std::move(summary),
                                          R"({"tool_input":{"command":"ls"}})");
    // The tool must be set before absorb, since the store reads the row there.
    row.toolName = std::move(tool);
    store.absorb({row});
    return row;
}

} // namespace replaytest
