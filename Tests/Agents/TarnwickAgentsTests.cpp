/*
 * These tests pin the functions that find coding agents on a computer, build the commands that
 * connect or disconnect them, and interpret what those commands and the agents' configuration
 * texts say. Detection takes its file and program checks as callbacks, so the tests answer for the
 * disk and no real agent is needed. Command building returns a program with an argument list, or
 * no value where there is nothing to run. The text functions work on strings alone and share no
 * state, so the tests can run in any order.
 */
#include "Overbrow/Agents/TarnwickAgents.h"

#include <gtest/gtest.h>

#include <set>

using namespace overbrow;
namespace agents = overbrow::TarnwickAgents;
using agents::TarnwickConfigText;

// Matching trims the ends, ignores case and accepts either the raw value or the label: "
// CLAUDE-CODE " fits the raw value "claude-code", and "claude code" fits the label. The whole text
// must fit, so "claude", "claude_code" and "Grok agent" give no value.
TEST(TarnwickHarnessID, MatchingTable) {
    struct Case {
        const char *text;
        std::optional<TarnwickHarnessID> expected;
    };
    const Case cases[] = {
        {"  Codex\n", TarnwickHarnessID::codex},
        {"claude code", TarnwickHarnessID::claudeCode},
        {"Claude Code", TarnwickHarnessID::claudeCode},
        {" CLAUDE-CODE ", TarnwickHarnessID::claudeCode},
        {"Claude-Code", TarnwickHarnessID::claudeCode},
        {"OpenCode", TarnwickHarnessID::opencode},
        {"opencode", TarnwickHarnessID::opencode},
        {"pi", TarnwickHarnessID::pi},
        {"claude_code", std::nullopt},
        {"claude", std::nullopt},
        {"Grok agent", std::nullopt},
        {"", std::nullopt},
        {" \t", std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TarnwickHarnessID::matching(QString::fromUtf8(c.text)), c.expected) << c.text;
}

// Unlike matching, fromRawValue neither trims nor folds case, so stored values must be spelled
// exactly. The order of allCases is pinned too, because installed reports its facts in that same
// order.
TEST(TarnwickHarnessID, RawValuesAreExact) {
    EXPECT_EQ(TarnwickHarnessID::fromRawValue("claude-code"), TarnwickHarnessID::claudeCode);
    EXPECT_EQ(TarnwickHarnessID::fromRawValue("Codex"), std::nullopt);
    EXPECT_EQ(TarnwickHarnessID::fromRawValue(" codex"), std::nullopt);
    QStringList order;
    for (auto h : TarnwickHarnessID::allCases())
        order << h.rawValue() + "=" + h.label();
    EXPECT_EQ(order, (QStringList{"codex=Codex", "claude-code=Claude Code", "opencode=OpenCode",
                                  "grok=Grok", "pi=Pi"}));
}

TEST(TarnwickAgents, InstalledProbesPathsThenPrograms) {
    QStringList probed;
    // Claude Code and Pi are present through a path and Grok only through its program name, so
    // each of the two ways of being found is exercised. Codex and OpenCode have neither and must
    // stay out of the result.
    std::set<QString> present{"/Users/a/.claude", "/Users/a/.pi/agent"};
    auto facts = agents::installed(
        "/Users/a/",
        [&](const QString &p) {
            probed << p;
            return present.contains(p);
        },
        [](const QString &name) { return name == "grok"; });
    ASSERT_EQ(facts.size(), 3u);
    EXPECT_EQ(facts[0], (TarnwickHarnessFact{TarnwickHarnessID::claudeCode, true,
                                             TarnwickHarnessConnect::claudeMCP}));
    EXPECT_EQ(facts[1].harness, TarnwickHarnessID::grok);
    EXPECT_EQ(facts[1].connect, TarnwickHarnessConnect::grokMCP);
    EXPECT_EQ(facts[2].harness, TarnwickHarnessID::pi);
    // The single slash at the end of the home path is dropped before joining: "/Users/a/" gives
    // "/Users/a/.codex", and Codex is probed first.
    EXPECT_EQ(probed.first(), "/Users/a/.codex");
    // Claude Code has a second candidate path, the settings file beside its folder, and it is
    // probed here even though the folder is present as well.
    EXPECT_TRUE(probed.contains("/Users/a/.claude.json"));

    QStringList doubled;
    agents::installed(
        "/Users/a//",
        [&](const QString &p) {
            doubled << p;
            return false;
        },
        [](const QString &) { return false; });
    // Only one slash at the end is removed, so "/Users/a//" becomes "/Users/a/" and the join
    // yields "/Users/a//.codex".
    EXPECT_EQ(doubled.first(), "/Users/a//.codex");
    EXPECT_TRUE(
        agents::installed(
            "/h", [](const QString &) { return false; }, [](const QString &) { return false; })
            .empty());
}

// Codex and OpenCode connect through tarnwick's own connect command, while Claude Code, Grok and
// Pi are told through their own mcp add command to launch tarnwick. Only the first route has an
// --enroll option: the Claude Code and Pi rows ask for enrollment and still get none.
TEST(TarnwickAgents, CommandLines) {
    EXPECT_EQ(agents::upArguments(), (QStringList{"up", "--no-open", "--output", "json"}));
    struct Case {
        TarnwickHarnessID harness;
        bool enroll;
        TarnwickAgentCommand expected;
    };
    // The space in this path checks that it travels as one list element, with no quoting added and
    // no splitting.
    const QString x = "/opt/my tools/tarnwick";
    const Case connects[] = {
        {TarnwickHarnessID::codex,
         false,
         {"tarnwick", {"connect", "--harness", "codex", "--output", "json"}}},
        {TarnwickHarnessID::codex,
         true,
         {"tarnwick", {"connect", "--harness", "codex", "--output", "json", "--enroll"}}},
        {TarnwickHarnessID::opencode,
         true,
         {"tarnwick", {"connect", "--harness", "opencode", "--output", "json", "--enroll"}}},
        {TarnwickHarnessID::claudeCode,
         true,
         {"claude", {"mcp", "add", "--scope", "user", "tarnwick", "--", x, "mcp"}}},
        {TarnwickHarnessID::grok,
         false,
         {"grok", {"mcp", "add", "--scope", "user", "tarnwick", "--", x, "mcp"}}},
        {TarnwickHarnessID::pi, true, {"pi", {"mcp", "add", "tarnwick", "--", x, "mcp"}}},
    };
    for (const Case &c : connects)
        EXPECT_EQ(agents::connectCommand(c.harness, true, x, c.enroll), c.expected)
            << c.harness.rawValue().toStdString();

    // Claude Code and Grok repeat the user scope they were added with, whereas Codex and Pi take
    // no scope. OpenCode has no remove command, so the result is empty even with the flag set to
    // true.
    const std::pair<TarnwickHarnessID, std::optional<TarnwickAgentCommand>> disconnects[] = {
        {TarnwickHarnessID::codex, TarnwickAgentCommand{"codex", {"mcp", "remove", "tarnwick"}}},
        {TarnwickHarnessID::claudeCode,
         TarnwickAgentCommand{"claude", {"mcp", "remove", "--scope", "user", "tarnwick"}}},
        {TarnwickHarnessID::grok,
         TarnwickAgentCommand{"grok", {"mcp", "remove", "--scope", "user", "tarnwick"}}},
        {TarnwickHarnessID::pi, TarnwickAgentCommand{"pi", {"mcp", "remove", "tarnwick"}}},
        {TarnwickHarnessID::opencode, std::nullopt},
    };
    for (const auto &[harness, expected] : disconnects)
        EXPECT_EQ(agents::disconnectCommand(harness, true), expected);
    // With the flag set to false, no harness yields a command in either direction, so callers must
    // handle an empty result for each of them.
    for (auto h : TarnwickHarnessID::allCases()) {
        EXPECT_EQ(agents::connectCommand(h, false, x, false), std::nullopt);
        EXPECT_EQ(agents::disconnectCommand(h, false), std::nullopt);
    }
}

// Each check looks for a phrase anywhere in the output and ignores case. The negative rows show
// how much of the phrase is needed: "no enrolled agent" lacks the word "recipient", a bare
// "conflict" is too general, and "address in use" lacks "already".
TEST(TarnwickAgents, OutputWordings) {
    EXPECT_TRUE(agents::needsEnrollment("Error: No Enrolled Recipient AGENT for codex"));
    EXPECT_FALSE(agents::needsEnrollment("no enrolled agent"));
    EXPECT_TRUE(agents::isConfigurationConflict("Configuration Conflict in file"));
    EXPECT_TRUE(agents::isConfigurationConflict("uses an ISOLATED harness config"));
    EXPECT_FALSE(agents::isConfigurationConflict("conflict"));
    EXPECT_TRUE(agents::reportsExistingListener("listen EADDRINUSE 127.0.0.1:9415"));
    EXPECT_TRUE(agents::reportsExistingListener("Address already in use"));
    EXPECT_TRUE(agents::reportsExistingListener("service Already Listening"));
    EXPECT_FALSE(agents::reportsExistingListener("address in use"));
}

TEST(TarnwickAgents, ConfigurationHasTarnwick) {
    struct Case {
        const char *text;
        bool has;
        TarnwickConfigText classified;
    };
    // The entry counts in three places: under mcpServers, directly under mcp, and under
    // mcp.servers. Its value must be an object, so "on" and [1] do not count. An array at the root
    // is readable but holds no entry and is classed as other. Comments, a trailing comma, a bare
    // number and empty text are all classed as unsafe.
    const Case cases[] = {
        {R"({"mcpServers":{"tarnwick":{"command":"x"}}})", true, TarnwickConfigText::tarnwick},
        {R"({"mcp":{"tarnwick":{}}})", true, TarnwickConfigText::tarnwick},
        {R"({"mcp":{"servers":{"tarnwick":{}}}})", true, TarnwickConfigText::tarnwick},
        {R"({"mcp":{"tarnwick":"on"}})", false, TarnwickConfigText::other},
        {R"({"mcpServers":{"tarnwick":[1]}})", false, TarnwickConfigText::other},
        {R"({"mcp":{"other":{}}})", false, TarnwickConfigText::other},
        {R"([{"mcp":{"tarnwick":{}}}])", false, TarnwickConfigText::other},
        {"{\n  // comment\n  \"mcp\": {\"tarnwick\": {}}\n}", false, TarnwickConfigText::unsafe},
        {R"({"mcp":{"tarnwick":{}},})", false, TarnwickConfigText::unsafe},
        {"42", false, TarnwickConfigText::unsafe},
        {"", false, TarnwickConfigText::unsafe},
    };
    // Both functions run on the same text, so the yes-or-no answer and the classification cannot
    // drift apart: the answer is true exactly in the rows classified as tarnwick.
    for (const Case &c : cases) {
        EXPECT_EQ(agents::configurationHasTarnwick(c.text), c.has) << c.text;
        EXPECT_EQ(agents::classifiedConfig(QString(c.text)), c.classified) << c.text;
    }
    // No text at all differs from empty text: the first is absent, while the "" row above is
    // unsafe.
    EXPECT_EQ(agents::classifiedConfig(std::nullopt), TarnwickConfigText::absent);
}

TEST(TarnwickAgents, JSONObjectPath) {
    auto doc = tarnwick::JSONValue::parse(R"({"a":{"b":{"c":{}}, "s":"x"}})");
    ASSERT_TRUE(doc);
    // This reference points into doc, so doc has to stay alive while top and the pointers derived
    // from it are in use.
    const auto &top = *doc->objectValue();
    EXPECT_NE(agents::jsonObject(top, {"a", "b", "c"}), nullptr);
    // A path that ends on a string gives the same null result as one with a missing key, so
    // callers cannot tell the two apart.
    EXPECT_EQ(agents::jsonObject(top, {"a", "s"}), nullptr);
    EXPECT_EQ(agents::jsonObject(top, {"a", "missing"}), nullptr);
    // An empty path returns the starting object itself. The addresses are compared, which proves
    // that no copy is made.
    EXPECT_EQ(agents::jsonObject(top, {}), &top);
}

// Exactly one begin line followed by one end line is left alone. In other combinations each
// recognized marker line is dropped together with its line end, and the lines around and between
// are kept: begin, begin with ":x", "k", end comes out as just "k".
TEST(TarnwickAgents, MarkerRepairTable) {
    const QString b = "# BEGIN tarnwick-connect";
    const QString e = "# END tarnwick-connect";
    struct Case {
        QString text;
        QString expected;
    };
    const Case cases[] = {
        // no markers: unchanged
        {"model = \"x\"\n", "model = \"x\"\n"},
        // one pair in order: unchanged
        {"a\n" + b + "\nk = 1\n" + e + "\nz\n", "a\n" + b + "\nk = 1\n" + e + "\nz\n"},
        // a lone begin loses exactly that line
        {"a\n" + b + "\nk = 1\n", "a\nk = 1\n"},
        // a lone end, with leading blanks and a colon form
        {"a\n  \t" + e + ": v2\nz", "a\nz"},
        // end above begin: both go, the lines between stay
        {e + "\nmid\n" + b + "\n", "mid\n"},
        // two begins and one end
        {b + "\n" + b + ":x\nk\n" + e + "\n", "k\n"},
        // CRLF bare markers are not markers, so nothing changes
        {b + "\r\nk\r\n" + b + "\r\n", b + "\r\nk\r\n" + b + "\r\n"},
        // the colon forms are prefixes, so a CRLF line end after them still counts
        {b + ":v\r\nk\r\n", "k\r\n"},
        // a hyphenated longer word is no marker
        {"# BEGIN tarnwick-connector\n", "# BEGIN tarnwick-connector\n"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(agents::removingUnbalancedTarnwickMarkers(c.text), c.expected)
            << c.text.toStdString();
}

// Removal returns no value when there is no entry to remove, when the text is not JSON and when
// the root is not an object. A caller therefore writes a file only when it gets text back.
TEST(TarnwickAgents, ServerRemoval) {
    EXPECT_EQ(agents::removingTarnwickServer(R"({"mcp":{"other":{}}})"), std::nullopt);
    EXPECT_EQ(agents::removingTarnwickServer("not json"), std::nullopt);
    EXPECT_EQ(agents::removingTarnwickServer(R"([1,2])"), std::nullopt);

    auto edited = agents::removingTarnwickServer(
        R"({"theme":"dark","mcp":{"tarnwick":{"command":["t","mcp"]}}})");
    ASSERT_TRUE(edited);
    // The rewritten text ends with exactly one newline after the closing brace.
    EXPECT_TRUE(edited->endsWith("}\n"));
    EXPECT_FALSE(edited->endsWith("\n\n"));
    auto reread = tarnwick::JSONValue::parse(edited->toStdString());
    ASSERT_TRUE(reread);
    // Only the tarnwick entry goes. The mcp object that held it stays behind empty, and unrelated
    // settings such as theme survive.
    EXPECT_EQ(*reread, tarnwick::JSONValue::object(
                           {{"mcp", tarnwick::JSONValue::object()}, {"theme", "dark"}}));
    // Keys are written in sorted order rather than in input order: theme came first in the input,
    // yet mcp comes first in the result.
    EXPECT_LT(edited->indexOf("\"mcp\""), edited->indexOf("\"theme\""));

    // One call clears entries from more than one place. The sibling keep retains its fraction 1.5,
    // and the emptied servers object remains.
    auto all = agents::removingTarnwickServer(
        R"({"mcpServers":{"tarnwick":{},"keep":{"n":1.5}},"mcp":{"servers":{"tarnwick":{}}}})");
    ASSERT_TRUE(all);
    auto parsed = tarnwick::JSONValue::parse(all->toStdString());
    ASSERT_TRUE(parsed);
    EXPECT_EQ(
        *parsed,
        tarnwick::JSONValue::object(
            {{"mcp", tarnwick::JSONValue::object({{"servers", tarnwick::JSONValue::object()}})},
             {"mcpServers", tarnwick::JSONValue::object(
                                {{"keep", tarnwick::JSONValue::object({{"n", 1.5}})}})}}));
}
