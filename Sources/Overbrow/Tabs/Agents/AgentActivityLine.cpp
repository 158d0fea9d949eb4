/*
 * Paints a status text as a coloured head and a dimmer tail on one shared baseline. The
 * constructor and setLine both go through apply, which splits the text into parts_; sizeHint
 * measures these parts and paintEvent draws them. Both must use the same fonts, gap and
 * upper-casing, or the hinted width would not fit what is painted. The stored text keeps its own
 * case and is upper-cased only for output.
 */
#include "Overbrow/Tabs/Agents/AgentActivityLine.h"

#include "Overbrow/Design/AccessibleElement.h"
#include "Overbrow/Design/Look.h"
#include "Overbrow/Design/NotchChrome.h"
#include "Overbrow/Foundation/Text.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace overbrow {

namespace {
constexpr qreal kGap = 4;

QFont headFont() {
    return Look::mono(11, QFont::Medium);
}
QFont tailFont() {
    return Look::mono(11);
}
} // namespace

AgentActivityLine::AgentActivityLine(QString text, State state, QWidget *parent)
    : QWidget(parent), text_(std::move(text)), state_(state) {
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    AccessibleElement::mark(this, QAccessible::StaticText);
    apply();
}

void AgentActivityLine::setLine(const QString &text, State state) {
    // An unchanged line returns early, which spares the layout pass and repaint when a caller sets
    // the same status again.
    if (text == text_ && state == state_)
        return;
    text_ = text;
    state_ = state;
    apply();
}

void AgentActivityLine::apply() {
    // The parts must be renewed before the layout and repaint requests, because sizeHint and
    // paintEvent read parts_ and not text_.
    parts_ = split(text_);
    setAccessibleName(text_.toUpper());
    setToolTip(help(state_));
    updateGeometry();
    update();
}

// Only the first dot separates: "Working · Bash · 3" gives the head "Working" and the tail "Bash ·
// 3". Without a dot the text is returned untrimmed as the head.
AgentActivityLine::Parts AgentActivityLine::split(const QString &text) {
    const qsizetype dot = text.indexOf(QChar(0x00B7));
    if (dot < 0)
        return {text, std::nullopt};
    const QString tail = Text::trimmedHorizontal(text.mid(dot + 1));
    return {Text::trimmedHorizontal(text.left(dot)),
            tail.isEmpty() ? std::nullopt : std::optional(tail)};
}

QColor AgentActivityLine::headColor(State state) {
    switch (state) {
    case State::working:
        return TarnwickSurfaces::statusGreen();
    case State::waitingApproval:
        return Look::waitFill();
    case State::finished:
        return Look::textSecondary();
    }
    return Look::textSecondary();
}

QString AgentActivityLine::help(State state) {
    if (state == State::waitingApproval)
        return QStringLiteral(u"A PermissionRequest from this session is held for your decision — "
                              u"the agent is stopped until you allow or deny it");
    return QStringLiteral("Derived from the session's latest hook event (a held approval "
                          "overrides working)");
}

QSize AgentActivityLine::sizeHint() const {
    const QFontMetricsF head(headFont());
    const QFontMetricsF tail(tailFont());
    qreal width = head.horizontalAdvance(parts_.head.toUpper());
    if (parts_.tail)
        width += kGap + tail.horizontalAdvance(parts_.tail->toUpper());
    // Rounding up keeps the hint from being a fraction too narrow, which would cut the text: 80.2
    // + 4 + 30.5 = 114.7 becomes 115.
    return {int(std::ceil(width)), int(std::ceil(std::max(head.height(), tail.height())))};
}

QSize AgentActivityLine::minimumSizeHint() const {
    // A minimum width of zero lets a layout squeeze the line below its text width; paintEvent then
    // shortens the text to fit.
    return {0, sizeHint().height()};
}

void AgentActivityLine::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const QFontMetricsF headMetrics(headFont());
    const QFontMetricsF tailMetrics(tailFont());
    const qreal ascent = std::max(headMetrics.ascent(), tailMetrics.ascent());
    const qreal lineHeight = std::max(headMetrics.height(), tailMetrics.height());
    // Centres the taller of the two fonts' lines vertically: with height 20, line height 14 and
    // ascent 11, the baseline is at 3 + 11 = 14.
    const qreal baseline = (height() - lineHeight) / 2 + ascent;
    const qreal available = width();

    const QString head = parts_.head.toUpper();
    const qreal headWidth = headMetrics.horizontalAdvance(head);
    painter.setFont(headFont());
    painter.setPen(headColor(state_));
    // The head has priority: when it does not fit it is cut with an ellipsis and the tail is not
    // drawn.
    if (headWidth > available) {
        painter.drawText(QPointF(0, baseline),
                         headMetrics.elidedText(head, Qt::ElideRight, available));
        return;
    }
    painter.drawText(QPointF(0, baseline), head);
    if (!parts_.tail)
        return;
    const qreal x = headWidth + kGap;
    // The tail gets only what the head and gap leave: at width 100 and head width 60 it starts at
    // 64 and is cut to 36. With nothing left it is skipped.
    if (x >= available)
        return;
    painter.setFont(tailFont());
    painter.setPen(Look::textTertiary());
    painter.drawText(QPointF(x, baseline),
                     tailMetrics.elidedText(parts_.tail->toUpper(), Qt::ElideRight, available - x));
}

} // namespace overbrow
