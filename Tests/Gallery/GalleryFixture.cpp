/*
 * Runs tests against the application's process-wide stores by talking to them over a real socket.
 * SetUp points the workspace sources at a refusing port, makes the stores, attaches the history
 * recorder and starts the hook sink, and TearDown undoes the recorder, the sink and the sources
 * but leaves the stores alive. Events then travel from a client socket through the sink into the
 * feed, and the helpers run the event loop until the effect can be seen. The remaining helpers
 * read a widget tree back as texts, accessible names or pixels, so a test can compare what was
 * sent with what a view shows.
 */
#include "Gallery/GalleryFixture.h"

#include "Accessibility/AccessibilityAudit.h"
#include "Shell/LegacyPanelRig.h"

#include "Overbrow/Assistant/AssistantMessageText.h"
#include "Overbrow/Design/LookLabel.h"
#include "Overbrow/Intake/ApprovalCenter.h"
#include "Overbrow/Intake/HookFeed.h"
#include "Overbrow/Intake/PromptQueue.h"
#include "Overbrow/LedgerViewer/LedgerViewerClient.h"
#include "Overbrow/Shell/NotchShell.h"
#include "Overbrow/Shell/OverbrowModel.h"
#include "Overbrow/Stores/AppStore.h"
#include "Overbrow/Stores/CaughtStore.h"
#include "Overbrow/Tabs/Workspaces/WorkspaceMembershipModel.h"
#include "Overbrow/Work/Glance/WorkGlancePieces.h"
#include "Overbrow/Work/WorkPieces.h"
#include "Overbrow/Workspace/TarnwickViewerClient.h"

#include "Support/ClosedPort.h"
#include "Support/Layouts.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTest>
#include <QTextEdit>
#include <QWidget>

#include <cerrno>
#include <sys/socket.h>

using namespace overbrow;

namespace gallery {

tarnwick::JSONValue bashPermission(const std::string &command, const std::string &sessionID,
                                   const std::string &cwd) {
    tarnwick::JSONValue event = intaketest::bashPermission(command, sessionID);
    event.objectValue()->set("cwd", cwd);
    return event;
}

tarnwick::JSONValue hookEvent(const std::string &name, const std::string &sessionID,
                              const std::string &cwd) {
    tarnwick::JSONValue event = intaketest::eventNamed(name, sessionID);
    event.objectValue()->set("cwd", cwd);
    return event;
}

// ---- HeldRequest

HeldRequest::HeldRequest(std::unique_ptr<intaketest::HookClient> client, HookPendingRequest request)
    : client_(std::move(client)), request_(std::move(request)) {}

HeldRequest::~HeldRequest() = default;
// Moving hands over the open connection along with the bytes read so far. The source is left with
// a null client, so waitForReply must not be called on it afterwards.
HeldRequest::HeldRequest(HeldRequest &&) noexcept = default;
HeldRequest &HeldRequest::operator=(HeldRequest &&) noexcept = default;

// Bytes collect in received_, a member, so a call that times out loses nothing: a later call goes
// on from there and returns the whole reply, not just the newest part.
std::optional<std::string> HeldRequest::waitForReply(int limitMs) {
    bool closed = false;
    const bool ended = intaketest::waitUntil(
        [&] {
            char buffer[4096];
            for (;;) {
                // The read must not block, because the predicate has to return to waitUntil for
                // the event loop to run and the reply to be produced. Each poll drains what is
                // there, looping until recv reports the end, an error or no data yet.
                const ssize_t count = ::recv(client_->fd(), buffer, sizeof buffer, MSG_DONTWAIT);
                if (count > 0) {
                    received_.append(buffer, static_cast<std::size_t>(count));
                    continue;
                }
                // The end, or a reset, closes the exchange; nothing yet keeps waiting.
                closed = count == 0 || (errno != EAGAIN && errno != EWOULDBLOCK);
                return closed;
            }
        },
        limitMs);
    if (!ended || !closed)
        return std::nullopt;
    return received_;
}

// ---- The legacy panel's views

LegacyNotchViews legacyViews(OverbrowModel &model, CaughtStore &caught) {
    return NotchShell::content()(model, caught);
}

// ---- GalleryTest

struct GalleryTest::World {
    HistorySubscription recording;
    // Set when SetUp skips. GoogleTest still calls TearDown after a skip, and this keeps it from
    // cancelling or restoring things this instance never set up.
    bool skipped = false;
    // Made on the first legacyPanel call and kept here, so it outlives the panels that a test body
    // holds as locals.
    std::unique_ptr<legacytest::LegacyPanelHost> host;
    // Where the Workspaces tab reads the workspace list and the investigation titles unless a
    // test starts stand-ins: a port of the gallery's own that refuses, never the services'
    // fixed ports, where another program may answer.
    testsupport::ClosedPort noService;
    // Copied when the fixture is constructed, before SetUp replaces the defaults, so TearDown can
    // put the originals back.
    WorkspaceMembershipModel::Sources liveSources = WorkspaceMembershipModel::defaultSources();
};

namespace {

// Runs the same live read functions as the defaults, changing only the address they ask. The base
// is captured by value because the lambdas outlive this call, and each client is a local of its
// coroutine, so it stays alive across the co_await.
WorkspaceMembershipModel::Sources refusedSources(QUrl base) {
    return {[base]() -> QCoro::Task<WorkspaceMembershipModel::WorkspaceList> {
                const TarnwickViewerClient client(TarnwickViewerClient::networkTransport(base));
                co_return co_await WorkspaceMembershipModel::liveWorkspaces(client);
            },
            [base]() -> QCoro::Task<WorkspaceMembershipModel::TitleMap> {
                const LedgerViewerClient client(base.toString(), URLSessionLedgerTransport{},
                                                [] { return std::optional(QStringLiteral("t")); });
                co_return co_await WorkspaceMembershipModel::liveInvestigationTitles(client);
            }};
}

} // namespace

GalleryTest::GalleryTest() : world_(std::make_unique<World>()) {}

GalleryTest::~GalleryTest() = default;

void GalleryTest::SetUp() {
    // Static, so it outlasts the fixture object: a second gallery test in the same process finds
    // it true and skips instead of using stores tied to the first test's home.
    static bool storesMade = false;
    if (storesMade) {
        world_->skipped = true;
        GTEST_SKIP() << "the gallery's stores live as long as the process and belong to the "
                        "first test's home: run one gallery test per process (CTest does; by "
                        "hand, with --gtest_filter)";
    }
    storesMade = true;
    ASSERT_NE(world_->noService.port(), 0);
    // defaultSources() hands out a reference to shared state, so this assignment affects the whole
    // process. It happens before the test body can build a view that reads it.
    WorkspaceMembershipModel::defaultSources() = refusedSources(world_->noService.url());
    AppStore &notch = AppStore::shared();
    (void)ApprovalCenter::shared();
    (void)PromptQueue::shared();
    // The recorder is attached before the sink starts, so that no event can reach the feed without
    // being recorded.
    world_->recording = HistoryStore::attach(HistoryStore::shared(), notch.hookFeed());
    notch.hookFeed().startSink();
    // Starting the sink does not by itself prove that it listens. Tests connect straight away, so
    // SetUp waits for the sink to be on and reports the feed's last error if it never is.
    ASSERT_TRUE(eventually([&] { return notch.hookFeed().isSinkOn(); }, "the hook sink listening"))
        << notch.hookFeed().lastError().value_or("");
}

void GalleryTest::TearDown() {
    if (world_->skipped)
        return;
    world_->recording.cancel();
    feed().stopSink();
    WorkspaceMembershipModel::defaultSources() = world_->liveSources;
}

AppStore &GalleryTest::store() const {
    return AppStore::shared();
}

HookFeed &GalleryTest::feed() const {
    return AppStore::shared().hookFeed();
}

ApprovalCenter &GalleryTest::approvals() const {
    return ApprovalCenter::shared();
}

HistoryStore &GalleryTest::history() const {
    return HistoryStore::shared();
}

const std::string &GalleryTest::socketPath() const {
    return feed().sink().socketPath();
}

::testing::AssertionResult GalleryTest::send(const tarnwick::JSONValue &event, const Sender &from) {
    intaketest::HookClient client(socketPath());
    if (!client.connected())
        return ::testing::AssertionFailure() << "no connection to " << socketPath();
    // Taken before sending, so a frame received at once still counts: with 3 events before, the
    // wait ends at 4. Any new event raises the count, so this relies on no other sender being
    // active meanwhile.
    const auto before = feed().receivedCount();
    client.send(intaketest::frameLine(event, from));
    // Ends only the writing half once the single frame is out. hold() leaves its connection fully
    // open instead, because the decision comes back over it.
    client.shutdownWrite();
    return eventually([&] { return feed().receivedCount() > before; },
                      "the feed receiving " + event.canonical());
}

std::optional<HeldRequest> GalleryTest::hold(const tarnwick::JSONValue &event, const Sender &from) {
    auto client = std::make_unique<intaketest::HookClient>(socketPath());
    if (!client->connected())
        return std::nullopt;
    client->send(intaketest::frameLine(event, from));
    // The held request is recognised by its canonical payload together with the sender's pid. Two
    // identical events from one pid cannot be told apart, and the last match in the pending list
    // wins, so tests holding several requests should vary the command, session or pid.
    const std::string payload = event.canonical();
    std::optional<HookPendingRequest> held;
    const bool came = intaketest::waitUntil(
        [&] {
            for (const HookPendingRequest &request : feed().pendingApprovals())
                if (request.payloadJSON == payload && request.pid == from.pid)
                    held = request;
            return held.has_value();
        },
        10000);
    if (!came)
        return std::nullopt;
    // The client moves into the result, which keeps the connection open for as long as the caller
    // keeps the HeldRequest.
    return HeldRequest(std::move(client), *held);
}

::testing::AssertionResult GalleryTest::eventually(const std::function<bool()> &done,
                                                   const std::string &what, int limitMs) {
    if (intaketest::waitUntil(done, limitMs))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "still waiting for " << what << " after " << limitMs << " ms";
}

namespace {

// The first matching cast decides, and qobject_cast also accepts subclasses, so the specific label
// types are asked before QLabel. Line edits and text edits match none of these and give an empty
// string, so typed contents do not appear among the shown texts.
QString textOf(const QWidget *widget) {
    if (const auto *look = qobject_cast<const LookLabel *>(widget))
        return look->text();
    if (const auto *message = qobject_cast<const AssistantMessageText *>(widget))
        return message->text();
    if (const auto *work = qobject_cast<const WorkLabel *>(widget))
        return work->fullText();
    if (const auto *clamped = qobject_cast<const WorkClampedText *>(widget))
        return clamped->text();
    if (const auto *label = qobject_cast<const QLabel *>(widget))
        return label->text();
    if (const auto *button = qobject_cast<const QAbstractButton *>(widget))
        return button->text();
    return {};
}

void collectTexts(const QWidget *widget, const QWidget *root, QStringList &texts) {
    for (const QObject *child : widget->children()) {
        const auto *w = qobject_cast<const QWidget *>(child);
        // A hidden widget is skipped with its whole subtree, and so are child windows such as
        // dialogs. isVisibleTo(root) ignores whether root itself is on screen, so texts can be
        // read from a view that was never shown.
        if (w == nullptr || w->isWindow() || !w->isVisibleTo(root))
            continue;
        if (const QString text = textOf(w); !text.isEmpty())
            texts << text;
        collectTexts(w, root, texts);
    }
}

} // namespace

QStringList GalleryTest::shownTexts(QWidget *root) {
    QStringList texts;
    collectTexts(root, root, texts);
    return texts;
}

QStringList GalleryTest::accessibleNames(QWidget *root) {
    QStringList names;
    for (const a11ytest::Element &element : a11ytest::walk(root))
        if (!element.name.isEmpty())
            names << element.name;
    return names;
}

namespace {

::testing::AssertionResult listed(const QStringList &have, const QStringList &wanted, bool present,
                                  const char *what) {
    // Matches whole strings, case included. With "A" in the view and "A" and "B" wanted, present =
    // true reports "B" as missing, while present = false reports "A" as unexpected.
    QStringList wrong;
    for (const QString &text : wanted)
        if (have.contains(text) != present)
            wrong << text;
    if (wrong.isEmpty())
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << (present ? "missing " : "unexpected ") << what << ": \""
                                         << wrong.join("\", \"").toStdString() << "\"\n  " << what
                                         << ": \"" << have.join("\", \"").toStdString() << '"';
}

} // namespace

::testing::AssertionResult GalleryTest::shows(QWidget *root, const QStringList &texts) {
    return listed(shownTexts(root), texts, true, "texts");
}

::testing::AssertionResult GalleryTest::showsNone(QWidget *root, const QStringList &texts) {
    return listed(shownTexts(root), texts, false, "texts");
}

::testing::AssertionResult GalleryTest::reads(QWidget *root, const QStringList &names) {
    return listed(accessibleNames(root), names, true, "names");
}

QStringList GalleryTest::lightFaces(QWidget *root) {
    testsupport::settleLayouts(root);
    // What the user sees: the whole view drawn at once, each widget's part of it on screen.
    const QImage image = root->grab().toImage();
    QStringList light;
    const auto check = [&](QWidget *widget, const QString &name) {
        if (!widget->isVisibleTo(root))
            return;
        // The visible region leaves out what scroll areas and other ancestors clip away, so a
        // field scrolled out of view is not judged at all.
        const QRect shown = widget->visibleRegion().boundingRect();
        if (shown.isEmpty())
            return;
        const QRect area =
            QRect(widget->mapTo(root, shown.topLeft()), shown.size()).intersected(image.rect());
        // A face, not a glyph: most of the widget light.
        qsizetype lit = 0;
        // bottom() and right() are the last row and column inside the rectangle, hence the
        // inclusive bounds.
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                lit += image.pixelColor(x, y).lightness() > 150;
        // More than half the pixels must be light: an area of 100 by 20 has 2000 pixels, so 1000
        // lit ones pass and 1001 are reported. The width is widened first so the product is not
        // computed in int.
        if (lit * 2 > qsizetype(area.width()) * area.height())
            light << (name.isEmpty() ? QString::fromLatin1(widget->metaObject()->className())
                                     : name);
    };
    for (QLineEdit *field : root->findChildren<QLineEdit *>())
        check(field, field->accessibleName());
    for (QAbstractScrollArea *area : root->findChildren<QAbstractScrollArea *>())
        if (qobject_cast<QPlainTextEdit *>(area) || qobject_cast<QTextEdit *>(area))
            check(area, area->accessibleName());
    for (QScrollBar *bar : root->findChildren<QScrollBar *>()) {
        QString owner;
        // A scroll bar is reported under the nearest ancestor that has an accessible name, since
        // its direct parent is often an unnamed container.
        for (QWidget *w = bar->parentWidget(); w && owner.isEmpty(); w = w->parentWidget())
            owner = w->accessibleName();
        check(bar, QStringLiteral("scroll bar of ") + owner);
    }
    return light;
}

::testing::AssertionResult GalleryTest::showWindow(QWidget *widget, QSize size) {
    // QSize::isEmpty() is true when either side is zero or less, so a size such as 560 by 0 also
    // falls back to the size hint.
    widget->resize(size.isEmpty() ? widget->sizeHint() : size);
    widget->show();
    if (!QTest::qWaitForWindowExposed(widget))
        return ::testing::AssertionFailure() << "the window did not come on screen";
    QCoreApplication::processEvents();
    return ::testing::AssertionSuccess();
}

QImage GalleryTest::saveShot(QWidget *widget, const QString &name) {
    // Wrapped texts and scroll areas settle once the posted layout requests have run, one
    // level of the widget tree per pass; a grab before then draws a row shorter than its texts.
    testsupport::settleLayouts(widget);
    const QImage image = widget->grab().toImage();
    // The variable must be set by whoever runs the test, because an unset one yields an empty
    // prefix and the folder becomes /screenshots.
    const QString folder = qEnvironmentVariable("OVERBROW_TEST_BINARY_DIR") + "/screenshots";
    QDir().mkpath(folder);
    image.save(folder + QLatin1Char('/') + name + QStringLiteral(".png"));
    return image;
}

std::unique_ptr<PanelController> GalleryTest::legacyPanel(LegacyViews views) {
    if (!world_->host)
        world_->host = std::make_unique<legacytest::LegacyPanelHost>();
    return world_->host->make(std::move(views));
}

} // namespace gallery
