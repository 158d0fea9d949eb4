#pragma once

// The product's constant display strings.

#include <QString>

namespace overbrow::Branding {

const QString &displayName();            // "Tarnwick"
const QString &shortName();              // "Tarnwick"
const QString &mainWindowTitle();        // "Tarnwick"
const QString &headerTitle();            // displayName() in lower case, "tarnwick"
const QString &setupWindowTitle();       // "Tarnwick — Setup"
const QString &notchAccessibilityName(); // "Tarnwick notch"
const QString &attributionTitle();       // "Tarnwick notch shell"
const QString &hookSinkQueueLabel();     // "company.quellform.tarnwick.desktop.legacy"
const QString &bundleName();             // "TarnwickDesktop"

} // namespace overbrow::Branding
