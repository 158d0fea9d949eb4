#pragma once

// The demonstration twin of the follow-up bar: it looks much the same, but its field takes no
// input, its buttons are disabled and it never touches the prompt queue.

#include <QWidget>

namespace overbrow {

class LookAskBar;
class PillButton;

class DemoAskBarSection : public QWidget {
    Q_OBJECT
public:
    explicit DemoAskBarSection(QWidget *parent = nullptr);

    LookAskBar *askBar() const { return askBar_; }
    PillButton *steerButton() const { return steer_; }
    PillButton *queueButton() const { return queue_; }

private:
    LookAskBar *askBar_;
    PillButton *steer_;
    PillButton *queue_;
};

} // namespace overbrow
