#pragma once

// Cards that send the user to a notch tab: the destination's symbol over a title and a
// description, a button that opens the notch on the tab, and the destination's build note.
// The Agents card points at the notch's Agents tab with the copy table's words.

#include "Overbrow/Design/NotchTab.h"
#include "Overbrow/Desktop/MainDestination.h"

#include <QWidget>

namespace overbrow {

class AppStore;
class LookPrimaryButton;

class NotchSurfacePointer : public QWidget {
    Q_OBJECT
public:
    NotchSurfacePointer(AppStore &store, const MainDestination &destination, QString title,
                        QString description, QString buttonTitle, NotchTab tab,
                        QWidget *parent = nullptr);

    NotchTab tab() const { return tab_; }
    // Hidden while no notch can be opened.
    LookPrimaryButton *button() const { return button_; }

private:
    NotchTab tab_;
    LookPrimaryButton *button_;
};

class AgentsPointerCard : public NotchSurfacePointer {
    Q_OBJECT
public:
    AgentsPointerCard(AppStore &store, const MainDestination &destination,
                      QWidget *parent = nullptr);
};

} // namespace overbrow
