#include "Overbrow/Work/Sample/WorkSamplePieces.h"

#include "Overbrow/Work/WorkAccessibility.h"

#include "Overbrow/Design/Symbol.h"

#include <QApplication>
#include <QEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QTimer>
#include <QVBoxLayout>

namespace overbrow {

// ---- WorkSampleView

WorkSampleView::WorkSampleView(QWidget *parent) : QWidget(parent) {
    layout_ = new QVBoxLayout(this);
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(0);
}

void WorkSampleView::fitHeightToWidth() {
    fits_ = true;
    // The minimum of the wrapped labels, each at the height of Qt's guess at its width, would
    // otherwise pad a dialog with empty space.
    layout_->setSizeConstraint(QLayout::SetNoConstraint);
}

QSize WorkSampleView::sizeHint() const {
    const QSize hint = QWidget::sizeHint();
    if (!fits_ || !hasHeightForWidth())
        return hint;
    const int width = std::max(hint.width(), minimumWidth());
    return QSize(width, heightForWidth(width));
}

QSize WorkSampleView::minimumSizeHint() const {
    if (!fits_ || !hasHeightForWidth())
        return QWidget::minimumSizeHint();
    return sizeHint();
}

void WorkSampleView::changeEvent(QEvent *event) {
    // A palette given to the window (its background) leaves the content's colours as they are;
    // only a change between light and dark builds it again.
    if ((event->type() == QEvent::PaletteChange ||
         event->type() == QEvent::ApplicationPaletteChange) &&
        builtDark_ != WorkColor::isDarkAppearance())
        rebuildLater();
    QWidget::changeEvent(event);
}

void WorkSampleView::rebuildLater() {
    if (pending_)
        return;
    pending_ = true;
    QTimer::singleShot(0, this, [this] {
        if (pending_)
            rebuildNow();
    });
}

void WorkSampleView::rebuildNow() {
    pending_ = false;
    builtDark_ = WorkColor::isDarkAppearance();
    // The control that has the focus, and where its text cursor stands, come back in the new
    // content: typing in a field must not be interrupted by a redraw.
    QString focused;
    int cursor = -1;
    if (QWidget *f = QApplication::focusWidget();
        f != nullptr && content_ && content_->isAncestorOf(f)) {
        focused = f->objectName();
        if (auto *edit = qobject_cast<QPlainTextEdit *>(f))
            cursor = edit->textCursor().position();
        else if (auto *line = qobject_cast<QLineEdit *>(f))
            cursor = line->cursorPosition();
    }
    QWidget *next = buildContent();
    if (content_) {
        layout_->removeWidget(content_);
        content_->hide();
        content_->deleteLater();
    }
    content_ = next;
    layout_->addWidget(next);
    // A layout shows a new child of a visible widget only on the next turn of the loop; the
    // new content is there at once.
    if (isVisible())
        next->show();
    if (focused.isEmpty())
        return;
    auto *again = next->findChild<QWidget *>(focused);
    if (again == nullptr)
        return;
    again->setFocus();
    if (auto *edit = qobject_cast<QPlainTextEdit *>(again); edit != nullptr && cursor >= 0) {
        QTextCursor c = edit->textCursor();
        c.setPosition(std::min(cursor, edit->document()->characterCount() - 1));
        edit->setTextCursor(c);
    } else if (auto *line = qobject_cast<QLineEdit *>(again); line != nullptr && cursor >= 0) {
        line->setCursorPosition(cursor);
    }
}

// ---- WorkFaceButton

WorkFaceButton::WorkFaceButton(QWidget *face, const QString &accessibleName, QWidget *parent)
    : QAbstractButton(parent), face_(face) {
    face_->setParent(this);
    face_->setAttribute(Qt::WA_TransparentForMouseEvents);
    // The button's name says what its face shows.
    WorkAccessibility::markDecorative(face_);
    // Texts inside a button would otherwise draw in the button-text role (it follows the
    // button's background role), which the Work labels do not set.
    face_->setBackgroundRole(QPalette::Window);
    setText(accessibleName);
    setAccessibleName(accessibleName);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    // The face covers the button: the ring is drawn over it.
    workShowKeyboardFocus(this);
    QSizePolicy policy = face_->sizePolicy();
    policy.setHeightForWidth(face_->hasHeightForWidth());
    setSizePolicy(policy);
}

QSize WorkFaceButton::sizeHint() const {
    return face_->sizeHint();
}

QSize WorkFaceButton::minimumSizeHint() const {
    return face_->minimumSizeHint();
}

bool WorkFaceButton::hasHeightForWidth() const {
    return face_->hasHeightForWidth();
}

int WorkFaceButton::heightForWidth(int width) const {
    return face_->heightForWidth(width);
}

void WorkFaceButton::paintEvent(QPaintEvent *) {
    // The face draws itself.
}

void WorkFaceButton::resizeEvent(QResizeEvent *event) {
    face_->setGeometry(rect());
    QAbstractButton::resizeEvent(event);
}

// ---- WorkSampleMenuButton

WorkSampleMenuButton::WorkSampleMenuButton(QWidget *face, QMargins padding,
                                           const QString &accessibleName, QWidget *parent)
    : QToolButton(parent), face_(face), padding_(padding) {
    face_->setParent(this);
    face_->setAttribute(Qt::WA_TransparentForMouseEvents);
    face_->setBackgroundRole(QPalette::Window);
    WorkAccessibility::markDecorative(face_);
    setAccessibleName(accessibleName);
    setPopupMode(QToolButton::InstantPopup);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    workShowKeyboardFocus(this);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize WorkSampleMenuButton::sizeHint() const {
    const QSize face = face_->sizeHint();
    return QSize(face.width() + padding_.left() + padding_.right(),
                 face.height() + padding_.top() + padding_.bottom());
}

void WorkSampleMenuButton::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (isDown())
        painter.setOpacity(0.75);
    painter.setBrush(WorkColor::card.current());
    painter.setPen(QPen(WorkColor::line.current(), 1));
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
}

void WorkSampleMenuButton::resizeEvent(QResizeEvent *event) {
    face_->setGeometry(rect().marginsRemoved(padding_));
    QToolButton::resizeEvent(event);
}

// ---- WorkSampleChip

WorkSampleChip::WorkSampleChip(const QString &title, Look look, QWidget *parent)
    : QAbstractButton(parent), look_(look) {
    setText(title);
    setAccessibleName(title);
    setFont(WorkFont::system(look_.pixelSize, look_.weight));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize WorkSampleChip::sizeHint() const {
    const QFontMetrics fm(font());
    return QSize(fm.horizontalAdvance(text()) + look_.padding.left() + look_.padding.right(),
                 fm.height() + look_.padding.top() + look_.padding.bottom());
}

void WorkSampleChip::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (isDown())
        painter.setOpacity(0.75);
    const qreal radius = look_.radius.value_or(height() / 2.0);
    painter.setPen(Qt::NoPen);
    painter.setBrush(look_.fill.current());
    painter.drawRoundedRect(QRectF(rect()), radius, radius);
    if (look_.border) {
        // A line drawn inside the shape.
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(look_.border->current(), 1));
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), radius - 0.5,
                                radius - 0.5);
    }
    painter.setPen(look_.text.current());
    painter.setFont(font());
    painter.drawText(rect().marginsRemoved(look_.padding), Qt::AlignCenter, text());
    if (focus_.isShown(this))
        paintWorkFocusRing(painter, rect(), std::min(radius, height() / 2.0));
}

void WorkSampleChip::focusInEvent(QFocusEvent *event) {
    focus_.focusIn(event);
    QAbstractButton::focusInEvent(event);
}

// ---- pieces

namespace {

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

QWidget *WorkSamplePieces::divider() {
    return new Divider;
}

WorkFrame *WorkSamplePieces::card(QWidget *content, qreal radius, QMargins padding,
                                  WorkDynamicColor fill) {
    auto *frame = new WorkFrame(fill, WorkColor::line, radius);
    auto *layout = WorkLayout::column(frame, 0, padding);
    layout->addWidget(content);
    return frame;
}

WorkLabel *WorkSamplePieces::wrapped(const QString &text, int pixelSize, QFont::Weight weight,
                                     std::optional<WorkDynamicColor> color) {
    auto *label = (new WorkLabel(text, pixelSize, weight, color))->wrapping();
    // The height comes from the width (height for width); a growing-only policy would instead
    // hold every label at the height of Qt's guessed width and pad a dialog with empty lines.
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    label->setSizePolicy(policy);
    return label;
}

QAbstractButton *WorkSamplePieces::textButton(const QString &title, int pixelSize,
                                              QFont::Weight weight, WorkDynamicColor color,
                                              std::function<void()> run) {
    auto *b = new WorkTextButton(title, pixelSize, weight, color);
    b->setAccessibleName(title);
    b->setFocusPolicy(Qt::StrongFocus);
    QObject::connect(b, &QAbstractButton::clicked, b, [run = std::move(run)] {
        if (run)
            run();
    });
    return b;
}

QAbstractButton *WorkSamplePieces::button(const QString &title, WorkButtonStyle::Kind kind,
                                          std::function<void()> run) {
    auto *b = new WorkButton(title, kind);
    b->setAccessibleName(title);
    b->setFocusPolicy(Qt::StrongFocus);
    QObject::connect(b, &QAbstractButton::clicked, b, [run = std::move(run)] {
        if (run)
            run();
    });
    return b;
}

} // namespace overbrow
