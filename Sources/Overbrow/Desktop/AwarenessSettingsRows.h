#pragma once

// The three awareness rows at the top of the settings page's Privacy pane: where awareness
// shows (the notch, the menu bar or both), how often it re-reads the ledger while closed, and
// whether its surfaces hide details on screen shares. Each row keeps its own copy of the value,
// read when it is built, and writes a choice to the user defaults at once.

#include "Overbrow/Awareness/AwarenessPresentation.h"

#include <QList>
#include <QString>
#include <QWidget>

#include <functional>
#include <vector>

class QAbstractButton;

namespace overbrow {

class LookLabel;
class MenuPicker;
class SwitchButton;
class UserDefaults;

namespace AwarenessCheckChoices {
struct Choice {
    QString label;
    int minutes = 0;
    bool operator==(const Choice &) const = default;
};
// Off, 1 minute, 5 minutes, 15 minutes, 1 hour.
const std::vector<Choice> &presets();
// The preset's label, else the number followed by " minutes".
QString label(int minutes);
// The presets, and the stored value after them when it is none of theirs.
std::vector<Choice> options(int stored);
} // namespace AwarenessCheckChoices

class AwarenessPresentationRow : public QWidget {
    Q_OBJECT
public:
    explicit AwarenessPresentationRow(AwarenessPresentationSetting setting,
                                      QWidget *parent = nullptr);

    AwarenessPresentation selection() const { return selection_; }
    // As a press on the segment does: shown, stored and announced.
    void choose(AwarenessPresentation presentation);
    QAbstractButton *segment(AwarenessPresentation presentation) const;
    LookLabel *overrideNote() const { return overrideNote_; }

private:
    void showSelection();

    AwarenessPresentationSetting setting_;
    AwarenessPresentation selection_;
    QList<QAbstractButton *> segments_;
    LookLabel *overrideNote_;
};

class AwarenessCheckIntervalRow : public QWidget {
    Q_OBJECT
public:
    // `apply` has the awareness controller take the stored interval.
    AwarenessCheckIntervalRow(UserDefaults &defaults, std::function<void()> apply,
                              QWidget *parent = nullptr);

    int minutes() const { return minutes_; }
    // As the menu does: shown, stored, then applied.
    void choose(int minutes);
    MenuPicker *picker() const { return picker_; }

private:
    void showOptions();

    UserDefaults &defaults_;
    std::function<void()> apply_;
    int minutes_;
    MenuPicker *picker_;
};

class AwarenessPrivacyToggleRow : public QWidget {
    Q_OBJECT
public:
    AwarenessPrivacyToggleRow(UserDefaults &defaults, bool hide, QWidget *parent = nullptr);

    bool hidesDetails() const { return hide_; }
    // As the switch does: shown, then stored.
    void setHidesDetails(bool hide);
    SwitchButton *toggle() const { return switch_; }

private:
    UserDefaults &defaults_;
    bool hide_;
    SwitchButton *switch_;
};

} // namespace overbrow
