#pragma once

// The clipboard history's values and rules: one reading of the clipboard, one kept entry, the
// rule that adds a reading to the list, the one-line summary of the newest entry, and the
// items file "items.json" in the application folder's "clipboard" folder. Every text passes
// the masking of ClipboardPrivacy first; entries judged secret never reach the disk.

#include <QDateTime>
#include <QList>
#include <QString>
#include <QUuid>

#include <expected>
#include <optional>

namespace overbrow {

// One reading of the clipboard.
struct ClipboardSample {
    qint64 changeCount = 0;
    // Absent when the contents hold no text, and for a concealed or transient reading.
    std::optional<QString> text;
    bool concealed = false;
    bool transient = false;
    bool operator==(const ClipboardSample &) const = default;
};

// One entry of the history.
struct ClipboardItem {
    QUuid id;
    qint64 changeCount = 0;
    // The mask when the text looked like a secret, else the text cut to 500 characters.
    QString text;
    // The text as read looked like a secret.
    bool secret = false;
    QDateTime at;
    bool operator==(const ClipboardItem &) const = default;
};

// Why the items file could not be read or written.
struct ClipboardFileError {
    enum class Kind {
        unsupportedVersion, // the file's "version" is not 1 (`version` holds it)
        iCloudRefused,      // the folder lies where a cloud service syncs it
        file,               // the system refused a read, write, rename or folder
        decoding,           // not JSON, a key missing, a value of the wrong type, no UUID
    };
    Kind kind = Kind::file;
    qint64 version = 0;
    QString description;

    static ClipboardFileError unsupported(qint64 version);
    static ClipboardFileError refused();
    bool operator==(const ClipboardFileError &) const = default;
};

namespace ClipboardHistory {

// The entries the history keeps and the file holds.
inline constexpr qsizetype capacity = 200;
inline constexpr qint64 fileVersion = 1;

// The list with the reading appended as its newest entry, unless paused, transient,
// concealed, textless, empty or of the newest entry's change count; at most 200 entries remain
// after an append.
QList<ClipboardItem> note(const ClipboardSample &sample, QList<ClipboardItem> items, bool paused,
                          const QDateTime &now);
// The newest entry's text with line breaks as blanks, masked; none while paused, without
// entries, or when that leaves nothing.
std::optional<QString> peekLine(const QList<ClipboardItem> &items, bool paused);

// The application folder's "clipboard" folder (of `home` when given).
QString defaultDirectory(const std::optional<QString> &home = std::nullopt);
QString fileURL(const QString &directory);

// The newest 200 entries without the secret ones, as the file's bytes: compact, keys sorted,
// slashes not escaped, "at" in seconds since 2001-01-01 00:00:00 UTC.
QByteArray encoded(const QList<ClipboardItem> &items);
// Writes `encoded(items)` to the folder's items.json through items.json.tmp (mode 0600, made
// afresh, never through a link), renamed into place. A missing folder is made private.
std::expected<void, ClipboardFileError> save(const QList<ClipboardItem> &items,
                                             const QString &directory);
// The folder's entries in file order without the secret ones; an empty list without a file.
std::expected<QList<ClipboardItem>, ClipboardFileError> load(const QString &directory);

} // namespace ClipboardHistory

} // namespace overbrow
