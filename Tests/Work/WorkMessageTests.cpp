/*
 * Checks how JSON replies with work messages are decoded and how a message describes itself for
 * display. Hand-written bodies go through WorkMessagesEnvelope::decode, which gives nothing for a
 * body of the wrong shape and otherwise an envelope whose result page can be read. The other tests
 * fill a WorkMessage by hand and check its author name and its time label. The time label depends
 * on the default locale of the whole process, which its test changes for a while.
 */
#include "Overbrow/Work/WorkMessage.h"

#include <gtest/gtest.h>

using namespace overbrow;

namespace {

// Builds one message as JSON text. The id and workspace are pasted in without escaping, and extra
// goes right before the closing brace, so it has to begin with a comma. The returned pointer leads
// into a static string that the next call overwrites, so callers copy it into a std::string at
// once.
const char *item(const char *id, const char *ws, const char *extra = "") {
    static std::string s;
    s = std::string(R"({"id":")") + id + R"(","workspaceId":")" + ws +
        R"(","createdAt":"2025-03-05T14:07:09Z","author":{"actorId":"a1","actorType":"human"},"text":"hi")" +
        extra + "}";
    return s.c_str();
}

TEST(WorkMessagesEnvelope, DecodesMembersStrictly) {
    struct Case {
        std::string body;
        bool decodes;
    };
    const std::string okPage = R"({"ok":true,"result":{"workspaceId":"W","items":[)" +
                               std::string(item("m1", "W")) + R"(],"total":1,"olderExist":false}})";
    // A missing or null result or message still decodes, but ok must be present and a boolean. A
    // total of 2.0 counts as a whole number while 2.5 does not, and the text "0" is not converted
    // to a number.
    const Case cases[] = {
        {okPage, true},
        {R"({"ok":true,"result":{"workspaceId":"W","items":[],"total":0,"olderExist":false}})",
         true},
        {R"({"ok":true,"message":"x"})", true},
        {R"({"ok":false,"message":"x","error":{"code":1}})", true},
        {R"({"ok":true,"result":null,"message":null})", true},
        {R"({"ok":"yes"})", false},
        {R"({"message":"x"})", false},
        {R"({"ok":false,"message":3})", false},
        {"not json", false},
        {R"([true])", false},
        // One item without text fails the whole reply.
        {R"({"ok":true,"result":{"workspaceId":"W","items":[{"id":"m","workspaceId":"W","createdAt":"t","author":{"actorId":"a","actorType":"human"}}],"total":1,"olderExist":false}})",
         false},
        // An author without actorType fails too.
        {R"({"ok":true,"result":{"workspaceId":"W","items":[{"id":"m","workspaceId":"W","createdAt":"t","text":"x","author":{"actorId":"a"}}],"total":1,"olderExist":false}})",
         false},
        {R"({"ok":true,"result":{"workspaceId":"W","items":[],"total":"0","olderExist":false}})",
         false},
        {R"({"ok":true,"result":{"workspaceId":"W","items":[],"total":2.0,"olderExist":false}})",
         true},
        {R"({"ok":true,"result":{"workspaceId":"W","items":[],"total":2.5,"olderExist":false}})",
         false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(WorkMessagesEnvelope::decode(QByteArray::fromStdString(c.body)).has_value(),
                  c.decodes)
            << c.body;
}

TEST(WorkMessagesEnvelope, NullOptionalsReadAsAbsent) {
    const std::string body =
        R"({"ok":true,"result":{"workspaceId":"W","items":[)" +
        std::string(item("m1", "W", R"(,"references":null)")) + "," +
        R"({"id":"m2","workspaceId":"W","createdAt":"t","text":"x","author":{"actorId":"a","actorType":"agent","name":null},"references":[{"kind":"task","id":"t1","title":null},{"kind":"proposed_decision","id":"d1","title":""}]})" +
        R"(],"total":5,"olderExist":true}})";
    const auto envelope = WorkMessagesEnvelope::decode(QByteArray::fromStdString(body));
    ASSERT_TRUE(envelope);
    ASSERT_TRUE(envelope->result);
    const auto &page = *envelope->result;
    // The total is taken from the reply and not counted from the items: it is 5 although the page
    // holds two.
    EXPECT_EQ(page.total, 5);
    EXPECT_TRUE(page.olderExist);
    ASSERT_EQ(page.items.size(), 2);
    EXPECT_FALSE(page.items[0].references);
    EXPECT_FALSE(page.items[1].author.name);
    ASSERT_TRUE(page.items[1].references);
    const auto &refs = *page.items[1].references;
    ASSERT_EQ(refs.size(), 2);
    EXPECT_FALSE(refs[0].title);
    // A null title falls back to a label made from the kind, so proposed_decision reads Proposed
    // Decision. An empty title is still a title and is kept as it is.
    EXPECT_EQ(workReferenceLabel(refs[0]), "Task");
    EXPECT_EQ(workReferenceLabel(refs[1]), "");
    EXPECT_EQ(workReferenceLabel({"proposed_decision", "d", std::nullopt}), "Proposed Decision");
}

TEST(WorkMessage, AuthorName) {
    WorkMessage m;
    m.author.actorType = "human";
    // The name is trimmed, and one that is blank after trimming counts as no name. The fallback
    // then depends on actorType, compared with its letter case: human gives A person, while Human
    // gives An agent.
    m.author.name = QStringLiteral("  Ana \n");
    EXPECT_EQ(m.authorName(), "Ana");
    m.author.name = QStringLiteral("   ");
    EXPECT_EQ(m.authorName(), "A person");
    m.author.name.reset();
    EXPECT_EQ(m.authorName(), "A person");
    m.author.actorType = "Human";
    EXPECT_EQ(m.authorName(), "An agent");
}

} // namespace

namespace {

TEST(WorkMessage, TimeLabel) {
    // A fixed locale keeps the expected Mar 4 the same on every machine. The setting outlives the
    // test unless the last line runs, so the checks in between are EXPECTs, which do not return
    // early.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    const QDateTime now = QDateTime(QDate(2025, 3, 5), QTime(18, 0), Qt::LocalTime);
    const auto label = [&](const char *createdAt) {
        WorkMessage m;
        m.createdAt = QString::fromLatin1(createdAt);
        return m.timeLabel(now);
    };
    // The stamp is made from a local time and turned into UTC, so the expected label is 14:07
    // local time in whatever time zone the test runs.
    const QDateTime todayUTC = QDateTime(QDate(2025, 3, 5), QTime(14, 7, 9), Qt::LocalTime).toUTC();
    const QString stamp = todayUTC.toString(Qt::ISODate);
    const QString expectedToday = QLocale().toString(QTime(14, 7, 9), QLocale::ShortFormat);
    EXPECT_EQ(label(stamp.toLatin1().constData()), expectedToday);
    // The same moment written with milliseconds must give the same label.
    const QString fractional = todayUTC.toString(Qt::ISODateWithMs);
    EXPECT_EQ(label(fractional.toLatin1().constData()), expectedToday);
    // A stamp from another day gets month and day in front. The year is not shown, even for this
    // date a year and a day before now.
    const QDateTime earlier = QDateTime(QDate(2024, 3, 4), QTime(23, 58), Qt::LocalTime).toUTC();
    EXPECT_EQ(label(earlier.toString(Qt::ISODate).toLatin1().constData()),
              QStringLiteral("Mar 4, ") + QLocale().toString(QTime(23, 58), QLocale::ShortFormat));
    // Text that is not accepted as a time stamp is returned unchanged, here a date with a space in
    // place of the T and no zone.
    EXPECT_EQ(label("2025-03-05 14:07"), QStringLiteral("2025-03-05 14:07"));
    EXPECT_EQ(label("yesterday"), QStringLiteral("yesterday"));
    QLocale::setDefault(QLocale::system());
}

} // namespace
