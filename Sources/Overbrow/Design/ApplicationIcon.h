#pragma once

// The application's icon: the brand mark, as the windows carry it and as the desktop's icon
// theme installs it (the PNG sizes and a scalable drawing of the same geometry), under the
// icon name ApplicationPackage::desktopId.

#include <QByteArray>
#include <QIcon>
#include <QImage>

#include <array>

namespace overbrow::ApplicationIcon {

// The sides, in pixels, of the images installed into the icon theme.
inline constexpr std::array<int, 9> themeSides{16, 22, 24, 32, 48, 64, 128, 256, 512};
// The side of the scalable drawing's canvas.
inline constexpr int drawingSide = 256;

// The mark drawn into a transparent square of `side` pixels.
QImage image(int side);
// The mark at whatever size the window system asks for.
QIcon icon();
// The same mark as an SVG document of drawingSide × drawingSide: the outlines the mark's
// drawing fills, each in its colour, and a mark image (when the product ships one) embedded.
QByteArray svg();

} // namespace overbrow::ApplicationIcon
