#include "Stores/StoresTestSupport.h"

#include "Overbrow/Stores/ClipboardHistory.h"
#include "Overbrow/Stores/ClipboardPrivacy.h"

#include "Support/TempDir.h"

#include <QFile>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using namespace overbrow;
namespace fs = std::filesystem;

namespace {

QString repeated(const QString &piece, int times) {
    QString text;
    for (int i = 0; i < times; ++i)
        text += piece;
    return text;
}

const QString bullets = QStringLiteral(u"\u2022\u2022\u2022\u2022");

QDateTime reference(double seconds) {
    return QDateTime(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC).addMSecs(qint64(seconds * 1000));
}

ClipboardItem entry(qint64 count, QString text, bool secret = false) {
    return {QUuid::createUuid(), count, std::move(text), secret, reference(double(count))};
}

QList<ClipboardItem> entries(int count) {
    QList<ClipboardItem> list;
    for (int i = 1; i <= count; ++i)
        list.append(entry(i, QStringLiteral("clip %1").arg(i)));
    return list;
}

ClipboardSample sample(qint64 count, std::optional<QString> text) {
    return {count, std::move(text), false, false};
}

QByteArray fileBytes(const fs::path &file) {
    QFile f(QString::fromStdString(file.string()));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void write(const fs::path &file, const std::string &bytes) {
    fs::create_directories(file.parent_path());
    std::ofstream(file) << bytes;
}

QString qpath(const fs::path &path) {
    return QString::fromStdString(path.string());
}

} // namespace

TEST(ClipboardPrivacy, SecretHeuristicEdges) {
    const QString key = QStringLiteral("sk-");
    const struct {
        QString text;
        bool secret;
    } cases[] = {
        {QStringLiteral("db password=hunter2"), true},
        {QStringLiteral("PassWord=hunter2"), true},
        {QStringLiteral("my password is long"), false},
        {QStringLiteral("export API_KEY value"), true},
        {QStringLiteral("GITHUB_PAT_11ABC"), true},
        {QStringLiteral("akia0000"), true},
        {QStringLiteral("-----begin private key"), true},
        {QStringLiteral("-----BEGI"), false},
        {key + repeated("a", 17), true},
        {key + repeated("a", 16), false},
        {key + repeated("a", 16) + QStringLiteral(" tail"), false},
        // A blank that is not an ASCII space still ends the key.
        {key + repeated("a", 8) + QChar(0x00A0) + repeated("a", 8), false},
        // The first occurrence falls short; a later one qualifies.
        {key + QStringLiteral("short ") + key + repeated("b", 17), true},
        // Capitals qualify through the lower-cased text.
        {QStringLiteral("SK-") + repeated("A", 17), true},
        // A hyphen that carries a mark is another character.
        {QStringLiteral("sk-\u0301") + repeated("a", 17), false},
        {repeated("a", 32), true},
        {repeated("F", 31), false},
        {repeated("0", 31) + QStringLiteral("g") + repeated("0", 31), false},
        // Full-width digits are no hexadecimal digits.
        {repeated("0", 16) + QChar(0xFF11) + repeated("0", 16), false},
        {QStringLiteral("123e4567-e89b-12d3-a456-426614174000"), false},
        {repeated("ab", 32), true},
        {QString(), false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ClipboardPrivacy::looksLikeSecret(c.text), c.secret) << c.text.toStdString();
}

TEST(ClipboardPrivacy, MaskingKeepsFourCharactersOrCutsAt500) {
    const QString family = QStringLiteral(u"\U0001F468\u200D\U0001F469\u200D\U0001F467");
    const struct {
        QString text;
        QString kept;
    } cases[] = {
        {QStringLiteral("password=") + repeated("x", 600), QStringLiteral("pass") + bullets},
        {QStringLiteral("pass") + bullets, QStringLiteral("pass") + bullets},
        {repeated("x", 501), repeated("x", 500)},
        {repeated("x", 500), repeated("x", 500)},
        // Characters, not code units: 501 families keep 500 of them.
        {repeated(family, 501), repeated(family, 500)},
        {family + QStringLiteral("password=1"), family + QStringLiteral("pas") + bullets},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ClipboardPrivacy::masked(c.text), c.kept) << c.text.left(40).toStdString();
}

TEST(ClipboardHistory, NoteAddsOnlyNewReadings) {
    const QDateTime now = reference(1000);
    const QList<ClipboardItem> base{entry(7, QStringLiteral("old"))};
    const struct {
        const char *what;
        ClipboardSample sample;
        bool paused;
    } unchanged[] = {
        {"paused", sample(8, QStringLiteral("new")), true},
        {"transient", {8, QStringLiteral("new"), false, true}, false},
        {"concealed", {8, QStringLiteral("new"), true, false}, false},
        {"no text", sample(8, std::nullopt), false},
        {"empty text", sample(8, QString()), false},
        {"same change count", sample(7, QStringLiteral("different")), false},
    };
    for (const auto &c : unchanged)
        EXPECT_EQ(ClipboardHistory::note(c.sample, base, c.paused, now), base) << c.what;

    // The same text again under a new count is a second entry.
    const QList<ClipboardItem> again =
        ClipboardHistory::note(sample(8, QStringLiteral("old")), base, false, now);
    ASSERT_EQ(again.size(), 2);
    EXPECT_EQ(again.last().changeCount, 8);
    EXPECT_EQ(again.last().text, QStringLiteral("old"));
    EXPECT_FALSE(again.last().secret);
    EXPECT_EQ(again.last().at, now);
    EXPECT_NE(again.last().id, base.first().id);

    const QString token = QStringLiteral("AKIAIOSFODNN7EXAMPLE-and-more");
    const ClipboardItem secret = ClipboardHistory::note(sample(9, token), base, false, now).last();
    EXPECT_TRUE(secret.secret);
    EXPECT_EQ(secret.text, QStringLiteral("AKIA") + bullets);
}

TEST(ClipboardHistory, CapacityApplyOnlyWhenAnEntryIsAdded) {
    const QDateTime now = reference(1000);
    const QList<ClipboardItem> full = entries(200);
    const QList<ClipboardItem> next =
        ClipboardHistory::note(sample(201, QStringLiteral("next")), full, false, now);
    ASSERT_EQ(next.size(), 200);
    EXPECT_EQ(next.first().changeCount, 2);
    EXPECT_EQ(next.last().changeCount, 201);

    // A longer list (a load keeps every entry) shrinks to the newest 200 at the next note.
    const QList<ClipboardItem> loaded = entries(250);
    EXPECT_EQ(
        ClipboardHistory::note(sample(250, QStringLiteral("same")), loaded, false, now).size(),
        250);
    const QList<ClipboardItem> shrunk =
        ClipboardHistory::note(sample(251, QStringLiteral("new")), loaded, false, now);
    ASSERT_EQ(shrunk.size(), 200);
    EXPECT_EQ(shrunk.first().changeCount, 52);
}

TEST(ClipboardHistory, PeekLine) {
    const QList<ClipboardItem> breaks{entry(1, QStringLiteral("one\ntwo\r\nthree\r"))};
    EXPECT_EQ(ClipboardHistory::peekLine(breaks, false), QStringLiteral("one two  three "));
    EXPECT_EQ(ClipboardHistory::peekLine(breaks, true), std::nullopt);
    EXPECT_EQ(ClipboardHistory::peekLine({}, false), std::nullopt);
    const QList<ClipboardItem> masked{entry(1, QStringLiteral("AKIA") + bullets, true)};
    EXPECT_EQ(ClipboardHistory::peekLine(masked, false), QStringLiteral("AKIA") + bullets);
    EXPECT_EQ(ClipboardHistory::peekLine({entry(1, QStringLiteral("   "))}, false),
              QStringLiteral("   "));
    // Only the newest entry counts.
    EXPECT_EQ(
        ClipboardHistory::peekLine({entry(1, QStringLiteral("a")), entry(2, QString())}, false),
        std::nullopt);
}

TEST(ClipboardHistory, FileBytesAreCompactSortedAndWithoutSecrets) {
    testsupport::TempDir dir;
    const QString folder = qpath(dir / "app" / "clipboard");
    const QUuid id = QUuid::fromString(QStringLiteral("{6f9c2e1a-0000-4000-8000-00000000abcd}"));
    const QList<ClipboardItem> items{
        {id, 3, QStringLiteral("see https://example.invalid/a/b"), false, reference(761234567.25)},
        {QUuid::createUuid(), 4, QStringLiteral("AKIA") + bullets, true, reference(5)},
        // Marked as no secret, but its text is one: still left out.
        {QUuid::createUuid(), 5, repeated("ab", 20), false, reference(6)},
    };
    ASSERT_TRUE(ClipboardHistory::save(items, folder));
    const fs::path file = dir / "app" / "clipboard" / "items.json";
    EXPECT_EQ(fileBytes(file),
              QByteArray(R"({"items":[{"at":761234567.25,"changeCount":3,)"
                         R"("id":"6F9C2E1A-0000-4000-8000-00000000ABCD","secret":false,)"
                         R"("text":"see https://example.invalid/a/b"}],"version":1})"));
    EXPECT_EQ(storestest::mode(file), 0600u);
    EXPECT_EQ(storestest::mode(file.parent_path()), 0700u);
    EXPECT_FALSE(fs::exists(file.parent_path() / "items.json.tmp"));

    auto loaded = ClipboardHistory::load(folder);
    ASSERT_TRUE(loaded);
    ASSERT_EQ(loaded->size(), 1);
    EXPECT_EQ(loaded->first(), items.first());
}

TEST(ClipboardHistory, SaveKeepsTheNewest200AndLoadKeepsThemAll) {
    testsupport::TempDir dir;
    const QString folder = qpath(dir.path());
    QList<ClipboardItem> items = entries(250);
    items[240].secret = true;
    ASSERT_TRUE(ClipboardHistory::save(items, folder));
    auto loaded = ClipboardHistory::load(folder);
    ASSERT_TRUE(loaded);
    ASSERT_EQ(loaded->size(), 199);
    EXPECT_EQ(loaded->first().changeCount, 51);
    EXPECT_EQ(loaded->last().changeCount, 250);
    for (const ClipboardItem &item : *loaded)
        EXPECT_FALSE(item.secret);

    // A hand-made file over the limit loads whole; only its secrets are dropped.
    std::string document = R"({"version":1,"items":[)";
    for (int i = 0; i < 230; ++i) {
        document += (i ? "," : "") + std::string(R"({"id":")") +
                    QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString() +
                    R"(","changeCount":)" + std::to_string(i) + R"(,"text":"t","secret":)" +
                    (i == 0 ? "true" : "false") + R"(,"at":1})";
    }
    write(dir / "big" / "items.json", document + "]}");
    auto big = ClipboardHistory::load(qpath(dir / "big"));
    ASSERT_TRUE(big);
    EXPECT_EQ(big->size(), 229);
}

TEST(ClipboardHistory, FaultsOfTheItemsFile) {
    using Kind = ClipboardFileError::Kind;
    const std::string item =
        R"({"id":"6F9C2E1A-0000-4000-8000-00000000ABCD","changeCount":1,"text":"t","secret":false,"at":2.5})";
    const struct {
        const char *what;
        std::string bytes;
        Kind kind;
        qint64 version;
    } cases[] = {
        {"another version", R"({"version":2,"items":[)" + item + "]}", Kind::unsupportedVersion, 2},
        {"no at",
         R"({"version":1,"items":[{"id":"6F9C2E1A-0000-4000-8000-00000000ABCD","changeCount":1,"text":"t","secret":false}]})",
         Kind::decoding, 0},
        {"no UUID",
         R"({"version":1,"items":[{"id":"nope","changeCount":1,"text":"t","secret":false,"at":1}]})",
         Kind::decoding, 0},
        {"a text of the wrong type",
         R"({"version":1,"items":[{"id":"6F9C2E1A-0000-4000-8000-00000000ABCD","changeCount":1,"text":5,"secret":false,"at":1}]})",
         Kind::decoding, 0},
        {"no items", R"({"version":1})", Kind::decoding, 0},
        {"not JSON", "{\"version\":1,", Kind::decoding, 0},
    };
    for (const auto &c : cases) {
        testsupport::TempDir dir;
        write(dir / "items.json", c.bytes);
        auto loaded = ClipboardHistory::load(qpath(dir.path()));
        ASSERT_FALSE(loaded) << c.what;
        EXPECT_EQ(loaded.error().kind, c.kind) << c.what;
        EXPECT_EQ(loaded.error().version, c.version) << c.what;
    }

    testsupport::TempDir empty;
    auto none = ClipboardHistory::load(qpath(empty.path()));
    ASSERT_TRUE(none);
    EXPECT_TRUE(none->isEmpty());

    for (const char *cloud : {"/Library/Mobile Documents/", "/Library/CloudStorage/Drive/"}) {
        const QString folder = qpath(empty.path()) + QString::fromLatin1(cloud) + "clipboard";
        auto saved = ClipboardHistory::save(entries(1), folder);
        ASSERT_FALSE(saved);
        EXPECT_EQ(saved.error().kind, Kind::iCloudRefused);
        EXPECT_EQ(ClipboardHistory::load(folder).error().kind, Kind::iCloudRefused);
        EXPECT_FALSE(fs::exists(empty / "Library"));
    }
}

TEST(ClipboardHistory, SaveNeverWritesThroughAPlantedTemporaryLink) {
    testsupport::TempDir dir;
    const fs::path victim = dir / "victim.txt";
    write(victim, "keep me");
    fs::create_symlink(victim, dir / "items.json.tmp");
    ASSERT_TRUE(ClipboardHistory::save(entries(2), qpath(dir.path())));
    EXPECT_EQ(fileBytes(victim), QByteArray("keep me"));
    EXPECT_FALSE(fs::exists(fs::symlink_status(dir / "items.json.tmp")));
    auto loaded = ClipboardHistory::load(qpath(dir.path()));
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->size(), 2);
}
