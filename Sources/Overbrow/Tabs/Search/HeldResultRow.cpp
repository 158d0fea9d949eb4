/*
 * Draws one held item as a card and runs its press. The constructor and setItem() both store the
 * item with a reference time and then call apply(), which brings the button's text, accessible
 * name, tool tip and cursor into line with them. geometry() works out the rectangles that
 * paintEvent() draws into and event() tests the pointer against, so the help always belongs to the
 * part seen under the pointer. Ages are counted from the stored time and not from the clock, so
 * they stand still until a caller passes a later one.
 */
#include "Overbrow/Tabs/Search/HeldResultRow.h"

#include "Overbrow/Design/Look.h"
#include "Overbrow/Design/LookShapes.h"
#include "Overbrow/Design/NotchChrome.h"
#include "Overbrow/Design/PageCard.h"
#include "Overbrow/Design/Symbol.h"
#include "Overbrow/Platform/FileManagerReveal.h"
#include "Overbrow/Stores/HeldIndex.h"
#include "Overbrow/Work/WorkSymbol.h"

#include <QFocusEvent>
#include <QFontMetricsF>
#include <QHelpEvent>
#include <QLocale>
#include <QPainter>
#include <QRegularExpression>
#include <QToolTip>

#include <algorithm>
#include <cmath>

namespace overbrow {

namespace {

constexpr qreal kPadH = 12;
constexpr qreal kPadV = 8;
constexpr qreal kTile = 30;
constexpr qreal kSpacing = 8;
constexpr qreal kRadius = 12;
// How much an item without an action is dimmed, as a disabled button is.
constexpr qreal kUnwiredOpacity = 0.5;

QFont titleFont() {
    return Look::sans(15, QFont::DemiBold);
}
QFont subtitleFont() {
    return Look::sans(11);
}
QFont timeFont() {
    return Look::sans(11, QFont::Medium);
}

} // namespace

// Rectangles in the row's own coordinates. They are computed afresh on each call and never stored,
// so neither a resize nor a new item can leave them stale.
struct HeldResultRow::Geometry {
    QRectF tile;
    QRectF title;
    QRectF subtitle;
    QRectF time;
};

HeldResultRow::HeldResultRow(HeldItem item, QDateTime now, QWidget *parent)
    : QAbstractButton(parent), item_(std::move(item)), now_(std::move(now)) {
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
    // The path is looked up at the press and not captured here, so a row that was given another
    // item reveals that one. Without a path the press does nothing.
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (item_.revealPath)
            revealInFinder(*item_.revealPath);
    });
    apply();
}

void HeldResultRow::setItem(const HeldItem &item, const QDateTime &now) {
    // The time is part of the comparison: the same item with a later time still has to be drawn
    // again, since its age may read differently.
    if (item == item_ && now == now_)
        return;
    item_ = item;
    now_ = now;
    apply();
    update();
}

// Sets what Qt keeps outside the painting. It must run after each change of item_ or now_, since
// the accessible name contains both the title and the age.
void HeldResultRow::apply() {
    // The title as a reader and the tests meet it; the row paints its own face.
    setText(item_.title);
    setAccessibleName(accessibilityLabel());
    setToolTip(rowHelp());
    setCursor(isRevealable() ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

QString HeldResultRow::shownTitle() const {
    return HeldIndex::middleTruncate(item_.title, titleLimit);
}

// Tries the usual cut first and, if that is too wide, searches by halves for the longest cut that
// fits. For a title of 20 characters the range is 1 to 20 and the first try is 11; if 11 fits, the
// next try is 16, otherwise 5 or 6 is reached by way of the lower half.
QString HeldResultRow::fittedTitle(qreal width) const {
    QString title = item_.title;
    // Line breaks become spaces before measuring, so that the measured text is the one line that
    // gets drawn.
    title.replace(QLatin1Char('\n'), QLatin1Char(' '));
    const QFontMetricsF metrics(titleFont());
    const QString shown = HeldIndex::middleTruncate(title, titleLimit);
    if (metrics.horizontalAdvance(shown) <= width)
        return shown;
    // Narrower than 64 characters: the cut moves further into the middle, still one ellipsis.
    int low = 1;
    int high = int(std::min<qsizetype>(titleLimit, title.size()));
    while (low < high) {
        // Rounded up so that the loop ends: with low 5 and high 6 this tries 6, whereas rounding
        // down would try 5 again and leave low where it was.
        const int mid = (low + high + 1) / 2;
        if (metrics.horizontalAdvance(HeldIndex::middleTruncate(title, mid)) <= width)
            low = mid;
        else
            high = mid - 1;
    }
    // A limit of 1 is returned without having been measured, so in a very narrow row the text may
    // still be wider than asked.
    return HeldIndex::middleTruncate(title, low);
}

QString HeldResultRow::timeText() const {
    return HeldIndex::relativeTime(item_.timestamp, now_);
}

QString HeldResultRow::timestampHelp() const {
    if (!item_.timestamp)
        return QStringLiteral(u"Time unknown \u2014 the record carries no parsable stamp (shown "
                              u"honestly, never faked)");
    return dateTimeText(*item_.timestamp);
}

QString HeldResultRow::rowHelp() const {
    if (isRevealable())
        return QStringLiteral(u"Select the file in the file manager \u2014 a file-manager-side "
                              u"action; the shell never opens, reads or executes");
    return QStringLiteral(u"Opening this kind is (unwired) \u2014 only caught files reveal in the "
                          u"file manager (a file-manager-side action; the shell never opens, "
                          u"reads or executes)");
}

QString HeldResultRow::accessibilityLabel() const {
    return rawValue(item_.kind) + QStringLiteral(": ") + item_.title + QStringLiteral(", held ") +
           timeText() + QStringLiteral(" ago");
}

QString HeldResultRow::dateTimeText(const QDateTime &time) {
    const QLocale locale;
    const QDateTime local = time.toLocalTime();
    // The long date without the weekday and with the month's short name ("Mar 1, 2025").
    QString dateFormat = locale.dateFormat(QLocale::LongFormat);
    dateFormat.replace(QStringLiteral("MMMM"), QStringLiteral("MMM"));
    // Drops the weekday with its comma or full stop and the space after it: "dddd, MMM d, yyyy"
    // becomes "MMM d, yyyy".
    dateFormat.remove(QRegularExpression(QStringLiteral("dddd[,.]?\\s*")));
    QString timeFormat = locale.timeFormat(QLocale::LongFormat);
    // Takes out the time zone mark, as a plain time of day has no zone to print. The space it
    // leaves at the end is trimmed below.
    timeFormat.remove(QLatin1Char('t'));
    return locale.toString(local.date(), dateFormat.trimmed()) + QStringLiteral(", ") +
           locale.toString(local.time(), timeFormat.trimmed());
}

void HeldResultRow::revealInFinder(const QString &path) {
    FileManagerReveal::reveal(path);
}

// Lays out from both edges inward: the tile at the left, the time at the right, and the text gets
// what remains. In a row 320 wide with a time 40 wide, the time starts at 268 and the text at 50,
// which leaves 268 - 8 - 50 = 210.
HeldResultRow::Geometry HeldResultRow::geometry() const {
    const QFontMetricsF title(titleFont());
    const QFontMetricsF subtitle(subtitleFont());
    const QFontMetricsF time(timeFont());
    const qreal h = height();
    const qreal timeWidth = std::ceil(time.horizontalAdvance(timeText()));
    Geometry g;
    g.tile = QRectF(kPadH, (h - kTile) / 2, kTile, kTile);
    g.time = QRectF(width() - kPadH - timeWidth, 0, timeWidth, h);
    const qreal left = g.tile.right() + kSpacing;
    // Held at zero, so a row too narrow for its time gives an empty text area and not a negative
    // width.
    const qreal textWidth = std::max<qreal>(0, g.time.left() - kSpacing - left);
    const qreal column = title.height() + 1 + subtitle.height();
    const qreal top = (h - column) / 2;
    g.title = QRectF(left, top, textWidth, title.height());
    g.subtitle = QRectF(left, top + title.height() + 1, textWidth, subtitle.height());
    return g;
}

QSize HeldResultRow::sizeHint() const {
    const qreal column =
        QFontMetricsF(titleFont()).height() + 1 + QFontMetricsF(subtitleFont()).height();
    // The taller of tile and text decides. Text lines of 18 and 13 make a column of 32 and a
    // height of 48; a column shorter than the tile gives 46.
    const int height = int(std::ceil(2 * kPadV + std::max(kTile, column)));
    return {320, height};
}

QSize HeldResultRow::minimumSizeHint() const {
    // Comes to 110: the paddings, the tile, both gaps and 40 for title and time together.
    return {int(2 * kPadH + kTile + 2 * kSpacing + 40), sizeHint().height()};
}

bool HeldResultRow::event(QEvent *event) {
    // Answered here because the help differs within the row: the subtitle shows its full text, the
    // time its exact date, and the rest the row's help. Returning true keeps the base class from
    // showing its own tool tip.
    if (event->type() == QEvent::ToolTip) {
        auto *help = static_cast<QHelpEvent *>(event);
        const Geometry g = geometry();
        QString text = rowHelp();
        if (g.subtitle.contains(help->pos()))
            text = item_.subtitle;
        else if (g.time.contains(help->pos()))
            text = timestampHelp();
        // Subtitles come from outside: shown literally.
        QToolTip::showText(help->globalPos(), workPlainToolTip(text), this);
        return true;
    }
    return QAbstractButton::event(event);
}

void HeldResultRow::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const QRectF card = rect();
    LookShapes::fill(painter, card, kRadius, PageRestyle::cardFill());
    LookShapes::strokeInside(painter, card, kRadius, TarnwickSurfaces::cardHairline(), 0.5);
    if (focus_.isShown(this))
        paintWorkFocusRing(painter, card, kRadius, Look::textPrimary());

    // The opacity applies to what is drawn from here on, so the card and the focus ring above stay
    // at full strength. A row without an action keeps its dimming while pressed.
    if (!isRevealable())
        painter.setOpacity(kUnwiredOpacity);
    else if (isDown())
        painter.setOpacity(0.7);
    const Geometry g = geometry();
    LookShapes::fill(painter, g.tile, 8, TarnwickSurfaces::well());
    Symbol::paint(painter, g.tile, symbol(item_.kind), Look::glacier(), 13);

    painter.setFont(titleFont());
    painter.setPen(Look::textPrimary());
    painter.drawText(g.title, Qt::AlignLeft | Qt::AlignVCenter, fittedTitle(g.title.width()));
    painter.setFont(subtitleFont());
    painter.setPen(Look::textSecondary());
    QString subtitle = item_.subtitle;
    subtitle.replace(QLatin1Char('\n'), QLatin1Char(' '));
    painter.drawText(
        g.subtitle, Qt::AlignLeft | Qt::AlignVCenter,
        QFontMetricsF(subtitleFont()).elidedText(subtitle, Qt::ElideMiddle, g.subtitle.width()));
    painter.setFont(timeFont());
    painter.setPen(Look::textTertiary());
    painter.drawText(g.time, Qt::AlignRight | Qt::AlignVCenter, timeText());
}

void HeldResultRow::focusInEvent(QFocusEvent *event) {
    focus_.focusIn(event);
    QAbstractButton::focusInEvent(event);
}

} // namespace overbrow
