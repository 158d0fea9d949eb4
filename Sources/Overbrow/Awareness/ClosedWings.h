#pragma once

// The closed notch's wing: which ambient fact it shows (agents at work, the track playing,
// the shelf, stashed windows, the battery), worded as a symbol over a tiny caption and a
// spoken label. Captions cap counts at "99"; labels never cap.

#include "Overbrow/Awareness/MacReadings.h"
#include "Overbrow/Awareness/NowPlayingLocal.h"

#include <QString>
#include <QWidget>

#include <optional>
#include <vector>

namespace overbrow {

struct RegistrySession;

enum class ClosedWingID { liveActivity, nowPlaying, shelf, windows, battery, none };

namespace ClosedWingChooser {

struct Input {
    qint64 runningOrWaiting = 0;
    qint64 pendingApprovals = 0;
    std::optional<NowPlayingReading> nowPlaying;
    qint64 caughtCount = 0;
    qint64 stashedCount = 0;
    std::optional<BatteryReading> battery;
    std::optional<qint64> bluetoothPercent;
    bool operator==(const Input &) const = default;
};

// Sessions working or waiting for an approval (every state but finished).
qint64 runningOrWaitingCount(const std::vector<RegistrySession> &sessions);
ClosedWingID choose(const Input &input);
QString caption(ClosedWingID id, const Input &input);
QString accessibilityLabel(ClosedWingID id, const Input &input);
QString symbol(ClosedWingID id, const std::optional<BatteryReading> &battery,
               std::optional<qint64> bluetoothPercent);
// "battery.0" to "battery.100", with ".bolt" while charging.
QString batterySymbol(qint64 percent, bool charging);
// The first character of the title (else the artist), upper-cased; "♪" when both are blank.
QString trackInitial(const NowPlayingReading &track);

} // namespace ClosedWingChooser

// One closed wing: its symbol over its caption in a 46-point column, one element for
// assistive technologies; the wing `none` draws nothing and is not read.
class ClosedWingView : public QWidget {
    Q_OBJECT
public:
    ClosedWingView(ClosedWingID id, QString caption, QString accessibilityLabel,
                   std::optional<BatteryReading> battery, std::optional<qint64> bluetoothPercent,
                   QWidget *parent = nullptr);

    ClosedWingID id() const { return id_; }
    QString caption() const { return caption_; }
    QString symbol() const;
    void set(ClosedWingID id, const QString &caption, const QString &accessibilityLabel,
             const std::optional<BatteryReading> &battery, std::optional<qint64> bluetoothPercent);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void apply(const QString &accessibilityLabel);

    ClosedWingID id_;
    QString caption_;
    std::optional<BatteryReading> battery_;
    std::optional<qint64> bluetoothPercent_;
};

// Draws a wing's symbol over its caption, centred in `rect` (the shared look of the closed
// wing and the wing tail); the caption shrinks to 0.6 of its size before it is cut.
void paintWingStack(QPainter &painter, const QRectF &rect, const QString &symbol,
                    const QString &caption);
QSizeF wingStackSize(const QString &caption);

} // namespace overbrow
