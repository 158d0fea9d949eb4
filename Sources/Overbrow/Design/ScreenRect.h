#pragma once

// Points and rectangles in screen space: points, origin at the bottom left of the primary
// screen, y growing upwards (the top of a rectangle is its largest y), as the notch geometry
// and the window frames are reasoned about.

namespace overbrow {

struct ScreenPoint {
    double x = 0;
    double y = 0;
    bool operator==(const ScreenPoint &) const = default;
};

struct ScreenRect {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;

    double minX() const { return x; }
    double maxX() const { return x + width; }
    double minY() const { return y; }
    double maxY() const { return y + height; }
    double midX() const { return x + width / 2; }
    bool isZero() const { return x == 0 && y == 0 && width == 0 && height == 0; }
    // Left and bottom edges inside, right and top edges outside.
    bool contains(ScreenPoint p) const {
        return p.x >= minX() && p.x < maxX() && p.y >= minY() && p.y < maxY();
    }
    // Shrinks by dx on the left and right and dy at the bottom and top (grows when negative).
    ScreenRect insetBy(double dx, double dy) const {
        return {x + dx, y + dy, width - 2 * dx, height - 2 * dy};
    }
    bool operator==(const ScreenRect &) const = default;
};

} // namespace overbrow
