#include "Overbrow/Awareness/AwarenessActivityView.h"

#include "Overbrow/Awareness/AwarenessController.h"
#include "Overbrow/Design/Look.h"
#include "Overbrow/Design/LookGhostPill.h"
#include "Overbrow/Design/LookLabel.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

namespace overbrow {

namespace {

constexpr int margin = 14;
constexpr int maxRowsShown = 8;

LookLabel *label(const QString &text, qreal size, QFont::Weight weight, const QColor &color,
                 QWidget *parent) {
    auto *l = new LookLabel(text, Look::sans(size, weight), color, parent);
    l->setAccessibleName(text);
    return l;
}

// A row that leads somewhere: its title and context, pressed as one button.
class RowButton : public QAbstractButton {
public:
    RowButton(const AwarenessRow &row, QWidget *parent) : QAbstractButton(parent) {
        setAccessibleName(row.context.isEmpty() ? row.title
                                                : row.title + QStringLiteral(", ") + row.context);
        setFocusPolicy(Qt::TabFocus);
        setCursor(Qt::PointingHandCursor);
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(8, 6, 8, 6);
        layout->setSpacing(2);
        auto *top = new QHBoxLayout;
        top->setSpacing(6);
        top->addWidget(label(row.title, 13, QFont::Medium, Look::textPrimary(), this), 1);
        if (row.age)
            top->addWidget(label(*row.age, 11, QFont::Normal, Look::textTertiary(), this));
        layout->addLayout(top);
        if (!row.context.isEmpty())
            layout->addWidget(label(row.context, 11, QFont::Normal, Look::textSecondary(), this));
    }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(isDown() || underMouse() ? Look::pillHover() : Look::pill());
        p.drawRoundedRect(QRectF(rect()), 8, 8);
    }
};

} // namespace

AwarenessActivityView::AwarenessActivityView(AwarenessController &controller,
                                             AwarenessSettings settings,
                                             std::function<void(const MainRoute &)> onRoute,
                                             std::function<void(const QString &, bool)> onDecide,
                                             std::function<void()> onOpenTarnwick,
                                             std::function<void(double)> onMeasuredHeight,
                                             QWidget *parent)
    : QWidget(parent), controller_(&controller), settings_(settings),
      hideDetails_(settings.hideDetails()), onRoute_(std::move(onRoute)),
      onDecide_(std::move(onDecide)), onOpenTarnwick_(std::move(onOpenTarnwick)),
      onMeasuredHeight_(std::move(onMeasuredHeight)) {
    setAccessibleName(QStringLiteral("Awareness"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(margin, margin, margin, margin);
    layout->setSpacing(8);
    headline_ = label({}, 15, QFont::DemiBold, Look::textPrimary(), this);
    subline_ = label({}, 12, QFont::Normal, Look::textSecondary(), this);
    notice_ = label({}, 12, QFont::Medium, Look::stop(), this);
    notice_->setMaximumLines(2);
    layout->addWidget(headline_);
    layout->addWidget(subline_);
    layout->addWidget(notice_);
    rows_ = new QWidget(this);
    rowsLayout_ = new QVBoxLayout(rows_);
    rowsLayout_->setContentsMargins(0, 4, 0, 4);
    rowsLayout_->setSpacing(6);
    layout->addWidget(rows_);

    auto *footer = new QHBoxLayout;
    footer->setSpacing(8);
    footer->addWidget(new LookGhostPill(
        QStringLiteral("Refresh"),
        [this] {
            if (controller_)
                controller_->refresh();
        },
        this));
    footer->addStretch(1);
    footer->addWidget(new LookGhostPill(
        QStringLiteral("Open Tarnwick"),
        [this] {
            if (onOpenTarnwick_)
                onOpenTarnwick_();
        },
        this));
    layout->addLayout(footer);

    connect(&controller, &AwarenessController::modelChanged, this, &AwarenessActivityView::render);
    connect(&controller, &QObject::destroyed, this, [this] { minute_.stop(); });
    minute_.setInterval(rerenderSeconds * 1000);
    connect(&minute_, &QTimer::timeout, this, &AwarenessActivityView::render);
    render();
}

void AwarenessActivityView::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    if (!controller_)
        return;
    minute_.start();
    controller_->refresh();
}

void AwarenessActivityView::hideEvent(QHideEvent *event) {
    QWidget::hideEvent(event);
    minute_.stop();
}

void AwarenessActivityView::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.fillRect(rect(), Look::ground());
}

void AwarenessActivityView::render() {
    if (!controller_)
        return;
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const AwarenessModel &model = controller_->model();
    const AwarenessHeadline headline = model.headline(now);
    headline_->setText(headline.text);
    headline_->setAccessibleName(headline.text);
    subline_->setText(headline.subline);
    subline_->setAccessibleName(headline.subline);
    subline_->setVisible(!headline.subline.isEmpty());
    const std::optional<AwarenessBlockedNotice> notice = model.notice(now);
    const QString noticeText =
        notice ? notice->title + QStringLiteral(": ") + notice->reason : QString();
    notice_->setText(noticeText);
    notice_->setAccessibleName(noticeText);
    notice_->setVisible(notice.has_value());

    while (QLayoutItem *item = rowsLayout_->takeAt(0)) {
        if (QWidget *w = item->widget())
            w->deleteLater();
        delete item;
    }
    const QList<AwarenessRow> rows = model.rows(now, hideDetails_);
    int shown = 0;
    for (const AwarenessRow &row : rows) {
        if (shown++ == maxRowsShown)
            break;
        if (row.kind == AwarenessRow::Kind::pendingRequest) {
            const QString id = row.id.mid(4); // after "req:"
            auto *card = new QWidget(rows_);
            auto *cardLayout = new QVBoxLayout(card);
            cardLayout->setContentsMargins(0, 0, 0, 0);
            cardLayout->setSpacing(4);
            cardLayout->addWidget(label(row.title, 13, QFont::DemiBold, Look::textPrimary(), card));
            if (!row.context.isEmpty()) {
                LookLabel *command =
                    label(row.context, 12, QFont::Normal, Look::textSecondary(), card);
                command->setMaximumLines(3);
                cardLayout->addWidget(command);
            }
            auto *buttons = new QHBoxLayout;
            buttons->setSpacing(8);
            for (const bool allow : {true, false}) {
                buttons->addWidget(new LookGhostPill(
                    allow ? QStringLiteral("Allow") : QStringLiteral("Deny"),
                    [this, id, allow] {
                        if (onDecide_)
                            onDecide_(id, allow);
                    },
                    card));
            }
            buttons->addStretch(1);
            cardLayout->addLayout(buttons);
            rowsLayout_->addWidget(card);
        } else if (row.destination) {
            auto *button = new RowButton(row, rows_);
            const MainRoute route = row.destination->route();
            connect(button, &QAbstractButton::clicked, this, [this, route] {
                if (onRoute_)
                    onRoute_(route);
            });
            rowsLayout_->addWidget(button);
        } else {
            rowsLayout_->addWidget(
                label(row.title, 12, QFont::Normal, Look::textTertiary(), rows_));
        }
    }
    rows_->setVisible(!rows.isEmpty());
    if (const std::optional<QString> honesty = model.outcomesHonestyLine())
        rowsLayout_->addWidget(label(*honesty, 11, QFont::Normal, Look::textTertiary(), rows_));
    reportHeight();
}

void AwarenessActivityView::reportHeight() {
    QPointer<AwarenessActivityView> self(this);
    QTimer::singleShot(0, this, [self] {
        if (!self || !self->onMeasuredHeight_)
            return;
        if (QLayout *l = self->layout())
            l->activate();
        self->onMeasuredHeight_(double(self->sizeHint().height()));
    });
}

} // namespace overbrow
