/*
 * Turns each dropped payload into at most one shelf item. extract passes the payloads one by one
 * to item, which tries file path, link and text in that order and takes the first usable one; the
 * helpers above it work out the name to show. Nothing is kept between calls, and equal payloads
 * are not merged: each gets an id of its own.
 */
#include "Overbrow/Shell/CaughtExtractor.h"

#include "Overbrow/Foundation/Text.h"

#include <QUrl>

namespace overbrow::CaughtExtractor {

namespace {

std::optional<QUrl> parsedURL(const QString &text) {
    QUrl url(text, QUrl::StrictMode);
    // A plain word such as "notes" parses as a valid relative URL, so a scheme is required as
    // well.
    if (!url.isValid() || url.scheme().isEmpty())
        return std::nullopt;
    return url;
}

CaughtItem made(CaughtItem::Kind kind, QString name, QString path, std::optional<qint64> size,
                const QDateTime &at) {
    return CaughtItem{QUuid::createUuid(), std::move(name), std::move(path), size, kind, at};
}

// The first line of a dropped text: split at line feeds, empty pieces dropped. A carriage
// return and line feed form one character that is not a line feed, so such a line end does
// not split.
QString firstLine(const QString &text) {
    qsizetype start = 0;
    // The extra step at i == size closes a last line that has no feed. In "\n\nab\ncd" the two
    // empty pieces move start to 2, and the feed at 4 returns "ab".
    for (qsizetype i = 0; i <= text.size(); ++i) {
        const bool end = i == text.size();
        const bool feed = !end && text[i] == u'\n' && (i == 0 || text[i - 1] != u'\r');
        if (!end && !feed)
            continue;
        if (i > start)
            return text.mid(start, i - start);
        start = i + 1;
    }
    return {};
}

} // namespace

QString lastPathComponent(const QString &path) {
    if (path.isEmpty())
        return {};
    qsizetype end = path.size();
    // Stops at one character so that "//" becomes "/" and not an empty string; "/a/b//" is cut to
    // "/a/b" and yields "b".
    while (end > 1 && path[end - 1] == u'/')
        --end;
    const QString trimmed = path.left(end);
    if (trimmed == QLatin1String("/"))
        return trimmed;
    const qsizetype slash = trimmed.lastIndexOf(u'/');
    return slash < 0 ? trimmed : trimmed.mid(slash + 1);
}

QString displayName(const QString &urlString) {
    const auto url = parsedURL(urlString);
    if (!url)
        return urlString;
    const QString last = lastPathComponent(url->path());
    if (!last.isEmpty() && last != QLatin1String("/"))
        return last;
    if (!url->host().isEmpty())
        return url->host();
    return url->toString(QUrl::FullyEncoded);
}

std::optional<CaughtItem> item(const CaughtRawItem &raw, const QDateTime &at) {
    using Kind = CaughtItem::Kind;
    if (raw.fileURLPath && !raw.fileURLPath->isEmpty())
        return made(Kind::file, lastPathComponent(*raw.fileURLPath), *raw.fileURLPath, raw.byteSize,
                    at);
    if (raw.urlString && !raw.urlString->isEmpty()) {
        const auto url = parsedURL(*raw.urlString);
        // A link to a local file is shelved as a file, with its path in place of the link.
        if (url && url->isLocalFile()) {
            const QString path = url->path();
            QString name = lastPathComponent(path);
            if (name.isEmpty())
                name = url->toString(QUrl::FullyEncoded);
            return made(Kind::file, name, path, raw.byteSize, at);
        }
        return made(Kind::url, displayName(*raw.urlString), *raw.urlString, raw.byteSize, at);
    }
    if (raw.text && !Text::isBlank(*raw.text)) {
        QString name = Text::trimmedHorizontal(firstLine(*raw.text));
        // A name of 48 characters stays whole; one of 60 becomes 48 and an ellipsis, 49 in all.
        if (Text::graphemeCount(name) > textNameLimit)
            name = Text::graphemePrefix(name, textNameLimit) + QChar(0x2026);
        // Without a given size the text is measured in UTF-8 bytes, not QString units, so "é"
        // alone is 2.
        const qint64 size = raw.byteSize.value_or(raw.text->toUtf8().size());
        return made(Kind::text, name, *raw.text, size, at);
    }
    return std::nullopt;
}

QList<CaughtItem> extract(const QList<CaughtRawItem> &raw, const QDateTime &at) {
    QList<CaughtItem> items;
    for (const CaughtRawItem &payload : raw) {
        if (auto caught = item(payload, at))
            items.append(std::move(*caught));
    }
    return items;
}

} // namespace overbrow::CaughtExtractor
