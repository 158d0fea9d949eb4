/*
 * Keeps the three texts of each kind in one switch, which the raw value, label and symbol
 * functions read. The lookup from text compares against those same raw values, so both directions
 * agree.
 */
#include "Overbrow/Design/HeldItem.h"

namespace overbrow {

namespace {

struct KindText {
    const char *raw;
    const char *label;
    const char *symbol;
};

KindText textsOf(HeldItem::Kind kind) {
    switch (kind) {
    case HeldItem::Kind::clip:
        return {"clip", "Clips", "doc.text"};
    case HeldItem::Kind::link:
        return {"link", "Links", "link"};
    case HeldItem::Kind::approval:
        return {"approval", "Approvals", "checkmark.seal"};
    case HeldItem::Kind::event:
        return {"event", "Events", "terminal"};
    case HeldItem::Kind::prompt:
        return {"prompt", "Prompts", "text.bubble"};
    case HeldItem::Kind::session:
        return {"session", "Sessions", "clock.badge.checkmark"};
    }
    // Reached only by a value outside the enumeration, which gets three empty texts rather than
    // null pointers.
    return {"", "", ""};
}

} // namespace

QString rawValue(HeldItem::Kind kind) {
    return QString::fromLatin1(textsOf(kind).raw);
}
QString label(HeldItem::Kind kind) {
    return QString::fromLatin1(textsOf(kind).label);
}
QString symbol(HeldItem::Kind kind) {
    return QString::fromLatin1(textsOf(kind).symbol);
}

std::optional<HeldItem::Kind> heldItemKindFromRawValue(QStringView raw) {
    // A new kind must also join allHeldItemKinds, or its raw value is not recognised here.
    for (const HeldItem::Kind kind : allHeldItemKinds) {
        if (raw == QLatin1String(textsOf(kind).raw))
            return kind;
    }
    return std::nullopt;
}

} // namespace overbrow
