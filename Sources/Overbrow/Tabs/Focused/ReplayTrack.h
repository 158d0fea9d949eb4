#pragma once

// The scrubber of a session's replay: a thin line with one marker per replay row, the markers
// up to the current row lit and a short bar (the playhead) on the current row. A click, or the
// end of a drag, on or near a marker asks the owner to seek to that row; nothing moves while
// the pointer is still down. A reader meets one slider, "Replay timeline", whose value is the
// playhead's position "N of M" and which steps by increase and decrease (and the arrow keys).
// The track keeps no replay state: its owner sets the count and the playhead.

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QVariantAnimation;

namespace overbrow {

class ReplayTrack : public QWidget {
    Q_OBJECT
public:
    // `onSeek` may be asked for any index from −2 up to the count; bounding it is the owner's
    // job.
    ReplayTrack(int count, std::optional<int> playheadIndex, std::function<void(int)> onSeek,
                QWidget *parent = nullptr);

    int count() const { return count_; }
    std::optional<int> playheadIndex() const { return playhead_; }
    // `animated`: the playhead eases to its new place over 0.2 s (it fades in and out, and
    // scales unless motion is reduced); otherwise it jumps there.
    void setState(int count, std::optional<int> playheadIndex, bool animated);
    void setReduceMotion(bool on) { reduceMotion_ = on; }

    // "no events" without rows, else the position (0 without a playhead), " of " and the count.
    QString valueText() const;
    // What an assistive increase and decrease ask for: the playhead (−1 without one) ± 1.
    void increment();
    void decrement();

    // Where the playhead is drawn now, and how strongly (for tests and the picture).
    std::optional<double> drawnPlayheadX() const;
    double playheadOpacity() const { return playheadOpacity_; }
    bool isAnimating() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;

private:
    void seek(int index);

    int count_;
    std::optional<int> playhead_;
    std::function<void(int)> onSeek_;
    bool reduceMotion_ = false;
    bool keyboardFocus_ = false;
    // The playhead's drawn position as a fraction of the way between its old and new place.
    std::optional<double> fromX_;
    double progress_ = 1;
    double playheadOpacity_ = 1;
    double playheadScale_ = 1;
    QPointer<QVariantAnimation> animation_;
};

} // namespace overbrow
