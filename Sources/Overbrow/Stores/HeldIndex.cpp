/*
 * Gathers five sources (caught items, approval receipts, hook events, queued prompts and sessions)
 * into one flat list of held items, then searches, filters, counts and labels that list. assemble
 * comes first; search and applyFilter each take a list and return another, so they can be chained,
 * and chips counts over whichever list it is given. Time tests take the current time from the
 * caller, so the filters and the chip counts agree when they are handed the same instant. No state
 * is kept between calls.
 */
#include "Overbrow/Stores/HeldIndex.h"

#include "Overbrow/Foundation/Text.h"
#include "Overbrow/Intake/HookFeedEntry.h"
#include "Overbrow/Intake/PromptQueue.h"
#include "Overbrow/Intake/SessionRegistry.h"
#include "Overbrow/Stores/CaughtItem.h"
#include "Overbrow/Stores/ReceiptsStore.h"

#include <algorithm>
#include <array>
#include <chrono>

namespace overbrow::HeldIndex {

namespace {

const QString &separator() {
    static const QString text = QStringLiteral(u" \u00B7 ");
    return text;
}

QString q(const std::string &text) {
    return QString::fromStdString(text);
}

// The part below a millisecond is cut off, so two items less than a millisecond apart can tie and
// then keep their list order.
QDateTime dateOf(IntakeTime time) {
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(time.time_since_epoch()).count();
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC);
}

// Gives the first line that is not empty: "\n\nfix it\nnow" moves the start past both leading
// feeds and returns "fix it". A prompt that is empty or only line feeds comes back whole.
QString firstLine(const std::string &prompt) {
    const QString text = q(prompt);
    // Lines end at line feeds counted as characters: a carriage return and the line feed after
    // it make one character, so that pair stays inside its line.
    qsizetype start = 0;
    // The loop runs one step past the last character, so that a last line without a line feed is
    // closed too; the size test comes first and keeps the index in range.
    for (qsizetype i = 0; i <= text.size(); ++i) {
        const bool ends =
            i == text.size() || (text[i] == u'\n' && (i == 0 || text[i - 1] != u'\r'));
        if (!ends)
            continue;
        if (i > start)
            return text.sliced(start, i - start);
        start = i + 1;
    }
    return text;
}

QString stateWord(RegistrySession::State state) {
    switch (state) {
    case RegistrySession::State::working:
        return QStringLiteral("working");
    case RegistrySession::State::waitingApproval:
        return QStringLiteral("waiting on you");
    case RegistrySession::State::finished:
        return QStringLiteral("finished");
    }
    return QStringLiteral("working");
}

// Dated before undated, newer before older; false when the times do not decide.
bool newerFirst(const HeldItem &a, const HeldItem &b) {
    if (a.timestamp && b.timestamp)
        return *a.timestamp > *b.timestamp;
    // Two undated items give false both ways and so count as equal, which the sort needs for a
    // consistent order.
    return a.timestamp.has_value() && !b.timestamp.has_value();
}

// The sort is stable, so items the times cannot part stay in the order they came in.
QList<HeldItem> byRecency(QList<HeldItem> items) {
    std::stable_sort(items.begin(), items.end(), newerFirst);
    return items;
}

QStringList words(const QString &query) {
    QStringList list;
    // -1 means that no word is open. The end of the text counts as white space, which closes the
    // last word, and runs of spaces yield no empty words: " fix  bug" gives "fix" and "bug".
    qsizetype start = -1;
    // Every white-space character lies in the Basic Multilingual Plane.
    for (qsizetype i = 0; i <= query.size(); ++i) {
        const bool space = i == query.size() || Text::isWhiteSpace(query.at(i).unicode());
        if (space && start >= 0) {
            list.append(query.mid(start, i - start));
            start = -1;
        } else if (!space && start < 0) {
            start = i;
        }
    }
    return list;
}

bool isASCII(QStringView text) {
    for (const QChar c : text)
        if (c.unicode() >= 0x80)
            return false;
    return true;
}

// A text as the search compares it: lower-cased, once, and only when a word asks for it. An
// ASCII text is compared letter by letter without making its lower-cased copy, which gives the
// same answer for an ASCII word.
class FoldedText {
public:
    explicit FoldedText(const QString &text) : text_(text) {}

    // The word must already be lower-cased; only the held text is folded here.
    bool contains(const QString &lowerWord) {
        if (!ascii_)
            ascii_ = isASCII(text_);
        // Both sides must be ASCII for the short way. A text with other characters needs the full
        // lower-casing, since some of them fold to ASCII letters: the Kelvin sign becomes "k".
        if (*ascii_ && isASCII(lowerWord))
            return asciiContains(lowerWord);
        if (!lowered_)
            lowered_ = text_.toLower();
        return lowered_->contains(lowerWord);
    }

private:
    bool asciiContains(QStringView word) const {
        const qsizetype n = text_.size();
        const qsizetype m = word.size();
        const auto lower = [](char16_t c) {
            return c >= u'A' && c <= u'Z' ? char16_t(c + (u'a' - u'A')) : c;
        };
        // A word longer than the text never enters the loop and is not found.
        for (qsizetype i = 0; i + m <= n; ++i) {
            qsizetype j = 0;
            while (j < m && lower(text_.at(i + j).unicode()) == word.at(j).unicode())
                ++j;
            if (j == m)
                return true;
        }
        return false;
    }

    // Held by reference, so the string must outlive this object; a temporary must not be passed
    // in.
    const QString &text_;
    std::optional<bool> ascii_;
    std::optional<QString> lowered_;
};

// The local day of `now` as a span of instants, so that each item costs two comparisons.
struct DaySpan {
    qint64 begin = 0;
    qint64 end = 0;
    explicit DaySpan(const QDateTime &now) {
        const QDate day = now.toLocalTime().date();
        begin = day.startOfDay().toMSecsSinceEpoch();
        // The end is the start of the next calendar day, not the start plus 24 hours, because a
        // day on which the clocks change lasts 23 or 25 hours. The end itself belongs to the next
        // day.
        end = day.addDays(1).startOfDay().toMSecsSinceEpoch();
    }
    bool holds(const QDateTime &time) const {
        const qint64 ms = time.toMSecsSinceEpoch();
        return ms >= begin && ms < end;
    }
};

// `now` in milliseconds since 1970, taken once per call.
bool withinWeek(const QDateTime &time, qint64 nowMs) {
    // The week is a rolling span back from now, not a calendar week. An item dated ahead of now
    // has a negative age and fails, though it can still count as today if it falls on the same
    // local day.
    const double age = double(nowMs - time.toMSecsSinceEpoch()) / 1000.0;
    return age >= 0 && age < HeldFilter::weekSeconds;
}

} // namespace

// Items are appended source by source, and that order settles ties in the later stable sorts. Each
// id starts with its source's prefix, so equal ids from two sources stay distinct.
QList<HeldItem> assemble(const QList<CaughtItem> &caught,
                         const std::vector<ApprovalReceiptRow> &receipts,
                         const std::vector<HookFeedEntry> &feed,
                         const std::vector<PromptQueueEntry> &queue,
                         const std::vector<RegistrySession> &sessions) {
    QList<HeldItem> items;
    items.reserve(caught.size() +
                  qsizetype(receipts.size() + feed.size() + queue.size() + sessions.size()));
    for (const CaughtItem &item : caught) {
        // Only a file carries its path in the last field as well as in the subtitle. It is still
        // listed as a clip, as is everything else that is not a URL.
        const bool file = item.kind == CaughtItem::Kind::file;
        items.append(HeldItem{QStringLiteral("shelf:") + q(uuidText(item.id)),
                              item.kind == CaughtItem::Kind::url ? HeldItem::Kind::link
                                                                 : HeldItem::Kind::clip,
                              item.name, item.path, item.caughtAt, QStringLiteral("shelf"),
                              file ? std::optional(item.path) : std::nullopt});
    }
    for (const ApprovalReceiptRow &row : receipts) {
        // A row whose date is absent stays undated: it sorts after the dated items and passes
        // neither time filter.
        const std::optional<IntakeTime> at = row.date();
        items.append(HeldItem{QStringLiteral("approval:") + q(row.id), HeldItem::Kind::approval,
                              row.toolName ? q(*row.toolName) : QStringLiteral("decision"),
                              q(row.decision) + separator() + q(row.agent),
                              at ? std::optional(dateOf(*at)) : std::nullopt,
                              QStringLiteral("approvals"), std::nullopt});
    }
    for (const HookFeedEntry &entry : feed) {
        // Title and subtitle fall back separately, so an event with only a raw name shows that
        // name in both places.
        const QString title = entry.toolName  ? q(*entry.toolName)
                              : entry.rawName ? q(*entry.rawName)
                                              : QStringLiteral("hook event");
        const QString subtitle = !entry.summary.empty() ? q(entry.summary)
                                 : entry.rawName        ? q(*entry.rawName)
                                                        : q(entry.agent);
        items.append(HeldItem{QStringLiteral("event:") + q(uuidText(entry.id)),
                              HeldItem::Kind::event, title, subtitle, dateOf(entry.timestamp),
                              QStringLiteral("hooks"), std::nullopt});
    }
    for (const PromptQueueEntry &entry : queue) {
        // Cancelled prompts are left out altogether; the other states stay and are named in the
        // subtitle.
        if (entry.state == PromptQueueEntry::State::cancelled)
            continue;
        items.append(HeldItem{QStringLiteral("prompt:") + q(uuidText(entry.id)),
                              HeldItem::Kind::prompt, firstLine(entry.prompt),
                              QStringLiteral("queued for ") + q(entry.agent) + separator() +
                                  q(PromptQueueEntry::stateText(entry.state)),
                              dateOf(entry.queuedAt), QStringLiteral("queue"), std::nullopt});
    }
    for (const RegistrySession &session : sessions) {
        items.append(HeldItem{QStringLiteral("session:") + q(session.key.pickerKey()),
                              HeldItem::Kind::session, q(session.title()), sessionSubtitle(session),
                              dateOf(session.lastActivity), QStringLiteral("history"),
                              std::nullopt});
    }
    return items;
}

// Gives, for example, "codex · working · /src/app". A blank folder is dropped, so the text never
// ends in a bare separator. Search reads this text too, so a session can be found by its agent,
// state or folder.
QString sessionSubtitle(const RegistrySession &session) {
    QStringList parts{q(session.key.agent), stateWord(session.state)};
    if (session.workingDirectory) {
        const QString directory = Text::trimmed(q(*session.workingDirectory));
        if (!directory.isEmpty())
            parts.append(directory);
    }
    return parts.join(separator());
}

// Every word must occur in the title or the subtitle, in any order and also inside longer words. A
// title match scores 3 and a subtitle match 1: "fix codex" against the title "Fix build" and the
// subtitle "queued for codex" scores 4. A blank query returns the whole list by recency.
QList<HeldItem> search(const QList<HeldItem> &items, const QString &query) {
    const QString trimmed = Text::trimmed(query);
    if (trimmed.isEmpty())
        return byRecency(items);
    QStringList lowered = words(trimmed);
    if (lowered.isEmpty())
        return byRecency(items);
    for (QString &word : lowered)
        word = word.toLower();

    struct Hit {
        int score;
        // Points into the caller's list, which stays unchanged until the hits are copied out, so
        // sorting moves small records and not whole items.
        const HeldItem *item;
    };
    std::vector<Hit> hits;
    for (const HeldItem &item : items) {
        FoldedText title(item.title);
        FoldedText subtitle(item.subtitle);
        int score = 0;
        bool all = true;
        for (const QString &word : lowered) {
            // The title is tried first and ends the test for that word, so a word found in both
            // places scores 3, not 4.
            if (title.contains(word)) {
                score += 3;
            } else if (subtitle.contains(word)) {
                score += 1;
            } else {
                all = false;
                break;
            }
        }
        if (all)
            hits.push_back({score, &item});
    }
    // Score decides first, then recency, and equal hits keep the order of the given list.
    std::stable_sort(hits.begin(), hits.end(), [](const Hit &a, const Hit &b) {
        if (a.score != b.score)
            return a.score > b.score;
        return newerFirst(*a.item, *b.item);
    });
    QList<HeldItem> results;
    results.reserve(qsizetype(hits.size()));
    for (const Hit &hit : hits)
        results.append(*hit.item);
    return results;
}

// Judges one item by the same rules as applyFilter, but works out the local day on each call; for
// a whole list applyFilter does that once. A change to a rule must be made in both.
bool passes(const HeldItem &item, const HeldFilter &filter, const QDateTime &now) {
    switch (filter.filter) {
    case HeldFilter::Case::today:
        return item.timestamp && DaySpan(now).holds(*item.timestamp);
    case HeldFilter::Case::thisWeek:
        return item.timestamp && withinWeek(*item.timestamp, now.toMSecsSinceEpoch());
    case HeldFilter::Case::kind:
        return item.kind == filter.kind;
    }
    return false;
}

QList<HeldItem> applyFilter(QList<HeldItem> items, const std::optional<HeldFilter> &filter,
                            const QDateTime &now) {
    if (!filter)
        return items;
    // Filtered in place: the list given is usually the search's own, and is not copied again.
    const DaySpan day(now);
    const qint64 nowMs = now.toMSecsSinceEpoch();
    const auto fails = [&](const HeldItem &item) {
        switch (filter->filter) {
        case HeldFilter::Case::today:
            return !(item.timestamp && day.holds(*item.timestamp));
        case HeldFilter::Case::thisWeek:
            return !(item.timestamp && withinWeek(*item.timestamp, nowMs));
        case HeldFilter::Case::kind:
            return item.kind != filter->kind;
        }
        // Matches the false at the end of passes: a filter of no known case keeps nothing.
        return true;
    };
    // Removal keeps the remaining items in order, so a ranking made by search survives the filter.
    items.erase(std::remove_if(items.begin(), items.end(), fails), items.end());
    return items;
}

QList<HeldChip> chips(const QList<HeldItem> &items, const QDateTime &now) {
    const DaySpan day(now);
    const qint64 nowMs = now.toMSecsSinceEpoch();
    qint64 today = 0;
    qint64 week = 0;
    // Indexed by the kind's numeric value, so the kinds must be numbered from zero without gaps
    // and each must be listed in allHeldItemKinds; otherwise the count below would write outside
    // the array.
    std::array<qint64, allHeldItemKinds.size()> kinds{};
    for (const HeldItem &item : items) {
        if (item.timestamp) {
            // The counts overlap: one item can add to today, to the week and to its kind.
            today += day.holds(*item.timestamp) ? 1 : 0;
            week += withinWeek(*item.timestamp, nowMs) ? 1 : 0;
        }
        ++kinds[std::size_t(item.kind)];
    }
    // The two time chips are present even at zero, while a kind gets a chip only when it has at
    // least one item, in the order of allHeldItemKinds.
    QList<HeldChip> list{{QStringLiteral("Today"), today, HeldFilter::today()},
                         {QStringLiteral("This week"), week, HeldFilter::thisWeek()}};
    for (const HeldItem::Kind kind : allHeldItemKinds) {
        if (const qint64 count = kinds[std::size_t(kind)]; count >= 1)
            list.append({label(kind), count, HeldFilter::of(kind)});
    }
    return list;
}

QString middleTruncate(const QString &text, int limit) {
    // Zero or a negative limit means no limit.
    if (limit <= 0)
        return text;
    const QStringList characters = Text::graphemes(text);
    if (characters.size() <= limit)
        return text;
    if (limit == 1)
        return QStringLiteral(u"\u2026");
    // The ellipsis counts toward the limit, and an even limit gives the spare character to the
    // head. With limit 8, head is 4 and tail is 3, so "abcdefghij" becomes "abcd…hij". Counting by
    // graphemes keeps a character made of several code units whole.
    const qsizetype head = limit / 2;
    const qsizetype tail = (limit - 1) / 2;
    return characters.mid(0, head).join(QString()) + QStringLiteral(u"\u2026") +
           characters.mid(characters.size() - tail).join(QString());
}

QString relativeTime(const std::optional<QDateTime> &from, const QDateTime &to) {
    if (!from)
        return QStringLiteral(u"\u2014");
    // Whole seconds, cut toward zero; a time ahead of `to` is no time ago.
    const qint64 seconds = std::max<qint64>(0, from->msecsTo(to) / 1000);
    // Each unit is cut, not rounded: 59 seconds gives "59s", 3599 gives "59m" and 90000 gives
    // "1d". Days are the largest unit, so long spans simply show a large number of days.
    if (seconds < 60)
        return QString::number(seconds) + QLatin1Char('s');
    if (seconds < 3600)
        return QString::number(seconds / 60) + QLatin1Char('m');
    if (seconds < 86400)
        return QString::number(seconds / 3600) + QLatin1Char('h');
    return QString::number(seconds / 86400) + QLatin1Char('d');
}

} // namespace overbrow::HeldIndex
