#pragma once

// The model behind the search: what the shell holds (shelf items, approval receipts, hook
// events, queued follow-ups and sessions) as one flat list of held items; a search by words
// with fixed scores and order; the filter chips with their counts; and the two formatters of
// result rows. Pure functions of their arguments: nothing is stored between calls.

#include "Overbrow/Design/HeldFilter.h"
#include "Overbrow/Design/HeldItem.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>
#include <vector>

namespace overbrow {

struct ApprovalReceiptRow;
struct CaughtItem;
struct HookFeedEntry;
struct PromptQueueEntry;
struct RegistrySession;

namespace HeldIndex {

// Every shelf item, then every receipt, hook event, queued follow-up that is not cancelled and
// session, each group in its input's order.
QList<HeldItem> assemble(const QList<CaughtItem> &caught,
                         const std::vector<ApprovalReceiptRow> &receipts,
                         const std::vector<HookFeedEntry> &feed,
                         const std::vector<PromptQueueEntry> &queue,
                         const std::vector<RegistrySession> &sessions);
// The agent, the state word and the trimmed working directory (when it has one), joined by
// " · ".
QString sessionSubtitle(const RegistrySession &session);

// A blank query gives every item, newest first, undated ones last. Otherwise each word must be
// in the title (3 points) or the subtitle (1 point), case folded by lower-casing; the results
// run by score, then dated before undated, then newest first, ties in input order.
QList<HeldItem> search(const QList<HeldItem> &items, const QString &query);
// The items that pass the filter, in input order; all of them without a filter.
QList<HeldItem> applyFilter(QList<HeldItem> items, const std::optional<HeldFilter> &filter,
                            const QDateTime &now);
bool passes(const HeldItem &item, const HeldFilter &filter, const QDateTime &now);
// "Today" and "This week" (always, also with 0), then one chip per kind that an item has, in
// the kinds' order, each with its count.
QList<HeldChip> chips(const QList<HeldItem> &items, const QDateTime &now);

// At most `limit` characters: its first half, "…" and its last; unchanged for a limit of 0 or
// less, or a text that fits.
QString middleTruncate(const QString &text, int limit);
// "42s", "5m", "3h", "2d" from `from` to `to` (a time ahead counts as 0 s); "—" without a time.
QString relativeTime(const std::optional<QDateTime> &from, const QDateTime &to);

} // namespace HeldIndex

} // namespace overbrow
