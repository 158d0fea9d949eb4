/*
 * Creates or removes the status item and switches the notch whenever a change of the choice is
 * announced. The notification serves only as a signal: `apply` ignores its payload and asks the
 * setting again.
 */
#include "Overbrow/Awareness/AwarenessPresentationCoordinator.h"

#include "Overbrow/Foundation/NotificationHub.h"

namespace overbrow {

// `center` has to be the hub that `setting` posts to, or a new choice would not arrive here.
AwarenessPresentationCoordinator::AwarenessPresentationCoordinator(
    AwarenessPresentationSetting setting, MakeStatusItem makeStatusItem,
    std::function<void(bool)> setNotchVisible, NotificationHub &center, QObject *parent)
    : QObject(parent), setting_(std::move(setting)), makeStatusItem_(std::move(makeStatusItem)),
      setNotchVisible_(std::move(setNotchVisible)) {
    // The connection ends with this object.
    center.observe(AwarenessPresentationSetting::changedNotification, this,
                   [this](const QVariant &) { apply(); });
}

void AwarenessPresentationCoordinator::apply() {
    const AwarenessPresentation p = setting_.current();
    applied_ = p;
    if (AwarenessPresentations::showsMenuBar(p)) {
        // An existing item is kept, so going from menu bar to both does not recreate it.
        if (!statusItem_ && makeStatusItem_)
            statusItem_ = makeStatusItem_();
    } else if (statusItem_) {
        // Removed explicitly first, because `reset` only drops this share and another holder could
        // keep the item alive.
        statusItem_->remove();
        statusItem_.reset();
    }
    if (setNotchVisible_)
        setNotchVisible_(AwarenessPresentations::showsNotch(p));
}

} // namespace overbrow
