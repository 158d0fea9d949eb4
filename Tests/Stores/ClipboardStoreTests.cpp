/*
 * Drives a clipboard history store against a hand-set clipboard that counts its own reads, so a
 * test can check both what was recorded and what was asked for. Copying on the fake sets the text
 * and raises the change count; the store picks that up when polling is enabled, on a timer tick,
 * at start, or when a test hands it a sample itself. The poll timer is found as a child of the
 * store, which lets tests shorten its interval instead of waiting for the real one. Disk behaviour
 * is checked in temporary folders, and the last test uses the real application clipboard.
 */
#include "Overbrow/Platform/PasteboardReader.h"
#include "Overbrow/Stores/ClipboardHistoryStore.h"

#include "Support/LackingRename.h"
#include "Support/TempDir.h"
#include "Support/Wait.h"

#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QMimeData>
#include <QSignalSpy>
#include <QTimer>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using namespace overbrow;
namespace fs = std::filesystem;

namespace {

// A clipboard the test sets by hand; it counts what the store asked of it.
class FakePasteboard : public ClipboardHistoryStore::Pasteboard {
public:
    QStringList types{QStringLiteral("text/plain")};
    QHash<QString, QByteArray> bytes;
    // Holds no value until the first copy, so a board nobody has copied to offers no plain text at
    // all, which differs from offering an empty one.
    std::optional<QString> text;
    qint64 count = 0;
    bool formatsKnown = true;
    // The counters are mutable because the overrides that raise them are const.
    mutable int textReads = 0;
    mutable int countReads = 0;
    mutable int typeReads = 0;

    QStringList typeNames() const override {
        ++typeReads;
        return types;
    }
    bool ready() const override { return formatsKnown; }
    // A format without an entry gives an empty byte array, so a row may list a type without
    // supplying contents for it.
    QByteArray data(const QString &format) const override { return bytes.value(format); }
    std::optional<QString> plainText() const override {
        ++textReads;
        return text;
    }
    qint64 changeCount() const override {
        ++countReads;
        return count;
    }

    // Text and count move together here, as in a real copy. A test that assigns `text` directly
    // leaves the count alone, which is how it imitates a clipboard that reports no change.
    void copy(const QString &copied) {
        text = copied;
        ++count;
    }
};

// Declaration order matters: the folder and the board must exist before the store is built from
// them, and the store is destroyed before both. The "clipboard" subfolder is only named here, not
// created.
struct Rig {
    testsupport::TempDir dir;
    std::shared_ptr<FakePasteboard> board = std::make_shared<FakePasteboard>();
    ClipboardHistoryStore store{QString::fromStdString((dir / "clipboard").string()), board};
};

QStringList texts(const QList<ClipboardItem> &items) {
    QStringList list;
    for (const ClipboardItem &item : items)
        list << item.text;
    return list;
}

// Gives null when the store has no timer, which the tests use as proof that polling has ended.
// Fetch the timer again after pause() rather than keeping an older pointer.
QTimer *pollTimer(ClipboardHistoryStore &store) {
    return store.findChild<QTimer *>();
}

} // namespace

TEST(ClipboardStore, StartsPausedAndPollsOnceEnabled) {
    Rig rig;
    EXPECT_TRUE(rig.store.paused());
    EXPECT_FALSE(rig.store.isPolling());
    rig.board->copy(QStringLiteral("early"));
    // A paused store drops the sample, and must not mark its change count as seen either:
    // enablePolling() below still has to record "early" although the count stays at 1.
    rig.store.note(rig.store.readSample());
    EXPECT_TRUE(rig.store.items().isEmpty());

    rig.store.enablePolling();
    EXPECT_FALSE(rig.store.paused());
    EXPECT_TRUE(rig.store.isPolling());
    EXPECT_EQ(texts(rig.store.items()), QStringList{"early"});
    // A second call reads again at once and leaves one poll running.
    rig.board->copy(QStringLiteral("second"));
    rig.store.enablePolling();
    EXPECT_EQ(texts(rig.store.items()), (QStringList{"early", "second"}));
    EXPECT_EQ(rig.store.findChildren<QTimer *>().size(), 1);
    EXPECT_EQ(pollTimer(rig.store)->interval(), 2000);

    // The poll's own tick reads the clipboard.
    rig.board->copy(QStringLiteral("ticked"));
    // Changing the interval of a running QTimer restarts it with the new value, so the tick comes
    // after about 1 ms instead of 2000.
    pollTimer(rig.store)->setInterval(1);
    EXPECT_TRUE(testsupport::waitUntil([&] { return rig.store.items().size() == 3; }));

    rig.store.pause();
    EXPECT_TRUE(rig.store.paused());
    EXPECT_FALSE(rig.store.isPolling());
    EXPECT_EQ(pollTimer(rig.store), nullptr);
    rig.store.pause(); // without a timer: only the flags
    EXPECT_TRUE(rig.store.paused());
}

TEST(ClipboardStore, TicksWhilePausedReadNothing) {
    Rig rig;
    rig.store.enablePolling();
    QTimer *timer = pollTimer(rig.store);
    ASSERT_NE(timer, nullptr);
    timer->setInterval(1);
    // Unlike pause(), which removes the timer, this only sets the flag: the timer keeps firing and
    // isPolling() stays true.
    rig.store.setPaused(true);
    // Taken after enablePolling(), which reads the clipboard itself, so that only reads made by
    // paused ticks could raise the number.
    const int reads = rig.board->countReads;
    int ticks = 0;
    QObject::connect(timer, &QTimer::timeout, [&] { ++ticks; });
    // Waiting for real ticks gives the next check its meaning; without them an unchanged read
    // count could just mean that the timer never fired.
    ASSERT_TRUE(testsupport::waitUntil([&] { return ticks >= 3; }));
    EXPECT_EQ(rig.board->countReads, reads);
    EXPECT_TRUE(rig.store.isPolling());

    // Unpaused, the ticks read again without a reading of their own at once.
    rig.board->copy(QStringLiteral("after"));
    rig.store.setPaused(false);
    EXPECT_EQ(rig.board->countReads, reads);
    EXPECT_TRUE(testsupport::waitUntil([&] { return rig.store.items().size() == 1; }));
}

TEST(ClipboardStore, ConcealedContentsAreNeverRead) {
    // The two password manager rows list the same types and differ only in the hint's bytes:
    // "secret" blocks the text and "public" lets it through, so the presence of the type alone
    // does not decide. The other two marks block by type name, wherever they stand in the list.
    const struct {
        const char *what;
        QStringList types;
        QHash<QString, QByteArray> bytes;
        bool read;
    } cases[] = {
        {"concealed", {"text/plain", "org.nspasteboard.ConcealedType"}, {}, false},
        {"transient", {"org.nspasteboard.TransientType", "text/plain"}, {}, false},
        {"a password manager's copy",
         {"text/plain", "x-kde-passwordManagerHint"},
         {{"x-kde-passwordManagerHint", "secret"}},
         false},
        {"a password manager's other mark",
         {"text/plain", "x-kde-passwordManagerHint"},
         {{"x-kde-passwordManagerHint", "public"}},
         true},
        {"plain text", {"text/plain"}, {}, true},
    };
    for (const auto &c : cases) {
        // A new rig for each row starts the counters and the history at zero.
        Rig rig;
        rig.board->types = c.types;
        rig.board->bytes = c.bytes;
        rig.board->copy(QStringLiteral("hunter2 is not here"));
        rig.store.enablePolling();
        // Checks that the text was not even requested; an empty history alone would also fit a
        // store that read it and then threw it away.
        EXPECT_EQ(rig.board->textReads > 0, c.read) << c.what;
        EXPECT_EQ(rig.store.items().size(), c.read ? 1 : 0) << c.what;
    }
}

TEST(ClipboardStore, AnUnchangedClipboardRepublishesButAddsNothing) {
    Rig rig;
    rig.board->copy(QStringLiteral("once"));
    rig.store.enablePolling();
    // Attached after enablePolling(), so its publication is not counted and the two notes below
    // account for exactly two signals.
    QSignalSpy published(&rig.store, &ClipboardHistoryStore::itemsChanged);
    rig.store.note(rig.store.readSample());
    // Bypasses copy(), so the count stays at 1. The new text must be ignored, because the count
    // and not a comparison of texts decides what is new.
    rig.board->text = QStringLiteral("new text, same count");
    rig.store.note(rig.store.readSample());
    EXPECT_EQ(published.size(), 2);
    EXPECT_EQ(texts(rig.store.items()), QStringList{"once"});
}

// The poll's ticks look at the change count only: the clipboard itself is read once per
// change, and not before its formats are known (they decide whether the text may be read).
TEST(ClipboardStore, TicksReadTheClipboardOncePerChange) {
    Rig rig;
    rig.board->copy(QStringLiteral("first"));
    rig.board->formatsKnown = false;
    rig.store.enablePolling();
    // Neither counter can go below zero, so a sum of 0 means that both types and text were left
    // alone.
    EXPECT_EQ(rig.board->typeReads + rig.board->textReads, 0);
    EXPECT_TRUE(rig.store.items().isEmpty());

    // The count is still 1. The next tick must nevertheless read "first", so a change met while
    // the formats were unknown may not be recorded as handled.
    rig.board->formatsKnown = true;
    QTimer *timer = pollTimer(rig.store);
    ASSERT_NE(timer, nullptr);
    timer->setInterval(1);
    int ticks = 0;
    QObject::connect(timer, &QTimer::timeout, [&] { ++ticks; });
    QSignalSpy published(&rig.store, &ClipboardHistoryStore::itemsChanged);
    ASSERT_TRUE(testsupport::waitUntil([&] { return ticks >= 5; }));
    EXPECT_EQ(texts(rig.store.items()), QStringList{"first"});
    EXPECT_EQ(rig.board->typeReads, 1);
    EXPECT_EQ(rig.board->textReads, 1);
    // A lower bound, since further ticks may fire before the wait returns.
    EXPECT_GE(published.size(), 5); // every tick still publishes

    rig.board->copy(QStringLiteral("second"));
    ASSERT_TRUE(testsupport::waitUntil([&] { return rig.store.items().size() == 2; }));
    EXPECT_EQ(rig.board->textReads, 2);
}

TEST(ClipboardStore, StartLoadsNotesAndSaves) {
    Rig rig;
    const fs::path folder = rig.dir / "clipboard";
    {
        // Writes to the same folder as rig.store and is destroyed before that store starts. As
        // rig.store was built before items.json existed, "from before" can reach it only through
        // the load in start().
        ClipboardHistoryStore earlier(QString::fromStdString(folder.string()), rig.board);
        rig.board->copy(QStringLiteral("from before"));
        earlier.start();
        ASSERT_TRUE(fs::exists(folder / "items.json"));
    }
    rig.board->copy(QStringLiteral("now"));
    rig.store.start();
    EXPECT_FALSE(rig.store.paused());
    // start() takes one reading and lifts the pause, but creates no poll; that needs
    // enablePolling().
    EXPECT_FALSE(rig.store.isPolling());
    EXPECT_EQ(texts(rig.store.items()), (QStringList{"from before", "now"}));
    auto saved = ClipboardHistory::load(QString::fromStdString(folder.string()));
    ASSERT_TRUE(saved);
    EXPECT_EQ(texts(*saved), (QStringList{"from before", "now"}));
}

TEST(ClipboardStore, StartSetsAnUnreadableFileAside) {
    Rig rig;
    const fs::path folder = rig.dir / "clipboard";
    fs::create_directories(folder);
    // Well-formed JSON with a version the store does not accept. The temporary stream closes at
    // the end of the statement, so the file is complete before start() reads it.
    std::ofstream(folder / "items.json") << R"({"version":7,"items":[]})";
    rig.board->copy(QStringLiteral("fresh"));
    rig.store.start();
    EXPECT_EQ(texts(rig.store.items()), QStringList{"fresh"});
    int aside = 0;
    // The end of the new name varies, so the file is found by prefix. Exactly one must exist, with
    // its bytes unchanged.
    for (const auto &file : fs::directory_iterator(folder)) {
        if (file.path().filename().string().starts_with("items.json.corrupt-")) {
            ++aside;
            std::ifstream in(file.path());
            EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}),
                      R"({"version":7,"items":[]})");
        }
    }
    EXPECT_EQ(aside, 1);
    EXPECT_TRUE(ClipboardHistory::load(QString::fromStdString(folder.string())));

    // When it cannot be set aside, it is not written over either.
    Rig stuck;
    const fs::path other = stuck.dir / "clipboard";
    fs::create_directories(other);
    std::ofstream(other / "items.json") << "not json";
    // Stays in force until the test ends and so covers start(). The history in memory still gains
    // "fresh", while the file keeps its old contents.
    testsupport::LackingRename noRename(EACCES);
    stuck.board->copy(QStringLiteral("fresh"));
    stuck.store.start();
    EXPECT_EQ(texts(stuck.store.items()), QStringList{"fresh"});
    std::ifstream in(other / "items.json");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "not json");
}

TEST(ClipboardStore, StartInACloudFolderOnlyReads) {
    testsupport::TempDir dir;
    const fs::path folder = dir / "Library" / "CloudStorage" / "clipboard";
    auto board = std::make_shared<FakePasteboard>();
    ClipboardHistoryStore store(QString::fromStdString(folder.string()), board);
    board->copy(QStringLiteral("noted"));
    store.start();
    EXPECT_EQ(texts(store.items()), QStringList{"noted"});
    // Not even the parent folders may appear: the item lives in memory only.
    EXPECT_FALSE(fs::exists(dir / "Library"));
}

// The desktop's clipboard itself, through the offscreen platform's own clipboard.
TEST(ClipboardStore, RoundTripThroughTheSystemClipboard) {
    QClipboard *clipboard = QGuiApplication::clipboard();
    ASSERT_NE(clipboard, nullptr);
    // The system count may already be above zero, so each wait compares with a value taken just
    // before the clipboard is changed.
    const qint64 before = PasteboardReader::shared().changeCount();
    testsupport::TempDir dir;
    ClipboardHistoryStore store(QString::fromStdString(dir.path().string()));
    clipboard->setText(QStringLiteral("copied from a test"));
    ASSERT_TRUE(
        testsupport::waitUntil([&] { return PasteboardReader::shared().changeCount() > before; }));
    store.enablePolling();
    EXPECT_EQ(texts(store.items()), QStringList{"copied from a test"});

    // Not deleted here, because QClipboard::setMimeData() takes ownership.
    auto *secret = new QMimeData;
    secret->setText(QStringLiteral("correct horse battery staple"));
    secret->setData(QStringLiteral("x-kde-passwordManagerHint"), "secret");
    const qint64 count = PasteboardReader::shared().changeCount();
    clipboard->setMimeData(secret);
    ASSERT_TRUE(
        testsupport::waitUntil([&] { return PasteboardReader::shared().changeCount() > count; }));
    const ClipboardSample reading = store.readSample();
    EXPECT_TRUE(reading.concealed);
    // The clipboard does carry text, but a concealed sample must arrive without it; noting that
    // sample then adds nothing.
    EXPECT_EQ(reading.text, std::nullopt);
    store.note(reading);
    EXPECT_EQ(texts(store.items()), QStringList{"copied from a test"});
    store.pause();
}
