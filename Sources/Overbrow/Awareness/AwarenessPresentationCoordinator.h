#pragma once

// Brings the status item and the notch in line with the presentation in force: on `apply()`
// and on every announced change of the choice, never by itself at construction.

#include "Overbrow/Awareness/AwarenessPresentation.h"

#include <QObject>

#include <functional>
#include <memory>
#include <optional>

namespace overbrow {

// The status item as the coordinator holds it: `remove()` takes it out of the tray and stops
// it for good.
class AwarenessStatusItemLifecycle {
public:
    virtual ~AwarenessStatusItemLifecycle() = default;
    virtual void remove() = 0;
};

class AwarenessPresentationCoordinator : public QObject {
    Q_OBJECT
public:
    using MakeStatusItem = std::function<std::shared_ptr<AwarenessStatusItemLifecycle>()>;

    // Registers the change observer on `center`; applies nothing.
    AwarenessPresentationCoordinator(AwarenessPresentationSetting setting,
                                     MakeStatusItem makeStatusItem,
                                     std::function<void(bool)> setNotchVisible,
                                     NotificationHub &center, QObject *parent = nullptr);
    // Drops its hold on a status item without removing it.
    ~AwarenessPresentationCoordinator() override = default;

    // Creates the status item when the presentation shows the menu bar and there is none,
    // removes it when it does not, and shows or hides the notch (also when nothing changed).
    void apply();

    AwarenessStatusItemLifecycle *statusItem() const { return statusItem_.get(); }
    const std::optional<AwarenessPresentation> &applied() const { return applied_; }

private:
    AwarenessPresentationSetting setting_;
    MakeStatusItem makeStatusItem_;
    std::function<void(bool)> setNotchVisible_;
    std::shared_ptr<AwarenessStatusItemLifecycle> statusItem_;
    std::optional<AwarenessPresentation> applied_;
};

} // namespace overbrow
