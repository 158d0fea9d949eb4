#pragma once

// The header of a notch tab with two sources: its title, then the DEMO / LIVE picker and the
// Refresh pill (the "arrow.clockwise" ghost pill), the picker as tall as the pill.

#include "Overbrow/Design/NotchTab.h"

#include <QString>

#include <functional>

class QAbstractButton;
class QWidget;

namespace overbrow {

class AppStore;
class TabSourcePicker;

struct TabPageHeader {
    struct Texts {
        QString title;
        QString pickerLabel;
        QString pickerHelp;
        QString refreshHelp;
    };

    QWidget *header = nullptr; // the LookPageHeader
    TabSourcePicker *picker = nullptr;
    QAbstractButton *refresh = nullptr;

    static TabPageHeader make(NotchTab tab, AppStore &store, const Texts &texts,
                              std::function<void()> refresh);
};

} // namespace overbrow
