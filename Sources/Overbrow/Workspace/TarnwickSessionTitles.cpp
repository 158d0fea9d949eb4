// Publishable session titles, the folder rule, and the merged agent list.

#include "Overbrow/Foundation/ISO8601Date.h"
#include "Overbrow/Foundation/Text.h"
#include "Overbrow/Workspace/TarnwickDeviceSessions.h"
#include "Overbrow/Workspace/TarnwickHarnessID.h"

#include <QRegularExpression>

#include <algorithm>
#include <unordered_set>

namespace overbrow {

namespace {

// A path starts at the beginning of a word or after one of = : ( [ { < " ' `, with "~/" or
// "~\", "/.../", or a drive letter and ":\".
const QRegularExpression &pathPattern() {
    // A single leading slash is not enough: "/tmp" does not match, "/tmp/x" and "dir=/tmp/x" do.
    // The part between the slashes may be empty, so "//" after a colon matches too.
    static const QRegularExpression re(
        QStringLiteral(R"((?:^|(?<=[=:(\[{<"'`]))(?:~[/\\]|/[^/]*/|[A-Za-z]:\\))"));
    return re;
}

const QRegularExpression &abbreviationPattern() {
    // Short capital pairs such as "CI/CD" are words and not paths. The test depends on case, so it
    // needs the word before it is lowered.
    static const QRegularExpression re(QStringLiteral("^[A-Z0-9]{1,4}/[A-Z0-9]{1,4}$"));
    return re;
}

bool isLeadingMark(QChar c) {
    return c == u'(' || c == u'[' || c == u'{' || c == u'<' || c == u'"' || c == u'\'' || c == u'`';
}

// Works on code points so that a punctuation mark outside the basic plane is removed whole. A text
// made only of punctuation becomes empty.
QString trimmedPunctuation(const QString &text) {
    const auto scalars = text.toUcs4();
    qsizetype begin = 0;
    qsizetype end = scalars.size();
    auto isPunct = [](char32_t c) { return QChar::isPunct(c); };
    while (begin < end && isPunct(scalars[begin]))
        ++begin;
    while (end > begin && isPunct(scalars[end - 1]))
        --end;
    return QString::fromUcs4(reinterpret_cast<const char32_t *>(scalars.constData()) + begin,
                             end - begin);
}

bool inSlashedWords(const QString &lowered) {
    static const std::unordered_set<std::u16string> words = {u"and/or", u"read/write",
                                                             u"input/output", u"n/a", u"24/7"};
    return words.contains(lowered.toStdU16String());
}

bool hasSlash(const QString &word) {
    return word.contains(u'/') || word.contains(u'\\');
}

bool containsPath(const QString &word) {
    return pathPattern().match(word).hasMatch();
}

} // namespace

namespace TarnwickDeviceSessions {

// Outer punctuation is ignored, so "(and/or)," is recognised as well.
bool isSlashedWord(const QString &word) {
    const QString trimmed = trimmedPunctuation(word);
    return inSlashedWords(trimmed.toLower()) || abbreviationPattern().match(trimmed).hasMatch();
}

QString lastPathName(const QString &text) {
    if (!hasSlash(text) || isSlashedWord(text))
        return text;
    static const QRegularExpression separators(QStringLiteral(R"([/\\])"));
    // Empty parts are skipped, so a trailing slash does not hide the name: "~/src/app/" gives
    // "app". A text of slashes alone leaves no part and is returned unchanged.
    const QStringList parts = text.split(separators, Qt::SkipEmptyParts);
    if (parts.isEmpty())
        return text;
    // Opening marks sit in the first part, which the split throws away, so they are put back:
    // "(~/src/app" becomes "(app".
    qsizetype marks = 0;
    while (marks < text.size() && isLeadingMark(text[marks]))
        ++marks;
    return text.left(marks) + parts.back();
}

QString publishableTitle(const QString &title) {
    QString cleaned;
    cleaned.reserve(title.size());
    for (char32_t c : title.toUcs4()) {
        // Line breaks, tabs and other control characters become spaces, so they separate words
        // instead of reaching the title.
        if (QChar::category(c) == QChar::Other_Control)
            c = u' ';
        cleaned += QString::fromUcs4(&c, 1);
    }

    QStringList words;
    QString current;
    for (char32_t c : cleaned.toUcs4()) {
        if (Text::isWhiteSpace(c)) {
            if (!current.isEmpty())
                words.push_back(std::move(current));
            // The string was moved from when it held a word, so it is emptied explicitly before
            // the next one.
            current.clear();
        } else {
            current += QString::fromUcs4(&c, 1);
        }
    }
    if (!current.isEmpty())
        words.push_back(std::move(current));

    // A word passed over while looking for the rest of a path: it neither ends nor extends it.
    auto passedOver = [](const QString &w) {
        return !hasSlash(w) || containsPath(w) || inSlashedWords(trimmedPunctuation(w).toLower()) ||
               abbreviationPattern().match(trimmedPunctuation(w)).hasMatch();
    };

    QStringList pieces;
    qsizetype i = 0;
    while (i < words.size()) {
        // Index of the last word that belongs to this piece. It stays at i for a word that starts
        // no path.
        qsizetype end = i;
        if (containsPath(words[i])) {
            qsizetype look = end + 1;
            // A folder name may contain spaces, so up to four words after the last known part are
            // searched for a further slash. In "~/My Work/app notes", "Work/app" extends the path
            // and "notes" does not, giving "app notes". Each extension opens a new window of four
            // words, and the words passed over before it become part of the path.
            while (look < words.size() && look <= end + 4) {
                if (!passedOver(words[look])) {
                    end = look;
                    look = end + 1;
                    continue;
                }
                ++look;
            }
        }
        // Also applied to words that start no path, so "src/main.cpp" is shortened to "main.cpp"
        // while "and/or" stays whole.
        const QString name = lastPathName(words.mid(i, end - i + 1).join(u' '));
        if (!name.isEmpty())
            pieces.push_back(name);
        i = end + 1;
    }

    QString joined = pieces.join(u' ');
    if (Text::graphemeCount(joined) > 240)
        joined = Text::graphemePrefix(joined, 240);
    // The limit also holds in UTF-16 units, which one character can use many of: 100 emoji of 11
    // units each pass the first limit but are cut here to 21, or 231 units. Whole characters are
    // removed, so none is split.
    while (joined.size() > 240) {
        const QStringList characters = Text::graphemes(joined);
        joined.chop(characters.back().size());
    }
    // The cut can fall just after a space, which would otherwise stay at the end.
    return Text::trimmedHorizontal(joined);
}

// The length limit applies to the agent and the detail separately, not to the joined title.
// Without a detail the agent text is returned just as it was passed in.
QString sessionTitle(const QString &agent, const QString &detail) {
    const QString d = publishableTitle(detail);
    if (d.isEmpty())
        return agent;
    return publishableTitle(agent) + QStringLiteral(" \u00B7 ") + d;
}

QList<TarnwickListedAgent> merge(const QList<TarnwickAgentSession> &viewer,
                                 const QList<TarnwickObservedSession> &device,
                                 const std::optional<QString> &deviceWorkspaceId,
                                 const std::function<QDateTime()> &now) {
    const QString own = Text::trimmed(deviceWorkspaceId.value_or(QString()));
    // The harnesses seen running on this device. Names that match no known harness are left out
    // and so hide nothing below.
    std::unordered_set<TarnwickHarnessID> here;
    for (const auto &s : device)
        if (auto h = TarnwickHarnessID::matching(s.harness))
            here.insert(*h);

    QList<TarnwickListedAgent> rows;
    rows.reserve(device.size() + viewer.size());
    // The prefix keeps row ids distinct when a device session and a viewer session share an id.
    for (const auto &s : device)
        rows.push_back({QStringLiteral("device:") + s.id, s.harness, s.title, s.listedState(),
                        s.activityAt, s.directory, std::nullopt});
    for (const auto &s : viewer) {
        // A viewer session in this device's own workspace is dropped when its harness was also
        // observed here, since the device rows stand for it. The rule goes by harness: one
        // observed Codex session hides each Codex viewer session of that workspace. A blank
        // workspace id hides nothing.
        if (!own.isEmpty() && s.workspaceId == own) {
            const auto h = TarnwickHarnessID::matching(s.harness);
            if (h && here.contains(*h))
                continue;
        }
        // For viewer rows the start time serves as the time of activity, because that is what the
        // sort below compares.
        rows.push_back({QStringLiteral("viewer:") + s.id, s.harness, s.listTitle(),
                        s.displayedState(now()), TarnwickAgentSession::readStamp(s.startedAt),
                        std::nullopt, s.workspaceId});
    }
    // Latest activity first, with rows that have no time at the end. At equal times the id
    // decides, so the prefixes put device rows before viewer rows.
    std::stable_sort(rows.begin(), rows.end(),
                     [](const TarnwickListedAgent &a, const TarnwickListedAgent &b) {
                         const qint64 ta = a.activityAt ? a.activityAt->toMSecsSinceEpoch()
                                                        : std::numeric_limits<qint64>::min();
                         const qint64 tb = b.activityAt ? b.activityAt->toMSecsSinceEpoch()
                                                        : std::numeric_limits<qint64>::min();
                         if (ta != tb)
                             return ta > tb;
                         return standardTextLess(a.id, b.id);
                     });
    return rows;
}

} // namespace TarnwickDeviceSessions

} // namespace overbrow
