/*
 * Paints a rounded card that holds two alternative contents in one row beside the brand mark: a
 * wrapping notice and a clickable ready message with a dismiss button. The constructor builds
 * both, and showNotice() and showReady() switch between them by visibility. Clicks go out through
 * the two callbacks given at construction; the toast does not hide itself on either.
 */
#include "Overbrow/Work/WorkToast.h"

#include "Overbrow/Work/WorkSymbol.h"

#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace overbrow {

WorkToast::WorkToast(std::function<void()> review, std::function<void()> dismiss, QWidget *parent)
    : QWidget(parent),
      notice_((new WorkLabel(QString(), 12, QFont::Normal, WorkColor::ink))->wrapping()),
      ready_(new QWidget) {
    setFixedWidth(300);
    setObjectName(QStringLiteral("workToast"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(13, 13, 13, 13);
    row->setSpacing(10);
    row->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    row->addWidget(new WorkBrandMark(24), 0, Qt::AlignTop);
    row->addWidget(notice_, 1);

    auto *readyRow = new QHBoxLayout(ready_);
    readyRow->setContentsMargins(0, 0, 0, 0);
    auto *open = new WorkFrame(std::nullopt, std::nullopt, 0);
    auto *texts = WorkLayout::column(open, 4);
    texts->addWidget(
        new WorkLabel(QStringLiteral("Ready when you are"), 12, QFont::Bold, WorkColor::ink));
    texts->addWidget(
        (new WorkLabel(QStringLiteral("Restore agent sessions has an update to review."), 11,
                       QFont::Normal, WorkColor::muted))
            ->wrapping());
    open->setCursor(Qt::PointingHandCursor);
    // The callback is copied into the connection, so it lives as long as the connection does. The
    // test is needed because calling an empty std::function throws.
    connect(open, &WorkFrame::clicked, this, [review] {
        if (review)
            review();
    });
    readyRow->addWidget(open, 1);
    auto *close = new WorkSymbolButton(QStringLiteral("xmark"), 10, WorkColor::faint);
    close->setAccessibleName(QStringLiteral("Dismiss"));
    connect(close, &QAbstractButton::clicked, this, [dismiss] {
        if (dismiss)
            dismiss();
    });
    readyRow->addWidget(close, 0, Qt::AlignTop);
    row->addWidget(ready_, 1);

    auto *shadow = new QGraphicsDropShadowEffect(this);
    // An opacity of 0.16 becomes alpha 41, since 0.16 * 255 = 40.8 is rounded.
    shadow->setColor(QColor(0, 0, 0, qRound(0.16 * 255)));
    shadow->setBlurRadius(32);
    shadow->setOffset(0, 8);
    setGraphicsEffect(shadow);
    // The toast starts hidden, and the two show functions change only its children, so the owner
    // has to show the toast itself.
    hide();
}

void WorkToast::showNotice(const QString &text) {
    notice_->setFullText(text);
    notice_->show();
    ready_->hide();
}

void WorkToast::showReady() {
    notice_->hide();
    ready_->show();
}

void WorkToast::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(WorkColor::surface.current());
    painter.setPen(QPen(WorkColor::line.current(), 1));
    // The half pixel inset centres the one pixel pen on pixel centres. At the fixed width of 300
    // the outline runs from 0.5 to 299.5, so the stroke stays inside the widget and the straight
    // edges are sharp.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
}

} // namespace overbrow
