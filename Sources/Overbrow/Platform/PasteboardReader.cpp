/*
 * Counts clipboard changes and keeps the format list that belongs to the latest one, taken from an
 * X11ClipboardWatch or, without one, from Qt's clipboard. A change runs noteChange() first, which
 * raises the count and so makes the stored formats out of date; setFormats() then stores the new
 * list with its count. formats() returns the list only while the two counts agree. plainText() and
 * data() bypass this and ask Qt's clipboard at each call.
 */
#include "Overbrow/Platform/PasteboardReader.h"

#include "Overbrow/Platform/X11/X11ClipboardWatch.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QtGui/qguiapplication_platform.h>

namespace overbrow {

namespace {

bool onX11() {
    return QGuiApplication::platformName() == QLatin1String("xcb");
}

} // namespace

PasteboardReader &PasteboardReader::shared() {
    // The platform and display are read once, at the first call, so the QGuiApplication must exist
    // by then.
    static PasteboardReader *reader = new PasteboardReader(
        onX11() ? std::optional<std::string>(qgetenv("DISPLAY").toStdString()) : std::nullopt);
    return *reader;
}

PasteboardReader::PasteboardReader(std::optional<std::string> x11Display, QObject *parent)
    : QObject(parent) {
    if (x11Display) {
        watch_ = new X11ClipboardWatch(x11Display->empty() ? std::nullopt : x11Display, this);
        if (watch_->open()) {
            connect(watch_, &X11ClipboardWatch::ownerChanged, this, [this](std::uint32_t owner) {
                // The count must rise before the formats are read, since readFormats() tags its
                // result with the current count.
                noteChange();
                readFormats(owner);
            });
            readFormats(watch_->owner());
            return;
        }
        // Without a connection of its own only the application's own copies are known.
        delete watch_;
        watch_ = nullptr;
    }
    if (QClipboard *clipboard = QGuiApplication::clipboard()) {
        // True only when an X11 display was given but could not be watched. Another program's copy
        // then gets an empty list instead of a query through Qt, and the formats count as unread
        // until the first change.
        const bool ownCopiesOnly = x11Display.has_value();
        connect(clipboard, &QClipboard::dataChanged, this, [this, clipboard, ownCopiesOnly] {
            noteChange();
            setFormats(changeCount_, !ownCopiesOnly || clipboard->ownsClipboard() ? localFormats()
                                                                                  : QStringList());
        });
        if (!ownCopiesOnly)
            setFormats(0, localFormats());
    }
}

PasteboardReader::~PasteboardReader() = default;

void PasteboardReader::noteChange() {
    ++changeCount_;
    // Listeners run before the new formats are stored, so formats() is empty for them;
    // formatsReady() is the signal to wait for.
    emit changed(changeCount_);
}

void PasteboardReader::readFormats(std::uint32_t owner) {
    const qint64 count = changeCount_;
    // No window owns the clipboard, so the contents are known to be empty without asking.
    if (owner == 0) {
        setFormats(count, {});
        return;
    }
    // The application's own copy is at hand; another program's is asked for.
    if (ownedHere(owner)) {
        setFormats(count, localFormats());
        return;
    }
    watch_->requestTargets([this, count](std::optional<QStringList> targets) {
        // An answer may arrive after a further change: one asked for at count 4 is dropped once
        // the count is 5, which has a reading of its own. A missing answer still goes through
        // setFormats(), so formatsReady() is emitted with an empty list.
        if (count == changeCount_)
            setFormats(count, targets ? formatsOfTargets(*targets) : QStringList());
    });
}

void PasteboardReader::setFormats(qint64 count, QStringList formats) {
    formats_ = std::move(formats);
    formatsCount_ = count;
    emit formatsReady(count);
}

bool PasteboardReader::ownedHere(std::uint32_t owner) const {
#if QT_CONFIG(xcb)
    // The interface is null when Qt does not run on xcb, and the owner then counts as another
    // program.
    if (const auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>())
        return X11ClipboardWatch::madeBy(owner, x11->connection());
#endif
    (void)owner;
    return false;
}

QStringList PasteboardReader::localFormats() {
    QClipboard *clipboard = QGuiApplication::clipboard();
    const QMimeData *data = clipboard != nullptr ? clipboard->mimeData() : nullptr;
    return data != nullptr ? data->formats() : QStringList();
}

QStringList PasteboardReader::formats() const {
    return formatsRead() ? formats_ : QStringList();
}

QStringList PasteboardReader::typeIdentifiers() const {
    return typeIdentifiers(formats());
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

QStringList PasteboardReader::formatsOfTargets(const QStringList &targets) {
    static const QStringList protocol{
        QStringLiteral("TARGETS"),        QStringLiteral("MULTIPLE"),
        QStringLiteral("TIMESTAMP"),      QStringLiteral("SAVE_TARGETS"),
        QStringLiteral("DELETE"),         QStringLiteral("INSERT_SELECTION"),
        QStringLiteral("INSERT_PROPERTY")};
    QStringList formats;
    // TARGETS, UTF8_STRING, STRING and image/png come out as text/plain and image/png, in order of
    // first appearance.
    for (const QString &target : targets) {
        if (protocol.contains(target))
            continue;
        const bool text = target == QLatin1String("UTF8_STRING") ||
                          target == QLatin1String("STRING") || target == QLatin1String("TEXT");
        const QString format = text ? QStringLiteral("text/plain") : target;
        if (!formats.contains(format))
            formats.append(format);
    }
    return formats;
}

QString PasteboardReader::typeIdentifier(const QString &mimeFormat) {
    // Parameters and case are ignored for matching, so "Text/Plain; charset=UTF-8" is plain text.
    // The literals compared below must therefore be lower case.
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
    // Must come after PNG and TIFF, which the prefix would also match.
    if (format.startsWith(QLatin1String("image/")))
        return QStringLiteral("public.image");
    if (format == QLatin1String("text/plain") || format == QLatin1String("utf8_string") ||
        format == QLatin1String("string") || format == QLatin1String("text"))
        return QStringLiteral("public.utf8-plain-text");
    // An unknown format is returned as given, with its parameters and case.
    return mimeFormat;
}

QStringList PasteboardReader::typeIdentifiers(const QStringList &mimeFormats) {
    QStringList ids;
    for (const QString &format : mimeFormats) {
        const QString id = typeIdentifier(format);
        // Different formats can share an id: text/plain and text/plain;charset=utf-8 give one
        // entry.
        if (!ids.contains(id))
            ids.append(id);
    }
    return ids;
}

} // namespace overbrow
