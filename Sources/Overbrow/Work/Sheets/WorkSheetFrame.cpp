/*
 * Stacks a dialog's parts in one column (header row, hairline, body, hairline, footer) and lets
 * each part be replaced later. The constructor builds the empty layouts first and then hands its
 * arguments to the same setters callers use, so the first filling and a later replacement follow
 * one path. Body and footer views pass through fill, which empties the layout before adding. Views
 * that are replaced are hidden at once but deleted on a later turn of the event loop, because the
 * replacement may be triggered by a signal of one of them.
 */
#include "Overbrow/Work/Sheets/WorkSheetFrame.h"

#include "Overbrow/Design/Symbol.h"
#include "Overbrow/Work/WorkAccessibility.h"
#include "Overbrow/Work/WorkColor.h"
#include "Overbrow/Work/WorkPieces.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace overbrow {

namespace {

// A hairline across the frame in the Work line colour.
class WorkSheetDivider : public QWidget {
public:
    WorkSheetDivider() {
        setFixedHeight(1);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        painter.fillRect(rect(), WorkColor::line.current());
    }
};

// Removes every item of a layout and deletes its widgets.
void clear(QBoxLayout *layout) {
    // takeAt hands over the layout item but not its widget, so both have to be released here.
    while (QLayoutItem *item = layout->takeAt(0)) {
        if (QWidget *widget = item->widget()) {
            // Until the deferred deletion runs, the widget is still a child of the host and would
            // be drawn over its successors if it stayed visible.
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
}

} // namespace

WorkSheetSpacer::WorkSheetSpacer(QWidget *parent) : QWidget(parent) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    setMinimumSize(0, 0);
    // Presses on the empty gap go to the widget beneath instead of stopping here.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

WorkSheetCloseButton::WorkSheetCloseButton(std::function<void()> close, QWidget *parent)
    : QAbstractButton(parent) {
    setAccessibleName(QStringLiteral("Close"));
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // Clicking the button leaves the keyboard focus in the field the user was typing in.
    setFocusPolicy(Qt::NoFocus);
    setShortcut(QKeySequence(Qt::Key_Escape));
    // Escape arrives here too, since a button's shortcut ends in clicked. An empty callback makes
    // both do nothing.
    connect(this, &QAbstractButton::clicked, this, [close] {
        if (close)
            close();
    });
}

void WorkSheetCloseButton::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Set before anything is drawn, so the disc and the cross dim together while pressed.
    if (isDown())
        painter.setOpacity(0.6);
    painter.setPen(Qt::NoPen);
    painter.setBrush(WorkColor::dynamic(0xF2EDE6).current());
    painter.drawEllipse(QRectF(rect()));
    Symbol::paint(painter, QRectF(rect()), QStringLiteral("xmark"), WorkColor::muted.current(), 10);
}

WorkSheetFrame::WorkSheetFrame(int width, const QString &title, const QString &subtitle,
                               std::function<void()> close, QWidget *leading, QWidget *accessory,
                               QList<QWidget *> content, QList<QWidget *> actions, QWidget *parent)
    : QWidget(parent) {
    // Sets minimum and maximum width alike, which is why sizeHint can read the width back from
    // minimumWidth().
    setFixedWidth(width);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Minimum);

    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    auto *headerHost = new QWidget;
    header_ = new QHBoxLayout(headerHost);
    header_->setContentsMargins(23, 16, 23, 16);
    header_->setSpacing(10);
    titleBlock_ = new QWidget;
    auto *titles = new QVBoxLayout(titleBlock_);
    titles->setContentsMargins(0, 0, 0, 0);
    titles->setSpacing(3);
    title_ = (new WorkLabel(title, 14, QFont::Bold, std::nullopt))->elided();
    subtitle_ = (new WorkLabel(subtitle, 11, QFont::Normal, WorkColor::faint))->elided();
    titles->addWidget(title_);
    titles->addWidget(subtitle_);
    // Ignored makes the title's length irrelevant to the layout: the block gets the width the
    // other header views leave, and the labels elide within it.
    titleBlock_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    WorkAccessibility::markHeading(titleBlock_);
    header_->addWidget(titleBlock_, 1);
    // Added to the ordinary spacing of 10, so 18 pixels separate the titles from what follows.
    header_->addSpacing(8);
    closeButton_ = new WorkSheetCloseButton(std::move(close));
    header_->addWidget(closeButton_);
    root->addWidget(headerHost);
    // Both setters insert into header_, and setAccessory looks up the close button's position, so
    // they must run after that button is in the row.
    setLeading(leading);
    setAccessory(accessory);
    updateTitleAccessibility();

    root->addWidget(new WorkSheetDivider);

    body_ = new QWidget;
    body_->setObjectName(QStringLiteral("workSheetBody"));
    bodyLayout_ = new QVBoxLayout(body_);
    bodyLayout_->setContentsMargins(24, 22, 24, 22);
    bodyLayout_->setSpacing(10);
    root->addWidget(body_);

    root->addWidget(new WorkSheetDivider);

    footer_ = new QWidget;
    footer_->setObjectName(QStringLiteral("workSheetFooter"));
    footerLayout_ = new QHBoxLayout(footer_);
    footerLayout_->setContentsMargins(23, 13, 23, 13);
    footerLayout_->setSpacing(8);
    // A row of 30 plus the two vertical margins gives 56, so a footer without buttons keeps that
    // height.
    footer_->setMinimumHeight(30 + 13 + 13);
    root->addWidget(footer_);

    setContent(std::move(content));
    setActions(std::move(actions));
}

QSize WorkSheetFrame::sizeHint() const {
    return QSize(minimumWidth(), heightForWidth(minimumWidth()));
}

// The minimum equals the hint, so a host's layout does not squeeze the frame below the height its
// content needs.
QSize WorkSheetFrame::minimumSizeHint() const {
    return sizeHint();
}

void WorkSheetFrame::setTitle(const QString &title) {
    title_->setFullText(title);
    updateTitleAccessibility();
}

void WorkSheetFrame::setSubtitle(const QString &subtitle) {
    subtitle_->setFullText(subtitle);
    updateTitleAccessibility();
}

QString WorkSheetFrame::title() const {
    return title_->fullText();
}

QString WorkSheetFrame::subtitle() const {
    return subtitle_->fullText();
}

void WorkSheetFrame::updateTitleAccessibility() {
    // One element for both lines, as a reader announces a heading.
    titleBlock_->setAccessibleName(title_->fullText() + QStringLiteral(", ") +
                                   subtitle_->fullText());
}

// Null leaves the place empty. Do not pass the view already shown: it is scheduled for deletion
// before the new one is inserted.
void WorkSheetFrame::setLeading(QWidget *leading) {
    if (leading_) {
        leading_->hide();
        leading_->deleteLater();
    }
    leading_ = leading;
    if (leading)
        header_->insertWidget(0, leading, 0, Qt::AlignVCenter);
}

void WorkSheetFrame::setAccessory(QWidget *accessory) {
    if (accessory_) {
        accessory_->hide();
        accessory_->deleteLater();
    }
    accessory_ = accessory;
    // The index is looked up because a leading view shifts it: the close button is at 2 without
    // one (titles, space, button) and at 3 with one. The accessory takes that index and pushes the
    // button right.
    if (accessory)
        header_->insertWidget(header_->indexOf(closeButton_), accessory, 0, Qt::AlignVCenter);
}

// Null entries are skipped, so callers can list a view that is absent in some states. Spacers get
// stretch 1 and the rest 0, which is what pushes later views to the trailing edge.
void WorkSheetFrame::fill(QBoxLayout *layout, const QList<QWidget *> &views) {
    clear(layout);
    for (QWidget *view : views) {
        if (view == nullptr)
            continue;
        if (qobject_cast<WorkSheetSpacer *>(view) != nullptr)
            layout->addWidget(view, 1);
        else
            layout->addWidget(view);
    }
}

void WorkSheetFrame::setContent(QList<QWidget *> content) {
    fill(bodyLayout_, content);
}

void WorkSheetFrame::setActions(QList<QWidget *> actions) {
    fill(footerLayout_, actions);
    // Applied after fill, which the body shares and which sets no alignment. Since fill adds
    // widgets alone, each item here has one.
    for (int i = 0; i < footerLayout_->count(); ++i)
        footerLayout_->setAlignment(footerLayout_->itemAt(i)->widget(), Qt::AlignVCenter);
}

void WorkSheetFrame::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.fillRect(rect(), WorkColor::surface.current());
}

} // namespace overbrow
