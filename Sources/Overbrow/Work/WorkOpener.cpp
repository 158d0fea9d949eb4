/*
 * Decides how a file or folder is opened, and finds the folders, applications and editors that
 * this needs. `open` first requires an existing local path, then gives it to the user's chosen
 * application if that can run; otherwise `kindOf` and `isSafeToOpenByDefault` together choose
 * between the default handler and showing the containing folder. Starting programs, opening
 * addresses and showing pickers go through the functions in `launcher()`, so replacing those
 * changes what happens without touching the decisions. An unset result from `open` means there is
 * no error to show.
 */
#include "Overbrow/Work/WorkOpener.h"

#include "Overbrow/Design/DesktopWords.h"
#include "Overbrow/Foundation/Text.h"
#include "Overbrow/Foundation/UserDefaults.h"
#include "Overbrow/Platform/FileReads.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QMimeDatabase>
#include <QProcess>
#include <QSortFilterProxyModel>
#include <QStandardPaths>

namespace overbrow {

namespace {

const QString kMissing = DesktopWords::reword(u"That file isn’t on this Mac.");
const QString kRefused = QStringLiteral("That file could not be opened.");
// As much of a file as the type database looks at.
constexpr std::size_t contentBytes = 16384;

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
        // `inherits` is also true for descendants of a listed type, so a more special type needs
        // no entry of its own.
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
    // Lower case makes "Setup.EXE" match ".exe". The endings include their dot, so "refresh" does
    // not match ".sh".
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

// Extensions that are never handed to the default handler, whatever their type says.
bool hasNeverOpenedExtension(const QString &suffix) {
    // These are written without a dot, because they are compared with the part after the last dot:
    // "tools.old.JAR" is looked up as "jar".
    static const QStringList never{
        QStringLiteral("command"), QStringLiteral("tool"),   QStringLiteral("terminal"),
        QStringLiteral("app"),     QStringLiteral("pkg"),    QStringLiteral("workflow"),
        QStringLiteral("scpt"),    QStringLiteral("jar"),    QStringLiteral("fileloc"),
        QStringLiteral("inetloc"), QStringLiteral("webloc"),
    };
    return never.contains(suffix.toLower());
}

// Offers only folders and programs in the application picker.
class ProgramFilter : public QSortFilterProxyModel {
public:
    using QSortFilterProxyModel::QSortFilterProxyModel;

protected:
    bool filterAcceptsRow(int row, const QModelIndex &parent) const override {
        // Without a file system model there is no file to examine, so the row is let through.
        const auto *files = qobject_cast<QFileSystemModel *>(sourceModel());
        if (files == nullptr)
            return true;
        const QFileInfo info = files->fileInfo(files->index(row, 0, parent));
        // Folders stay listed so that the user can walk to a program elsewhere.
        return info.isDir() || (info.isFile() && info.isExecutable());
    }
};

// Cancelling and an empty selection both give nullopt, so callers need only one test.
std::optional<QUrl> runPicker(QFileDialog &dialog) {
    dialog.setLabelText(QFileDialog::Accept, QStringLiteral("Choose"));
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    const QList<QUrl> chosen = dialog.selectedUrls();
    if (chosen.isEmpty())
        return std::nullopt;
    return chosen.first();
}

std::optional<QUrl> pickFolder() {
    QFileDialog dialog;
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    return runPicker(dialog);
}

std::optional<QUrl> pickApplication() {
    QFileDialog dialog(nullptr, QString(), QStringLiteral("/usr/bin"));
    dialog.setFileMode(QFileDialog::ExistingFile);
    // The filter needs the dialog's own file view.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    // The dialog owns the filter, which is deleted with it.
    dialog.setProxyModel(new ProgramFilter(&dialog));
    auto url = runPicker(dialog);
    // The filter only governs what is listed, and a name can also be typed, so the choice is
    // tested again. A file that cannot be run counts as no choice.
    if (url && !QFileInfo(url->toLocalFile()).isExecutable())
        return std::nullopt;
    return url;
}

} // namespace

WorkOpener::Launcher WorkOpener::defaultLauncher() {
    Launcher l;
    l.openURL = [](const QUrl &url) { return QDesktopServices::openUrl(url); };
    // Opens the folder that holds the file and never the file itself: for "/work/run.sh" it opens
    // "/work".
    l.reveal = [](const QString &path) {
        QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(path).absolutePath()));
    };
    // The path is passed as a single argument with no shell between, so spaces and quotes in it
    // arrive unchanged. The program is detached and can outlive this process; the result tells
    // only whether it started.
    l.startApp = [](const QString &program, const QString &path) {
        QProcess process;
        process.setProgram(program);
        process.setArguments({path});
        process.setStandardInputFile(QProcess::nullDevice());
        return process.startDetached();
    };
    l.chooseFolder = pickFolder;
    l.chooseApplication = pickApplication;
    return l;
}

// One table serves the whole process. It is returned by reference, so an entry replaced here holds
// for later calls.
WorkOpener::Launcher &WorkOpener::launcher() {
    static Launcher instance = defaultLauncher();
    return instance;
}

std::optional<QUrl> WorkOpener::repository(const UserDefaults &defaults) {
    const auto text = defaults.stringValue(repositoryKey);
    if (!text || text->isEmpty())
        return std::nullopt;
    const QFileInfo info(*text);
    // A relative path is refused because its meaning would depend on the current directory.
    // `isDir` is also false for a missing path, so a deleted repository reads as none set.
    if (!info.isAbsolute() || !info.isDir())
        return std::nullopt;
    return QUrl::fromLocalFile(*text);
}

std::optional<QUrl> WorkOpener::chosenApplication(const UserDefaults &defaults) {
    // A path that no longer exists is passed over without a word.
    const auto text = defaults.stringValue(openFilesWithKey);
    // Only existence is tested here; `open` checks that it is an executable file.
    if (!text || text->isEmpty() || !QFileInfo::exists(*text))
        return std::nullopt;
    return QUrl::fromLocalFile(*text);
}

// Accepts a file URL, an absolute path or a path under the home folder, and returns a local URL
// without checking that the file exists. Anything else, such as "src/main.cpp" or "~other/notes",
// gives nullopt.
std::optional<QUrl> WorkOpener::fileURL(const std::optional<QString> &text) {
    if (!text)
        return std::nullopt;
    const QString trimmed = Text::trimmed(*text);
    if (trimmed.isEmpty())
        return std::nullopt;
    if (trimmed.startsWith(QStringLiteral("file://"))) {
        // Strict mode rejects a malformed URL where the tolerant mode would try to repair it.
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
    // A lone "~" is the home folder. For "~/a.txt", `mid(1)` keeps the slash, so a home of
    // "/home/u" gives "/home/u/a.txt".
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
    // The canonical path follows a chain of links to its end. It is empty for a broken link, and
    // the path itself is then examined.
    const QString target = link.isSymLink() ? link.canonicalFilePath() : path;
    const QFileInfo info(target.isEmpty() ? path : target);
    // Folders must be tested first, since they normally carry execute bits and would otherwise
    // count as runnable.
    if (info.isDir())
        return Kind::folder;
    // Any one of the three execute bits is enough, whether or not it applies to the current user.
    if (info.permissions() & (QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther))
        return Kind::runnable;
    // Both names count: a link "notes.txt" to "run.sh" is runnable, and so is a link "run.sh" to
    // "notes.txt".
    if (hasRunnableSuffix(link.fileName()) || hasRunnableSuffix(info.fileName()))
        return Kind::runnable;
    const QMimeDatabase db;
    // The content is read here, without waiting: the database's own read would open a FIFO
    // that took the file's place meanwhile and wait for its writer.
    const auto head = FileReads::readStart(QFile::encodeName(info.filePath()).toStdString(),
                                           FileReads::Links::follow, contentBytes);
    // When the start cannot be read, the type is taken from the extension alone, which does not
    // open the file.
    if (!head)
        return isRunnableMime(db.mimeTypeForFile(info, QMimeDatabase::MatchExtension))
                   ? Kind::runnable
                   : Kind::document;
    const QByteArray content = QByteArray::fromStdString(*head);
    // The first look weighs name and content together and the second leaves the name out, so a
    // shell script saved as "notes.txt" can still be recognised by its first line.
    if (isRunnableMime(db.mimeTypeForFileNameAndData(info.fileName(), content)) ||
        isRunnableMime(db.mimeTypeForData(content)))
        return Kind::runnable;
    return Kind::document;
}

// Says yes only to text, images and PDF, and no to everything it does not know. It looks at the
// name alone, so `open` asks it only after `kindOf` has looked at the content and found a
// document.
bool WorkOpener::isSafeToOpenByDefault(const QUrl &url) {
    const QFileInfo info(url.toLocalFile());
    const QString suffix = info.suffix();
    // A name without an extension is refused, since there would be nothing to judge the type by.
    if (suffix.isEmpty() || hasNeverOpenedExtension(suffix) || hasRunnableSuffix(info.fileName()))
        return false;
    // The type is the one the name's extension says; the content is not consulted.
    const QMimeDatabase db;
    const QList<QMimeType> types = db.mimeTypesForFileName(info.fileName());
    if (types.isEmpty())
        return false;
    const QMimeType &type = types.first();
    // Must come before the text test: script types can inherit text/plain as well, and would pass
    // there.
    if (isRunnableMime(type))
        return false;
    // Inheritance lets in formats built on plain text, such as Markdown, without listing them.
    if (type.inherits(QStringLiteral("text/plain")) ||
        type.name().startsWith(QStringLiteral("image/")))
        return true;
    return type.inherits(QStringLiteral("application/pdf"));
}

std::optional<QString> WorkOpener::open(const QUrl &url, const UserDefaults &defaults) {
    if (!url.isLocalFile())
        return kRefused;
    const QString path = localPath(url);
    if (!QFileInfo::exists(path))
        return kMissing;
    auto &l = launcher();
    // The chosen application gets the path whatever kind of file it is, so the checks on kind
    // below apply only to the default handler.
    if (const auto app = chosenApplication(defaults)) {
        const QFileInfo appInfo(app->toLocalFile());
        // If the choice is now a folder or has lost its execute bit, opening goes on as if none
        // had been made.
        if (appInfo.isFile() && appInfo.isExecutable()) {
            // An application that cannot be started has not opened the file.
            if (!l.startApp(appInfo.filePath(), path))
                return kRefused;
            return std::nullopt;
        }
    }
    const Kind kind = kindOf(path);
    // A folder opens directly. A document must also pass the test by name, and a runnable file
    // never reaches the default handler.
    const bool opens = kind == Kind::folder ||
                       (kind == Kind::document && isSafeToOpenByDefault(QUrl::fromLocalFile(path)));
    if (!opens) {
        // Showing the folder counts as success, so the user gets no error text for a file that was
        // not itself opened.
        l.reveal(path);
        return std::nullopt;
    }
    if (!l.openURL(QUrl::fromLocalFile(path)))
        return kRefused;
    return std::nullopt;
}

QStringList WorkOpener::editorPrograms() {
    return {QStringLiteral("code"), QStringLiteral("cursor"), QStringLiteral("zed"),
            QStringLiteral("subl"), QStringLiteral("windsurf")};
}

std::vector<WorkEditor> WorkOpener::installedEditors(const QStringList &folders) {
    std::vector<WorkEditor> found;
    for (const QString &program : editorPrograms()) {
        // The folders are searched in order, so the first one holding the program wins and each
        // program appears at most once. An empty list makes Qt search PATH instead.
        const QString path = QStandardPaths::findExecutable(program, folders);
        if (path.isEmpty())
            continue;
        const QFileInfo info(path);
        found.push_back({path, info.completeBaseName(), QUrl::fromLocalFile(path)});
    }
    return found;
}

std::vector<WorkEditor> WorkOpener::installedEditors() {
    QStringList folders;
    const QString path = qEnvironmentVariable("PATH");
    // Empty entries are dropped: "/usr/bin::/bin" gives two folders.
    for (const QString &entry : path.split(QLatin1Char(':'), Qt::SkipEmptyParts))
        folders.append(entry);
    // These two go last, so a copy found through PATH is preferred.
    folders << QDir::homePath() + QStringLiteral("/.local/bin") << QStringLiteral("/snap/bin");
    // Keeps the first of equal entries, so the search order stays the same when PATH already names
    // one of the added folders.
    folders.removeDuplicates();
    return installedEditors(folders);
}

std::optional<QUrl> WorkOpener::chooseFolder() {
    // A launcher without this function behaves like a cancelled picker.
    const auto &choose = launcher().chooseFolder;
    return choose ? choose() : std::nullopt;
}

std::optional<QUrl> WorkOpener::chooseApplication() {
    const auto &choose = launcher().chooseApplication;
    return choose ? choose() : std::nullopt;
}

} // namespace overbrow
