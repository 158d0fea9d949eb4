#pragma once

// The animated orb: a glowing sphere that breathes with its mood and flares every 2.8 seconds.
// It draws at most 30 frames a second while it is on screen and still when motion is to be
// reduced (then it runs no timer). The widget is the orb's square plus room for its halo on
// every side (OrbRenderer::marginFraction of the size); callers centre it where the orb goes.
// Without a pose it is hidden from assistive technologies; with one it reads the pose's name
// as its value.

#include "Overbrow/Awareness/CreaturePose.h"
#include "Overbrow/Awareness/Orb.h"

#include <QTimer>
#include <QWidget>

#include <memory>
#include <optional>

namespace overbrow {

class OrbRenderer;

class OrbView : public QWidget {
    Q_OBJECT
public:
    OrbView(qreal size, OrbPalette palette, OrbMood mood, std::optional<double> level,
            std::optional<CreaturePose> pose, QWidget *parent = nullptr);
    ~OrbView() override;

    qreal orbSize() const { return size_; }
    const OrbPalette &palette() const { return palette_; }
    OrbMood mood() const { return model_->mood(); }
    std::optional<double> level() const { return level_; }
    std::optional<CreaturePose> pose() const { return pose_; }
    OrbModel &model() const { return *model_; }

    // The room kept around the orb for its halo, as a fraction of its size on each side
    // (OrbRenderer::marginFraction by default); a tight header keeps less and the halo's outer
    // edge is cut.
    void setHaloRoom(qreal fraction);
    qreal haloRoom() const { return haloRoom_; }

    // The owner's new mood and pose: the orb redraws with them (its model takes the mood).
    void setMood(OrbMood mood, std::optional<CreaturePose> pose);

    // Whether the orb draws still: its model or the desktop asks to reduce motion.
    bool rendersStatically() const;
    // Whether the frame timer runs (shown and animated).
    bool isAnimating() const { return ticker_.isActive(); }
    // The frame the orb draws at `date`.
    OrbFrame frameAt(const QDateTime &date) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void applyPose();
    void updateTicker();
    const OrbRenderer &renderer();

    qreal size_;
    OrbPalette palette_;
    std::optional<double> level_;
    std::optional<CreaturePose> pose_;
    OrbModel *model_;
    QTimer ticker_;
    std::unique_ptr<OrbRenderer> renderer_;
    qreal rendererRatio_ = 0;
    qreal haloRoom_;
};

} // namespace overbrow
