#pragma once

// The gallery: the surfaces the start-up never shows, composed of the real pieces over the
// process-wide stores. Each test gets a home of its own (HOME and the XDG folders in a
// temporary folder) in which the notch store, the approval centre and the history store are
// made; the store's hook sink listens on its socket there with the history recorder attached,
// and the tests speak to it as agents' hook scripts do. Every test runs in a process of its
// own (CTest runs them so), because the shared stores live as long as the process.
//
// A test of a surface asserts the texts and accessible names it shows and saves its picture
// to the build folder's screenshots/<name>.png, named after the surface first.

#include "Intake/IntakeTestSupport.h"

#include "Overbrow/Intake/HookSinkRecords.h"
#include "Overbrow/Shell/NotchRootView.h"
#include "Overbrow/Shell/PanelController.h"
#include "Overbrow/Stores/HistoryStore.h"

#include "TarnwickProtocol/Core/CanonicalJSON.h"

#include <QImage>
#include <QSize>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

class QWidget;

namespace overbrow {
class AppStore;
class ApprovalCenter;
class CaughtStore;
class HookFeed;
class OverbrowModel;
class TarnwickAgentService;
class TarnwickViewerStore;
class WorkUI;
} // namespace overbrow

namespace gallery {

// Who a frame comes from: agent word, process id and terminal.
using Sender = intaketest::FrameFields;

// A Claude Code permission request for a Bash command, and any other hook event by its name.
tarnwick::JSONValue bashPermission(const std::string &command, const std::string &sessionID = "s-1",
                                   const std::string &cwd = "/work/repo");
tarnwick::JSONValue hookEvent(const std::string &name, const std::string &sessionID = "s-1",
                              const std::string &cwd = "/work/repo");

// A permission request the sink holds on its connection until it is decided or expires.
class HeldRequest {
public:
    HeldRequest(std::unique_ptr<intaketest::HookClient> client,
                overbrow::HookPendingRequest request);
    ~HeldRequest();
    HeldRequest(HeldRequest &&) noexcept;
    HeldRequest &operator=(HeldRequest &&) noexcept;

    const overbrow::HookPendingRequest &request() const { return request_; }
    const QUuid &id() const { return request_.id; }
    // What the sink wrote back, its line feed included (empty when it closed without a reply),
    // read while the event loop runs; none when the connection is still open after the limit.
    std::optional<std::string> waitForReply(int limitMs = 10000);

private:
    std::unique_ptr<intaketest::HookClient> client_;
    overbrow::HookPendingRequest request_;
    std::string received_;
};

// What the legacy panel's root view shows in its three layers; a view left out is empty.
using LegacyViews = std::function<overbrow::LegacyNotchViews(overbrow::OverbrowModel &model,
                                                             overbrow::CaughtStore &caught)>;
// The closed strip, peek strip and open panel as the notch shell builds them.
overbrow::LegacyNotchViews legacyViews(overbrow::OverbrowModel &model,
                                       overbrow::CaughtStore &caught);

class GalleryTest : public ::testing::Test {
protected:
    GalleryTest();
    ~GalleryTest() override;
    void SetUp() override;
    void TearDown() override;

    // The process-wide stores, made in this test's home.
    overbrow::AppStore &store() const;
    overbrow::HookFeed &feed() const;
    overbrow::ApprovalCenter &approvals() const;
    overbrow::HistoryStore &history() const;
    const std::string &socketPath() const;

    // Sends one frame over the socket as a hook script does and waits until the feed has it.
    ::testing::AssertionResult send(const tarnwick::JSONValue &event, const Sender &from = {});
    // Sends a permission request and waits until the sink holds it; none when it did not.
    std::optional<HeldRequest> hold(const tarnwick::JSONValue &event, const Sender &from = {});

    // Runs the event loop until `done` holds; the failure names what did not come.
    static ::testing::AssertionResult eventually(const std::function<bool()> &done,
                                                 const std::string &what, int limitMs = 10000);

    // The texts a view shows (labels and button titles, in the order of the widget tree) and
    // the names a screen reader meets.
    static QStringList shownTexts(QWidget *root);
    static QStringList accessibleNames(QWidget *root);
    // Every text is shown (or none is), every name is read; the failure lists what is.
    static ::testing::AssertionResult shows(QWidget *root, const QStringList &texts);
    static ::testing::AssertionResult showsNone(QWidget *root, const QStringList &texts);
    static ::testing::AssertionResult reads(QWidget *root, const QStringList &names);

    // The text fields, scrolled fields and scroll bars on screen under `root` whose part of
    // the picture is mostly light (the style's own face on the black panel), by accessible name
    // or class.
    static QStringList lightFaces(QWidget *root);

    // Shows the widget as a window of the size (its own when empty) and waits until it is on
    // screen.
    static ::testing::AssertionResult showWindow(QWidget *widget, QSize size = {});
    // Saves a picture of the widget to screenshots/<name>.png in the build folder.
    static QImage saveShot(QWidget *widget, const QString &name);

    // The notch panel of the legacy content: the real controller over a 1440 x 900 screen
    // without a notch, its pointer away from the notch, reduced motion in its root view.
    std::unique_ptr<overbrow::PanelController> legacyPanel(LegacyViews views = legacyViews);

private:
    struct World;
    std::unique_ptr<World> world_;
};

} // namespace gallery
