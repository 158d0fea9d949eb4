#pragma once

// The routes that Escape and Return take through the notch. The panel controller carries them
// out; nothing produces or reads these values.

namespace overbrow::WindowBehaviorModel {

enum class EscapeRoute {
    contentDismissesFocus, // the panel's own text editing takes Escape and gives up the focus
    shellCloses,           // the notch closes
};

enum class ReturnRoute {
    opensViaSharedEntryPoint,      // Return opens the notch through the controller's open action
    deferredToAccessibilityAction, // Return is passed on to the focused element
};

} // namespace overbrow::WindowBehaviorModel
