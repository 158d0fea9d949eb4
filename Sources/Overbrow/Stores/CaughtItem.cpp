/*
 * Turns a caught item's size and kind into text, and reads a raw kind back; the functions share no
 * state.
 */
#include "Overbrow/Stores/CaughtItem.h"

namespace overbrow {

std::optional<QString> CaughtItem::sizeLabel() const {
    if (!byteSize)
        return std::nullopt;
    return byteSizeLabel(*byteSize);
}

QString CaughtItem::byteSizeLabel(qint64 bytes) {
    const double d = double(bytes);
    const struct {
        double scale;
        const char *unit;
    } units[] = {{1e12, "TB"}, {1e9, "GB"}, {1e6, "MB"}, {1e3, "KB"}};
    // The scales run from largest to smallest, so the first that fits wins: 2,500,000 misses 1e12
    // and 1e9, meets 1e6 and gives "2.5 MB".
    for (const auto &u : units) {
        if (d >= u.scale)
            // QString::number formats in the C locale: always a full stop.
            return QString::number(d / u.scale, 'f', 1) + QLatin1Char(' ') + QLatin1String(u.unit);
    }
    return QString::number(bytes) + QStringLiteral(" B");
}

QString CaughtItem::kindRawValue(Kind kind) {
    switch (kind) {
    case Kind::file:
        return QStringLiteral("file");
    case Kind::url:
        return QStringLiteral("url");
    case Kind::text:
        break;
    }
    return QStringLiteral("text");
}

QString CaughtItem::kindLabel(Kind kind) {
    return kindRawValue(kind).toUpper();
}

std::optional<CaughtItem::Kind> CaughtItem::kindFromRawValue(QStringView raw) {
    // Compares against kindRawValue(), so both directions share one spelling. Case counts: "FILE"
    // gives none.
    for (Kind kind : {Kind::file, Kind::url, Kind::text}) {
        if (raw == kindRawValue(kind))
            return kind;
    }
    return std::nullopt;
}

} // namespace overbrow
