/*
 * Builds the two fixtures the Agents tab's tests run on and the helpers around them. Desk puts an
 * approval centre and a prompt queue over a sink that already runs; PageRig builds a whole store
 * whose sink stays closed until listen() succeeds, so its hold() comes after that. Both read their
 * policy field through a callback, so a test can change the verdict between requests. Requests
 * travel from a client kept in `clients` through the socket to the sink, and the reply comes back
 * on the same client. The free functions build expected replies, drive the window and save
 * pictures.
 */
#include "Tabs/AgentsTestSupport.h"

#include "Overbrow/Intake/SessionGrant.h"

#include "TarnwickProtocol/Hooks/HookProtocol.h"

#include "Overbrow/Design/NotchChrome.h"
#include "Support/Layouts.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QKeyEvent>
#include <QLayout>
#include <QPainter>
#include <QTest>
#include <QWidget>

using namespace overbrow;

namespace agentstest {

// Members are built in the header's order, not this list's: `running` and `folder` must stay
// declared above `center` and `queue`, which take the feed and the ledger path from them. The
// callbacks capture `this` and read the fields when called, so setting `distinctReviewer` or
// `policy` after construction still counts.
Desk::Desk(double wait)
    : running(wait), center(*running.feed, (folder.path() / "ledger").string(),
                            [this] { return distinctReviewer; }),
      queue(folder.path().string(), (folder.path() / "ledger").string()) {
    running.sink->setPolicyProvider([this] { return policy; });
    queue.attach(*running.sink);
}

Desk::~Desk() = default;

void Desk::givePolicy(std::optional<tarnwick::PolicyEffect> effect, const std::string &rule,
                      std::optional<std::string> reason) {
    policy = effect ? std::optional(intaketest::policyGiving(*effect, rule, std::move(reason)))
                    : std::nullopt;
}

// Each call adds one client, even when the hold fails, so the n-th hold is answered on reply(n -
// 1). A failure is recorded as a non-fatal test failure and yields an empty record, so the test
// goes on.
ApprovalRecord Desk::hold(const std::string &command, const intaketest::FrameFields &from) {
    clients.push_back(std::make_unique<intaketest::HookClient>(running.path));
    const auto request = running.hold(*clients.back(), intaketest::bashPermission(command), from);
    EXPECT_TRUE(request) << "the sink did not hold " << command;
    if (!request)
        return {};
    const auto record = center.record(request->id);
    EXPECT_TRUE(record);
    return record.value_or(ApprovalRecord{});
}

std::optional<std::string> Desk::reply(std::size_t client, int limitMs) {
    // The sink writes the reply from its own thread.
    return clients.at(client)->readToEnd(limitMs);
}

// An id the centre has no record of counts as not settled, so a wrong id shows up as a wait that
// runs out.
bool Desk::settled(const QUuid &id) {
    return intaketest::waitUntil([&] {
        const auto record = center.record(id);
        return record && !record->isPending();
    });
}

// The store is built before the centre, yet the centre needs the store's feed. The callbacks break
// that circle by handing out the centre by reference only when asked, so they must not be called
// before this constructor has built it.
PageRig::PageRig(bool installedApp, const std::string &socketName)
    : loginItem(QString::fromStdString((dir / "autostart").string()),
                QStringLiteral("/opt/overbrow/bin/overbrow"), installedApp),
      history(dir / "history"),
      store(AppStore::Parts{std::make_shared<HookSink>((dir / socketName).string()),
                            (dir / "home").string(),
                            &loginItem,
                            [this]() -> ApprovalCenter & { return center; },
                            [this]() -> HistoryStore & { return history; },
                            {}}),
      center(store.hookFeed(), (dir / "ledger").string(), [] { return false; }),
      queue(dir.path().string(), (dir / "ledger").string()),
      defaults(QString::fromStdString((dir / "defaults.json").string())), receipts{
                                                                              dir / "ledger" /
                                                                              "approvals.jsonl"} {
    store.hookFeed().sink().setPolicyProvider([this] { return policy; });
    queue.attach(store.hookFeed().sink());
}

// Members die in reverse order, so the centre and the queue would go before the store that owns
// the running sink. Stopping it here keeps its thread from reaching them, or the policy callback,
// during teardown.
PageRig::~PageRig() {
    clients.clear();
    store.hookFeed().stopSink();
}

AgentsView::Stores PageRig::stores() {
    return {store, center, queue, handoffs, compose, history, defaults, receipts};
}

bool PageRig::listen() {
    store.hookFeed().startSink();
    return intaketest::waitUntil([&] { return store.hookFeed().listeningState().isListening(); });
}

// The session id comes from the agent alone: agent "claude-code" gives "claude-code-session" for
// any pid, so two keys of one agent differ only in the frame's source. The frame goes straight
// into the feed, without a client or a listening sink.
void PageRig::event(const RegistrySessionKey &key, const std::string &name,
                    tarnwick::JSONValue extra) {
    using tarnwick::JSONValue;
    tarnwick::JSONObject object;
    object.set("hook_event_name", JSONValue(name));
    object.set("session_id", JSONValue(key.agent + "-session"));
    if (const auto *members = extra.objectValue())
        for (const auto &[k, v] : *members)
            object.set(k, v);
    const JSONValue event(std::move(object));
    store.hookFeed().ingest(
        HookFrame{HookEventSource{key.agent, key.pid, key.tty},
                  *tarnwick::HookEvent::parse(JSONValue::object({{"event", event}})),
                  event.canonical(),
                  {}});
}

std::optional<HookPendingRequest> PageRig::hold(const std::string &command,
                                                const RegistrySessionKey &key) {
    clients.push_back(
        std::make_unique<intaketest::HookClient>(store.hookFeed().sink().socketPath()));
    intaketest::HookClient &client = *clients.back();
    // Counted before sending: a count taken afterwards could already include the new request, and
    // the wait for a larger one would then run out.
    const std::size_t before = store.hookFeed().pendingApprovals().size();
    client.send(intaketest::frameLine(intaketest::bashPermission(command),
                                      {key.agent, key.pid.value_or(0), key.tty.value_or("")}));
    if (!intaketest::waitUntil([&] { return store.hookFeed().pendingApprovals().size() > before; }))
        return std::nullopt;
    return store.hookFeed().pendingApprovals().front();
}

// The reply builders add the newline that ends the line on the socket, because tests compare them
// with everything read from the connection.
std::string allowReply() {
    return tarnwick::HookDecision::allow().reply() + "\n";
}

std::string denyReply(const std::optional<std::string> &message) {
    return tarnwick::HookDecision::deny(message).reply() + "\n";
}

std::string sessionRuleReply(const std::string &tool, const std::string &command) {
    return SessionGrant{tool, command}.replyLine() + "\n";
}

// The focus widget is looked up for the whole application, so one belonging to another window is
// passed over in favour of `window`.
void press(QWidget *window, Qt::Key key, Qt::KeyboardModifiers modifiers) {
    QWidget *receiver = QApplication::focusWidget();
    if (!receiver || receiver->window() != window)
        receiver = window;
    QTest::keyClick(receiver, key, modifiers);
    settle();
}

bool showActive(QWidget *widget, QSize size) {
    widget->resize(size);
    widget->show();
    widget->activateWindow();
    return QTest::qWaitForWindowActive(widget);
}

void saveShot(QWidget *widget, const QString &name, int width) {
    const QByteArray dir = qgetenv("OVERBROW_TEST_BINARY_DIR");
    if (dir.isEmpty())
        return;
    const QString folder = QString::fromLocal8Bit(dir) + QStringLiteral("/screenshots");
    QDir().mkpath(folder);
    settle();
    testsupport::settleLayouts(widget);
    // A widget that a scroll area holds keeps the area's size; the picture takes the top of it
    // at the widget's natural height (its column ends in a stretch).
    if (!widget->parentWidget())
        widget->resize(width, widget->height());
    // A child widget was not resized above, so it is measured at the width it has; the argument
    // serves only when that is still zero.
    const int shownWidth = widget->width() > 0 ? widget->width() : width;
    const int natural = widget->hasHeightForWidth() ? widget->heightForWidth(shownWidth)
                                                    : widget->sizeHint().height();
    // The natural height is raised to the minimum hint, but not past the widget's present height.
    // With natural 200, minimum 300 and present 250 the result is 250; with present 400 it is 300.
    // The floor of 1 keeps the image from being null.
    const int height = std::max(1, std::min(std::max(natural, widget->minimumSizeHint().height()),
                                            std::max(widget->height(), natural)));
    if (!widget->parentWidget() && widget->height() < height)
        widget->resize(shownWidth, height);
    if (QLayout *layout = widget->layout())
        layout->activate();
    // Two pixels per logical unit: a 560 by 700 widget gives a 1120 by 1400 image, while painting
    // still uses logical coordinates.
    const qreal ratio = 2;
    QImage image(QSize(shownWidth, height) * ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(TarnwickSurfaces::page());
    QPainter painter(&image);
    widget->render(&painter, QPoint(), QRegion(0, 0, shownWidth, height), QWidget::DrawChildren);
    painter.end();
    image.save(folder + QLatin1Char('/') + name + QStringLiteral(".png"));
}

// Handling one event can post others, such as layout requests, so several passes are made. It does
// not wait for timers or other threads; use waitUntil for those.
void settle() {
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
}

IntakeTime at(double seconds) {
    return IntakeTime(
        std::chrono::duration_cast<IntakeTime::duration>(std::chrono::duration<double>(seconds)));
}

HookFeedEntry entry(const RegistrySessionKey &key, tarnwick::HookEventKind kind, double seconds,
                    std::string summary, std::string payload) {
    HookFeedEntry row;
    row.id = QUuid::createUuid();
    row.timestamp = at(seconds);
    row.agent = key.agent;
    row.pid = key.pid;
    row.tty = key.tty;
    row.kind = kind;
    row.summary = std::move(summary);
    row.payloadJSON = std::move(payload);
    return row;
}

} // namespace agentstest
