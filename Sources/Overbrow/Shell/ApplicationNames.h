#pragma once

// The names the application gives itself at start-up, and its icon. The desktop shows them
// where it names the application: the tray host and screen readers read the status item's
// title from the application's name, the window list from its display name; the window
// manager matches the windows to the installed desktop entry by the application's name (the
// class of WM_CLASS) and by the desktop file name. The stored files keep their own folder
// names ("TarnwickVantrel"), which do not follow these.

namespace overbrow::ApplicationNames {

// Sets the application's name and display name to the product's ("Tarnwick"), its
// organisation to "TarnwickVantrel", its desktop file name to the installed entry's
// ("app.vantrel.notch") and every window's icon to the brand mark. Call once the application
// object exists.
void apply();

} // namespace overbrow::ApplicationNames
