#pragma once

#include <QDateTime>
#include <QString>
#include <QStringView>
#include <QUuid>

#include <optional>

namespace overbrow {

// One file, link or text caught on the notch's shelf.
struct CaughtItem {
    enum class Kind { file, url, text };

    // The most items the shelf holds.
    static constexpr int ringCapacity = 20;

    QUuid id;
    QString name;
    // The file's path, the link's text, or the whole dropped text.
    QString path;
    std::optional<qint64> byteSize;
    Kind kind = Kind::file;
    QDateTime caughtAt;

    // None without a size.
    std::optional<QString> sizeLabel() const;
    // Decimal units with one decimal and a full stop ("1.5 KB"); below 1000 the bytes ("999 B").
    static QString byteSizeLabel(qint64 bytes);

    // "file", "url", "text"; and "FILE", "URL", "TEXT" for labels.
    static QString kindRawValue(Kind kind);
    static QString kindLabel(Kind kind);
    static std::optional<Kind> kindFromRawValue(QStringView raw);

    bool operator==(const CaughtItem &) const = default;
};

} // namespace overbrow
