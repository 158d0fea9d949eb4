/*
 * Finds the font files and adds them to Qt's font database, in one attempt whose outcome is
 * remembered. registerIfNeeded asks the candidate function for folders, registerFirstAvailable
 * walks them in order and addFont loads each file. The lock is held throughout, so concurrent
 * callers wait for the same result.
 */
#include "Overbrow/Design/FontRegistration.h"

#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QResource>

namespace overbrow {

FontRegistration &FontRegistration::shared() {
    static FontRegistration registration([] { return fontDirectoryCandidates(resourceFolder()); });
    return registration;
}

FontRegistration::FontRegistration(std::function<QStringList()> candidates)
    : candidates_(std::move(candidates)) {}

bool FontRegistration::registerIfNeeded() {
    std::lock_guard guard(lock_);
    if (attempted_)
        return didRegister_;
    // The font database belongs to the application object; a registration tried before it
    // exists would fail for good although the files are fine.
    if (QGuiApplication::instance() == nullptr)
        return false;
    // Set before the work, so a failed attempt counts too: later calls return false without
    // searching again.
    attempted_ = true;
    didRegister_ = registerFirstAvailable(candidates_());
    return didRegister_;
}

bool FontRegistration::didRegister() const {
    std::lock_guard guard(lock_);
    return didRegister_;
}

QString FontRegistration::resourceFolder() {
    return QStringLiteral(":/Overbrow");
}

QStringList FontRegistration::fontDirectoryCandidates(const std::optional<QString> &resources) {
    QStringList folders;
    if (resources)
        folders << QDir(*resources).filePath(QStringLiteral("Fonts"));
    return folders;
}

bool FontRegistration::registerFirstAvailable(const QStringList &folders) {
    for (const QString &folder : folders) {
        if (!QFileInfo::exists(folder))
            continue;
        bool any = false;
        for (const char *file : PostScript::fontFiles) {
            const QString path = QDir(folder).filePath(QString::fromLatin1(file));
            if (!QFileInfo(path).isFile())
                continue;
            if (addFont(path) != -1)
                any = true;
        }
        // One loaded file ends the search, even when others are missing from this folder; a folder
        // that yields none passes the turn to the next.
        if (any)
            return true;
    }
    return false;
}

int FontRegistration::addFont(const QString &path) {
    // fromRawData makes no copy, so the bytes must outlive the font; resource data compiled into
    // the program does. Compressed resources and plain files on disk go by path instead.
    const QResource resource(path);
    if (resource.isValid() && resource.compressionAlgorithm() == QResource::NoCompression &&
        resource.data() != nullptr)
        return QFontDatabase::addApplicationFontFromData(QByteArray::fromRawData(
            reinterpret_cast<const char *>(resource.data()), qsizetype(resource.size())));
    return QFontDatabase::addApplicationFont(path);
}

} // namespace overbrow
