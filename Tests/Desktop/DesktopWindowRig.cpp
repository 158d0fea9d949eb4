/*
 * Builds the stores behind the desktop window in a temporary folder and hands them to the widgets
 * under test. Events enter as frames through a real socket, pass through the sink to the store's
 * feed and, when they ask for permission, on to the approval center, so the helpers wait for each
 * stage instead of assuming it is done. The rest shows widgets, reads their visible texts and
 * saves pictures of them.
 */
#include "Desktop/DesktopWindowRig.h"

#include "Overbrow/Assistant/AssistantPieces.h"
#include "Overbrow/Assistant/AssistantServices.h"
#include "Overbrow/Design/LookLabel.h"
#include "Overbrow/Desktop/DesktopPieces.h"
#include "Overbrow/Desktop/MainWindowController.h"
#include "Overbrow/Intake/HookFeed.h"
#include "Overbrow/Intake/HookSink.h"
#include "Overbrow/Tabs/Agents/AgentsPieces.h"
#include "Support/Layouts.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QLabel>
#include <QPixmap>

#include <gtest/gtest.h>

namespace desktopwindowtest {

using namespace overbrow;

int FakeHotKeys::registerHotKey(std::uint32_t keyCode, std::uint32_t, HotKeyID, Ref &ref) {
    // Refusal looks at the key code only and leaves ref untouched. Every accepted registration
    // gets the next number, so no two share a reference.
    if (refusedKeyCodes.contains(keyCode))
        return -9878;
    ref = next_++;
    return noErr;
}

Rig::Rig(Options options)
    : socketPath((dir.path() / "agents" / "hook.sock").string()),
      sink(std::make_shared<HookSink>(socketPath, 30)), history(dir.path() / "history"),
      loginItem(AutostartLoginItem::defaultFolder(), options.executable, options.installed),
      receipts{dir.path() / "ledger" / "approvals.jsonl"}, policy(dir.path()),
      defaults(QString::fromStdString((dir.path() / "defaults.json").string())),
      hotkeys(hotKeyService, [this]() -> AppStore & { return *store; }) {
    // The store comes first because the center is built over its feed. The store in turn needs the
    // center, so it gets closures that look it up when called; they must not be called before the
    // center exists.
    store =
        std::make_unique<AppStore>(AppStore::Parts{sink,
                                                   dir.path().string(),
                                                   &loginItem,
                                                   [this]() -> ApprovalCenter & { return *center; },
                                                   [this]() -> HistoryStore & { return history; },
                                                   {}});
    center = std::make_unique<ApprovalCenter>(store->hookFeed(), (dir.path() / "ledger").string(),
                                              [] { return false; });
    queue = std::make_unique<PromptQueue>((dir.path() / "queue").string(),
                                          (dir.path() / "ledger").string());
    // Started last, so the center is already in place when the first event comes in.
    if (options.listening)
        store->hookFeed().startSink();
}

Rig::~Rig() {
    // Taken down explicitly, the store last, since the center was built over its feed.
    center.reset();
    queue.reset();
    store.reset();
}

HookFeed &Rig::feed() const {
    return store->hookFeed();
}

DesktopStores Rig::stores() {
    return DesktopStores{
        *store,
        *center,
        *queue,
        history,
        receipts,
        policy,
        defaults,
        hub,
        hotkeys,
        [this] {
            // Built anew on each call, from the defaults, key store and transport the rig holds at
            // that moment.
            return AssistantServices{AssistantConfigStore(defaults), keys.store, transport};
        },
        [this] { ++appliedCheckSettings; }};
}

bool Rig::send(const tarnwick::JSONValue &event, const intaketest::FrameFields &from) {
    // Counted before sending: an event that arrived before the count was read would never look
    // new, and the wait would run its full ten seconds and return false.
    const std::int64_t before = feed().receivedCount();
    intaketest::HookClient client(socketPath);
    client.send(intaketest::frameLine(event, from));
    client.shutdownWrite();
    return intaketest::waitUntil([&] { return feed().receivedCount() > before; }, 10000);
}

std::optional<Rig::Held> Rig::hold(const std::string &command,
                                   const intaketest::FrameFields &from) {
    // Unlike send(), this doesn't shut down the writing side, and the client goes into the result,
    // so the connection stays open while the request is pending.
    auto client = std::make_unique<intaketest::HookClient>(socketPath);
    const tarnwick::JSONValue event = intaketest::bashPermission(command);
    const std::int64_t before = feed().receivedCount();
    client->send(intaketest::frameLine(event, from));
    if (!intaketest::waitUntil([&] { return feed().receivedCount() > before; }, 10000))
        return std::nullopt;
    std::optional<HookPendingRequest> request;
    intaketest::waitUntil(
        [&] {
            // Matches on the canonical JSON of the event, not on an id, which the caller can't
            // know yet. If equal commands are pending at once, the last one listed is taken.
            for (const auto &r : feed().pendingApprovals())
                if (r.payloadJSON == event.canonical())
                    request = r;
            return request.has_value();
        },
        10000);
    if (!request)
        return std::nullopt;
    std::optional<ApprovalRecord> record;
    // The feed and the center learn of a request separately, so the record gets its own wait. The
    // optional decides afterwards, not the wait's result.
    intaketest::waitUntil(
        [&] {
            record = center->record(request->id);
            return record.has_value();
        },
        10000);
    if (!record)
        return std::nullopt;
    return Held{std::move(client), *request, *record};
}

QStringList texts(QWidget *root) {
    // Delivers posted events before reading, so changes still waiting in the queue are in the
    // texts.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    QStringList out;
    for (QWidget *w : root->findChildren<QWidget *>()) {
        if (!w->isVisibleTo(root))
            continue;
        // The first matching type decides, so the special labels come before plain QLabel. A plain
        // label with an accessible name gives that name in place of its text, and a status row
        // adds two entries, title and value.
        if (auto *look = qobject_cast<LookLabel *>(w))
            out << look->text();
        else if (auto *selectable = qobject_cast<SelectableLabel *>(w))
            out << selectable->fullText();
        else if (auto *label = qobject_cast<QLabel *>(w))
            out << (label->accessibleName().isEmpty() ? label->text() : label->accessibleName());
        else if (auto *status = qobject_cast<DesktopStatusRow *>(w))
            out << status->title() << status->value();
        else if (auto *badge = qobject_cast<AssistantCapsuleText *>(w))
            out << badge->text();
        else if (auto *button = qobject_cast<QAbstractButton *>(w))
            out << button->text();
    }
    return out;
}

bool shows(QWidget *root, const QString &text) {
    return texts(root).contains(text);
}

void showAt(QWidget *widget, QSize size) {
    widget->resize(size);
    widget->show();
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}

void shoot(QWidget *widget, const QString &name) {
    testsupport::settleLayouts(widget);
    const QString folder = qEnvironmentVariable("OVERBROW_TEST_BINARY_DIR") + "/screenshots";
    QDir().mkpath(folder);
    // A pane that leaves its background to the window it sits in is drawn over the window's
    // colour, not the platform's light default.
    QPixmap shot(widget->size());
    shot.fill(MainWindow::background());
    // A window colour that differs from the application's is taken as a background of the widget's
    // own and drawn. Otherwise only the children are painted and the fill shows through.
    const bool ownBackground = widget->palette().color(QPalette::Window) !=
                               QApplication::palette().color(QPalette::Window);
    widget->render(&shot, QPoint(), QRegion(),
                   ownBackground ? QWidget::DrawWindowBackground | QWidget::DrawChildren
                                 : QWidget::RenderFlags(QWidget::DrawChildren));
    EXPECT_TRUE(shot.save(folder + QLatin1Char('/') + name + QStringLiteral(".png")))
        << name.toStdString();
}

} // namespace desktopwindowtest
