#pragma once

// The This Mac pane of the settings page: read-only status lines for the hook socket, the
// agents' hook entries, the run-at-login entry and the global shortcuts; the hook-sink and
// run-at-login switches; and the This Mac rows the system does not build. Every value is read
// when the pane is drawn; the pane keeps none of them.

#include "Overbrow/Desktop/DesktopStores.h"
#include "Overbrow/Platform/LoginItem.h"

#include <QString>
#include <QWidget>

#include <optional>

class QVBoxLayout;

namespace overbrow {

class DesktopStatusRow;
class LookLabel;
class SwitchButton;
struct HookSinkState;

class ThisMacPane : public QWidget {
    Q_OBJECT
public:
    explicit ThisMacPane(const DesktopStores &stores, QWidget *parent = nullptr);

    const std::optional<QString> &loginItemError() const { return loginItemError_; }
    // As the switch does: on registers the entry, off removes it; a refusal shows its text.
    void setLoginItem(bool on);
    // Reads every value again and draws it.
    void redraw();

    // The hook-socket line's value for a feed state and its short socket path.
    static QString sinkStatusText(const HookSinkState &state, const QString &shortSocketPath);
    // The run-at-login line's value and whether it is ok.
    static std::pair<QString, bool> loginItemLine(LoginItemService::Status status);

    SwitchButton *sinkSwitch() const { return sinkSwitch_; }
    SwitchButton *loginSwitch() const { return loginSwitch_; }

private:
    DesktopStores stores_;
    std::optional<QString> loginItemError_;
    QWidget *statusBox_ = nullptr;
    QVBoxLayout *status_ = nullptr;
    SwitchButton *sinkSwitch_ = nullptr;
    SwitchButton *loginSwitch_ = nullptr;
    LookLabel *error_ = nullptr;
};

} // namespace overbrow
