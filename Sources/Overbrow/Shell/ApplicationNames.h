#pragma once

// The names the application gives itself at start-up, and its icon. The desktop shows them
// where it names the application: the tray host and screen readers read the status item's
// title from the application's name, the window list from its display name; the window
// manager matches the windows to the installed desktop entry by the application's name (the
// class of WM_CLASS) and by the desktop file name. The stored files keep their own folder
// names ("TarnwickVantrel"), which do not follow these.

namespace overbrow::ApplicationNames {

// Sets the application's name and display name to the product's ("Tarnwick") and its
// organisation to "TarnwickVantrel": all that the options that run on their own need of them
// (Qt's paths), under a core application object without a display.
void applyNames();

// The names, and the desktop file name of the installed entry ("app.vantrel.notch") and every
// window's icon, the brand mark. Call once the GUI application object exists.
void apply();

} // namespace overbrow::ApplicationNames
