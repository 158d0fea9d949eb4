/*
 * Converts sizes to and from their names; reading searches allNotchSizes with notchSizeName, so
 * the two directions share one spelling.
 */
#include "Overbrow/Design/NotchSize.h"

namespace overbrow {

QString notchSizeName(NotchSize size) {
    switch (size) {
    case NotchSize::closed:
        return QStringLiteral("closed");
    case NotchSize::peek:
        return QStringLiteral("peek");
    case NotchSize::open:
        return QStringLiteral("open");
    }
    // Reached only by a value outside the enumeration.
    return {};
}

std::optional<NotchSize> notchSizeFromName(QStringView name) {
    for (const NotchSize size : allNotchSizes) {
        if (name == notchSizeName(size))
            return size;
    }
    return std::nullopt;
}

} // namespace overbrow
