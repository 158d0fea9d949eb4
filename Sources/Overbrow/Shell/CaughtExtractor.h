#pragma once

#include "Overbrow/Stores/CaughtItem.h"

#include <QList>

#include <optional>

namespace overbrow {

// One dropped payload as read from one pasteboard item; any combination may be present.
struct CaughtRawItem {
    std::optional<QString> fileURLPath;
    std::optional<QString> urlString;
    std::optional<QString> text;
    std::optional<qint64> byteSize;
    bool operator==(const CaughtRawItem &) const = default;
};

// Turns dropped payloads into shelf items.
namespace CaughtExtractor {

// The longest text name, in user-perceived characters, before it is cut.
inline constexpr int textNameLimit = 48;

// The items of the payloads that yield one, in input order, stamped with `at`.
QList<CaughtItem> extract(const QList<CaughtRawItem> &raw, const QDateTime &at);
// A file path wins over a link, a link over text; a payload with nothing usable yields none.
std::optional<CaughtItem> item(const CaughtRawItem &raw, const QDateTime &at);
// A link's last path component, else its host, else its whole text; unparsable text as is.
QString displayName(const QString &urlString);
// The last component of a file-system path ("/" stays "/", trailing slashes are ignored).
QString lastPathComponent(const QString &path);

} // namespace CaughtExtractor

} // namespace overbrow
