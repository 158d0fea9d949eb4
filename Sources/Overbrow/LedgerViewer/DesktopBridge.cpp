/*
 * Builds the external id of a session from its agent, pid, terminal and session id. Each part is
 * cleaned to a small ASCII set before joining, which keeps ":" free as the separator, and the
 * result is then cut to the length cap. The same inputs give the same id, so it can serve as a key
 * across restarts.
 */
#include "Overbrow/LedgerViewer/DesktopBridge.h"

#include "Overbrow/Foundation/Text.h"

#include <QStringList>

namespace overbrow {

namespace {

std::optional<QString> fromStd(const std::optional<std::string> &text) {
    if (!text)
        return std::nullopt;
    return QString::fromStdString(*text);
}

} // namespace

QString DesktopBridge::sanitizeSegment(const std::optional<QString> &segment) {
    if (!segment)
        return QStringLiteral("-");
    const QString trimmed = Text::trimmed(*segment);
    if (trimmed.isEmpty())
        return QStringLiteral("-");
    QString out;
    out.reserve(trimmed.size());
    // Going by whole code points turns a character outside the 16-bit range into one "-" rather
    // than two. For example, "/dev/ttys003" becomes "-dev-ttys003".
    for (const char32_t scalar : trimmed.toUcs4()) {
        const bool kept = (scalar >= U'A' && scalar <= U'Z') ||
                          (scalar >= U'a' && scalar <= U'z') ||
                          (scalar >= U'0' && scalar <= U'9') || scalar == U'-' || scalar == U'.' ||
                          scalar == U'_';
        out.append(kept ? QChar(static_cast<char16_t>(scalar)) : QChar(u'-'));
    }
    return out;
}

QString DesktopBridge::serializeExternalID(const QString &agent, std::optional<std::uint32_t> pid,
                                           const std::optional<QString> &tty,
                                           const std::optional<QString> &sessionID) {
    QStringList segments{
        sanitizeSegment(agent),
        sanitizeSegment(pid ? std::optional(QString::number(*pid)) : std::nullopt),
        sanitizeSegment(tty),
        sanitizeSegment(sessionID),
    };
    // Every segment is ASCII by now, so a length counts characters.
    const auto length = [&] {
        qsizetype total = 6 + segments.size() - 1; // "notch:" and the separators
        for (const auto &segment : segments)
            total += segment.size();
        return total;
    };
    // Each pass cuts one character, so `--total` stays true without measuring again. With lengths
    // 6, 5, 7 and 250 the total is 9 + 268 = 277, and 77 passes shorten the last segment to 173.
    for (qsizetype total = length(); total > maxExternalIDLength; --total) {
        qsizetype longest = 0;
        for (qsizetype i = 1; i < segments.size(); ++i)
            if (segments[i].size() > segments[longest].size())
                longest = i;
        // A segment keeps at least one character, so no field of the id becomes empty.
        if (segments[longest].size() < 2)
            break;
        segments[longest].chop(1);
    }
    return QStringLiteral("notch:") + segments.join(u':');
}

QString DesktopBridge::externalID(const RegistrySession &session) {
    return serializeExternalID(QString::fromStdString(session.key.agent), session.key.pid,
                               fromStd(session.key.tty), fromStd(session.sessionID));
}

} // namespace overbrow
