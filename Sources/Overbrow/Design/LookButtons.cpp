/*
 * Supplies the fonts, colours and measures that turn the shared capsule button into its primary
 * and ghost forms. Each form hands a newly built style to LookCapsuleButton, which does the
 * measuring, painting and click handling.
 */
#include "Overbrow/Design/Look.h"
#include "Overbrow/Design/LookGhostPill.h"
#include "Overbrow/Design/LookPrimaryButton.h"
#include "Overbrow/Design/NotchChrome.h"

namespace overbrow {

namespace {

// The values are matched by position to the fields of LookCapsuleButton::Style, ending with
// horizontal padding, vertical padding and spacing. Those are all qreal, so reordering the fields
// would still compile and swap them. The omitted iconTrailing keeps its default, which puts the
// symbol before the title.
LookCapsuleButton::Style primaryStyle() {
    return {Look::sans(15, QFont::DemiBold),
            12,
            QColor(Qt::black),
            TarnwickSurfaces::primaryButton(),
            std::nullopt,
            14,
            8,
            5};
}

LookCapsuleButton::Style ghostStyle() {
    return {Look::sans(13, QFont::DemiBold),
            12,
            Look::textPrimary(),
            TarnwickSurfaces::ghostPill(),
            TarnwickSurfaces::cardHairline(),
            12,
            7,
            5};
}

} // namespace

LookPrimaryButton::LookPrimaryButton(QString title, std::optional<QString> icon,
                                     std::function<void()> action, QWidget *parent)
    : LookCapsuleButton(std::move(title), std::move(icon), std::move(action), primaryStyle(),
                        parent) {}

LookPrimaryButton::LookPrimaryButton(QString title, std::function<void()> action, QWidget *parent)
    : LookPrimaryButton(std::move(title), std::nullopt, std::move(action), parent) {}

LookGhostPill::LookGhostPill(QString title, std::optional<QString> icon,
                             std::function<void()> action, QWidget *parent)
    : LookCapsuleButton(std::move(title), std::move(icon), std::move(action), ghostStyle(),
                        parent) {}

LookGhostPill::LookGhostPill(QString title, std::function<void()> action, QWidget *parent)
    : LookGhostPill(std::move(title), std::nullopt, std::move(action), parent) {}

} // namespace overbrow
