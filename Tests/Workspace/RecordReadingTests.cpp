/*
 * Checks the text helpers that turn workspace records into short previews and resolvable
 * references. citedIDs pulls record ids out of prose, catalog flattens a context into one ordered
 * list, and ref looks an id up in that list. The helpers work on their arguments alone, so a
 * catalog has to be built again after its context changes.
 */
#include "Overbrow/Workspace/TarnwickRecordReading.h"

#include <gtest/gtest.h>

using namespace overbrow;
namespace RR = overbrow::TarnwickRecordReading;

TEST(RecordReading, PreviewIsTheFirstSentence) {
    struct Case {
        const char *text;
        const char *preview;
    };
    // Runs of whitespace shrink to one space. A full stop after a single letter or a digit, as in
    // "U.S." or "2.", does not end the sentence, whereas "va." does. Without an end the whole text
    // is returned.
    const Case cases[] = {
        {"", ""},
        {" \n\t ", ""},
        {"First  line\nstill first.  Second one.", "First line still first."},
        {"Use the U.S. plan", "Use the U.S. plan"},
        {"Version 2. Next", "Version 2. Next"},
        {"Ends.here and more", "Ends.here and more"},
        {"Wait...", "Wait..."},
        {"Really? Yes.", "Really?"},
        {"Stop! Now.", "Stop!"},
        {"A. B", "A. B"},
        {"no end at all", "no end at all"},
        {"Ça va. Bien", "Ça va."},
        {".. ab.", ".. ab."},
    };
    for (const Case &c : cases)
        EXPECT_EQ(RR::preview(QString::fromUtf8(c.text)), QString::fromUtf8(c.preview)) << c.text;
}

TEST(RecordReading, CitedIdentifiers) {
    struct Case {
        const char *text;
        QStringList ids;
    };
    // Matching is case-sensitive and must start at a word boundary. The part after the prefix
    // stops at the first character that is not an ASCII letter or digit, so "task_ab_cd" gives
    // "task_ab". Repeats keep their first position.
    const Case cases[] = {
        {"see task_12 and finding_a1, then task_12 again", {"task_12", "finding_a1"}},
        {"task_1x at the start", {"task_1x"}},
        {"xtask_1 9task_2 _task_3", {}},
        {"task_ task_. task_", {}},
        {"TASK_1 Task_2", {}},
        {"task_ab_cd dec_9-x goal_éa", {"task_ab", "dec_9"}},
        {"(decision_7)", {"decision_7"}},
        {"find_3 finding_4", {"find_3", "finding_4"}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(RR::citedIDs(QString::fromUtf8(c.text)), c.ids) << c.text;
}

TEST(RecordReading, CatalogAndLookup) {
    TarnwickWorkspaceContext c;
    c.goal = TarnwickRecord{"g1", "Goal", "open", "", std::nullopt};
    // This task reuses the goal's id on purpose: the catalog keeps the first record for an id, and
    // the goal comes first.
    c.openTasks = {TarnwickRecord{"g1", "Same as goal", "", "", std::nullopt},
                   TarnwickRecord{"t1", "Task", "", "", std::nullopt}};
    c.findings = {TarnwickRecord{"f1", "Finding", "", "", std::nullopt}};
    c.proposedDecisions = {TarnwickRecord{"d1", "Proposed", "", "", std::nullopt}};
    c.artifacts = {TarnwickRecord{"a1", "Source", "", "", QString("/p")}};
    const auto refs = RR::catalog(c);
    QStringList order;
    for (const auto &r : refs)
        order << r.id + ":" + label(r.kind);
    EXPECT_EQ(order, (QStringList{"g1:Goal", "t1:Open work", "d1:Proposed decision", "f1:Finding",
                                  "a1:Source"}));
    EXPECT_EQ(RR::ref("t1", refs)->title, "Task");
    EXPECT_FALSE(RR::ref("T1", refs));
    EXPECT_FALSE(RR::ref("t1", {}));
    // With the goal gone, the task "g1" is no longer a duplicate and leads the list as open work.
    c.goal.reset();
    EXPECT_EQ(RR::catalog(c).front().kind, TarnwickRecordKind::work);
    EXPECT_EQ(label(TarnwickRecordKind::acceptedDecision), "Accepted decision");
}
