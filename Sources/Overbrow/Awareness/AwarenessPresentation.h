#pragma once

namespace overbrow {

// Where the awareness surfaces show: the menu bar, the notch, or both.
enum class AwarenessPresentation { menuBar, notch, both };

} // namespace overbrow
