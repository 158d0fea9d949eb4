/*
 * Builds and paints the small widgets a settings page is put together from: a heading, a titled
 * row, a boxed note, a switch and a menu button. The first three are layouts of labels set up once
 * in their constructors, while the two buttons leave clicks, keys and state to QAbstractButton and
 * draw themselves. Painted widgets look their colours up on each paint; the note writes them into
 * its HTML instead, so it has to render again when the palette changes. Both buttons hand focus-in
 * events to a focus mark and ask it while painting whether to draw the orange outline.
 */
#include "Overbrow/Work/Glance/WorkSettingsPieces.h"

#include "Overbrow/Work/WorkAccessibility.h"
#include "Overbrow/Work/WorkColor.h"
#include "Overbrow/Work/WorkPieces.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace overbrow {

namespace {

class Hairline : public QWidget {
public:
    // Only the height is fixed; the width is left to the layout, so the line spans the column that
    // holds it.
    Hairline() { setFixedHeight(1); }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter(this).fillRect(rect(), WorkColor::line.current());
    }
};

// A rounded box that fills and outlines itself.
class NoteBox : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setBrush(WorkColor::dynamic(0xFFF9F1).current());
        painter.setPen(QPen(WorkColor::line.current(), 1));
        // A pen 1 wide straddles its path, so the half-pixel inset keeps the whole stroke inside
        // the widget: a box 100 wide is outlined from 0.5 to 99.5. Without it the outer half of
        // the line would be clipped.
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
    }
};

} // namespace

// ---- WorkSettingsSection

WorkSettingsSection::WorkSettingsSection(const QString &text, QWidget *parent) : QWidget(parent) {
    auto *column = WorkLayout::column(this, 0, QMargins(0, 18, 0, 4));
    column->addWidget(
        (new WorkLabel(text.toUpper(), 10, QFont::Bold, WorkColor::faint))->tracking(1));
    // The name keeps the text as it was given; upper case is for the eye only.
    setAccessibleName(text);
    WorkAccessibility::markHeading(this);
}

// ---- WorkSettingsRow

WorkSettingsRow::WorkSettingsRow(const QString &title, const QString &text, QWidget *control,
                                 QWidget *parent)
    : QWidget(parent), control_(control) {
    auto *column = WorkLayout::column(this, 0);
    auto *line = new QHBoxLayout;
    line->setContentsMargins(0, 11, 0, 11);
    line->setSpacing(14);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(4);
    texts->addWidget(new WorkLabel(title, 11, QFont::Bold, WorkColor::dynamic(0x55483E)));
    // An empty text adds no label at all, so the title is not left with a gap of 4 under it.
    if (!text.isEmpty())
        texts->addWidget((new WorkLabel(text, 11, QFont::Normal, WorkColor::muted))->wrapping());
    // The texts hold all the stretch and the control none, so spare width goes to the texts and
    // the control stays at the right edge.
    line->addLayout(texts, 1);
    if (control != nullptr)
        line->addWidget(control, 0, Qt::AlignVCenter);
    column->addLayout(line);
    column->addWidget(new Hairline);
    setAccessibleName(title);
}

// ---- WorkSettingsNote

WorkSettingsNote::WorkSettingsNote(const std::optional<QString> &lead, const QString &text,
                                   QWidget *parent)
    : QWidget(parent), lead_(lead), text_(text) {
    auto *outer = WorkLayout::column(this, 0, QMargins(0, 13, 0, 0));
    box_ = new NoteBox;
    auto *inner = WorkLayout::column(box_, 0, QMargins(14, 12, 14, 12));
    label_ = new QLabel;
    label_->setWordWrap(true);
    label_->setTextFormat(Qt::RichText);
    label_->setFont(WorkFont::system(11));
    inner->addWidget(label_);
    outer->addWidget(box_);
    // Needs label_, so it can only run once the label exists.
    render();
    setAccessibleName(plainText());
}

QString WorkSettingsNote::plainText() const {
    return lead_ ? *lead_ + QLatin1Char(' ') + text_ : text_;
}

// The colours go in as fixed names, so the HTML suits only the appearance it was made in; event()
// calls this again for a new one.
void WorkSettingsNote::render() {
    // Both runs are escaped: the text is never read as markup, whatever it holds.
    QString html = QStringLiteral("<div style=\"line-height:130%;color:%1\">")
                       .arg(WorkColor::muted.current().name());
    // Both values are passed to one arg() call, which fills the markers in a single pass, so a
    // "%1" inside the lead stays plain text. The body text is appended below without arg() for the
    // same reason.
    if (lead_)
        html += QStringLiteral("<b style=\"color:%1\">%2 </b>")
                    .arg(WorkColor::dynamic(0x665448).current().name(), lead_->toHtmlEscaped());
    html += text_.toHtmlEscaped() + QStringLiteral("</div>");
    label_->setText(html);
}

bool WorkSettingsNote::event(QEvent *event) {
    // A window gets a new appearance as an application palette change, the views inside it as
    // a palette change (which alone reaches changeEvent).
    if (event->type() == QEvent::ApplicationPaletteChange || event->type() == QEvent::PaletteChange)
        render();
    return QWidget::event(event);
}

// ---- WorkSettingsSwitch

WorkSettingsSwitch::WorkSettingsSwitch(const QString &label, bool on,
                                       std::function<void(bool)> changed, QWidget *parent)
    : QAbstractButton(parent) {
    // Order matters here: setChecked() does nothing on a button that is not checkable yet, and the
    // toggled connection comes last so that setting the first state does not call changed.
    setCheckable(true);
    setChecked(on);
    setAccessibleName(label);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    // The painting uses fixed measures of 30 by 18, so the layout must not stretch the switch past
    // its size hint.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(this, &QAbstractButton::toggled, this, [changed](bool value) {
        if (changed)
            changed(value);
    });
}

// QAbstractButton asks this before it takes a press, so the corners outside the capsule do not
// toggle the switch. At 30 by 18 the radius is 9: the point (0, 0) lies about 12.7 from the centre
// (9, 9) of the left cap and misses, while (15, 1) hits.
bool WorkSettingsSwitch::hitButton(const QPoint &pos) const {
    QPainterPath capsule;
    capsule.addRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);
    return capsule.contains(pos);
}

void WorkSettingsSwitch::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(isEnabled() ? 1.0 : 0.45);
    const QRectF track(0, 0, 30, 18);
    painter.setPen(Qt::NoPen);
    painter.setBrush(isChecked() ? WorkColor::orange.current()
                                 : WorkColor::dynamic(0xDFD8CF).current());
    painter.drawRoundedRect(track, 9, 9);
    painter.setBrush(Qt::white);
    // The knob is 14 wide and keeps a gap of 2 at either end: x is 30 - 2 - 14 = 14 when on and 2
    // when off. QRectF::right() is the true edge, 30, not one less as with QRect.
    const qreal x = isChecked() ? track.right() - 2 - 14 : track.left() + 2;
    painter.drawEllipse(QRectF(x, 2, 14, 14));
    if (focus_.isShown(this)) {
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(WorkColor::orange.current(), 1));
        painter.drawRoundedRect(track.adjusted(0.5, 0.5, -0.5, -0.5), 9, 9);
    }
}

void WorkSettingsSwitch::focusInEvent(QFocusEvent *event) {
    focus_.focusIn(event);
    // The base class schedules the repaint that brings up the focus outline.
    QAbstractButton::focusInEvent(event);
}

// ---- WorkSettingsMenu

WorkSettingsMenu::WorkSettingsMenu(const QString &title, const QString &value, QWidget *parent)
    : QAbstractButton(parent), value_(value), menu_(new QMenu(this)) {
    // The arrow is part of the button's text, so sizeHint() measures it and paintEvent() draws it
    // with the value; value_ keeps the bare string.
    setText(value + QStringLiteral("  ⌄"));
    setFont(WorkFont::system(11));
    // Without a name of its own the button would be announced by its text, arrow included.
    setAccessibleName(title);
    setAccessibleDescription(value);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(this, &QAbstractButton::clicked, this,
            [this] { menu_->popup(mapToGlobal(QPoint(0, height()))); });
}

// Leaves 9 on each side of the text and 6 above and below it: a text 60 wide in a font 15 high
// gives 78 by 27. It must measure with the font paintEvent() draws in.
QSize WorkSettingsMenu::sizeHint() const {
    const QFontMetrics fm(font());
    return QSize(fm.horizontalAdvance(text()) + 18, fm.height() + 12);
}

void WorkSettingsMenu::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (isDown())
        painter.setOpacity(0.75);
    painter.setBrush(WorkColor::card.current());
    // Focus recolours the border instead of adding a ring, so the card keeps its shape.
    painter.setPen(
        QPen(focus_.isShown(this) ? WorkColor::orange.current() : WorkColor::line.current(), 1));
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
    painter.setPen(WorkColor::body.current());
    painter.setFont(font());
    painter.drawText(rect(), Qt::AlignCenter, text());
}

void WorkSettingsMenu::focusInEvent(QFocusEvent *event) {
    focus_.focusIn(event);
    QAbstractButton::focusInEvent(event);
}

} // namespace overbrow
