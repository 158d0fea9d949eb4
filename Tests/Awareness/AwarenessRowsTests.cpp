#include "AwarenessTestSupport.h"

#include "Overbrow/Awareness/AwarenessFormat.h"
#include "Overbrow/Awareness/AwarenessModel.h"
#include "Overbrow/Awareness/AwarenessPrivacy.h"
#include "Overbrow/Awareness/AwarenessSettings.h"

#include <gtest/gtest.h>

using namespace overbrow;
using namespace awarenesstest;
using Kind = AwarenessRow::Kind;

namespace {

const QDateTime now = at("2026-01-06T12:00:00Z");

AwarenessModel loaded(const AwarenessSummary &s, QList<AwarenessHeldRequest> heldList = {}) {
    AwarenessModel m;
    m.finish(m.begin(), AwarenessResult(s), now);
    m.setHeld(std::move(heldList));
    return m;
}

} // namespace

TEST(AwarenessRows, EveryGroupInOrderWithDetailsShown) {
    const AwarenessModel m =
        loaded(parsedSummary(), {held(uuid(1), "Bash", QString("ls  -la\n/tmp"))});
    const QList<AwarenessRow> rows = m.rows(now, false);
    const QList<AwarenessRow> expected{
        {"req:" + uuid(1), Kind::pendingRequest, "Bash", "ls -la /tmp", {}, {}, {}},
        {"dec:dec_1",
         Kind::decision,
         "Pin the clock",
         "Billing · 2 review flags",
         "5m",
         {},
         AwarenessDestination::decision("dec_1")},
        {"blk:inv_3",
         Kind::blocked,
         "Token leak",
         "Waiting on credentials",
         {},
         "critical",
         AwarenessDestination::investigation("inv_3")},
        {"act:inv_2", Kind::active, "Flaky checkout", "Bisect the failure", "2h", "high",
         AwarenessDestination::investigation("inv_2")},
        {"out:inv_4",
         Kind::outcome,
         "Slow build",
         "Clean scan",
         "3h",
         {},
         AwarenessDestination::investigation("inv_4")},
        {"clean", Kind::cleanScans, "3 clean scans in the last 24 hours", "", {}, {}, {}},
    };
    EXPECT_EQ(rows, expected);
    EXPECT_EQ(rows[1].destination->route(), MainRoute::decision("dec_1"));
    EXPECT_EQ(rows[2].destination->route().destinationID(), "Investigations");
}

TEST(AwarenessRows, PrivacyHidesTextsButNotIdentitiesAgesOrSeverities) {
    AwarenessSummary s = parsedSummary();
    s.active[0].currentTask.reset();
    const AwarenessModel m = loaded(s, {held(uuid(1), "Bash", QString("cat ~/.ssh/id_rsa"))});
    const QList<AwarenessRow> rows = m.rows(now, true);
    ASSERT_EQ(rows.size(), 6);
    EXPECT_EQ(rows[0].title, "Bash");
    EXPECT_EQ(rows[0].context, AwarenessPrivacy::commandHiddenLine);
    EXPECT_EQ(rows[1].title, "Decision · awaiting review");
    EXPECT_EQ(rows[1].context, "");
    EXPECT_EQ(rows[1].age, QString("5m"));
    EXPECT_EQ(rows[2].title, "Blocked investigation · critical");
    EXPECT_EQ(rows[3].title, "Investigation · high");
    EXPECT_EQ(rows[4].title, "Resolved investigation");
    EXPECT_EQ(rows[4].context, "");
    EXPECT_EQ(rows[5].title, "3 clean scans in the last 24 hours");
    for (int i = 1; i < 5; ++i)
        EXPECT_EQ(rows[i].destination, m.rows(now, false)[i].destination);
    // Without a summary in hand only the held requests show.
    AwarenessModel none;
    none.setHeld({held(uuid(2), "Edit", std::nullopt)});
    EXPECT_EQ(
        none.rows(now, false),
        (QList<AwarenessRow>{{"req:" + uuid(2), Kind::pendingRequest, "Edit", "", {}, {}, {}}}));
    EXPECT_EQ(AwarenessModel().rows(now, true), QList<AwarenessRow>{});
}

TEST(AwarenessRows, HeldCardCutsAndMasks) {
    using AwarenessPrivacy::heldCard;
    EXPECT_EQ(heldCard(held("a", "Bash", QString(201, 'x')), false).detail,
              QString(199, 'x') + "…");
    EXPECT_EQ(heldCard(held("a", "Bash", QString(200, 'x')), false).detail, QString(200, 'x'));
    EXPECT_EQ(heldCard(held("a", QString(61, 'T'), std::nullopt), false),
              (AwarenessPrivacy::HeldCard{QString(59, 'T') + "…", ""}));
    EXPECT_EQ(heldCard(held("a", "Bash", std::nullopt), true).detail,
              AwarenessPrivacy::commandHiddenLine);
    // A secret in the tool name goes; a command is masked for review (its shape stays).
    const QString key = "sk-ant-api03-" + QString(40, 'A');
    EXPECT_FALSE(heldCard(held("a", key, std::nullopt), false).title.contains(key));
    EXPECT_FALSE(heldCard(held("a", "Bash", "curl -H 'x-api-key: " + key + "'"), false)
                     .detail.contains(key));
}

TEST(AwarenessRows, ContextsAndLabels) {
    struct Needs {
        std::optional<QString> investigation;
        std::int64_t flags;
        QString context;
    };
    for (const Needs &n :
         {Needs{"Billing", 2, "Billing · 2 review flags"}, Needs{{}, 2, "2 review flags"},
          Needs{"Billing", 0, "Billing"}, Needs{"", 1, "1 review flag"}}) {
        AwarenessSummary s = quietSummary(now);
        s.needsYou = {{AwarenessNeedsYouRow::Kind::lesson,
                       "les_1",
                       {},
                       n.investigation,
                       "Use fakes",
                       now,
                       n.flags}};
        const QList<AwarenessRow> rows = loaded(s).rows(now, false);
        EXPECT_EQ(rows[0].id, "les:les_1");
        EXPECT_EQ(rows[0].context, n.context);
    }

    using AwarenessPrivacy::hiddenLabel;
    const QString blocked = "Blocked investigation";
    EXPECT_EQ(hiddenLabel(blocked, QString("high"), {}), "Blocked investigation · high");
    EXPECT_EQ(hiddenLabel(blocked, QString(""), {}), blocked);
    EXPECT_EQ(hiddenLabel(blocked, std::nullopt, QString("")), blocked);
    EXPECT_EQ(hiddenLabel(blocked, QString(30, 's'), QString("3h")),
              blocked + " · " + QString(23, 's') + "… · 3h");

    AwarenessSummary fallback = quietSummary(now);
    fallback.blocked = {{"inv_1", "T", {}, "blocked", {}, {}, now, {}, std::nullopt}};
    fallback.active = {{"inv_2", "A", {}, "open", {}, {}, now, {}, {}}};
    const QList<AwarenessRow> rows = loaded(fallback).rows(now, false);
    EXPECT_EQ(rows[0].context, "Blocked");
    EXPECT_EQ(rows[0].age, std::nullopt);
    EXPECT_EQ(rows[1].context, "In progress");
}

TEST(AwarenessRows, CaptionLines) {
    AwarenessSummary s = quietSummary(now);
    s.counts.cleanRecent = 1;
    EXPECT_EQ(AwarenessModel::cleanScansLine(s), QString("1 clean scan in the last 24 hours"));
    EXPECT_EQ(loaded(s).rows(now, false).back().title, "1 clean scan in the last 24 hours");
    s.counts.cleanRecent = 0;
    EXPECT_EQ(AwarenessModel::cleanScansLine(s), std::nullopt);
    EXPECT_TRUE(loaded(s).rows(now, false).isEmpty());

    s.counts.resolvedRecent = 12;
    s.resolvedRecent = QList<AwarenessResolvedRow>(3, {"inv", "t", {}, {}, {}});
    EXPECT_EQ(loaded(s).outcomesHonestyLine(), QString("12 resolved · showing 3 important"));
    s.counts.resolvedRecent = 3;
    EXPECT_EQ(loaded(s).outcomesHonestyLine(), std::nullopt);
    EXPECT_EQ(AwarenessModel().outcomesHonestyLine(), std::nullopt);
}

TEST(AwarenessFormats, AgesRulesAndHours) {
    const std::pair<qint64, const char *> ages[] = {
        {59, "<1m"},    {60, "1m"},    {3599, "59m"},  {3600, "1h"},
        {86399, "23h"}, {86400, "1d"}, {-3600, "<1m"}, {5 * 86400 + 10, "5d"}};
    for (const auto &[seconds, text] : ages)
        EXPECT_EQ(AwarenessFormat::age(now, now.addSecs(seconds)), text) << seconds;
    // Part seconds do not round up.
    EXPECT_EQ(AwarenessFormat::age(now, now.addMSecs(59999)), "<1m");

    const std::pair<std::optional<QString>, const char *> rules[] = {
        {std::nullopt, "Status recorded"},
        {QString("clean"), "Clean scan"},
        {QString("Clean"), "Status recorded"},
        {QString("task_running"), "Task running"},
        {QString("task_run"), "Status recorded"},
        {QString("legacy_all_findings_decided"),
         "Accepted before outcome tracking; deployment not verified"},
        {QString("open"), "Open"},
        {QString("something_else"), "Status recorded"}};
    for (const auto &[rule, text] : rules)
        EXPECT_EQ(AwarenessFormat::ruleText(rule), text) << text;

    const std::pair<double, const char *> hours[] = {{24, "24 hours"},    {1, "1 hour"},
                                                     {1.5, "1.5 hours"},  {0.5, "0.5 hours"},
                                                     {2.25, "2.2 hours"}, {168, "168 hours"}};
    for (const auto &[h, text] : hours)
        EXPECT_EQ(AwarenessFormat::hoursText(h), text) << h;
}

TEST(AwarenessSettings, HideDetailsLivesInTheDefaults) {
    testsupport::TempDir dir;
    UserDefaults defaults(QString::fromStdString((dir / "d.json").string()));
    const AwarenessSettings settings(defaults);
    EXPECT_FALSE(settings.hideDetails());
    settings.setHideDetails(true);
    EXPECT_EQ(defaults.boolValue("app.vantrel.notch.hideDetails"), true);
    EXPECT_TRUE(AwarenessSettings(defaults).hideDetails());
}
