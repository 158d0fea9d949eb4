/*
 * Lays out one sample rule on a single line: the pattern takes the free width, followed by the
 * action chip, a switch that only displays, and the unwired mark. The chip and the switch are both
 * derived from the rule's action when the row is built, and nothing here changes them afterwards.
 */
#include "Overbrow/Tabs/Policy/PolicyRuleRow.h"

#include "Overbrow/Design/Look.h"
#include "Overbrow/Design/LookLabel.h"
#include "Overbrow/Design/LookShapes.h"
#include "Overbrow/Design/NotchChrome.h"
#include "Overbrow/Design/StateChip.h"
#include "Overbrow/Tabs/Policy/PolicyWords.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QPainter>

namespace overbrow {

namespace {

// A small switch that shows a state and takes no part in anything: it stays disabled.
class DisplaySwitch : public QAbstractButton {
public:
    explicit DisplaySwitch(bool on) {
        setCheckable(true);
        setChecked(on);
        setEnabled(false);
        setFixedSize(26, 15);
    }

protected:
    // Left empty so that a click, even a programmatic one on an enabled switch, cannot flip the
    // checked state.
    void nextCheckState() override {}
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setOpacity(0.5);
        const QRectF track = rect();
        LookShapes::fillCapsule(p, track,
                                isChecked() ? Look::doneFill() : TarnwickSurfaces::slabSecondary());
        // The knob keeps 2 pixels of track on every side. On the 26 by 15 switch it is 11 across,
        // starting at x 13 when on (26 - 11 - 2) and at x 2 when off.
        const qreal knob = track.height() - 4;
        const qreal x = isChecked() ? track.right() - knob - 2 : track.left() + 2;
        p.setBrush(Look::textPrimary());
        p.setPen(Qt::NoPen);
        p.drawEllipse(QRectF(x, track.top() + 2, knob, knob));
    }
};

} // namespace

PolicyRuleRow::PolicyRuleRow(const DemoPolicyRule &rule, QWidget *parent) : PolicyRowCard(parent) {
    setSummary(rule.pattern + QStringLiteral(" \u00B7 ") + label(rule.action) +
               QStringLiteral(" \u00B7 (unwired)"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(12, 8, 12, 8);
    row->setSpacing(8);
    auto *pattern = new LookLabel(rule.pattern, Look::sans(11), Look::textSecondary());
    // A long pattern must not push the chip and the switch out of the row, so its width hint is
    // ignored.
    pattern->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    row->addWidget(pattern, 1);
    row->addSpacing(8);
    chip_ = new StateChip(label(rule.action), PolicyWords::actionColor(rule.action));
    row->addWidget(chip_);
    // On stands for allow alone; every other action shows as off, and the chip tells those apart.
    toggle_ = new DisplaySwitch(rule.action == DemoPolicyAction::allow);
    toggle_->setAccessibleName(QStringLiteral("Allowed: ") + rule.pattern);
    toggle_->setToolTip(QStringLiteral("Observe-only shell: policy edits are (unwired)"));
    row->addWidget(toggle_);
    row->addWidget(new LookLabel(QStringLiteral("(unwired)"), Look::sans(9, QFont::DemiBold),
                                 Look::textTertiary()));
}

} // namespace overbrow
