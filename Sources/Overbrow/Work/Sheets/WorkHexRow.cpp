/*
 * Lays out the building blocks of the Hex settings from labels, box layouts and a painted line.
 * Both widgets are assembled once in their constructors and have no setters, so a changed text
 * means building a new one.
 */
#include "Overbrow/Work/Sheets/WorkHexRow.h"

#include "Overbrow/Work/WorkPieces.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace overbrow {

namespace {
// The colour is asked for at each paint and not stored, so a repaint uses whatever is current
// then.
class Divider : public QWidget {
public:
    Divider() { setFixedHeight(1); }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        painter.fillRect(rect(), WorkColor::line.current());
    }
};
} // namespace

// The label shows upper-case letters, while the accessible name keeps the original spelling for
// screen readers.
WorkHexSection::WorkHexSection(const QString &text, QWidget *parent) : QWidget(parent) {
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 18, 0, 4);
    auto *label = (new WorkLabel(text.toUpper(), 10, QFont::Bold, WorkColor::faint))->tracking(1);
    label->setAccessibleName(text);
    column->addWidget(label);
}

WorkHexRow::WorkHexRow(const QString &title, const QString &text, QWidget *control, QWidget *parent)
    : QWidget(parent) {
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *row = new QHBoxLayout;
    row->setContentsMargins(0, 11, 0, 11);
    row->setSpacing(14);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(4);
    texts->addWidget(new WorkLabel(title, 11, QFont::Bold, WorkColor::dynamic(0x55483E)));
    // An empty text adds no label, so the title is centred alone against the control.
    if (!text.isEmpty())
        texts->addWidget((new WorkLabel(text, 11, QFont::Normal, WorkColor::muted))->wrapping());
    // The stretch gives spare width to the texts, which pushes the control to the trailing edge. A
    // null control is allowed and leaves the row with texts only.
    row->addLayout(texts, 1);
    row->addSpacing(8);
    if (control != nullptr)
        row->addWidget(control, 0, Qt::AlignVCenter);
    column->addLayout(row);
    column->addWidget(new Divider);
}

} // namespace overbrow
