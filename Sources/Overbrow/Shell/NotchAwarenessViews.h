#pragma once

// The awareness set of the notch panel's stages: the closed strip (the glyph beside the notch
// and the count of what needs the user), the peek stack (the first held request's card with
// how many wait behind it, or a one-line status), and the live wrappers that bind them, and
// the awareness activity view for the open stage, to the awareness controller and host.
// AwarenessNotchLive::stages builds the set; nothing in the start-up calls it.

#include "Overbrow/Shell/AwarenessNotchStages.h"
#include "Overbrow/Shell/NotchAwareness.h"
#include "Overbrow/Stores/MainRoute.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

class QVBoxLayout;

namespace overbrow {

class AwarenessController;
class AwarenessHost;
class LookLabel;
class OverbrowModel;

class AwarenessNotchClosedStrip : public QWidget {
    Q_OBJECT
public:
    AwarenessNotchClosedStrip(OverbrowModel &model, int badgeCount, std::function<void()> onOpen,
                              QWidget *parent = nullptr);

    const NotchAwarenessClosedModel &strip() const { return strip_; }
    void setBadgeCount(int count);
    // The notch gap: as wide as the notch and at least 32 points high.
    QSizeF gapSize() const;
    QSize sizeHint() const override;

    // The default and the named accessibility action.
    Q_INVOKABLE void open();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void apply();

    OverbrowModel &model_;
    NotchAwarenessClosedModel strip_;
    std::function<void()> onOpen_;
};

class AwarenessNotchPeekStack : public QWidget {
    Q_OBJECT
public:
    AwarenessNotchPeekStack(OverbrowModel &model, NotchAwarenessPeekContent content,
                            bool hideDetails, std::function<void(const QString &, bool)> onDecide,
                            std::function<void(const MainRoute &)> onRoute,
                            QWidget *parent = nullptr);

    const NotchAwarenessPeekContent &content() const { return content_; }
    void setContent(const NotchAwarenessPeekContent &content, bool hideDetails);
    double bandHeight() const;
    QWidget *body() const { return body_; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void rebuild();
    void updateBand();
    void reportHeight();

    OverbrowModel &model_;
    NotchAwarenessPeekContent content_;
    bool hideDetails_;
    std::function<void(const QString &, bool)> onDecide_;
    std::function<void(const MainRoute &)> onRoute_;
    QWidget *band_;
    QWidget *body_ = nullptr;
    QVBoxLayout *column_;
};

class AwarenessNotchClosedLive : public QWidget {
    Q_OBJECT
public:
    AwarenessNotchClosedLive(OverbrowModel &model, AwarenessController &controller,
                             QWidget *parent = nullptr);
    AwarenessNotchClosedStrip *strip() const { return strip_; }

private:
    QPointer<AwarenessController> controller_;
    AwarenessNotchClosedStrip *strip_;
};

class AwarenessNotchPeekLive : public QWidget {
    Q_OBJECT
public:
    AwarenessNotchPeekLive(OverbrowModel &model, std::shared_ptr<AwarenessHost> host,
                           AwarenessController &controller, QWidget *parent = nullptr);
    AwarenessNotchPeekStack *stack() const { return stack_; }
    // "Needs you", "Blocked", "Resolved", "Running", "Monitoring" or the headline's text.
    static QString statusLabel(const AwarenessController &controller);

protected:
    // Each time the peek comes on screen it reads the privacy switch and the headline afresh.
    void showEvent(QShowEvent *event) override;

private:
    void render();

    OverbrowModel &model_;
    std::weak_ptr<AwarenessHost> host_;
    QPointer<AwarenessController> controller_;
    AwarenessNotchPeekStack *stack_ = nullptr;
};

class AwarenessNotchOpenLive : public QWidget {
    Q_OBJECT
public:
    AwarenessNotchOpenLive(OverbrowModel &model, std::shared_ptr<AwarenessHost> host,
                           QWidget *parent = nullptr);
    AwarenessNotchOpenStack *stack() const { return stack_; }

private:
    OverbrowModel &model_;
    std::weak_ptr<AwarenessHost> host_;
    AwarenessNotchOpenStack *stack_;
    int lastSize_;
};

namespace AwarenessNotchLive {
// The closed, peek and open live views over the model and the host's controller.
AwarenessNotchStages stages(OverbrowModel &model, std::shared_ptr<AwarenessHost> host);
} // namespace AwarenessNotchLive

} // namespace overbrow
