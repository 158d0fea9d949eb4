#pragma once

// The HUD peek: one level of the machine (volume, brightness or battery) with its per-cent
// caption, the centre that holds the reading on screen, and the bubble that draws it.

#include <QObject>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <optional>

namespace overbrow {

enum class HUDKind { volume, brightness, battery };

struct HUDReading {
    HUDKind kind = HUDKind::volume;
    double level = 0;
    QString caption;
    bool operator==(const HUDReading &) const = default;
};

namespace HUDPeekModel {
// The volume when given, else the brightness, else the battery; none without any.
std::optional<HUDReading> reading(std::optional<double> volume, std::optional<double> brightness,
                                  std::optional<qint64> batteryPercent);
// The level × 100, rounded half away from zero, and "%".
QString percentCaption(double level);
} // namespace HUDPeekModel

class HUDPeekCenter : public QObject {
    Q_OBJECT
public:
    // How long a posted reading stays active: the notch's default peek, after which the peek
    // strip's clipboard and calendar lines come back.
    static constexpr int activeMilliseconds = 2500;

    static HUDPeekCenter &shared();
    explicit HUDPeekCenter(QObject *parent = nullptr);

    const std::optional<HUDReading> &active() const { return active_; }
    // Makes the reading active and starts its time on screen again.
    void post(const HUDReading &reading);
    void clear();
    bool isTimerRunning() const { return expiry_.isActive(); }

signals:
    // Emitted after the active reading changed (a new one, or none).
    void activeChanged();

private:
    std::optional<HUDReading> active_;
    QTimer expiry_;
};

// The bubble of a HUD reading: its symbol and caption on a small rounded slab, one element
// for assistive technologies ("Volume 50%").
class HUDPeekBubble : public QWidget {
    Q_OBJECT
public:
    explicit HUDPeekBubble(HUDReading reading, QWidget *parent = nullptr);

    const HUDReading &reading() const { return reading_; }
    void setReading(const HUDReading &reading);
    static QString symbol(const HUDReading &reading);
    static QString accessibilityLabel(const HUDReading &reading);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    HUDReading reading_;
};

} // namespace overbrow
