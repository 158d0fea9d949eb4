#pragma once

#include "Overbrow/Design/LookCapsuleButton.h"

namespace overbrow {

// The small outlined pill button: an optional symbol (12 points) and the title (sans 13
// semibold) in the primary text colour, 5 points apart, padded 12 by 7, on a dark capsule
// with a hairline border.
class LookGhostPill : public LookCapsuleButton {
    Q_OBJECT
public:
    LookGhostPill(QString title, std::optional<QString> icon, std::function<void()> action,
                  QWidget *parent = nullptr);
    LookGhostPill(QString title, std::function<void()> action, QWidget *parent = nullptr);
};

} // namespace overbrow
