#pragma once

// The one view the notch panel hosts: the black outline with its shadows and hairline border,
// sized to the stage the model reports, and the three stage layers of which exactly one is
// visible and takes input, cross-fading when the stage changes.

#include "Overbrow/Design/Look.h"
#include "Overbrow/Design/NotchChrome.h"
#include "Overbrow/Shell/AwarenessNotchStages.h"
#include "Overbrow/Shell/NotchShape.h"

#include <QImage>
#include <QPainterPath>
#include <QPointer>
#include <QWidget>

#include <array>
#include <functional>
#include <optional>

class QVariantAnimation;

namespace overbrow {

class OverbrowModel;
class StageLayer;

// The three views of the notch shell's tabbed content (closed strip, peek strip, open panel),
// shown in the legacy content mode. Nothing in the start-up makes them.
struct LegacyNotchViews {
    QWidget *closed = nullptr;
    QWidget *peek = nullptr;
    QWidget *open = nullptr;
};

class NotchRootView : public QWidget {
    Q_OBJECT
public:
    // The exit of an inactive layer: shrunk to 0.94 and blurred by 8.
    static constexpr double exitScale = 0.94;
    static constexpr double exitBlur = 8;

    NotchRootView(OverbrowModel &model, std::optional<AwarenessNotchStages> stages,
                  QWidget *parent = nullptr);
    // The model's content mode chooses the layers' views: the legacy views in the legacy mode,
    // the stages (or empty ones) in the awareness mode. The view takes over both sets and
    // deletes the one it does not show; a missing view is an empty one.
    NotchRootView(OverbrowModel &model, std::optional<AwarenessNotchStages> stages,
                  LegacyNotchViews legacy, QWidget *parent = nullptr);
    ~NotchRootView() override;

    // What the shell draws at one moment.
    struct Shell {
        QRectF rect; // in this view's coordinates
        NotchShape shape;
        NotchChrome::Shadow contact;
        NotchChrome::Shadow drop;
        double borderAlpha = 0;
        bool operator==(const Shell &) const = default;
        Shell interpolated(const Shell &to, double fraction) const;
    };

    // The frame of a stage in this view (top centre, hanging from the top edge).
    QRectF stageRect(NotchSize size) const;
    // Where the shell settles for the model's stage and layout.
    Shell target() const;
    // Where it is now (during a change, on its way).
    Shell current() const;
    QPainterPath currentOutline() const;
    bool isAnimating() const;
    // The system's reduce-motion setting; tests switch it.
    void setReduceMotion(bool on);
    bool reduceMotion() const { return reduceMotion_; }

    StageLayer *layer(NotchSize size) const;
    // Whether the layers hold the legacy views.
    bool showsLegacyContent() const { return legacy_; }

signals:
    // The drawn outline moved (every animation frame, every jump).
    void outlineChanged();
    void animatingChanged(bool animating);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void sizeChanged();
    void layoutChanged();
    void moveTo(const Shell &shell, std::optional<Look::Animation> animation);
    void placeLayers();

    // The blurred shadows of the last outline drawn: a still notch repaints without blurring.
    struct ShadowImage {
        QRectF rect;
        NotchShape shape;
        double radius = -1;
        QImage image;
        QPointF origin;
    };
    void paintShadow(QPainter &painter, const Shell &shell, const NotchChrome::Shadow &shadow,
                     ShadowImage &cache) const;

    OverbrowModel &model_;
    bool reduceMotion_ = false;
    mutable ShadowImage contactShadow_;
    mutable ShadowImage dropShadow_;
    QWidget *clip_;
    std::array<StageLayer *, 3> layers_{};
    Shell from_;
    Shell to_;
    double progress_ = 1;
    QVariantAnimation *animation_;
    bool placed_ = false;
    bool legacy_ = false;
};

// One stage's content in the root view, with its fade, shrink and blur.
class StageLayer : public QWidget {
    Q_OBJECT
public:
    StageLayer(QWidget *content, QWidget *parent = nullptr);

    QWidget *content() const { return content_; }
    bool isActive() const { return active_; }
    // 1 fully present, 0 gone.
    double presence() const { return presence_; }
    double scale() const;
    double blur() const;
    bool isAnimating() const;
    void setActive(bool active, bool reduceMotion, NotchSize size);

signals:
    void animatingChanged();

private:
    void apply();

    QWidget *content_;
    bool active_ = false;
    bool reduceMotion_ = false;
    double presence_ = 0;
    QVariantAnimation *animation_;
    class StageLayerEffect *effect_;
};

} // namespace overbrow
