// The Agents tab on screen while frames arrive on the real hook socket: a full ring of 200
// events (one card each) in the page's scroll area, then one PreToolUse frame after another,
// each timed from the client's connect until the page has taken it in, laid itself out and
// painted. Beside it, the same frames into a notch store without the page: the socket, the
// sink's parse and the feed, which every frame costs whatever shows it. Once with a 1 KB tool
// input, once with one of about 1 MiB.
//
// Goals: the page's cost per frame within 2x of the feed's, and a 1 MiB input shown within
// 50 ms. After the library's own report the program prints the medians and their ratios,
// measured in the same run (the two stores take frames in alternate rounds, so that both see
// the same load on the machine).

#include "Overbrow/Design/LookScrollBars.h"
#include "Overbrow/Foundation/UserDefaults.h"
#include "Overbrow/Intake/ApprovalCenter.h"
#include "Overbrow/Intake/HookFeed.h"
#include "Overbrow/Intake/HookSink.h"
#include "Overbrow/Intake/PromptQueue.h"
#include "Overbrow/Stores/AppStore.h"
#include "Overbrow/Stores/HandoffComposeStore.h"
#include "Overbrow/Stores/HandoffDraftStore.h"
#include "Overbrow/Stores/HistoryStore.h"
#include "Overbrow/Stores/ReceiptsStore.h"
#include "Overbrow/Tabs/Agents/AgentsPieces.h"
#include "Overbrow/Tabs/Agents/AgentsSessionLists.h"
#include "Overbrow/Tabs/Agents/AgentsView.h"

#include "TarnwickProtocol/Hooks/HookProtocol.h"

#include <benchmark/benchmark.h>

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QElapsedTimer>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

using namespace overbrow;
using tarnwick::JSONValue;
namespace fs = std::filesystem;

namespace {

// A few agents at work, as a developer runs them side by side.
constexpr int kSessions = 3;
constexpr std::size_t kSmallInput = 1024;
constexpr std::size_t kLargeInput = 1'000'000; // with its envelope, just under the line cap

// One notch store over a listening sink in a folder of its own, with the stores the page
// reads; the page itself only when asked for.
struct Desk {
    fs::path dir;
    HistoryStore history;
    AppStore store;
    ApprovalCenter center;
    PromptQueue queue;
    HandoffDraftStore handoffs;
    HandoffComposeStore compose;
    UserDefaults defaults;
    ReceiptsStore receipts;
    std::unique_ptr<QScrollArea> area;
    AgentsView *page = nullptr;
    int refreshes = 0;
    int frames = 0;

    Desk(const fs::path &folder, bool withPage)
        : dir(folder), history(folder / "history"),
          store(AppStore::Parts{std::make_shared<HookSink>((folder / "s").string()),
                                (folder / "home").string(),
                                nullptr,
                                [this]() -> ApprovalCenter & { return center; },
                                [this]() -> HistoryStore & { return history; },
                                {}}),
          center(store.hookFeed(), (folder / "ledger").string(), [] { return false; }),
          queue(folder.string(), (folder / "ledger").string()),
          defaults(QString::fromStdString((folder / "defaults.json").string())),
          receipts{folder / "ledger" / "approvals.jsonl"} {
        queue.attach(store.hookFeed().sink());
        store.hookFeed().startSink();

        if (!withPage)
            return;
        // Held as the open panel holds its pages: a frameless area that scrolls vertically as
        // needed, with the thin bar and the transparent ground of its style sheet.
        area = std::make_unique<QScrollArea>();
        area->setFrameShape(QFrame::NoFrame);
        area->setWidgetResizable(true);
        area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        area->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        area->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget "
                                           "{ background: transparent; }"));
        area->verticalScrollBar()->setStyleSheet(
            LookScrollBars::thinVertical(LookScrollBars::panelHandle()));
        page = new AgentsView(AgentsView::Stores{store, center, queue, handoffs, compose, history,
                                                 defaults, receipts});
        QObject::connect(page, &AgentsView::refreshed, [this] { ++refreshes; });
        area->setWidget(page);
        area->resize(560, 900);
        area->show();
    }
    ~Desk() { store.hookFeed().stopSink(); }

    HookFeed &feed() { return store.hookFeed(); }
    std::string socketPath() { return feed().sink().socketPath(); }
};

std::string frameLine(int n, std::size_t inputBytes) {
    std::string command = "cargo test --workspace -- frame " + std::to_string(n) + " ";
    command.append(inputBytes > command.size() ? inputBytes - command.size() : 0, 'x');
    const JSONValue event =
        JSONValue::object({{"hook_event_name", "PreToolUse"},
                           {"session_id", "session-" + std::to_string(n % kSessions)},
                           {"cwd", "/work/repo"},
                           {"tool_name", "Bash"},
                           {"tool_input", JSONValue::object({{"command", command}})}});
    return tarnwick::hookFrame(std::uint32_t(4000 + n % kSessions),
                               "ttys" + std::to_string(100 + n % kSessions), "claude-code", event);
}

// Connects, writes the line and reads to the close, as a hook script does.
void sendLine(const std::string &path, const std::string &line) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
    if (::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0) {
        std::perror("connect");
        std::exit(1);
    }
    for (std::size_t sent = 0; sent < line.size();) {
        const ssize_t n = ::send(fd, line.data() + sent, line.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) {
            std::perror("send");
            std::exit(1);
        }
        sent += std::size_t(n);
    }
    char buffer[256];
    while (::read(fd, buffer, sizeof buffer) > 0) {
    }
    ::close(fd);
}

// Sleeps until something is posted to the GUI thread (the sink's frame, a timer), at most a
// few milliseconds. `processEvents(flags, ms)` never sleeps: it would spin, and on a busy
// machine take from the sink's thread the core its frame needs, so that the feed's own figure
// would grow with the load rather than with its work.
void waitForEvents() {
    static QTimer *const tick = [] {
        auto *timer = new QTimer;
        timer->setInterval(5);
        timer->start();
        return timer;
    }();
    (void)tick;
    QCoreApplication::eventDispatcher()->processEvents(QEventLoop::WaitForMoreEvents);
}

// Lets the application finish what the frame started: the page's refresh, its layout and the
// paint of the window.
void drain() {
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
}

// One frame from the client's connect until the desk has taken it in (and the page has shown
// it), in milliseconds.
double oneFrame(Desk &desk, std::size_t inputBytes) {
    const int n = desk.frames++;
    const std::string line = frameLine(n, inputBytes);
    const std::string path = desk.socketPath();
    const auto received = desk.feed().receivedCount();
    const int refreshes = desk.refreshes;
    QElapsedTimer timer;
    timer.start();
    std::thread client([&] { sendLine(path, line); });
    while (desk.feed().receivedCount() == received || desk.feed().events().empty() ||
           desk.feed().events().back().summary.find("frame " + std::to_string(n) + " ") ==
               std::string::npos ||
           (desk.page && desk.refreshes == refreshes))
        waitForEvents();
    drain();
    const double spent = double(timer.nsecsElapsed()) / 1e6;
    client.join();
    return spent;
}

struct World {
    QTemporaryDir dir;
    std::unique_ptr<Desk> feedOnly;
    std::unique_ptr<Desk> withPage;
};

World &world() {
    static World *w = [] {
        auto *w = new World;
        const fs::path root(w->dir.path().toStdString());
        w->feedOnly = std::make_unique<Desk>(root / "feed", false);
        w->withPage = std::make_unique<Desk>(root / "page", true);
        drain();
        // A full ring first, taken in as the sink takes frames in.
        for (Desk *desk : {w->feedOnly.get(), w->withPage.get()}) {
            for (std::size_t i = 0; i < HookFeed::capacity; ++i)
                sendLine(desk->socketPath(), frameLine(desk->frames++, kSmallInput));
            while (desk->feed().events().size() < HookFeed::capacity)
                waitForEvents();
            drain();
        }
        return w;
    }();
    return *w;
}

// One frame after another into the store without the page, or with it on screen.
void frames(benchmark::State &state, bool withPage) {
    World &w = world();
    Desk &desk = withPage ? *w.withPage : *w.feedOnly;
    const std::size_t bytes = std::size_t(state.range(0));
    for (auto _ : state)
        state.SetIterationTime(oneFrame(desk, bytes) / 1000);
}
BENCHMARK_CAPTURE(frames, feedAlone, false)
    ->Arg(kSmallInput)
    ->Arg(kLargeInput)
    ->Iterations(20)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(frames, withThePage, true)
    ->Arg(kSmallInput)
    ->Arg(kLargeInput)
    ->Iterations(20)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

double median(std::vector<double> times) {
    std::nth_element(times.begin(), times.begin() + std::ptrdiff_t(times.size() / 2), times.end());
    return times[times.size() / 2];
}

} // namespace

int main(int argc, char **argv) {
    // The page needs a window system; the offscreen one draws as a screen would.
    if (!std::getenv("QT_QPA_PLATFORM"))
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QTemporaryDir home;
    for (const char *name : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME",
                             "XDG_STATE_HOME", "XDG_RUNTIME_DIR"})
        ::setenv(name, home.path().toUtf8().constData(), 1);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    World &w = world();
    const auto cards = w.withPage->page->eventsSection()->cards()->keys().size();
    if (w.withPage->feed().events().size() != HookFeed::capacity ||
        cards != qsizetype(HookFeed::capacity)) {
        std::fprintf(stderr, "the page lost events: %zu in the ring, %lld cards\n",
                     w.withPage->feed().events().size(), static_cast<long long>(cards));
        return 1;
    }
    for (const std::size_t bytes : {kSmallInput, kLargeInput}) {
        std::vector<double> feed;
        std::vector<double> page;
        for (int i = 0; i < 15; ++i) {
            feed.push_back(oneFrame(*w.feedOnly, bytes));
            page.push_back(oneFrame(*w.withPage, bytes));
        }
        const double f = median(feed);
        const double p = median(page);
        std::printf("agents page, %s tool input: %.2f ms per frame with the page on screen; "
                    "%.2f ms for the feed alone; ratio %.2f (goal at most 2.00%s)\n",
                    bytes == kSmallInput ? "1 KB" : "1 MiB", p, f, p / f,
                    bytes == kSmallInput ? "" : ", and shown within 50 ms");
    }
    return 0;
}
