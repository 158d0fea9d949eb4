/*
 * Defines each display string as a function holding one QString, which is built on the first call
 * and returned by reference from then on. The returned references stay valid until static
 * destruction at exit.
 */
#include "Overbrow/Design/Branding.h"

namespace overbrow::Branding {

#define OVERBROW_TEXT(name, value)                                                                 \
    const QString &name() {                                                                        \
        static const QString text = value;                                                         \
        return text;                                                                               \
    }

// The value expression runs inside the function on its first call, so headerTitle can build on
// displayName whatever the initialisation order of other statics.
OVERBROW_TEXT(displayName, QStringLiteral("Tarnwick"))
OVERBROW_TEXT(shortName, QStringLiteral("Tarnwick"))
OVERBROW_TEXT(mainWindowTitle, QStringLiteral("Tarnwick"))
OVERBROW_TEXT(headerTitle, displayName().toLower())
OVERBROW_TEXT(setupWindowTitle, QStringLiteral(u"Tarnwick — Setup"))
OVERBROW_TEXT(notchAccessibilityName, QStringLiteral("Tarnwick notch"))
OVERBROW_TEXT(attributionTitle, QStringLiteral("Tarnwick notch shell"))
OVERBROW_TEXT(hookSinkQueueLabel, QStringLiteral("company.quellform.tarnwick.desktop.legacy"))
OVERBROW_TEXT(bundleName, QStringLiteral("TarnwickDesktop"))

#undef OVERBROW_TEXT

} // namespace overbrow::Branding
