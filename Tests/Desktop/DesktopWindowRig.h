#pragma once

// What the desktop main window's tests share: a notch store of their own around a listening
// hook sink in a temporary folder, with its approval centre, follow-up queue, history,
// receipts, policy, user defaults, hub, hot keys and run-at-login entry, handed to the pages
// as their stores; held requests and events sent over the real socket; and the texts a page
// shows.

#include "Intake/IntakeTestSupport.h"

#include "Overbrow/Desktop/DesktopStores.h"
#include "Overbrow/Foundation/NotificationHub.h"
#include "Overbrow/Foundation/UserDefaults.h"
#include "Overbrow/Intake/ApprovalCenter.h"
#include "Overbrow/Intake/PromptQueue.h"
#include "Overbrow/Platform/GlobalHotKeyService.h"
#include "Overbrow/Platform/LoginItem.h"
#include "Overbrow/Stores/AppStore.h"
#include "Overbrow/Stores/GlobalHotkeys.h"
#include "Overbrow/Stores/HistoryStore.h"
#include "Overbrow/Stores/LocalPolicyStore.h"
#include "Overbrow/Stores/ReceiptsStore.h"

#include "Assistant/AssistantTestSupport.h"
#include "Support/TempDir.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

class QWidget;

namespace desktopwindowtest {

// Hot keys that register every chord but those refused.
class FakeHotKeys : public overbrow::GlobalHotKeyService {
public:
    std::set<std::uint32_t> refusedKeyCodes;
    int installHandler(Pressed) override { return noErr; }
    void removeHandler() override {}
    int registerHotKey(std::uint32_t keyCode, std::uint32_t, overbrow::HotKeyID, Ref &ref) override;
    void unregisterHotKey(Ref) override {}

private:
    Ref next_ = 1;
};

struct Rig {
    struct Options {
        bool listening = true; // false: the sink stays idle
        // The run-at-login entry (in the test's $XDG_CONFIG_HOME/autostart) starts this
        // program; empty: none could be found.
        QString executable = QStringLiteral("/opt/tarnwick/overbrow");
        bool installed = true;
    };
    Rig() : Rig(Options{}) {}
    explicit Rig(Options options);
    ~Rig();

    testsupport::TempDir dir;
    std::string socketPath;
    std::shared_ptr<overbrow::HookSink> sink;
    overbrow::HistoryStore history;
    overbrow::AutostartLoginItem loginItem;
    std::unique_ptr<overbrow::AppStore> store;
    std::unique_ptr<overbrow::ApprovalCenter> center;
    std::unique_ptr<overbrow::PromptQueue> queue;
    overbrow::ReceiptsStore receipts;
    overbrow::LocalPolicyStore policy;
    overbrow::UserDefaults defaults;
    overbrow::NotificationHub hub;
    FakeHotKeys hotKeyService;
    overbrow::GlobalHotkeys hotkeys;
    assistanttest::FakeKeys keys;
    std::shared_ptr<assistanttest::RecordingTransport> transport =
        std::make_shared<assistanttest::RecordingTransport>();
    int appliedCheckSettings = 0;

    overbrow::DesktopStores stores();
    overbrow::HookFeed &feed() const;

    // One frame from `from`; waits until the feed counted it.
    bool send(const tarnwick::JSONValue &event, const intaketest::FrameFields &from = {});
    // A permission request the sink holds on its connection, and the centre's pending record.
    struct Held {
        std::unique_ptr<intaketest::HookClient> client;
        overbrow::HookPendingRequest request;
        overbrow::ApprovalRecord record;
    };
    std::optional<Held> hold(const std::string &command, const intaketest::FrameFields &from = {});
};

// The texts a view shows, in tree order: text widgets, buttons, status lines, badges.
QStringList texts(QWidget *root);
bool shows(QWidget *root, const QString &text);
// Shows the widget at a size and lets the loop settle.
void showAt(QWidget *widget, QSize size);
// Saves its picture to the build folder's screenshots/<name>.png.
void shoot(QWidget *widget, const QString &name);

} // namespace desktopwindowtest
