#pragma once

// The brand colours and the brand mark image.

#include <QColor>
#include <QImage>
#include <QString>

#include <optional>

namespace overbrow::TarnwickBrand {

const QColor &cream(); // #F7F3EA
const QColor &ember(); // #FF391A
const QColor &gold();  // #FFD89A

// Where the mark image would be among the compiled-in resources
// (":/Overbrow/Images/Tarnwick-Mark.png").
QString markResourcePath();
// Reads a mark image; none when nothing is there or it is not an image.
std::optional<QImage> loadMark(const QString &path);
// The mark image, looked up once for the life of the process; absent when the resources
// carry no readable "Tarnwick-Mark.png". Callers copy it before changing its size.
const std::optional<QImage> &mark();

} // namespace overbrow::TarnwickBrand
