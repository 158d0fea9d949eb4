/*
 * Checks how raw paths, links and texts become caught items, how sizes are labelled, and how the
 * shelf caps, saves and reloads its items. Where the disk matters, a test builds a CaughtStore
 * over a file in its own temporary folder, then judges it by items(), lastPersistenceError() and
 * what lies on the disk. A store reads its file when it is built and writes it on catchItems, so a
 * file or an obstacle has to be in place before the step it is meant to affect.
 */
#include "Overbrow/Shell/CaughtExtractor.h"
#include "Overbrow/Stores/CaughtStore.h"
#include "Overbrow/Stores/LocalPaths.h"
#include "Overbrow/Stores/ShelfStore.h"

#include "Support/TempDir.h"
#include "Support/TempHome.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace overbrow;

namespace {

// One fixed instant instead of the current time, so caughtAt can be compared exactly, even after a
// save and a reload.
const QDateTime at = QDateTime::fromString("2026-03-01T10:00:00Z", Qt::ISODate);

QString q(const std::filesystem::path &p) {
    return QString::fromStdString(p.string());
}

// Each call makes a fresh id, so two items of the same name still differ. The path is only text;
// no file is created under /tmp.
CaughtItem item(const QString &name, std::optional<qint64> size = std::nullopt) {
    return {QUuid::createUuid(), name, "/tmp/" + name, size, CaughtItem::Kind::file, at};
}

int mode(const std::filesystem::path &p) {
    // Zeroed first: if stat fails, the result is 0, which matches neither of the modes the tests
    // expect.
    struct stat st {};
    ::stat(p.c_str(), &st);
    // Drops the file type bits, so a regular file's 0100600 compares as 0600.
    return int(st.st_mode & 0777);
}

// Keeps the order of the items, so comparing the names also checks their order.
QStringList namesOf(const QList<CaughtItem> &items) {
    QStringList names;
    for (const auto &i : items)
        names << i.name;
    return names;
}

} // namespace

TEST(CaughtExtraction, PayloadRules) {
    using Kind = CaughtItem::Kind;
    // One row of the table. A kind of nullopt means that no item may come out, and the name, path
    // and size of that row are then not looked at.
    struct Case {
        const char *what;
        // Filled in the order path, link, text, size.
        CaughtRawItem raw;
        std::optional<Kind> kind;
        QString name;
        QString path;
        std::optional<qint64> size;
    };
    // Leading blank lines and padding: the name becomes the trimmed "first line", while the path
    // keeps the whole text and the size counts all of its 28 bytes.
    const QString text = "\n\n  first line  \nsecond line";
    // Longer than a name may be: 48 characters and an ellipsis remain in the name, but path and
    // size keep all 60.
    const QString sixty(60, QChar('x'));
    // For text, the path field carries the text itself. Sizes are bytes, not characters: "héllo"
    // has five letters but counts 6, because é takes two bytes in UTF-8.
    const Case cases[] = {
        {"a path beats a link",
         {"/tmp/a.txt", "https://x.org/b", {}, 12},
         Kind::file,
         "a.txt",
         "/tmp/a.txt",
         12},
        {"an empty path falls to the link",
         {"", "https://x.org/docs/b.pdf", {}, {}},
         Kind::url,
         "b.pdf",
         "https://x.org/docs/b.pdf",
         {}},
        {"a file link", {{}, "file:///tmp/a.txt", {}, {}}, Kind::file, "a.txt", "/tmp/a.txt", {}},
        {"a link without a path",
         {{}, "https://example.org/", {}, {}},
         Kind::url,
         "example.org",
         "https://example.org/",
         {}},
        {"unparsable link text",
         {{}, "not a url", {}, {}},
         Kind::url,
         "not a url",
         "not a url",
         {}},
        {"text", {{}, {}, text, {}}, Kind::text, "first line", text, text.toUtf8().size()},
        {"a long first line",
         {{}, {}, sixty, {}},
         Kind::text,
         QString(48, QChar('x')) + "…",
         sixty,
         60},
        {"a CRLF line end does not split",
         {{}, {}, "a\r\nb", {}},
         Kind::text,
         "a\r\nb",
         "a\r\nb",
         4},
        {"accented text counts UTF-8 bytes",
         {{}, {}, "héllo", {}},
         Kind::text,
         "héllo",
         "héllo",
         6},
        {"blank text", {{}, {}, " \n\t\n", {}}, std::nullopt, {}, {}, {}},
        {"nothing", {}, std::nullopt, {}, {}, {}},
    };
    for (const Case &c : cases) {
        const auto got = CaughtExtractor::item(c.raw, at);
        // Stops the test on a mismatch, because the checks below dereference both optionals.
        ASSERT_EQ(got.has_value(), c.kind.has_value()) << c.what;
        if (!got)
            continue;
        EXPECT_EQ(got->kind, *c.kind) << c.what;
        EXPECT_EQ(got->name, c.name) << c.what;
        EXPECT_EQ(got->path, c.path) << c.what;
        EXPECT_EQ(got->byteSize, c.size) << c.what;
        EXPECT_EQ(got->caughtAt, at) << c.what;
        EXPECT_FALSE(got->id.isNull()) << c.what;
    }
    // The middle entry holds nothing and is dropped, while the two others keep their order and get
    // ids of their own.
    const auto both = CaughtExtractor::extract({{"/a", {}, {}, {}}, {}, {{}, {}, "t", {}}}, at);
    EXPECT_EQ(namesOf(both), (QStringList{"a", "t"}));
    EXPECT_NE(both[0].id, both[1].id);
}

TEST(CaughtItemLabels, DecimalUnitsWithOneDecimal) {
    // The 1000 and 2'500'000 rows pin the decimal step. 1536 alone would not, since it gives 1.5
    // whether divided by 1000 or by 1024.
    const std::pair<qint64, const char *> table[] = {{0, "0 B"},
                                                     {999, "999 B"},
                                                     {1000, "1.0 KB"},
                                                     {1536, "1.5 KB"},
                                                     {2'500'000, "2.5 MB"},
                                                     {3'000'000'000, "3.0 GB"},
                                                     {1'000'000'000'000, "1.0 TB"}};
    for (const auto &[bytes, label] : table)
        EXPECT_EQ(CaughtItem::byteSizeLabel(bytes), QString(label)) << bytes;
    // An unknown size has no label at all, which keeps it apart from a real size of zero, "0 B".
    EXPECT_EQ(item("a").sizeLabel(), std::nullopt);
    EXPECT_EQ(CaughtItem::kindLabel(CaughtItem::Kind::url), "URL");
}

TEST(CaughtShelf, MemoryOnlyKeepsTheNewestTwenty) {
    // Built without a file, so nothing is saved and no persistence error may appear.
    CaughtStore store;
    QList<CaughtItem> first;
    // One short of the limit of twenty, and caught before the signal is connected, so the counter
    // starts from a filled shelf.
    for (int i = 0; i < 19; ++i)
        first << item(QString::number(i));
    store.catchItems(first);
    int changes = 0;
    QObject::connect(&store, &CaughtStore::itemsChanged, [&] { ++changes; });
    store.catchItems({});
    EXPECT_EQ(changes, 0);
    // 19 + 3 = 22 items, so the two oldest, "0" and "1", fall out. Adding and dropping together
    // still count as one change.
    store.catchItems({item("19"), item("20"), item("21")});
    EXPECT_EQ(changes, 1);
    ASSERT_EQ(store.items().size(), 20);
    EXPECT_EQ(store.items().front().name, "2");
    EXPECT_EQ(store.items().back().name, "21");
    const QUuid gone = store.items()[3].id;
    store.remove(gone);
    EXPECT_EQ(store.items().size(), 19);
    EXPECT_EQ(store.lastPersistenceError(), std::nullopt);
}

TEST(CaughtShelf, SavesAPrivateCompactFileAndReadsItBack) {
    testsupport::TempDir dir;
    // The test creates neither folder of this path; the store has to make them, and the folder
    // next to the file must be private too.
    const auto file = dir / "data/TarnwickVantrel/caught.json";
    {
        // The scope ends this store before the file is read, so what follows depends on the disk
        // alone.
        CaughtStore store(q(file));
        store.catchItems({item("with size", 1536), item("without")});
        EXPECT_EQ(store.lastPersistenceError(), std::nullopt);
    }
    const QString saved = QString::fromStdString(testsupport::readFile(file));
    // Pins the exact bytes: no spaces, and keys in alphabetical order, so byteSize comes first in
    // an item and version last in the file.
    EXPECT_TRUE(saved.startsWith(R"({"items":[{"byteSize":1536,"caughtAt":)"))
        << saved.toStdString();
    EXPECT_TRUE(saved.contains(R"("name":"without","path":"/tmp/without"})"))
        << saved.toStdString();
    EXPECT_TRUE(saved.endsWith(R"(],"version":1})"));
    // JSON also allows a slash to be written with a backslash before it; the saved paths must hold
    // plain slashes.
    EXPECT_FALSE(saved.contains("\\/"));
    EXPECT_EQ(mode(file), 0600);
    EXPECT_EQ(mode(file.parent_path()), 0700);
    // Nothing is left next to it.
    EXPECT_EQ(QDir(q(file.parent_path())).entryList(QDir::Files), QStringList{"caught.json"});

    CaughtStore again(q(file));
    EXPECT_EQ(namesOf(again.items()), (QStringList{"with size", "without"}));
    EXPECT_EQ(again.items()[0].byteSize, 1536);
    // A missing size comes back as missing, not as zero.
    EXPECT_EQ(again.items()[1].byteSize, std::nullopt);
    EXPECT_EQ(again.items()[0].caughtAt, at);
}

// The order of the two steps matters. Of 25 records the last two are bad, which leaves "0" to
// "22", and the last twenty of those are "3" to "22". Cutting to twenty before skipping would
// leave only 18.
TEST(CaughtShelf, LoadingKeepsTheLastTwentyAndSkipsBadRecords) {
    testsupport::TempDir dir;
    CaughtShelfRecord record;
    for (int i = 0; i < 25; ++i)
        record.items << CaughtShelfRecord::ItemRecord::of(item(QString::number(i)));
    record.items[24].kind = "folder";
    record.items[23].id = "not-a-uuid";
    const auto file = dir.write("caught.json", record.encoded().toStdString());
    CaughtStore store(q(file));
    ASSERT_EQ(store.items().size(), 20);
    EXPECT_EQ(store.items().front().name, "3");
    EXPECT_EQ(store.items().back().name, "22");
}

TEST(CaughtShelf, RefusalsAndUnreadableFiles) {
    testsupport::TempDir dir;
    // A folder a cloud service syncs is refused; the shelf still catches, in memory.
    const auto cloud = dir / "Library/Mobile Documents/com~apple~CloudDocs/caught.json";
    CaughtStore refused(q(cloud));
    // The refusal is known as soon as the store is built, before anything is caught.
    EXPECT_EQ(refused.lastPersistenceError(),
              "shelf persistence refused — iCloud-synced path: " + q(cloud));
    refused.catchItems({item("a")});
    EXPECT_EQ(refused.items().size(), 1);
    EXPECT_FALSE(std::filesystem::exists(cloud.parent_path()));
    EXPECT_TRUE(ShelfStore::isICloudSuspicious("/Users/a/Library/CloudStorage/Box/x"));
    // The folder names are matched with their case.
    EXPECT_FALSE(ShelfStore::isICloudSuspicious("/Users/a/library/cloudstorage/x"));

    const auto v2 = dir.write("v2/caught.json", R"({"items":[],"version":2})");
    CaughtStore newer(q(v2));
    EXPECT_EQ(newer.lastPersistenceError(),
              "shelf file version 2 unsupported (expected 1) — starting empty");
    // A shelf of a newer version is kept as it is before the first save writes this one's.
    newer.catchItems({item("a")});
    // The end of the kept file's name varies, so it is found by pattern.
    const QStringList aside =
        QDir(q(v2.parent_path())).entryList({QStringLiteral("caught.json.corrupt-*")});
    ASSERT_EQ(aside.size(), 1);
    EXPECT_EQ(testsupport::readFile(v2.parent_path() / aside[0].toStdString()),
              R"({"items":[],"version":2})");
    EXPECT_EQ(newer.lastPersistenceError(), "shelf file was unreadable — kept as " +
                                                q(v2.parent_path()) + "/" + aside[0] +
                                                "; the shelf started empty");
    EXPECT_TRUE(QString::fromStdString(testsupport::readFile(v2)).endsWith(R"("version":1})"));
    // The notice about the kept file lasts until the next good save, which clears it.
    newer.catchItems({item("b")});
    EXPECT_EQ(newer.lastPersistenceError(), std::nullopt);

    // Valid JSON of the right version, but without its items, counts as unreadable rather than as
    // an empty shelf.
    const auto broken = dir.write("broken/caught.json", R"({"version":1})");
    CaughtStore unreadable(q(broken));
    ASSERT_TRUE(unreadable.lastPersistenceError());
    EXPECT_TRUE(unreadable.lastPersistenceError()->startsWith("shelf file unreadable — "));
    EXPECT_TRUE(unreadable.lastPersistenceError()->endsWith("; starting empty"));
    EXPECT_TRUE(unreadable.items().isEmpty());
}

// Mend: the temporary file is created exclusively under a fresh name, so a link planted at a
// predictable name beside the shelf file is never written through.
TEST(CaughtShelf, APlantedLinkIsNotFollowed) {
    testsupport::TempDir dir;
    const auto victim = dir.write("victim.txt", "keep me");
    const auto folder = dir / "shelf";
    std::filesystem::create_directories(folder);
    // A save that opened this name for writing would overwrite the victim through the link.
    std::filesystem::create_symlink(victim, folder / "caught.json.tmp");
    CaughtStore store(q(folder / "caught.json"));
    store.catchItems({item("a")});
    // The save has to succeed although that name is taken; giving up would also leave the victim
    // untouched.
    EXPECT_EQ(store.lastPersistenceError(), std::nullopt);
    EXPECT_EQ(testsupport::readFile(victim), "keep me");
    EXPECT_TRUE(std::filesystem::is_regular_file(folder / "caught.json"));
}

TEST(CaughtShelf, AFailedRenameIsReportedAndCleanedUp) {
    testsupport::TempDir dir;
    const auto target = dir / "caught.json";
    // Built while the path is still free, so the failure comes from the save and not from loading.
    CaughtStore store(q(target));
    std::filesystem::create_directories(target / "occupied"); // a full folder where the file goes
    store.catchItems({item("a")});
    ASSERT_TRUE(store.lastPersistenceError());
    // The six characters at the end of the temporary name change from save to save, so only their
    // number is pinned.
    EXPECT_TRUE(QRegularExpression(R"(^shelf save failed — rename\(caught\.json\.\w{6}\) failed$)")
                    .match(*store.lastPersistenceError())
                    .hasMatch())
        << store.lastPersistenceError()->toStdString();
    // Lists files only, so the folder in the way does not show; an empty list means the temporary
    // file was removed.
    EXPECT_EQ(QDir(q(dir.path())).entryList(QDir::Files), QStringList{});
    EXPECT_EQ(store.items().size(), 1);
}

TEST(CaughtShelf, DefaultLocationIsTheApplicationDataFolder) {
    EXPECT_EQ(ShelfStore::defaultFileURL(QString("/home/ada")),
              "/home/ada/.local/share/TarnwickVantrel/caught.json");

    // Without a home: $XDG_DATA_HOME when it is an absolute path; a relative one (or none) is
    // ignored, as the other stores ignore it.
    const QString home = testsupport::currentHome().qpath();
    // The environment belongs to the whole process, so the value is put back after the loop.
    const QByteArray saved = qgetenv("XDG_DATA_HOME");
    const struct {
        const char *value;
        QString folder;
    } cases[] = {
        {"/srv/data", "/srv/data/TarnwickVantrel"},
        {"relative/data", home + "/.local/share/TarnwickVantrel"},
        {"", home + "/.local/share/TarnwickVantrel"},
    };
    for (const auto &c : cases) {
        qputenv("XDG_DATA_HOME", c.value);
        // EXPECT rather than ASSERT, since leaving the test here would skip putting the variable
        // back.
        EXPECT_EQ(ShelfStore::defaultDirectory(), c.folder) << c.value;
        EXPECT_EQ(ShelfStore::defaultDirectory(), QString::fromStdString(LocalPaths::vantrelRoot()))
            << c.value;
    }
    qputenv("XDG_DATA_HOME", saved);
}
