/*
 * Turns the stored appearance text into a palette and installs it on the whole application. apply
 * reads the choice from the defaults, picks the light, dark or original palette for it, and sets
 * that palette only when it differs from the current one. The original palette is captured once,
 * on first use, so that first use has to come before anything else changes the application's
 * palette.
 */
#include "Overbrow/Work/Glance/WorkAppearance.h"

#include "Overbrow/Foundation/UserDefaults.h"

#include <QApplication>
#include <QStyle>

namespace overbrow {

namespace {

QPalette lightPalette() {
    // The one-colour constructor derives every role from this button colour, so roles not set
    // below still get matching shades.
    QPalette p(QColor(0xEF, 0xEF, 0xEF));
    p.setColor(QPalette::Window, QColor(0xEF, 0xEF, 0xEF));
    p.setColor(QPalette::WindowText, QColor(0x1D, 0x1D, 0x1F));
    p.setColor(QPalette::Base, Qt::white);
    p.setColor(QPalette::AlternateBase, QColor(0xF5, 0xF5, 0xF5));
    p.setColor(QPalette::Text, QColor(0x1D, 0x1D, 0x1F));
    p.setColor(QPalette::Button, QColor(0xEF, 0xEF, 0xEF));
    p.setColor(QPalette::ButtonText, QColor(0x1D, 0x1D, 0x1F));
    p.setColor(QPalette::ToolTipBase, QColor(0xFF, 0xFF, 0xDC));
    p.setColor(QPalette::ToolTipText, Qt::black);
    p.setColor(QPalette::Highlight, QColor(0x30, 0x8C, 0xC6));
    p.setColor(QPalette::HighlightedText, Qt::white);
    return p;
}

QPalette darkPalette() {
    QPalette p(QColor(0x2B, 0x2B, 0x2D));
    p.setColor(QPalette::Window, QColor(0x1E, 0x1E, 0x20));
    p.setColor(QPalette::WindowText, QColor(0xEC, 0xEC, 0xEC));
    p.setColor(QPalette::Base, QColor(0x16, 0x16, 0x18));
    p.setColor(QPalette::AlternateBase, QColor(0x26, 0x26, 0x28));
    p.setColor(QPalette::Text, QColor(0xEC, 0xEC, 0xEC));
    p.setColor(QPalette::Button, QColor(0x2B, 0x2B, 0x2D));
    p.setColor(QPalette::ButtonText, QColor(0xEC, 0xEC, 0xEC));
    p.setColor(QPalette::ToolTipBase, QColor(0x2B, 0x2B, 0x2D));
    p.setColor(QPalette::ToolTipText, QColor(0xEC, 0xEC, 0xEC));
    p.setColor(QPalette::Highlight, QColor(0x3A, 0x7B, 0xD5));
    p.setColor(QPalette::HighlightedText, Qt::white);
    // Set after the calls without a group, because those write a colour to all groups and would
    // overwrite these greys.
    p.setColor(QPalette::Disabled, QPalette::WindowText, QColor(0x7A, 0x7A, 0x7A));
    p.setColor(QPalette::Disabled, QPalette::Text, QColor(0x7A, 0x7A, 0x7A));
    p.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(0x7A, 0x7A, 0x7A));
    return p;
}

// The palette the application had before any choice was applied: what "System" returns to.
const QPalette &systemPalette() {
    static const QPalette original = QApplication::palette();
    return original;
}

} // namespace

QString WorkAppearance::rawValue() const {
    switch (value_) {
    case system:
        return QStringLiteral("System");
    case light:
        return QStringLiteral("Light");
    case dark:
        return QStringLiteral("Dark");
    }
    return {};
}

std::optional<WorkAppearance> WorkAppearance::fromRawValue(const QString &raw) {
    // The match is exact and case-sensitive: "Dark" gives dark, "dark" gives nothing.
    for (const WorkAppearance choice : allCases()) {
        if (choice.rawValue() == raw)
            return choice;
    }
    return std::nullopt;
}

WorkAppearance WorkAppearance::stored(const UserDefaults &defaults) {
    return fromRawValue(defaults.stringValue(key).value_or(QString())).value_or(system);
}

QPalette WorkAppearance::palette(WorkAppearance choice, const QPalette &systemPalette) {
    switch (choice) {
    case light:
        return lightPalette();
    case dark:
        return darkPalette();
    case system:
        break;
    }
    return systemPalette;
}

void WorkAppearance::apply(const UserDefaults &defaults) {
    // Fetched before setPalette below, so the first call records the untouched palette even when
    // the stored choice is dark.
    const QPalette &original = systemPalette();
    const QPalette wanted = palette(stored(defaults), original);
    // Setting a palette sends change events to the widgets, so an equal one is not set again.
    if (wanted == QApplication::palette())
        return;
    QApplication::setPalette(wanted);
}

} // namespace overbrow
