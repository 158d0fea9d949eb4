#include "Overbrow/Shell/ShellNeighbours.h"

namespace overbrow {

ShellNeighbours ShellNeighbours::landed() {
    ShellNeighbours n;
    // Not there yet, each left empty until it lands:
    // - applyAppearance, startNotifier, makeMenuBarItem, setSettingsTab and makeNotchGlance:
    //   the Work appearance, notifier, menu-bar item, settings route and notch glance;
    // - workWindow.makeSheet and makeInviteSheet: the Work dialogs and their router;
    // - workWindow.makeReadingSheet, makeSampleConversation, makeComposer and
    //   makeSampleDetails: the sample thread, its details, readings and composer.
    return n;
}

} // namespace overbrow
