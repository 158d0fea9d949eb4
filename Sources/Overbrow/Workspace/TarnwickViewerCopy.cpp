/*
 * Rewrites failure messages of the service into sentences for the user. display matches a trimmed,
 * lower-case copy against the known limit and pause messages and passes anything else on in its
 * original form to have its command-line advice removed. sessionNotice builds on display and adds
 * a lead-in unless the result already explains itself.
 */
#include "Overbrow/Workspace/TarnwickViewerCopy.h"

#include "Overbrow/Foundation/Text.h"
#include "Overbrow/Workspace/TarnwickFailureCopy.h"

#include <optional>

namespace overbrow::TarnwickViewerCopy {

namespace {

// Shared by display and sessionNotice, which recognises these sentences by equality.
const QString kPaused = QStringLiteral("Writing is paused for now.");
const QString kLimitCheck = QStringLiteral("Tarnwick could not check today's limit.");

// What a daily-limit message says is used up: "reading", "writing" or "invitation".
std::optional<QString> dailyLimitSubject(const QString &key) {
    static const QString head = QStringLiteral("cloud alpha daily ");
    static const QString tail = QStringLiteral(" usage limit reached");
    const qsizetype first = key.indexOf(head);
    if (first < 0)
        return std::nullopt;
    const qsizetype second = key.indexOf(tail);
    if (second < 0)
        return std::nullopt;
    const qsizetype subjectStart = first + head.size();
    // The blanks of head and tail can overlap. In "cloud alpha daily usage limit reached" the head
    // ends at 18 but the tail starts at 17, so there is no subject.
    if (second < subjectStart)
        return std::nullopt;
    const QString word = key.mid(subjectStart, second - subjectStart);
    if (word == u"read")
        return QStringLiteral("reading");
    if (word == u"write")
        return QStringLiteral("writing");
    if (word == u"invitation")
        return QStringLiteral("invitation");
    return std::nullopt;
}

} // namespace

QString display(const QString &failure) {
    const QString key = Text::trimmed(failure).toLower();
    if (auto subject = dailyLimitSubject(key)) {
        // The time in the message isn't read; its presence selects the fixed sentence.
        if (key.contains(QLatin1String("resets at")))
            return QStringLiteral("Today's ") + *subject +
                   QStringLiteral(" limit is used up. It comes back at midnight UTC.");
        return QStringLiteral("Today's ") + *subject + QStringLiteral(" limit is used up.");
    }
    // Unlike the limit, this needs the entire message to match.
    if (key == u"cloud alpha writes are temporarily paused")
        return kPaused;
    if (key == u"cloud alpha usage control is temporarily unavailable")
        return kLimitCheck;
    return TarnwickFailureCopy::withoutCommandLine(failure);
}

QString sessionNotice(const QString &message) {
    const QString text = display(message);
    if (text.startsWith(QLatin1String("Today's ")) || text == kPaused || text == kLimitCheck)
        return text;
    return QStringLiteral("Sessions could not be read. ") + text;
}

} // namespace overbrow::TarnwickViewerCopy
