#include "Overbrow/Design/LookPageHeader.h"

#include "Overbrow/Design/Look.h"
#include "Overbrow/Design/LookLabel.h"
#include "Overbrow/Design/NotchChrome.h"
#include "Overbrow/Design/Symbol.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QPainter>

namespace overbrow {

namespace {

// A 28-point circle in the well colour with the left chevron.
class BackButton : public QAbstractButton {
public:
    explicit BackButton(QWidget *parent) : QAbstractButton(parent) {
        setFixedSize(28, 28);
        setFocusPolicy(Qt::TabFocus);
        setAccessibleName(QStringLiteral("Back"));
    }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF circle(0, 0, 28, 28);
        painter.setPen(Qt::NoPen);
        painter.setBrush(TarnwickSurfaces::well());
        painter.drawEllipse(circle);
        if (hasFocus()) {
            painter.setPen(QPen(palette().color(QPalette::Highlight), 1));
            painter.setBrush(Qt::NoBrush);
            painter.drawEllipse(circle.adjusted(0.5, 0.5, -0.5, -0.5));
        }
        painter.setOpacity(!isEnabled() ? 0.4 : (isDown() ? 0.7 : 1));
        Symbol::paint(painter, circle, u"chevron.left", Look::textSecondary(), 13);
    }
};

} // namespace

LookPageHeader::LookPageHeader(QString title, bool showsBack, std::function<void()> onBack,
                               QWidget *actions, QWidget *parent)
    : QWidget(parent), actions_(actions) {
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);

    if (showsBack) {
        back_ = new BackButton(this);
        back_->setEnabled(bool(onBack));
        back_->setToolTip(onBack ? QStringLiteral("Back") : QStringLiteral("Back (unwired)"));
        if (onBack)
            connect(back_, &QAbstractButton::clicked, this, [onBack] { onBack(); });
        row->addWidget(back_, 0, Qt::AlignVCenter);
    }

    title_ =
        new LookLabel(std::move(title), Look::sans(17, QFont::Bold), Look::textPrimary(), this);
    row->addWidget(title_, 0, Qt::AlignVCenter);
    row->addStretch(1);
    if (actions_) {
        // The flexible space keeps at least 8 points, with the row's spacing on both sides;
        // the layout puts its spacing only once between the title and the actions, never
        // beside a spacer, so the spacer itself is 16.
        row->addSpacing(16);
        actions_->setParent(this);
        row->addWidget(actions_, 0, Qt::AlignVCenter);
    }
}

QString LookPageHeader::title() const {
    return title_->text();
}

} // namespace overbrow
