/*
 * Lays out the message box and passes text from its field to the host's callbacks. Each edit goes
 * through draftChanged(), which hands it to the host and switches the send button. The button and
 * the Return key both end in submit(), which passes no text along: the host is expected to send
 * the draft that the edits gave it. The host's draft is read into the field once, at construction,
 * and later changes to it don't reach the field from here.
 */
#include "Overbrow/Work/Sample/WorkComposer.h"

#include "Overbrow/Design/Symbol.h"
#include "Overbrow/Foundation/Text.h"
#include "Overbrow/Work/Sample/WorkSamplePieces.h"
#include "Overbrow/Work/WorkSymbol.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QVBoxLayout>

namespace overbrow {

namespace {

// The send control: the "arrow.up" symbol on the dark Work button, faded while there is
// nothing to send.
class SendButton : public QAbstractButton {
public:
    SendButton() {
        // The button paints a symbol and has no text, so this name is what a screen reader can
        // announce.
        setAccessibleName(QStringLiteral("Send"));
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }
    QSize sizeHint() const override { return QSize(34, 28); }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The disabled look comes first: 0.35 whether pressed or not. An enabled button is drawn
        // at 0.75 while held down and at full strength otherwise.
        painter.setOpacity(isEnabled() ? (isDown() ? 0.75 : 1.0) : 0.35);
        const WorkButtonStyle style{WorkButtonStyle::Kind::dark};
        painter.setPen(Qt::NoPen);
        painter.setBrush(style.fill()->current());
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 7, 7);
        Symbol::paint(painter, QRectF(rect()), u"arrow.up", style.label(), 11);
    }
};

} // namespace

// The callbacks are kept for the life of the widget, so whatever they capture must live as long.
// The four that are used in this class may be empty, since each is tested before it is called.
WorkComposer::WorkComposer(QString placeholder, std::function<QString()> draft,
                           std::function<void(const QString &)> setDraft,
                           std::function<void()> addContext, std::function<void()> send,
                           std::function<void()> dictate, QWidget *parent)
    : QWidget(parent), draft_(std::move(draft)), setDraft_(std::move(setDraft)),
      addContext_(std::move(addContext)), sendWish_(std::move(send)) {
    setObjectName(QStringLiteral("workComposer"));
    auto *outer = WorkLayout::column(this, 0, QMargins(24, 0, 24, 19));
    box_ = new WorkFrame(WorkColor::card, WorkColor::line, 10);
    outer->addWidget(box_);
    auto *column = WorkLayout::column(box_, 14, QMargins(12, 12, 12, 12));

    field_ = new QLineEdit;
    field_->setObjectName(QStringLiteral("workComposerField"));
    field_->setFrame(false);
    field_->setFont(WorkFont::system(12));
    field_->setPlaceholderText(placeholder);
    field_->setAccessibleName(placeholder);
    applyColors();
    field_->setAttribute(Qt::WA_MacShowFocusRect, false);
    // Filled before textChanged is connected, so loading the draft isn't reported to the host as
    // an edit.
    field_->setText(draft_ ? draft_() : QString());
    column->addWidget(field_);

    auto *row = new QHBoxLayout;
    row->setSpacing(14);
    const auto add = [this] {
        if (addContext_)
            addContext_();
    };
    auto *plus = WorkSamplePieces::textButton(QStringLiteral("＋"), 11, QFont::Normal,
                                              WorkColor::muted, add);
    plus->setObjectName(QStringLiteral("workComposerPlus"));
    plus->setAccessibleName(QStringLiteral("Add context"));
    row->addWidget(plus);
    auto *file = WorkSamplePieces::textButton(QStringLiteral("⌁  Add a file"), 11, QFont::Normal,
                                              WorkColor::muted, add);
    file->setObjectName(QStringLiteral("workComposerAddFile"));
    row->addWidget(file);
    // `dictate` is moved into the button and not kept as a member, because nothing else calls it.
    auto *speak = WorkSamplePieces::textButton(QStringLiteral("◉  Speak"), 11, QFont::DemiBold,
                                               WorkColor::muted, std::move(dictate));
    speak->setObjectName(QStringLiteral("workComposerSpeak"));
    workSetPlainToolTip(
        speak, QStringLiteral("Dictate with Hex. The words appear here for you to check."));
    row->addWidget(speak);
    row->addStretch(1);
    send_ = new SendButton;
    send_->setObjectName(QStringLiteral("workComposerSend"));
    connect(send_, &QAbstractButton::clicked, this, [this] { submit(); });
    row->addWidget(send_);
    column->addLayout(row);

    connect(field_, &QLineEdit::textChanged, this,
            [this](const QString &text) { draftChanged(text); });
    connect(field_, &QLineEdit::returnPressed, this, [this] { submit(); });
    // The text set above never went through draftChanged(), so the first state of the button has
    // to be set by hand.
    send_->setEnabled(!isEmptyDraft(field_->text()));
}

// The clear base lets the card behind the field show through. The palette holds plain colours
// resolved at this moment, so they have to be set again whenever the appearance changes.
void WorkComposer::applyColors() {
    QPalette palette = field_->palette();
    palette.setColor(QPalette::Base, Qt::transparent);
    palette.setColor(QPalette::Text, WorkColor::ink.current());
    palette.setColor(QPalette::PlaceholderText, WorkColor::faint.current());
    field_->setPalette(palette);
}

// The new palette is set on the field and not on this widget, so applyColors() doesn't lead back
// into this handler.
void WorkComposer::changeEvent(QEvent *event) {
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::ApplicationPaletteChange)
        applyColors();
    QWidget::changeEvent(event);
}

bool WorkComposer::isEmptyDraft(const QString &draft) {
    return Text::trimmed(draft).isEmpty();
}

// Tests the text again although the button is disabled for an empty draft, because the Return key
// gets here without the button.
void WorkComposer::submit() {
    if (isEmptyDraft(field_->text()))
        return;
    if (sendWish_)
        sendWish_();
}

// The comparison stops an echo: when the field is filled with what the host already holds, the
// host isn't told again. Without a reader for the draft every change is passed on. The button is
// updated in either case, and text of spaces alone leaves it disabled.
void WorkComposer::draftChanged(const QString &text) {
    if (setDraft_ && (!draft_ || draft_() != text))
        setDraft_(text);
    send_->setEnabled(!isEmptyDraft(text));
}

} // namespace overbrow
