/*
 * Draws one attachment as a rounded card: a gradient tile, two text lines that take the spare
 * width, and a remove button. The constructor lays the row out once from the attachment, and the
 * lines shorten themselves again whenever their width changes. A click on the button runs the
 * caller's callback; the row neither removes itself nor changes the attachment.
 */
#include "Overbrow/Work/Sheets/WorkSheetAttachmentRow.h"

#include "Overbrow/Work/WorkPieces.h"
#include "Overbrow/Work/WorkSymbol.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace overbrow {

namespace {

// One line that loses its middle, not its end, when it is too narrow: a file name keeps its
// extension and a folder its last part. Its colour follows the appearance.
class MiddleElidedLabel : public WorkLabel {
public:
    MiddleElidedLabel(const QString &text, int pixelSize, QFont::Weight weight,
                      WorkDynamicColor color)
        : WorkLabel(text, pixelSize, weight, color) {
        // With its width ignored, a long name cannot push the row wider than its dialog; the label
        // takes what the layout gives it.
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    }
    // A minimum width of 0 lets the layout squeeze the label below its text width, while the
    // height stays that of the font.
    QSize minimumSizeHint() const override { return QSize(0, QLabel::minimumSizeHint().height()); }

protected:
    void resizeEvent(QResizeEvent *event) override {
        QLabel::resizeEvent(event);
        // Elides from the full text, not from what is shown now, so that characters cut at a
        // narrow width come back when the row widens.
        const QString shown = fontMetrics().elidedText(fullText(), Qt::ElideMiddle, width());
        // Setting the text asks for a new layout, so it is left alone when the shortened form is
        // unchanged.
        if (shown != text())
            setText(shown);
    }
};

class FileTile : public QWidget {
public:
    FileTile() { setFixedSize(42, 35); }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QLinearGradient gradient(rect().topLeft(), rect().bottomRight());
        gradient.setColorAt(0, WorkColor::dynamic(0xEAD4C5).current());
        gradient.setColorAt(1, WorkColor::dynamic(0xBD8B78).current());
        painter.setPen(Qt::NoPen);
        painter.setBrush(gradient);
        painter.drawRoundedRect(QRectF(rect()), 5, 5);
    }
};

class RemoveButton : public WorkSymbolButton {
public:
    RemoveButton() : WorkSymbolButton(QStringLiteral("xmark"), 10, WorkColor::faint) {
        setFixedSize(22, 22);
    }
    QSize sizeHint() const override { return QSize(22, 22); }
};

} // namespace

WorkSheetAttachmentRow::WorkSheetAttachmentRow(const WorkAttachment &attachment, bool disabled,
                                               std::function<void()> remove, QWidget *parent)
    : QWidget(parent) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(9, 9, 9, 9);
    row->setSpacing(10);
    row->addWidget(new FileTile);
    auto *texts = new QWidget;
    // The labels may show shortened text, so the group carries the whole name and detail, joined
    // by a comma.
    texts->setAccessibleName(attachment.name + QStringLiteral(", ") + attachment.detail);
    auto *column = new QVBoxLayout(texts);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(3);
    column->addWidget(new MiddleElidedLabel(attachment.name, 11, QFont::Bold, WorkColor::ink));
    column->addWidget(
        new MiddleElidedLabel(attachment.detail, 10, QFont::Normal, WorkColor::faint));
    texts->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    row->addWidget(texts, 1);
    row->addSpacing(8);
    remove_ = new RemoveButton;
    remove_->setAccessibleName(QStringLiteral("Remove ") + attachment.name);
    remove_->setEnabled(!disabled);
    // The callback may destroy this row and with it the stored function, so a copy on the stack is
    // what runs. An empty callback makes the click do nothing.
    connect(remove_, &QAbstractButton::clicked, this, [remove] {
        if (auto run = remove)
            run();
    });
    row->addWidget(remove_);
}

void WorkSheetAttachmentRow::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(WorkColor::card.current());
    painter.setPen(QPen(WorkColor::line.current(), 1));
    // A pen 1 wide reaches 0.5 to each side of its path; the inset of 0.5 keeps the border inside
    // the widget.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
}

} // namespace overbrow
