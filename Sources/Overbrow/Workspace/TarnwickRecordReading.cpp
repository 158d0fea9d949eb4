/*
 * Reads free text one user-perceived character at a time, to cut a preview or to find record
 * identifiers, and flattens a context into references. citedIDs() moves a position through the
 * text and asks identifierEnd() at each stop whether an identifier begins there. The identifiers
 * it returns can be looked up with ref() in the list that catalog() builds. Nothing is kept
 * between calls except the constant prefix list.
 */
#include "Overbrow/Workspace/TarnwickRecordReading.h"

#include "Overbrow/Foundation/Text.h"
#include "Overbrow/Workspace/TarnwickActions.h"

#include <QSet>

namespace overbrow {

namespace {

// A character may hold several code points, such as a letter with combining marks; the first one
// decides its class. An empty string gives 0, which is neither a letter nor a number.
char32_t firstScalar(const QString &character) {
    return character.isEmpty() ? 0 : QStringView(character).toUcs4().value(0);
}

bool isLetter(const QString &character) {
    return QChar::isLetter(firstScalar(character));
}
bool isNumber(const QString &character) {
    return QChar::isNumber(firstScalar(character));
}
bool isWhiteSpace(const QString &character) {
    return Text::isWhiteSpace(firstScalar(character));
}

bool isASCIIAlphanumeric(const QString &character) {
    // A letter followed by a combining mark has a size above 1, so it ends an identifier instead
    // of joining it.
    if (character.size() != 1)
        return false;
    const QChar c = character.front();
    return (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z');
}

} // namespace

QString label(TarnwickRecordKind kind) {
    switch (kind) {
    case TarnwickRecordKind::goal:
        return QStringLiteral("Goal");
    case TarnwickRecordKind::work:
        return QStringLiteral("Open work");
    case TarnwickRecordKind::proposedDecision:
        return QStringLiteral("Proposed decision");
    case TarnwickRecordKind::acceptedDecision:
        return QStringLiteral("Accepted decision");
    case TarnwickRecordKind::finding:
        return QStringLiteral("Finding");
    case TarnwickRecordKind::source:
        return QStringLiteral("Source");
    }
    return {};
}

namespace TarnwickRecordReading {

// Each prefix ends at its underscore, so none is the beginning of another ("find_" does not match
// "finding_") and at most one can match at a position.
const QStringList &prefixes() {
    static const QStringList list{"finding_", "decision_", "goal_", "task_", "find_", "dec_"};
    return list;
}

QString preview(const QString &text) {
    const QString joined = TarnwickActions::splitWords(text).join(u' ');
    if (joined.isEmpty())
        return {};
    const QStringList characters = Text::graphemes(joined);
    qsizetype length = 0;
    for (qsizetype p = 0; p < characters.size(); ++p) {
        const QString &c = characters[p];
        // Counted in UTF-16 units, because left() below takes units and not characters.
        length += c.size();
        if (p == 0 || (c != u"." && c != u"?" && c != u"!"))
            continue;
        qsizetype letters = 0;
        for (qsizetype q = p - 1; q >= 0 && isLetter(characters[q]); --q)
            ++letters;
        // Keeps abbreviations from ending the sentence: in "See e.g. this. Next" the first two
        // stops each follow a single letter, and the cut comes after "this.". A stop after a digit
        // counts no letters and is passed over too.
        if (letters < 2)
            continue;
        if (p + 1 == characters.size() || isWhiteSpace(characters[p + 1]))
            return joined.left(length);
    }
    return joined;
}

std::optional<qsizetype> identifierEnd(const QStringList &characters, qsizetype at) {
    // An identifier cannot begin inside a word: "subtask_9" cites nothing, because a letter stands
    // before "task_".
    if (at > 0) {
        const QString &before = characters[at - 1];
        if (before == u"_" || isLetter(before) || isNumber(before))
            return std::nullopt;
    }
    for (const QString &prefix : prefixes()) {
        const qsizetype length = prefix.size(); // ASCII: one character per unit
        if (characters.size() - at < length)
            continue;
        bool matches = true;
        for (qsizetype i = 0; i < length && matches; ++i)
            matches = characters[at + i] == prefix.at(i);
        if (!matches || at + length == characters.size())
            continue;
        qsizetype end = at + length;
        while (end < characters.size() && isASCIIAlphanumeric(characters[end]))
            ++end;
        // A prefix alone is no identifier; at least one ASCII letter or digit must follow.
        // "task_a1-b" ends after "a1", and the result is the index of the hyphen.
        if (end > at + length)
            return end;
    }
    return std::nullopt;
}

QStringList citedIDs(const QString &text) {
    const QStringList characters = Text::graphemes(text);
    QStringList found;
    QSet<QString> seen;
    qsizetype position = 0;
    while (position < characters.size()) {
        const auto end = identifierEnd(characters, position);
        if (!end) {
            ++position;
            continue;
        }
        const QString id = characters.mid(position, *end - position).join(QString());
        if (!seen.contains(id)) {
            seen.insert(id);
            found.push_back(id);
        }
        // Goes on after the whole identifier, so its own characters are not searched again.
        position = *end;
    }
    return found;
}

QList<TarnwickRecordRef> catalog(const TarnwickWorkspaceContext &context) {
    QList<TarnwickRecordRef> refs;
    QSet<QString> seen;
    // The first section to add an id decides its kind, so the order of the calls below is also a
    // precedence: an id found in both open tasks and findings is listed as work.
    auto add = [&](const TarnwickRecord &r, TarnwickRecordKind kind) {
        if (seen.contains(r.id))
            return;
        seen.insert(r.id);
        refs.push_back({r.id, r.title, r.status, r.detail, kind});
    };
    if (context.goal)
        add(*context.goal, TarnwickRecordKind::goal);
    for (const auto &r : context.openTasks)
        add(r, TarnwickRecordKind::work);
    for (const auto &r : context.proposedDecisions)
        add(r, TarnwickRecordKind::proposedDecision);
    for (const auto &r : context.acceptedDecisions)
        add(r, TarnwickRecordKind::acceptedDecision);
    for (const auto &r : context.findings)
        add(r, TarnwickRecordKind::finding);
    for (const auto &r : context.artifacts)
        add(r, TarnwickRecordKind::source);
    return refs;
}

std::optional<TarnwickRecordRef> ref(const QString &id, const QList<TarnwickRecordRef> &refs) {
    for (const auto &r : refs)
        if (r.id == id)
            return r;
    return std::nullopt;
}

} // namespace TarnwickRecordReading

} // namespace overbrow
