#pragma once

// One row of the settings catalogue as a pane shows it: its title over its detail, and a badge
// that says whether the system does it ("real") or not ("not built"), followed by a divider.

#include "Overbrow/Desktop/SettingsSection.h"

#include <QWidget>

namespace overbrow {

class AssistantCapsuleText;

class SettingsPaneRowView : public QWidget {
    Q_OBJECT
public:
    explicit SettingsPaneRowView(SettingsPaneRow row, QWidget *parent = nullptr);

    const SettingsPaneRow &row() const { return row_; }
    AssistantCapsuleText *badge() const { return badge_; }
    // "real" or "not built".
    static QString badgeText(const SettingsPaneRow &row);

private:
    SettingsPaneRow row_;
    AssistantCapsuleText *badge_;
};

} // namespace overbrow
