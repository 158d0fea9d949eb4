// The membership's pure rules: the file form of the record, the placement of one session, and
// the same placement over the workspace companion's agent rows.

#include "Overbrow/Workspace/WorkspaceMembership.h"

#include <gtest/gtest.h>

using namespace overbrow;

namespace {

// A null pointer turns into an absent value, so the tables can write nullptr for "not given"; an
// empty literal would still be a present, empty string.
std::optional<QString> opt(const char *text) {
    return text ? std::optional<QString>(QString::fromUtf8(text)) : std::nullopt;
}

} // namespace

// The explicit id is tried first: it is trimmed and counts only if the saved set holds it.
// Otherwise the working folder decides, and it must lie inside approved folders that lead to a
// single saved workspace.
TEST(MembershipRules, PlacementFollowsTheExplicitIdThenTheOneMatchingWorkspace) {
    const QSet<QString> ids{"W1", "W2"};
    struct Case {
        const char *name;
        const char *directory;
        QList<ApprovedRepositoryMapping> mappings;
        const char *explicitID;
        const char *expected; // none: unassigned
    };
    // Depth gives no priority. "/a/b/c" lies inside both "/a" and "/a/b", so mappings to W1 and W2
    // leave it unassigned, while two mappings to W1 still name one workspace. Containment goes by
    // whole path components, which keeps "/a/bc" out of "/a/b". The ".." row is refused although
    // it would resolve to a folder inside "/a".
    const Case cases[] = {
        {"padded explicit id wins over the folder", "/elsewhere", {{"/a", "W1"}}, "  W2 \n", "W2"},
        {"explicit id no longer saved falls back", "/a/x", {{"/a", "W1"}}, "W9", "W1"},
        {"blank explicit id falls back", "/a/x", {{"/a", "W1"}}, "  ", "W1"},
        {"inside approved folders of two workspaces",
         "/a/b/c",
         {{"/a", "W1"}, {"/a/b", "W2"}},
         nullptr,
         nullptr},
        {"two approved folders of one workspace",
         "/a/b/c",
         {{"/a", "W1"}, {"/a/b", "W1"}},
         nullptr,
         "W1"},
        {"a sibling prefix is not inside", "/a/bc", {{"/a/b", "W1"}}, nullptr, nullptr},
        {"the approved folder itself", "/a/b", {{"/a/b", "W1"}}, nullptr, "W1"},
        {"untidy forms compare equal", " /a//b/ ", {{"/a/b/", "W1"}}, nullptr, "W1"},
        {"no working folder", nullptr, {{"/a", "W1"}}, nullptr, nullptr},
        {"relative folder", "a/b", {{"/a", "W1"}}, nullptr, nullptr},
        {"a folder with ..", "/a/../a/b", {{"/a", "W1"}}, nullptr, nullptr},
        {"a mapping to an unsaved workspace never matches",
         "/a/b",
         {{"/a", "W9"}},
         nullptr,
         nullptr},
        {"a mapping with an untrustworthy path never matches",
         "/a/b",
         {{"a", "W1"}},
         nullptr,
         nullptr},
    };
    for (const Case &c : cases) {
        const auto placed =
            WorkspaceMembership::placement(opt(c.directory), ids, c.mappings, opt(c.explicitID));
        EXPECT_EQ(placed, c.expected ? SessionWorkspacePlacement::assigned(c.expected)
                                     : SessionWorkspacePlacement::unassigned())
            << c.name;
    }
    // Both routes name W1 here, yet neither may use it, because an empty saved set contains no id
    // to accept.
    EXPECT_EQ(WorkspaceMembership::placement(QString("/a"), {}, {{"/a", "W1"}}, QString("W1")),
              SessionWorkspacePlacement::unassigned())
        << "no saved workspace";
}

// Here a row can also carry a filed workspace, which ranks below the assignment and above the
// folder.
TEST(MembershipRules, SidebarGroupsTryTheAssignmentThenTheFiledWorkspace) {
    const auto row = [](const char *id, const char *directory, const char *filed) {
        TarnwickListedAgent agent;
        agent.id = id;
        agent.directory = opt(directory);
        agent.filedWorkspaceId = opt(filed);
        return agent;
    };
    // "filed-unknown" shows the difference from a stale assignment: W9 is simply passed over, and
    // "/a/x" then leads to W1.
    const QList<TarnwickListedAgent> rows{
        row("assigned", "/nowhere", nullptr),
        row("filed", "/nowhere", " W2 "),
        row("filed-unknown", "/a/x", "W9"),
        // An assignment outside the set hides the filed workspace: the folder alone decides.
        row("stale", "/nowhere", "W2"),
        row("by-folder", "/a/y", nullptr),
        row("lost", nullptr, nullptr),
    };
    // Assignments are keyed by agent id and trimmed, so " W2 " matches W2. The blank one for
    // "by-folder" counts as no assignment, and "/a/y" places that row in W1.
    const auto result =
        SidebarSessionGroups::group(rows, {"W1", "W2"}, {{"/a", "W1"}},
                                    {{"assigned", " W2 "}, {"stale", "W9"}, {"by-folder", "   "}});
    // Two groups also prove that the unknown W9 never gets a group of its own.
    EXPECT_EQ(result.sessionsByWorkspace.size(), 2u);
    // Comparing whole lists pins the order as well: inside a group the rows keep their input
    // order.
    EXPECT_EQ(result.sessionsByWorkspace.at("W2"), (QList{rows[0], rows[1]}));
    EXPECT_EQ(result.sessionsByWorkspace.at("W1"), (QList{rows[2], rows[4]}));
    EXPECT_EQ(result.unassigned, (QList{rows[3], rows[5]}));
}

// Object keys are sorted but arrays are not: "claude-code|7|-" moves ahead of "codex:s-2", while
// ws_b stays before ws_a as it was added.
TEST(MembershipRules, TheFileIsCompactSortedAndEscapesSlashes) {
    WorkspaceMembershipRecord record;
    record.workspaces = {{"ws_b", "Beta"}, {"ws_a", "Alpha"}};
    record.mappings = {{"/src/api", "ws_b"}};
    record.assignments = {{"codex:s-2", "ws_b"}, {"claude-code|7|-", "ws_a"}};
    const std::string bytes = record.fileBytes();
    // In a raw string the backslash is literal, so the expected bytes really contain \/ for each
    // slash of the path.
    EXPECT_EQ(bytes, R"({"assignments":{"claude-code|7|-":"ws_a","codex:s-2":"ws_b"},)"
                     R"("mappings":[{"repositoryPath":"\/src\/api","workspaceId":"ws_b"}],)"
                     R"("workspaces":[{"id":"ws_b","name":"Beta"},{"id":"ws_a","name":"Alpha"}]})");
    // Reading must undo the slash escape and keep the array order, or the round trip would not
    // compare equal.
    EXPECT_EQ(WorkspaceMembershipRecord::fromFileBytes(bytes), record);
    // An empty record still writes its three keys, since the reader refuses a file that lacks
    // "assignments".
    EXPECT_EQ(WorkspaceMembershipRecord().fileBytes(),
              R"({"assignments":{},"mappings":[],"workspaces":[]})");
}

TEST(MembershipRules, ReadingIsStrictAboutShapeAndLenientAboutExtras) {
    const auto read = [](const char *text) {
        return WorkspaceMembershipRecord::fromFileBytes(text);
    };
    // "note", "x" and "v" are unknown at three different levels, and none of them stops the read.
    const auto extra = read(R"({"assignments":{"k":"w"},"mappings":[{"repositoryPath":"/a",
        "workspaceId":"w","note":1}],"workspaces":[{"id":"w","name":"W","x":[]}],"v":2})");
    ASSERT_TRUE(extra);
    EXPECT_EQ(extra->mappings, (QList<ApprovedRepositoryMapping>{{"/a", "w"}}));
    struct Case {
        const char *text;
        const char *error;
    };
    // Errors name the key and, for arrays, the zero-based item. A null name is reported just like
    // a missing one: neither is a string.
    const Case broken[] = {
        {R"({"mappings":[],"workspaces":[]})", "\"assignments\" is missing"},
        {R"({"assignments":[],"mappings":[],"workspaces":[]})", "\"assignments\" is not an object"},
        {R"({"assignments":{},"mappings":[{"repositoryPath":"/a"}],"workspaces":[]})",
         "\"mappings\" item 0 has no string \"workspaceId\""},
        {R"({"assignments":{},"mappings":[],"workspaces":[{"id":"w","name":null}]})",
         "\"workspaces\" item 0 has no string \"name\""},
        {R"({"assignments":{"k":1},"mappings":[],"workspaces":[]})",
         "assignment \"k\" is not a string"},
        {R"([])", "the top level is not an object"},
    };
    for (const Case &c : broken)
        EXPECT_EQ(read(c.text), std::unexpected(QString(c.error))) << c.text;
    // Only the failure is checked here, so the wording for malformed JSON is left open.
    EXPECT_FALSE(read("{\"assignments\":")) << "cut short";
}
