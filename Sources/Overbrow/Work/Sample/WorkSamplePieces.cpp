#include "Overbrow/Work/Sample/WorkSamplePieces.h"

#include <QApplication>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>

namespace overbrow {

// ---- WorkSampleView

WorkSampleView::WorkSampleView(QWidget *parent) : QWidget(parent) {
    layout_ = new QVBoxLayout(this);
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(0);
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
    QString focused;
    if (QWidget *f = QApplication::focusWidget();
        f != nullptr && content_ && content_->isAncestorOf(f))
        focused = f->objectName();
    QWidget *next = buildContent();
    if (content_) {
        layout_->removeWidget(content_);
        content_->hide();
        content_->deleteLater();
    }
    content_ = next;
    layout_->addWidget(next);
    if (!focused.isEmpty()) {
        if (auto *again = next->findChild<QWidget *>(focused))
            again->setFocus();
    }
}

// ---- WorkFaceButton

WorkFaceButton::WorkFaceButton(QWidget *face, const QString &accessibleName, QWidget *parent)
    : QAbstractButton(parent), face_(face) {
    face_->setParent(this);
    face_->setAttribute(Qt::WA_TransparentForMouseEvents);
    // Texts inside a button would otherwise draw in the button-text role (it follows the
    // button's background role), which the Work labels do not set.
    face_->setBackgroundRole(QPalette::Window);
    setText(accessibleName);
    setAccessibleName(accessibleName);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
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
