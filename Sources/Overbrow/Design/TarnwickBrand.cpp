#include "Overbrow/Design/TarnwickBrand.h"

#include "Overbrow/Design/FontRegistration.h"

#include <QFileInfo>
#include <QImageReader>

namespace overbrow::TarnwickBrand {

const QColor &cream() {
    static const QColor c(247, 243, 234);
    return c;
}

const QColor &ember() {
    static const QColor c(255, 57, 26);
    return c;
}

const QColor &gold() {
    static const QColor c(255, 216, 154);
    return c;
}

QString markResourcePath() {
    return FontRegistration::resourceFolder() + QStringLiteral("/Images/Tarnwick-Mark.png");
}

std::optional<QImage> loadMark(const QString &path) {
    if (!QFileInfo(path).isFile())
        return std::nullopt;
    // The mark is a PNG: read as one, no image plugin of the system is loaded to be asked first.
    QImageReader reader(path, "png");
    reader.setAutoDetectImageFormat(false);
    const QImage image = reader.read();
    if (image.isNull())
        return std::nullopt;
    return image;
}

const std::optional<QImage> &mark() {
    static const std::optional<QImage> image = loadMark(markResourcePath());
    return image;
}

} // namespace overbrow::TarnwickBrand
