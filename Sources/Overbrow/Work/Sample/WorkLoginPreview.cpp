/*
 * Paints a mock browser window with a sign-in form straight onto the widget, without child
 * widgets. paintEvent() works from back to front: the bar, the page, the form and last the
 * outline. Inside the form a running `y` moves down by fixed gaps, and `formHeight` adds up the
 * same steps beforehand so that the form can be centred; a change to one needs the same change in
 * the other. The helpers leave their pen and brush on the painter, so later steps set their own.
 */
#include "Overbrow/Work/Sample/WorkLoginPreview.h"

#include "Overbrow/Design/TarnwickBrand.h"
#include "Overbrow/Design/TarnwickMark.h"
#include "Overbrow/Work/WorkColor.h"
#include "Overbrow/Work/WorkPieces.h"

#include <QPainter>
#include <QPainterPath>

namespace overbrow {

namespace {

// A pen of one pixel is centred on the path, so a stroked card is drawn half a pixel further in to
// keep its border inside `r`. Without a stroke the fill covers `r` in full.
void roundedCard(QPainter &painter, const QRectF &r, qreal radius, const QColor &fill,
                 const std::optional<QColor> &stroke) {
    painter.setBrush(fill);
    painter.setPen(stroke ? QPen(*stroke, 1) : Qt::NoPen);
    painter.drawRoundedRect(stroke ? r.adjusted(0.5, 0.5, -0.5, -0.5) : r, radius, radius);
}

// Measures by the width alone, so it expects a square. A side of 30 gives a corner radius of 9 and
// a mark of 25.8 with 2.1 pixels around it.
void brandMark(QPainter &painter, const QRectF &square) {
    painter.setPen(Qt::NoPen);
    painter.setBrush(TarnwickBrand::cream());
    const qreal radius = 0.3 * square.width();
    painter.drawRoundedRect(square, radius, radius);
    const qreal side = 0.86 * square.width();
    const qreal inset = (square.width() - side) / 2;
    TarnwickMark::paint(painter, square.adjusted(inset, inset, -inset, -inset),
                        TarnwickBrand::mark());
}

} // namespace

WorkLoginPreview::WorkLoginPreview(QWidget *parent) : QWidget(parent) {
    // The picture is drawn in fixed pixel steps and doesn't scale, so the height is fixed and only
    // the width may grow.
    setFixedHeight(300);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAccessibleName(QStringLiteral("Illustration of a local login preview"));
    // Clicks pass through to the widget behind.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

QString WorkLoginPreview::address() {
    return QStringLiteral("127.0.0.1:3000/login");
}

void WorkLoginPreview::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF all = QRectF(rect());
    QPainterPath clip;
    clip.addRoundedRect(all, 11, 11);
    // Rounds the corners of the bar and the page, which are filled as plain rectangles.
    painter.setClipPath(clip);

    // Browser bar: three window dots, and the address pill centred in the space after them.
    const qreal barHeight = 33;
    const QRectF bar(0, 0, all.width(), barHeight);
    painter.fillRect(bar, WorkColor::dynamic(0xECE9E4).current());
    // The dots start at 11, 24 and 37, which leaves `x` at 50, the left end of the space for the
    // address.
    qreal x = 11;
    for (const std::uint32_t dot : {0xEF7168u, 0xEABF59u, 0x79BD79u}) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(WorkColor::dynamic(dot).current());
        painter.drawEllipse(QRectF(x, (barHeight - 8) / 2, 8, 8));
        x += 8 + 5;
    }
    const QFont small = WorkFont::system(9);
    const QFontMetricsF fm(small);
    const QString address = QStringLiteral("⌑  ") + WorkLoginPreview::address();
    const QSizeF pill(fm.horizontalAdvance(address) + 36, fm.height() + 8);
    const qreal room = all.width() - 11 - x;
    // When the pill is wider than the room, the lower bound of 0 makes it start right after the
    // dots and not on top of them; what runs out at the right edge is clipped.
    const QRectF pillRect(x + std::max(0.0, (room - pill.width()) / 2),
                          (barHeight - pill.height()) / 2, pill.width(), pill.height());
    QColor pillFill = WorkColor::card.current();
    pillFill.setAlphaF(0.7);
    roundedCard(painter, pillRect, 5, pillFill, std::nullopt);
    painter.setFont(small);
    painter.setPen(WorkColor::faint.current());
    painter.drawText(pillRect, Qt::AlignCenter, address);

    // The page with the sign-in form in its middle.
    const QRectF page(0, barHeight, all.width(), all.height() - barHeight);
    painter.fillRect(page, WorkColor::dynamic(0xF4F0EA).current());
    const QFont title = WorkFont::system(14, QFont::DemiBold);
    const qreal titleHeight = QFontMetricsF(title).height();
    const qreal line = fm.height();
    const qreal fieldHeight = line + 16;
    const qreal formHeight = 18 + 30 + 7 + titleHeight + 7 + line + 7 + fieldHeight + 7 +
                             fieldHeight + 7 + fieldHeight + 18;
    // 118 is half of the width of 236. At the smallest suggested width of 260 this leaves 12
    // pixels on each side.
    const QRectF form(page.center().x() - 118, page.center().y() - formHeight / 2, 236, formHeight);
    roundedCard(painter, form, 12, WorkColor::card.current(), WorkColor::line.current());
    const qreal inner = form.left() + 18;
    const qreal innerWidth = form.width() - 36;
    qreal y = form.top() + 18;
    brandMark(painter, QRectF(form.center().x() - 15, y, 30, 30));
    y += 30 + 7;
    painter.setFont(title);
    painter.setPen(WorkColor::ink.current());
    painter.drawText(QRectF(inner, y, innerWidth, titleHeight), Qt::AlignCenter,
                     QStringLiteral("Welcome back."));
    y += titleHeight + 7;
    painter.setFont(small);
    painter.setPen(WorkColor::faint.current());
    painter.drawText(QRectF(inner, y, innerWidth, line), Qt::AlignCenter,
                     QStringLiteral("Sign in to continue to your workspace."));
    y += line + 7;
    for (const QString &field : {QStringLiteral("Email address"), QStringLiteral("Password")}) {
        const QRectF box(inner, y, innerWidth, fieldHeight);
        roundedCard(painter, box, 6, WorkColor::card.current(), WorkColor::line.current());
        painter.setPen(WorkColor::faint.current());
        // `fieldHeight` is a line plus 16, so 8 pixels off the top and bottom leave exactly one
        // line for the text.
        painter.drawText(box.adjusted(8, 8, -8, -8), Qt::AlignLeft | Qt::AlignVCenter, field);
        // After the second field this leaves `y` where the sign-in button starts.
        y += fieldHeight + 7;
    }
    const QRectF signIn(inner, y, innerWidth, fieldHeight);
    roundedCard(painter, signIn, 6, WorkColor::brown.current(), std::nullopt);
    painter.setPen(WorkColor::surface.current());
    painter.drawText(signIn, Qt::AlignCenter, QStringLiteral("Sign in"));

    // The outline runs along the edge of the clip and would be cut at the corners with the clip
    // still on. The brush must be cleared too, or the button's brown would fill the whole picture.
    painter.setClipping(false);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(WorkColor::line.current(), 1));
    painter.drawRoundedRect(all.adjusted(0.5, 0.5, -0.5, -0.5), 11, 11);
}

} // namespace overbrow
