/*
 * Functions over the values they are given; nothing is kept between calls, so a caller runs them
 * again whenever its input changes. The vectors they return hold copies, which stay valid when the
 * source vectors change.
 */
#include "Overbrow/Tabs/Focused/FocusedSessionModel.h"

namespace overbrow::FocusedSessionModel {

QString rawValue(Segment segment) {
    switch (segment) {
    case Segment::review:
        return QStringLiteral("review");
    case Segment::steering:
        return QStringLiteral("steering");
    case Segment::replay:
        return QStringLiteral("replay");
    }
    return {};
}

std::optional<Segment> segment(QStringView raw) {
    // Matching against rawValue keeps one table for both directions; a segment left out of
    // allSegments would have a raw value that never parses back.
    for (Segment s : allSegments)
        if (raw == rawValue(s))
            return s;
    return std::nullopt;
}

QUuid ReplayRow::id() const {
    if (const SessionStep *s = step())
        return s->entryId;
    // The payload has two alternatives, so a row that is no step holds a history entry and
    // std::get finds the right type.
    return std::get<HistoryEntry>(payload).id;
}

std::vector<ReplayRow> replayRows(const std::vector<SessionStep> &steps,
                                  const std::vector<HistoryEntry> &history) {
    std::vector<ReplayRow> rows;
    if (!steps.empty()) {
        rows.reserve(steps.size());
        for (const SessionStep &step : steps)
            rows.push_back({step});
        return rows;
    }
    rows.reserve(history.size());
    for (const HistoryEntry &entry : history)
        rows.push_back({entry});
    return rows;
}

bool isPinned(const PromptQueue::Entry &entry, const SessionKey &pin) {
    // An entry without a session is never pinned, whatever the pin.
    return entry.session && entry.session->matches(pin);
}

std::vector<PromptQueue::Entry> pinnedPrompts(const std::vector<PromptQueue::Entry> &entries,
                                              const SessionKey &pin) {
    std::vector<PromptQueue::Entry> pinned;
    for (const PromptQueue::Entry &entry : entries)
        if (isPinned(entry, pin))
            pinned.push_back(entry);
    return pinned;
}

bool hasPendingPinnedPrompt(const std::vector<PromptQueue::Entry> &entries, const SessionKey &pin) {
    for (const PromptQueue::Entry &entry : entries)
        if (entry.state == PromptQueue::EntryState::pending && isPinned(entry, pin))
            return true;
    return false;
}

} // namespace overbrow::FocusedSessionModel
