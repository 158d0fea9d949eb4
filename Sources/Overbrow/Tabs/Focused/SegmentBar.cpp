/*
 * Builds a row of hand-painted, checkable capsules and connects each one's click to an action the
 * caller supplies. The bar keeps no record of the selection: a click leaves the checked state as
 * it was, so the owner has to call setChecked on the buttons that addSegment returned. Assistive
 * technology learns each capsule's role from its own constructor and the bar's role from a
 * factory, which the first bar installs.
 */
#include "Overbrow/Tabs/Focused/SegmentBar.h"

#include "Overbrow/Design/Look.h"
#include "Overbrow/Design/LookCapsuleButton.h"
#include "Overbrow/Design/LookShapes.h"
#include "Overbrow/Design/NotchChrome.h"
#include "Overbrow/Tabs/PressableElement.h"

#include <QAbstractButton>
#include <QAccessibleWidget>
#include <QFocusEvent>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPainter>

#include <cmath>
#include <mutex>

namespace overbrow {

namespace {

class SegmentButton : public QAbstractButton {
public:
    explicit SegmentButton(const QString &label) {
        // A tab of the bar for a reader, selected while its segment is the shown one.
        PressableElement::mark(
            this, QAccessible::PageTab, [this] { click(); }, [this] { return isChecked(); });
        setText(label);
        setAccessibleName(label);
        setCheckable(true);
        setFocusPolicy(Qt::TabFocus);
        setCursor(Qt::PointingHandCursor);
        setFont(Look::sans(11, QFont::DemiBold));
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }
    QSize sizeHint() const override {
        // The text gets 8 pixels at each side and 4 above and below, rounded up so that a
        // fractional width is not cut: an advance of 40.3 gives 57.
        const QFontMetricsF metrics(font());
        return {int(std::ceil(metrics.horizontalAdvance(text()) + 16)),
                int(std::ceil(metrics.height() + 8))};
    }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    // Pressing the selected segment keeps it selected; the owner decides what a press does.
    void nextCheckState() override {}
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const bool selected = isChecked();
        LookShapes::fillCapsule(painter, rect(),
                                selected ? TarnwickSurfaces::slabSelected()
                                         : TarnwickSurfaces::well());
        // The ring needs both real focus and the flag, so the flag may stay set after focus has
        // left.
        if (hasFocus() && keyboardFocus_)
            LookShapes::strokeCapsuleInside(painter, rect(), palette().color(QPalette::Highlight),
                                            1);
        // Set after the capsule and ring are painted, so a press dims the label alone.
        painter.setOpacity(isDown() ? 0.7 : 1);
        painter.setFont(font());
        painter.setPen(selected ? Look::textPrimary() : Look::textSecondary());
        painter.drawText(QRectF(rect()), Qt::AlignCenter | Qt::TextSingleLine, text());
    }
    void focusInEvent(QFocusEvent *event) override {
        keyboardFocus_ = LookCapsuleButton::keyboardFocusAfter(event, keyboardFocus_);
        QAbstractButton::focusInEvent(event);
    }

private:
    bool keyboardFocus_ = false;
};

// Answers for the bar's own class name; null leaves other objects to the other factories.
QAccessibleInterface *barFactory(const QString &className, QObject *object) {
    if (className == QLatin1String(SegmentBar::staticMetaObject.className()))
        if (auto *bar = qobject_cast<SegmentBar *>(object))
            return new QAccessibleWidget(bar, QAccessible::PageTabList);
    return nullptr;
}

} // namespace

SegmentBar::SegmentBar(QWidget *parent) : QWidget(parent) {
    static std::once_flag once;
    // The factory list belongs to the whole process, so one installation serves every bar.
    std::call_once(once, [] { QAccessible::installFactory(barFactory); });
    setAccessibleName(QStringLiteral("Segments"));
    row_ = new QHBoxLayout(this);
    row_->setContentsMargins(0, 0, 0, 0);
    row_->setSpacing(8);
    row_->addStretch(1);
}

QAbstractButton *SegmentBar::addSegment(const QString &label, std::function<void()> action) {
    auto *button = new SegmentButton(label);
    connect(button, &QAbstractButton::clicked, this, [action = std::move(action)] {
        if (action)
            action();
    });
    // The stretch stays the last item: the first segment goes in at index 0, the second at 1, both
    // before it.
    row_->insertWidget(row_->count() - 1, button);
    return button;
}

} // namespace overbrow
