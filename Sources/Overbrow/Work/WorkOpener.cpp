#include "Overbrow/Work/WorkOpener.h"

#include "Overbrow/Foundation/Text.h"
#include "Overbrow/Foundation/UserDefaults.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QProcess>

namespace overbrow {

namespace {

const QString kMissing = QStringLiteral("That file isn’t on this Mac.");
const QString kRefused = QStringLiteral("That file could not be opened.");

// Kinds of file that run code or install something when opened by the default handler.
bool isRunnableMime(const QMimeType &mime) {
    static const QStringList runnable{
        QStringLiteral("application/x-executable"),
        QStringLiteral("application/x-pie-executable"),
        QStringLiteral("application/x-sharedlib"),
        QStringLiteral("application/x-shellscript"),
        QStringLiteral("application/x-desktop"),
        QStringLiteral("application/x-appimage"),
        QStringLiteral("application/vnd.appimage"),
        QStringLiteral("application/x-ms-dos-executable"),
        QStringLiteral("application/x-msdownload"),
        QStringLiteral("application/x-msi"),
        QStringLiteral("application/x-object"),
        QStringLiteral("application/x-elf"),
        QStringLiteral("application/x-java-archive"),
        QStringLiteral("application/java-archive"),
        QStringLiteral("application/x-deb"),
        QStringLiteral("application/vnd.debian.binary-package"),
        QStringLiteral("application/x-rpm"),
        QStringLiteral("application/vnd.flatpak.ref"),
        QStringLiteral("application/vnd.flatpak"),
        QStringLiteral("application/x-python-bytecode"),
        QStringLiteral("text/x-python"),
        QStringLiteral("text/x-python3"),
        QStringLiteral("application/x-perl"),
        QStringLiteral("application/x-ruby"),
        QStringLiteral("application/x-php"),
        QStringLiteral("application/javascript"),
        QStringLiteral("text/javascript"),
        QStringLiteral("application/x-csh"),
        QStringLiteral("application/x-powershell"),
        QStringLiteral("application/x-bat"),
    };
    for (const auto &name : runnable) {
        if (mime.inherits(name))
            return true;
    }
    return false;
}

// Name endings that run code whatever their content says.
bool hasRunnableSuffix(const QString &fileName) {
    static const QStringList suffixes{
        QStringLiteral(".desktop"),    QStringLiteral(".appimage"), QStringLiteral(".so"),
        QStringLiteral(".sh"),         QStringLiteral(".bash"),     QStringLiteral(".zsh"),
        QStringLiteral(".fish"),       QStringLiteral(".csh"),      QStringLiteral(".ksh"),
        QStringLiteral(".py"),         QStringLiteral(".pyc"),      QStringLiteral(".pl"),
        QStringLiteral(".rb"),         QStringLiteral(".php"),      QStringLiteral(".js"),
        QStringLiteral(".mjs"),        QStringLiteral(".jar"),      QStringLiteral(".exe"),
        QStringLiteral(".msi"),        QStringLiteral(".bat"),      QStringLiteral(".cmd"),
        QStringLiteral(".com"),        QStringLiteral(".ps1"),      QStringLiteral(".run"),
        QStringLiteral(".bin"),        QStringLiteral(".deb"),      QStringLiteral(".rpm"),
        QStringLiteral(".flatpakref"), QStringLiteral(".flatpak"),  QStringLiteral(".snap"),
        QStringLiteral(".command"),    QStringLiteral(".kdelnk"),   QStringLiteral(".service"),
    };
    const QString lower = fileName.toLower();
    for (const auto &suffix : suffixes) {
        if (lower.endsWith(suffix))
            return true;
    }
    // Versioned libraries: libfoo.so.1.2
    return lower.contains(QStringLiteral(".so."));
}

QString localPath(const QUrl &url) {
    return url.toLocalFile();
}

} // namespace

WorkOpener::Launcher WorkOpener::defaultLauncher() {
    Launcher l;
    l.openURL = [](const QUrl &url) { return QDesktopServices::openUrl(url); };
    l.reveal = [](const QString &path) {
        QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(path).absolutePath()));
    };
    l.startApp = [](const QString &program, const QString &path) {
        QProcess process;
        process.setProgram(program);
        process.setArguments({path});
        process.setStandardInputFile(QProcess::nullDevice());
        return process.startDetached();
    };
    return l;
}

WorkOpener::Launcher &WorkOpener::launcher() {
    static Launcher instance = defaultLauncher();
    return instance;
}

std::optional<QUrl> WorkOpener::repository(const UserDefaults &defaults) {
    const auto text = defaults.stringValue(QStringLiteral("tarnwick.desktop.defaultRepository"));
    if (!text || text->isEmpty())
        return std::nullopt;
    const QFileInfo info(*text);
    if (!info.isAbsolute() || !info.isDir())
        return std::nullopt;
    return QUrl::fromLocalFile(*text);
}

std::optional<QUrl> WorkOpener::fileURL(const std::optional<QString> &text) {
    if (!text)
        return std::nullopt;
    const QString trimmed = Text::trimmed(*text);
    if (trimmed.isEmpty())
        return std::nullopt;
    if (trimmed.startsWith(QStringLiteral("file://"))) {
        const QUrl url(trimmed, QUrl::StrictMode);
        if (!url.isValid() || url.scheme() != QLatin1String("file"))
            return std::nullopt;
        // A file on another host is never ours to open.
        const QString host = url.host();
        if (!host.isEmpty() && host.compare(QStringLiteral("localhost"), Qt::CaseInsensitive) != 0)
            return std::nullopt;
        QUrl local = url;
        local.setHost(QString());
        if (local.path().isEmpty() || !local.path().startsWith(QLatin1Char('/')))
            return std::nullopt;
        return local;
    }
    QString path = trimmed;
    if (path == QLatin1String("~"))
        path = QDir::homePath();
    else if (path.startsWith(QStringLiteral("~/")))
        path = QDir::homePath() + path.mid(1);
    if (!path.startsWith(QLatin1Char('/')))
        return std::nullopt;
    return QUrl::fromLocalFile(path);
}

WorkOpener::Kind WorkOpener::kindOf(const QString &path) {
    const QFileInfo link(path);
    const QString target = link.isSymLink() ? link.canonicalFilePath() : path;
    const QFileInfo info(target.isEmpty() ? path : target);
    if (info.isDir())
        return Kind::folder;
    if (info.permissions() & (QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther))
        return Kind::runnable;
    if (hasRunnableSuffix(link.fileName()) || hasRunnableSuffix(info.fileName()))
        return Kind::runnable;
    const QMimeDatabase db;
    if (isRunnableMime(db.mimeTypeForFile(info)) ||
        isRunnableMime(db.mimeTypeForFile(info, QMimeDatabase::MatchContent)))
        return Kind::runnable;
    return Kind::document;
}

std::optional<QString> WorkOpener::open(const QUrl &url, const UserDefaults &defaults) {
    if (!url.isLocalFile())
        return kRefused;
    const QString path = localPath(url);
    if (!QFileInfo::exists(path))
        return kMissing;
    auto &l = launcher();
    const auto app = defaults.stringValue(QStringLiteral("tarnwick.desktop.openFilesWith"));
    if (app && !app->isEmpty() && QFileInfo::exists(*app)) {
        const QFileInfo appInfo(*app);
        if (appInfo.isFile() && appInfo.isExecutable()) {
            // An application that cannot be started has not opened the file.
            if (!l.startApp(*app, path))
                return kRefused;
            return std::nullopt;
        }
    }
    switch (kindOf(path)) {
    case Kind::folder:
    case Kind::document:
        if (!l.openURL(QUrl::fromLocalFile(path)))
            return kRefused;
        return std::nullopt;
    case Kind::runnable:
        l.reveal(path);
        return std::nullopt;
    }
    return std::nullopt;
}

} // namespace overbrow
