#pragma once

// The names the application gives itself at start-up. The desktop shows them where it names
// the application: the tray host and screen readers read the status item's title from the
// application's name, the window list from its display name. The stored files keep their
// own folder names ("TarnwickVantrel"), which do not follow these.

namespace overbrow::ApplicationNames {

// Sets the application's name and display name to the product's ("Tarnwick") and its
// organisation to "TarnwickVantrel". Call once the application object exists.
void apply();

} // namespace overbrow::ApplicationNames
