#pragma once

#include "Overbrow/Design/LookCapsuleButton.h"

namespace overbrow {

// The primary button of the notch shell's pages: an optional symbol (12 points) and the title
// (sans 15 semibold) in black, 5 points apart, padded 14 by 8, on a light capsule.
class LookPrimaryButton : public LookCapsuleButton {
    Q_OBJECT
public:
    LookPrimaryButton(QString title, std::optional<QString> icon, std::function<void()> action,
                      QWidget *parent = nullptr);
    LookPrimaryButton(QString title, std::function<void()> action, QWidget *parent = nullptr);
};

} // namespace overbrow
