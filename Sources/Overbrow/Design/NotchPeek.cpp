/*
 * Converts peek kinds to and from text; fromRawValue compares with rawValue's own results, so a
 * kind missing from `all` would not be read back.
 */
#include "Overbrow/Design/NotchPeek.h"

namespace overbrow::PeekKinds {

QString rawValue(PeekKind kind) {
    switch (kind) {
    case PeekKind::approval:
        return QStringLiteral("approval");
    case PeekKind::event:
        return QStringLiteral("event");
    case PeekKind::hudVolume:
        return QStringLiteral("volume");
    case PeekKind::hudCharging:
        return QStringLiteral("charging");
    case PeekKind::hudLowBattery:
        // Leaves the switch so that the function ends in a return on every path.
        break;
    }
    return QStringLiteral("low battery");
}

std::optional<PeekKind> fromRawValue(QStringView raw) {
    for (PeekKind kind : all) {
        if (raw == rawValue(kind))
            return kind;
    }
    return std::nullopt;
}

bool isHUDPeek(PeekKind kind) {
    return kind == PeekKind::hudVolume || kind == PeekKind::hudCharging ||
           kind == PeekKind::hudLowBattery;
}

} // namespace overbrow::PeekKinds
