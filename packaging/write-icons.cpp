// Writes the application's icon in the icon theme's layout under the folder it is given:
// hicolor/NxN/apps/app.vantrel.notch.png at each installed side and
// hicolor/scalable/apps/app.vantrel.notch.svg. The build runs it; the install copies the folder.

#include "Overbrow/Design/ApplicationIcon.h"
#include "Overbrow/Platform/ApplicationPackage.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QSaveFile>

#include <cstdio>

using namespace overbrow;

namespace {

bool write(const QString &path, const QByteArray &data) {
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return false;
    QSaveFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(data) == data.size() && file.commit();
}

} // namespace

int main(int argc, char **argv) {
    // Nothing is shown: the mark is drawn into images.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: write-icons FOLDER\n");
        return 2;
    }
    const QString theme = QString::fromLocal8Bit(argv[1]) + QStringLiteral("/hicolor/");
    const QString file = QStringLiteral("/apps/") + QLatin1String(ApplicationPackage::desktopId);
    for (const int side : ApplicationIcon::themeSides) {
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        const QString folder = QStringLiteral("%1x%1").arg(side);
        if (!ApplicationIcon::image(side).save(&buffer, "PNG") ||
            !write(theme + folder + file + QStringLiteral(".png"), png)) {
            std::fprintf(stderr, "write-icons: the %dx%d image could not be written\n", side, side);
            return 1;
        }
    }
    if (!write(theme + QStringLiteral("scalable") + file + QStringLiteral(".svg"),
               ApplicationIcon::svg())) {
        std::fprintf(stderr, "write-icons: the scalable image could not be written\n");
        return 1;
    }
    return 0;
}
