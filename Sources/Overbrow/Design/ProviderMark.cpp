/*
 * Draws a fixed square slab with either a sparkle or a prompt on it; showsSparkle decides both the
 * picture and the tooltip, so the two agree.
 */
#include "Overbrow/Design/ProviderMark.h"

#include "Overbrow/Design/Look.h"
#include "Overbrow/Design/LookShapes.h"
#include "Overbrow/Design/NotchChrome.h"
#include "Overbrow/Design/Symbol.h"

#include <QFontDatabase>
#include <QPainter>

namespace overbrow {

ProviderMark::ProviderMark(QString agent, QWidget *parent)
    : QWidget(parent), agent_(std::move(agent)) {
    setFixedSize(30, 30);
    // The parameter has already been moved from, so from here on the text must come from agent_.
    // The tooltip is set once, as the agent never changes.
    setToolTip(showsSparkle() ? QStringLiteral("claude-code") : QStringLiteral("terminal agent"));
    setAccessibleName(QStringLiteral("Provider ") + agent_);
}

bool ProviderMark::showsSparkle() const {
    return agent_ == QLatin1String("claude-code");
}

QSize ProviderMark::sizeHint() const {
    return {30, 30};
}

void ProviderMark::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const QRectF square(0, 0, 30, 30);
    LookShapes::fill(painter, square, 8, TarnwickSurfaces::terminalSlab());
    if (showsSparkle()) {
        Symbol::paint(painter, square, u"sparkle", Look::glacier(), 13);
        return;
    }
    QFont prompt = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    // A size in pixels keeps the prompt in proportion to the 30-point square, whatever size the
    // system font comes with.
    prompt.setPixelSize(10);
    prompt.setWeight(QFont::DemiBold);
    painter.setFont(prompt);
    painter.setPen(Look::textSecondary());
    painter.drawText(square, Qt::AlignCenter, QStringLiteral(">_"));
}

} // namespace overbrow
