#include "Overbrow/Platform/PasteboardReader.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

namespace overbrow {

PasteboardReader &PasteboardReader::shared() {
    static PasteboardReader *reader = new PasteboardReader;
    return *reader;
}

PasteboardReader::PasteboardReader(QObject *parent) : QObject(parent) {
    if (QClipboard *clipboard = QGuiApplication::clipboard()) {
        connect(clipboard, &QClipboard::dataChanged, this, [this] {
            ++changeCount_;
            emit changed(changeCount_);
        });
    }
}

QStringList PasteboardReader::formats() const {
    QClipboard *clipboard = QGuiApplication::clipboard();
    if (clipboard == nullptr)
        return {};
    const QMimeData *data = clipboard->mimeData();
    return data != nullptr ? data->formats() : QStringList();
}

QStringList PasteboardReader::typeIdentifiers() const {
    return typeIdentifiers(formats());
}

QString PasteboardReader::text() const {
    QClipboard *clipboard = QGuiApplication::clipboard();
    return clipboard != nullptr ? clipboard->text() : QString();
}

std::optional<QString> PasteboardReader::plainText() const {
    QClipboard *clipboard = QGuiApplication::clipboard();
    const QMimeData *data = clipboard != nullptr ? clipboard->mimeData() : nullptr;
    if (data == nullptr || !data->hasText())
        return std::nullopt;
    return data->text();
}

QByteArray PasteboardReader::data(const QString &mimeFormat) const {
    QClipboard *clipboard = QGuiApplication::clipboard();
    const QMimeData *data = clipboard != nullptr ? clipboard->mimeData() : nullptr;
    return data != nullptr ? data->data(mimeFormat) : QByteArray();
}

QString PasteboardReader::typeIdentifier(const QString &mimeFormat) {
    const QString format = mimeFormat.section(QLatin1Char(';'), 0, 0).trimmed().toLower();
    if (format == QLatin1String("text/uri-list") ||
        format == QLatin1String("x-special/gnome-copied-files") ||
        format == QLatin1String("application/x-kde-cutselection"))
        return QStringLiteral("public.file-url");
    if (format == QLatin1String("text/x-moz-url"))
        return QStringLiteral("public.url");
    if (format == QLatin1String("image/png"))
        return QStringLiteral("public.png");
    if (format == QLatin1String("image/tiff"))
        return QStringLiteral("public.tiff");
    if (format.startsWith(QLatin1String("image/")))
        return QStringLiteral("public.image");
    if (format == QLatin1String("text/plain") || format == QLatin1String("utf8_string") ||
        format == QLatin1String("string") || format == QLatin1String("text"))
        return QStringLiteral("public.utf8-plain-text");
    return mimeFormat;
}

QStringList PasteboardReader::typeIdentifiers(const QStringList &mimeFormats) {
    QStringList ids;
    for (const QString &format : mimeFormats) {
        const QString id = typeIdentifier(format);
        if (!ids.contains(id))
            ids.append(id);
    }
    return ids;
}

} // namespace overbrow
