/*
 * Lays out a status card as a column of glyph tile, title, text and an optional button, and paints
 * the card's background and border itself. The button exists only when an action label is given,
 * and a click on it runs the callback passed in.
 */
#include "Overbrow/Work/Sheets/WorkSheetStatusPanel.h"

#include "Overbrow/Work/Sample/WorkParagraph.h"
#include "Overbrow/Work/WorkAccessibility.h"
#include "Overbrow/Work/WorkPieces.h"

#include <QPainter>
#include <QVBoxLayout>

namespace overbrow {

namespace {

// The glyph on its rounded tile.
class GlyphTile : public QWidget {
public:
    explicit GlyphTile(const QString &glyph) : glyph_(glyph) {
        setFixedSize(29, 29);
        setFont(WorkFont::system(14));
    }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(WorkColor::dynamic(0xF9EEE0).current());
        painter.drawRoundedRect(QRectF(rect()), 9, 9);
        painter.setPen(WorkColor::dynamic(0xBC8152).current());
        painter.setFont(font());
        painter.drawText(rect(), Qt::AlignCenter, glyph_);
    }

private:
    QString glyph_;
};

} // namespace

WorkSheetStatusPanel::WorkSheetStatusPanel(const QString &glyph, const QString &title,
                                           const QString &text,
                                           const std::optional<QString> &action,
                                           std::function<void()> run, QWidget *parent)
    : QWidget(parent) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Minimum);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(15, 15, 15, 15);
    column->setSpacing(0);
    auto *tile = new GlyphTile(glyph);
    // The tile is only decoration for assistive technologies; the title and text state the
    // situation in words.
    WorkAccessibility::markDecorative(tile);
    column->addWidget(tile, 0, Qt::AlignLeft);
    column->addSpacing(10);
    auto *t = (new WorkLabel(title, 12, QFont::Bold, std::nullopt))->wrapping();
    t->setObjectName(QStringLiteral("workStatusTitle"));
    column->addWidget(t);
    column->addSpacing(6);
    auto *body = new WorkParagraph({{text}}, 11, WorkColor::muted, 2);
    body->setObjectName(QStringLiteral("workStatusText"));
    column->addWidget(body);
    // The extra gap of 12 is added only with the button, so a card without one keeps an even
    // margin below its text. Without an action, run is never called.
    if (action) {
        column->addSpacing(12);
        auto *button = new WorkButton(*action, WorkButtonStyle::Kind::plain);
        button->setAccessibleName(*action);
        connect(button, &QAbstractButton::clicked, this, [run] {
            // As a local copy, the function outlives its own call even if that call gets this
            // panel deleted; an empty one is skipped.
            if (auto go = run)
                go();
        });
        // With an alignment set, the layout gives the button its size hint rather than the whole
        // column width.
        column->addWidget(button, 0, Qt::AlignLeft);
    }
}

void WorkSheetStatusPanel::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(WorkColor::card.current());
    painter.setPen(QPen(WorkColor::line.current(), 1));
    // Moving in by half a pixel keeps the whole 1-pixel border inside the widget, where it isn't
    // clipped.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
}

} // namespace overbrow
