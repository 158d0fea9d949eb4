/*
 * Picks one fact for the closed notch, words it as symbol, caption and spoken label, and paints
 * the result. choose() settles the wing id; the wording functions then take that id with the input
 * or readings from it, so both must come from the same snapshot for the parts to agree.
 * ClosedWingView holds the chosen values and works out its symbol again when asked. Painting
 * centres the stack by the same size function that gives the view its height hint.
 */
#include "Overbrow/Awareness/ClosedWings.h"

#include "Overbrow/Design/AccessibleElement.h"
#include "Overbrow/Design/Look.h"
#include "Overbrow/Design/NotchGeometry.h"
#include "Overbrow/Design/Symbol.h"
#include "Overbrow/Foundation/Text.h"
#include "Overbrow/Intake/SessionRegistry.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextBoundaryFinder>

#include <algorithm>
#include <cmath>

namespace overbrow {

namespace ClosedWingChooser {

namespace {

qint64 floored(qint64 n) {
    return std::max<qint64>(n, 0);
}
// Readings outside 0 to 100 are pulled in: 104 gives 100 and -1 gives 0.
qint64 clamped(qint64 n) {
    return std::clamp<qint64>(n, 0, 100);
}
// 100 and above read "99", with no plus sign, and -3 reads "0".
QString capped(qint64 n) {
    return n > 99 ? QStringLiteral("99") : QString::number(floored(n));
}

} // namespace

qint64 runningOrWaitingCount(const std::vector<RegistrySession> &sessions) {
    return qint64(std::count_if(sessions.begin(), sessions.end(), [](const RegistrySession &s) {
        return s.state != RegistrySession::State::finished;
    }));
}

ClosedWingID choose(const Input &input) {
    // The order of these tests is the priority, and the first hit wins. With a track playing and
    // one pending approval the live wing is shown; with a track and five caught items, the track
    // is.
    if (input.runningOrWaiting > 0 || input.pendingApprovals > 0)
        return ClosedWingID::liveActivity;
    if (input.nowPlaying)
        return ClosedWingID::nowPlaying;
    if (input.caughtCount > 0)
        return ClosedWingID::shelf;
    if (input.stashedCount > 0)
        return ClosedWingID::windows;
    if (input.battery || input.bluetoothPercent)
        return ClosedWingID::battery;
    return ClosedWingID::none;
}

QString caption(ClosedWingID id, const Input &input) {
    switch (id) {
    case ClosedWingID::liveActivity:
        // Pending approvals alone can bring up this wing with a running count of 0, so a word
        // takes the place of the number.
        if (input.runningOrWaiting < 1)
            return QStringLiteral("LIVE");
        return capped(input.runningOrWaiting);
    case ClosedWingID::nowPlaying:
        return input.nowPlaying ? trackInitial(*input.nowPlaying) : QString();
    case ClosedWingID::shelf:
        return capped(input.caughtCount);
    case ClosedWingID::windows:
        return capped(input.stashedCount);
    case ClosedWingID::battery:
        // `battery` comes before the Bluetooth percentage, here as in the label and the symbol, so
        // all three describe the same reading.
        if (input.battery)
            return QString::number(clamped(input.battery->percent));
        if (!input.bluetoothPercent)
            return QString();
        return QStringLiteral("Pods ") + QString::number(clamped(*input.bluetoothPercent));
    case ClosedWingID::none:
        break;
    }
    return QString();
}

QString accessibilityLabel(ClosedWingID id, const Input &input) {
    switch (id) {
    case ClosedWingID::liveActivity:
        if (input.runningOrWaiting < 1)
            return QStringLiteral("Live activity");
        return QStringLiteral("Live activity, ") + QString::number(input.runningOrWaiting) +
               QStringLiteral(" running");
    case ClosedWingID::nowPlaying: {
        // Unlike the caption, the label doesn't fall back to the artist: a blank title gives plain
        // "Now playing".
        const QString title = input.nowPlaying ? Text::trimmed(input.nowPlaying->title) : QString();
        return title.isEmpty() ? QStringLiteral("Now playing")
                               : QStringLiteral("Now playing ") + title;
    }
    case ClosedWingID::shelf:
        return QStringLiteral("Shelf, ") + QString::number(floored(input.caughtCount)) +
               QStringLiteral(" caught");
    case ClosedWingID::windows:
        return QStringLiteral("Windows, ") + QString::number(floored(input.stashedCount)) +
               QStringLiteral(" stashed");
    case ClosedWingID::battery:
        if (input.battery) {
            const QString p = QString::number(clamped(input.battery->percent));
            return input.battery->charging
                       ? QStringLiteral("Battery ") + p + QStringLiteral(" percent, charging")
                       : QStringLiteral("Battery ") + p + QStringLiteral(" percent");
        }
        if (!input.bluetoothPercent)
            return QStringLiteral("Battery");
        return QStringLiteral("Pods ") + QString::number(clamped(*input.bluetoothPercent)) +
               QStringLiteral(" percent");
    case ClosedWingID::none:
        break;
    }
    return QString();
}

QString batterySymbol(qint64 p, bool charging) {
    // Maps the percentage to one of five levels. Upper bounds are inclusive: 35 gives 25, 36 gives
    // 50, 85 gives 75 and 86 gives 100, so 72 while charging is "battery.75.bolt".
    int level = 0;
    if (p < 0)
        level = 0;
    else if (p > 99)
        level = 100;
    else if (p <= 10)
        level = 0;
    else if (p <= 35)
        level = 25;
    else if (p <= 60)
        level = 50;
    else if (p <= 85)
        level = 75;
    else
        level = 100;
    QString name = QStringLiteral("battery.") + QString::number(level);
    if (charging)
        name += QStringLiteral(".bolt");
    return name;
}

QString symbol(ClosedWingID id, const std::optional<BatteryReading> &battery,
               std::optional<qint64> bluetoothPercent) {
    switch (id) {
    case ClosedWingID::liveActivity:
        return QStringLiteral("waveform");
    case ClosedWingID::nowPlaying:
        return QStringLiteral("music.note");
    case ClosedWingID::shelf:
        return QStringLiteral("tray");
    case ClosedWingID::windows:
        return QStringLiteral("macwindow");
    case ClosedWingID::battery:
        if (battery)
            return batterySymbol(battery->percent, battery->charging);
        // An absent or negative Bluetooth reading shows the empty battery. No charging state comes
        // with this reading, so it gets no bolt.
        if (!bluetoothPercent || *bluetoothPercent < 0)
            return QStringLiteral("battery.0");
        return batterySymbol(*bluetoothPercent, false);
    case ClosedWingID::none:
        break;
    }
    // Reached for `none`, which ClosedWingView::paintEvent() skips, so that view doesn't draw it.
    return QStringLiteral("circle");
}

QString trackInitial(const NowPlayingReading &track) {
    QString text = Text::trimmed(track.title);
    if (text.isEmpty())
        text = Text::trimmed(track.artist);
    if (text.isEmpty())
        return QStringLiteral("♪");
    // Cut at a grapheme boundary, because one visible character can span several UTF-16 units, as
    // an emoji or a letter with a combining accent does; left(1) could split it.
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    const qsizetype end = finder.toNextBoundary();
    // Upper-casing comes last and may lengthen the text: "ß" becomes "SS".
    return text.left(end < 0 ? text.size() : end).toUpper();
}

} // namespace ClosedWingChooser

namespace {

constexpr qreal kSymbolSize = 11;
constexpr qreal kSpacing = 1;
constexpr qreal kCaptionSize = 9;

QFont captionFont(qreal size = kCaptionSize) {
    return Look::sans(size, QFont::DemiBold);
}

} // namespace

QSizeF wingStackSize(const QString &caption) {
    const QFontMetricsF metrics(captionFont());
    const qreal side = Symbol::side(kSymbolSize);
    // Measured at the full caption size. Without a caption the gap and the text row both drop out,
    // leaving the symbol's square.
    return {std::max(side, metrics.horizontalAdvance(caption)),
            side + (caption.isEmpty() ? 0 : kSpacing + metrics.height())};
}

void paintWingStack(QPainter &painter, const QRectF &rect, const QString &symbol,
                    const QString &caption) {
    const qreal side = Symbol::side(kSymbolSize);
    const QSizeF size = wingStackSize(caption);
    // Centres the whole stack: one 24 high in a rect 30 high starts 3 below the top.
    const qreal top = rect.top() + (rect.height() - size.height()) / 2;
    Symbol::paint(painter, QRectF(rect.center().x() - side / 2, top, side, side), symbol,
                  Look::textPrimary(), kSymbolSize);
    if (caption.isEmpty())
        return;
    // Shrinks down to 0.6 of the size before cutting the text.
    qreal fontSize = kCaptionSize;
    QFont font = captionFont(fontSize);
    // The size is tested before each step, so with the floor at 5.4 a caption at 5.5 that still
    // doesn't fit drops once more, to 5.25. If it is too wide even then, it gets an ellipsis.
    while (fontSize > kCaptionSize * 0.6 &&
           QFontMetricsF(font).horizontalAdvance(caption) > rect.width()) {
        fontSize -= 0.25;
        font = captionFont(fontSize);
    }
    const QFontMetricsF metrics(font);
    const QString shown = metrics.elidedText(caption, Qt::ElideRight, rect.width());
    painter.setFont(font);
    painter.setPen(Look::textSecondary());
    // The row keeps the full-size height even for a shrunk caption, so the text is centred in the
    // space that wingStackSize() counted.
    painter.drawText(QRectF(rect.left(), top + side + kSpacing, rect.width(),
                            QFontMetricsF(captionFont()).height()),
                     Qt::AlignHCenter | Qt::AlignVCenter, shown);
}

ClosedWingView::ClosedWingView(ClosedWingID id, QString caption, QString accessibilityLabel,
                               std::optional<BatteryReading> battery,
                               std::optional<qint64> bluetoothPercent, QWidget *parent)
    : QWidget(parent), id_(id), caption_(std::move(caption)), battery_(std::move(battery)),
      bluetoothPercent_(bluetoothPercent) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    apply(accessibilityLabel);
}

void ClosedWingView::set(ClosedWingID id, const QString &caption, const QString &accessibilityLabel,
                         const std::optional<BatteryReading> &battery,
                         std::optional<qint64> bluetoothPercent) {
    id_ = id;
    caption_ = caption;
    battery_ = battery;
    bluetoothPercent_ = bluetoothPercent;
    // Runs after id_ is stored, since apply() reads it to decide whether the widget is exposed or
    // hidden.
    apply(accessibilityLabel);
    update();
}

void ClosedWingView::apply(const QString &accessibilityLabel) {
    setAccessibleName(accessibilityLabel);
    if (id_ == ClosedWingID::none)
        AccessibleElement::markHidden(this);
    else
        AccessibleElement::mark(this, QAccessible::StaticText);
}

QString ClosedWingView::symbol() const {
    return ClosedWingChooser::symbol(id_, battery_, bluetoothPercent_);
}

QSize ClosedWingView::sizeHint() const {
    // The width comes from the notch dimensions and not from the caption; a caption too long for
    // it is shrunk or cut when painted.
    return {int(NotchDimensions::recovered().closedWing),
            int(std::ceil(wingStackSize(caption_).height()))};
}

QSize ClosedWingView::minimumSizeHint() const {
    return {int(NotchDimensions::recovered().closedWing), 0};
}

void ClosedWingView::paintEvent(QPaintEvent *) {
    if (id_ == ClosedWingID::none)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    paintWingStack(painter, QRectF(rect()), symbol(), caption_);
}

} // namespace overbrow
