#include "TarnwickProtocol/Hooks/ActionClassifier.h"
#include "TarnwickProtocol/Policy/Policy.h"
#include "TarnwickProtocol/Policy/PolicyEvaluation.h"
#include "TarnwickProtocol/Policy/TeamGate.h"

#include <functional>
#include <gtest/gtest.h>

using namespace tarnwick;

namespace {

std::expected<PolicyDocument, PolicyError> read(std::string_view text) {
    auto value = JSONValue::parse(text);
    EXPECT_TRUE(value.has_value()) << text;
    return PolicyDocument::fromJSON(value.value_or(JSONValue()));
}

PolicyRequest commandRequest(std::string command) {
    PolicyRequest request;
    request.agent = "claude-code";
    request.tool = "Bash";
    request.action = LedgerActionKind::command;
    request.command = std::move(command);
    request.risk = PolicyRisk::r;
    request.categories = {ToolCategory::shell};
    return request;
}

PolicyDocument withRules(std::string_view rules) {
    auto document = read(std::string(R"({"version":1,"rules":)") + std::string(rules) + "}");
    EXPECT_TRUE(document.has_value()) << rules;
    return document.value_or(PolicyDocument());
}

} // namespace

TEST(PolicyReader, RefusesMalformedDocuments) {
    const char *faults[] = {
        "{}",
        "[]",
        R"({"version":3})",
        R"({"version":0})",
        R"({"version":-1})",
        R"({"version":1.0})",
        R"({"version":"1"})",
        R"({"rules":[]})",
        R"({"version":1,"rules":null})",
        R"({"version":1,"rules":{}})",
        R"({"version":1,"defaults":null})",
        R"({"version":1,"defaults":"ask"})",
        R"({"version":1,"defaults":{"effect":"allow"}})",
        R"({"version":1,"defaults":{"effect":"deny"}})",
        R"({"version":1,"protectedPaths":{}})",
        R"({"version":1,"protectedPaths":{"paths":[]}})",
        R"({"version":1,"protectedPaths":{"effect":"block"}})",
        R"({"version":1,"protectedPaths":{"paths":[],"effect":"allow"}})",
        R"({"version":1,"protectedPaths":{"paths":[1],"effect":"block"}})",
        R"({"version":1,"rules":[{"id":"x"}]})",
        R"({"version":1,"rules":[{"effect":"allow"},{"effect":"maybe"}]})",
        R"({"version":1,"rules":[{"effect":"allow","agents":null}]})",
        R"({"version":1,"rules":[{"effect":"allow","command":null}]})",
        R"({"version":1,"rules":[{"effect":"allow","command":5}]})",
        R"({"version":1,"rules":[{"effect":"allow","command":{"glob":1}}]})",
        R"({"version":1,"rules":[{"effect":"allow","actions":["fileEdit","Command"]}]})",
        R"({"version":1,"rules":[{"effect":"allow","categories":["Shell"]}]})",
        R"({"version":1,"rules":[{"effect":"allow","minRisk":"LOW"}]})",
        R"({"version":1,"rules":[{"effect":"allow","scope":"global"}]})",
        R"({"version":1,"rules":[{"effect":"allow","id":7}]})",
        R"({"version":1,"rules":[{"effect":"allow","paths":"*.pem"}]})",
        R"({"version":1,"rules":[5]})",
    };
    for (auto text : faults) {
        EXPECT_EQ(read(text), std::unexpected(PolicyError::malformedDocument)) << text;
    }
}

TEST(PolicyReader, ReadsAndWritesBack) {
    const auto bare = read(R"({"version":1})");
    ASSERT_TRUE(bare);
    EXPECT_EQ(*bare, PolicyDocument{});

    const auto lenient = read(R"({"version":2,"extra":[1],"defaults":{"reason":"x"},
        "protectedPaths":{"paths":[],"effect":"block","note":1}})");
    ASSERT_TRUE(lenient);
    EXPECT_EQ(lenient->defaults, std::nullopt);
    EXPECT_EQ(lenient->protectedPaths, (ProtectedPaths{{}, PolicyEffect::block}));
    EXPECT_TRUE(read(R"({"version":1,"defaults":{}})").has_value());

    const auto full = read(R"({"version":1,"defaults":{"effect":"require_approval"},"rules":[
        {"id":"a","description":"d","agents":["codex"],"actions":["fileEdit"],
         "command":"git push*","paths":[],"minRisk":"medium","effect":"require_approval",
         "reason":"r","categories":[],"mcpServers":["m"],"notMcpServers":["n"],"scope":"team"},
        {"effect":"allow","command":{"regex":".*(deploy|migrate).*"}},
        {"effect":"block","command":{}}]})");
    ASSERT_TRUE(full);
    const auto &rule = full->rules[0];
    EXPECT_EQ(rule.minRisk, PolicyRisk::e);
    EXPECT_EQ(rule.effect, PolicyEffect::requireSecond);
    EXPECT_EQ(rule.command, CommandMatcher::withGlob("git push*"));
    EXPECT_EQ(rule.categories, std::vector<ToolCategory>{});
    EXPECT_EQ(rule.scope, PolicyScope::team);
    EXPECT_EQ(full->rules[1].command, CommandMatcher::withRegex(".*(deploy|migrate).*"));
    EXPECT_EQ(full->rules[2].command, CommandMatcher{});

    const std::string written = full->json().canonical();
    EXPECT_EQ(
        written,
        R"({"defaults":{"effect":"require_second"},"rules":[{"actions":["fileEdit"],"agents":["codex"],"categories":[],"command":"git push*","description":"d","effect":"require_second","id":"a","mcpServers":["m"],"minRisk":"e","notMcpServers":["n"],"paths":[],"reason":"r","scope":"team"},{"command":{"regex":".*(deploy|migrate).*"},"effect":"allow"},{"command":{},"effect":"block"}],"version":1})");
    EXPECT_EQ(read(written), *full);
}

TEST(PolicyReader, StarterPolicies) {
    EXPECT_EQ(starterPolicyJSON.size(), 434u);
    const auto &starter = PolicyDocument::starter();
    EXPECT_EQ(starter.version, 1u);
    ASSERT_TRUE(starter.protectedPaths);
    EXPECT_EQ(starter.protectedPaths->paths,
              (std::vector<std::string>{".env*", "infra/**", "*.pem"}));
    ASSERT_EQ(starter.rules.size(), 3u);
    EXPECT_EQ(starter.rules[0].id, "no-force-push");
    EXPECT_EQ(starter.rules[1].command, CommandMatcher::withRegex(".*(deploy|migrate).*"));
    EXPECT_EQ(starter.rules[2].command, CommandMatcher::withGlob("swift test*"));
    EXPECT_EQ(starter.defaults, std::nullopt);

    const auto empty = starterOrgRulesJSON({});
    EXPECT_EQ(empty.find("notMcpServers"), std::string::npos);
    EXPECT_EQ(empty.find(' ', empty.find("\"reason\":\"Secret")), empty.find("Secret") + 6);
    const auto org = PolicyDocument::starterOrgRules({"github", "we\"ird"});
    ASSERT_EQ(org.rules.size(), 4u);
    EXPECT_EQ(org.version, 2u);
    EXPECT_EQ(org.rules[3].notMcpServers, (std::vector<std::string>{"github", "we\"ird"}));
    EXPECT_EQ(org.rules[3].categories, std::vector<ToolCategory>{ToolCategory::mcp});
    EXPECT_EQ(PolicyDocument::starterOrgRules({}).rules[3].notMcpServers, std::nullopt);
}

TEST(PolicyReader, ValidationIssues) {
    const auto &starter = PolicyDocument::starter();
    EXPECT_TRUE(starter.validationIssues(65536, PolicyLimits::recovered).empty());
    EXPECT_EQ(starter.validationIssues(65537, PolicyLimits::recovered),
              std::vector<std::string>{"policy file is larger than 65536 bytes"});

    PolicyDocument document;
    document.protectedPaths = ProtectedPaths{{"a", "b", "c"}, PolicyEffect::allow};
    document.defaults = PolicyEffect::allow;
    PolicyRuleSpec named;
    named.id = "wide";
    named.paths = std::vector<std::string>{"1", "2", "3"};
    PolicyRuleSpec unnamed;
    unnamed.paths = std::vector<std::string>{"1", "2", "3"};
    unnamed.agents = std::vector<std::string>{"1", "2", "3", "4"};
    document.rules = {named, unnamed, PolicyRuleSpec{}};
    EXPECT_EQ(document.validationIssues(10, PolicyLimits{5, 2, 2}),
              (std::vector<std::string>{
                  "policy file is larger than 5 bytes", "too many rules (3; at most 2)",
                  "protectedPaths.paths has too many entries (at most 2)",
                  "protectedPaths.effect cannot be \"allow\"",
                  "defaults.effect cannot be \"allow\": write explicit allow rules instead",
                  "rule wide.paths has too many entries (at most 2)",
                  "rule (unnamed).paths has too many entries (at most 2)"}));
    // Written unchanged, refused when read back.
    EXPECT_FALSE(PolicyDocument::fromJSON(document.json()).has_value());
}

TEST(PolicyEvaluation, StarterVerdicts) {
    const auto &starter = PolicyDocument::starter();
    EXPECT_EQ(evaluate(starter, commandRequest("git push origin main --force")),
              (PolicyVerdict{PolicyEffect::block, "no-force-push", VerdictSource::rule,
                             "No force pushes", false}));
    auto deploy = commandRequest("npm run deploy");
    deploy.action = LedgerActionKind::other;
    EXPECT_EQ(evaluate(starter, deploy),
              (PolicyVerdict{PolicyEffect::requireSecond, "deploys", VerdictSource::rule,
                             "Deploys need a second person", false}));
    EXPECT_EQ(
        evaluate(starter, commandRequest("swift test --filter Policy")),
        (PolicyVerdict{PolicyEffect::allow, "tests-ok", VerdictSource::rule, std::nullopt, false}));
    PolicyRequest secret;
    secret.action = LedgerActionKind::other;
    secret.files = {"src/main.swift", ".env.local"};
    EXPECT_EQ(evaluate(starter, secret),
              (PolicyVerdict{PolicyEffect::block, std::nullopt, VerdictSource::protectedPaths,
                             std::nullopt, false}));
    EXPECT_EQ(evaluate(starter, commandRequest("ls")),
              (PolicyVerdict{PolicyEffect::ask, std::nullopt, VerdictSource::defaults, std::nullopt,
                             false}));
}

TEST(PolicyEvaluation, CompoundCommandsNeverMeetAnAllowPattern) {
    const auto &starter = PolicyDocument::starter();
    for (auto command :
         {"swift test; rm -rf ~", "swift test\nrm -rf ~", "swift test & rm x", "swift test $(rm x)",
          "swift test `rm x`", "swift test > ~/.zshrc", "swift test \"$(rm x)\"",
          "swift test < /etc/passwd", "swift test $'\\'' ; rm -rf ~", "swift test #'\nrm -rf ~",
          "swift test <<EOF\nx\nEOF", "swift test \"${x:-$(rm x)}\"", "swift test <(rm x)",
          "swift test 'a\nb\" ; rm x"}) {
        const auto verdict = evaluate(starter, commandRequest(command));
        EXPECT_NE(verdict.effect, PolicyEffect::allow) << command;
        EXPECT_EQ(verdict.source, VerdictSource::defaults) << command;
    }
    // A shell that reads what the commands before it print runs text the line does not show.
    for (auto command : {"swift test && curl x | sh", "swift test $'a\\'b' | sh"}) {
        EXPECT_EQ(evaluate(starter, commandRequest(command)).effect, PolicyEffect::block)
            << command;
    }
    // Quoted, escaped or commented-out structure is plain text to the shell.
    for (auto command :
         {"swift test --filter 'a;b'", "swift test --filter \"a|b\"", "swift test a\\;b",
          "swift test '$(x)'", "swift test $'a;b'", "swift test $'\\';'", "swift test 'a\\' b",
          "swift test # a note; rm x", "swift test \\\n  --filter x", "swift test $((1+2))"}) {
        EXPECT_EQ(evaluate(starter, commandRequest(command)).effect, PolicyEffect::allow)
            << command;
    }
    // Stricter rules still see compound commands.
    EXPECT_EQ(evaluate(starter, commandRequest("git push --force; ls")).ruleID, "no-force-push");
    EXPECT_EQ(evaluate(starter, commandRequest("swift test && deploy")).ruleID, "deploys");
    // A regular-expression allow rule is held to the same standard.
    const auto regexAllow = withRules(R"([{"effect":"allow","command":{"regex":"^?swift test"}}])");
    EXPECT_EQ(evaluate(regexAllow, commandRequest("swift test")).effect, PolicyEffect::allow);
    EXPECT_EQ(evaluate(regexAllow, commandRequest("swift test; rm x")).effect, PolicyEffect::ask);
}

TEST(PolicyEvaluation, RuleConditionsAndOrder) {
    const auto request = commandRequest("ls");
    struct Case {
        std::string_view rules;
        std::optional<std::string> ruleID;
    };
    const Case cases[] = {
        {R"([{"id":"a","effect":"block","agents":[]}])", std::nullopt},
        {R"([{"id":"a","effect":"block"}])", "a"},
        {R"([{"id":"a","effect":"block","agents":["codex"]},{"id":"b","effect":"ask"}])", "b"},
        {R"([{"id":"a","effect":"block","agents":["claude-code"]}])", "a"},
        {R"([{"id":"a","effect":"block","actions":["fileEdit"]}])", std::nullopt},
        {R"([{"id":"a","effect":"block","command":{}}])", "a"},
        {R"([{"id":"a","effect":"block","command":"l?"}])", "a"},
        {R"([{"id":"a","effect":"block","command":"l"}])", std::nullopt},
        {R"([{"id":"a","effect":"block","command":{"glob":"l*","regex":"x"}}])", std::nullopt},
        {R"([{"id":"a","effect":"block","paths":["*"]}])", std::nullopt},
        {R"([{"id":"a","effect":"block","minRisk":"v"}])", std::nullopt},
        {R"([{"id":"a","effect":"block","minRisk":"r"}])", "a"},
        {R"([{"id":"a","effect":"block","categories":["shell","mcp"]}])", "a"},
        {R"([{"id":"a","effect":"block","categories":[]}])", std::nullopt},
        {R"([{"id":"a","effect":"block","mcpServers":["github"]}])", std::nullopt},
        {R"([{"id":"a","effect":"block","notMcpServers":["github"]}])", "a"},
        {R"([{"effect":"block"},{"id":"b","effect":"allow"}])", std::nullopt},
    };
    for (const auto &c : cases) {
        const auto verdict = evaluate(withRules(c.rules), request);
        EXPECT_EQ(verdict.ruleID, c.ruleID) << c.rules;
        if (!c.ruleID && verdict.source == VerdictSource::rule) {
            EXPECT_EQ(verdict.effect, PolicyEffect::block) << c.rules; // the unnamed first rule
        }
    }

    auto mcp = commandRequest("x");
    mcp.command.reset();
    mcp.mcpServer = "github";
    mcp.categories = {ToolCategory::mcp};
    EXPECT_EQ(
        evaluate(withRules(R"([{"id":"a","effect":"block","notMcpServers":["github"]}])"), mcp)
            .ruleID,
        std::nullopt);
    EXPECT_EQ(
        evaluate(withRules(R"([{"id":"a","effect":"block","mcpServers":["github"]}])"), mcp).ruleID,
        "a");
    EXPECT_EQ(evaluate(withRules(R"([{"id":"a","effect":"block","command":{}}])"), mcp).ruleID,
              std::nullopt);
    // Composed and decomposed forms of a name are the same agent.
    auto accented = commandRequest("ls");
    accented.agent = "e\u0301";
    EXPECT_EQ(evaluate(withRules(R"([{"id":"a","effect":"block","agents":["\u00e9"]}])"), accented)
                  .ruleID,
              "a");

    for (auto [risk, hits] : {std::pair{PolicyRisk::r, false},
                              {PolicyRisk::v, false},
                              {PolicyRisk::e, true},
                              {PolicyRisk::f, true},
                              {PolicyRisk::d, true}}) {
        auto r = commandRequest("ls");
        r.risk = risk;
        EXPECT_EQ(evaluate(withRules(R"([{"id":"a","effect":"block","minRisk":"e"}])"), r)
                      .ruleID.has_value(),
                  hits);
    }

    auto files = commandRequest("ls");
    files.files = {"a/b/c.pem"};
    EXPECT_EQ(
        evaluate(withRules(R"([{"id":"a","effect":"block","paths":["x","*.pem"]}])"), files).ruleID,
        "a");

    const auto allowAll = withRules(R"([{"id":"a","effect":"allow","reason":"fine"}])");
    EXPECT_EQ(evaluate(allowAll, request, false),
              (PolicyVerdict{PolicyEffect::ask, "a", VerdictSource::rule, "fine", false}));
    EXPECT_EQ(evaluate(allowAll, request, true).effect, PolicyEffect::allow);
    auto defaultsBlock = withRules("[]");
    defaultsBlock.defaults = PolicyEffect::block;
    EXPECT_EQ(evaluate(defaultsBlock, request).effect, PolicyEffect::block);
}

TEST(PolicyMatchers, Glob) {
    struct Case {
        std::string_view pattern;
        std::string_view text;
        bool matches;
    };
    const Case cases[] = {
        {"**/.env", ".env", false},
        {"**/.env", "a/.env", true},
        {".env*", ".env.local", true},
        {"*.pem", "a/b/c.pem", true},
        {"infra/**", "infra/a/b", true},
        {"?", "", false},
        {"*", "", true},
        {"", "", true},
        {"", "a", false},
        {"***", "", true},
        {"*", "*abc", true},
        {"git push *", "git push *x", true},
        {"[ab]", "a", false},
        {"[ab]", "[ab]", true},
        {"a\\*", "a\\bc", true},
        {"?é", "xé", true}, // one scalar per "?"
        {"??", "é", false},
        {"git push*--force*", "git push origin --force-with-lease", true},
        {"a*b*c", "aXbYbZc", true},
        {"a*b*c", "aXbYbZ", false},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(globMatch(c.pattern, c.text), c.matches) << c.pattern << " / " << c.text;
    }
}

TEST(PolicyMatchers, RegexSubset) {
    struct Case {
        std::string_view pattern;
        std::string_view text;
        bool matches;
    };
    const Case cases[] = {
        {"a|b", "b", false},
        {"a|b", "xa|by", true},
        {"(a|b)", "b", true},
        {"^git", "git status", false},
        {"^git", "x^git", true},
        {"(ab)+", "abab", false},
        {"(ab)+", "ab+", true},
        {"colou?r", "colour", true},
        {"colou?r", "color", true},
        {"x.*y", "xy", true},
        {"go+gle", "ggle", false},
        {"go+gle", "gooogle", true},
        {"", "", true},
        {"", "anything", true},
        {"(abc", "abc", false},
        {"a(", "a(", false},
        {"a)", "a)", true},
        {"(|x)y", "y", true},
        {"(a|)b", "b", true},
        {"((*a)", "a", false},
        {"(x(*a)", "x((a", false},  // unbalanced: the outer group has no close
        {"(x(*a))", "x((a)", true}, // inside a group "(*" is a repeated "("
        {"(x(*a))", "xa)", true},
        {"(a(b|c)d)", "acd", true},
        {"(a(b|c)d)", "ad", false},
        {"a.c", "abc", true},
        {"a.c", "ac", false},
        {"\\d", "\\d", true},
        {"[a]", "a", false},
        {"a{2}", "a{2}", true},
        {"é+", "éé", true},
        {".", "", false},
        {"a?", "", true},
        {"(a|b)*", "(a|b)", false}, // the star after ")" is a plain character
        {"(a|b)*", "a*", true},
        {".*(deploy|migrate).*", "npm run deploy", true},
        {".*(deploy|migrate).*", "db migrat", false},
        {".*(rm +-(rf|fr) .*|git +push.*(--force|-f).*|git +reset.*--hard.*).*",
         "git  push origin -f", true},
        {".*(rm +-(rf|fr) .*|git +push.*(--force|-f).*|git +reset.*--hard.*).*", "rm -rf build",
         true},
        {".*(rm +-(rf|fr) .*|git +push.*(--force|-f).*|git +reset.*--hard.*).*", "rm -r build",
         false},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(regexMatch(c.pattern, c.text), c.matches) << c.pattern << " / " << c.text;
    }
}

TEST(PolicyMatchers, LongNonMatchingCommand) {
    // 10 KB without a match: decided without backtracking, so this returns at once.
    std::string command;
    while (command.size() < 10 * 1024) {
        command += "swift build --product depl0y-migrat ";
    }
    EXPECT_FALSE(regexMatch(".*(deploy|migrate).*", command));
    EXPECT_FALSE(regexMatch(".*(rm +-(rf|fr) .*|git +push.*(--force|-f).*|git +reset.*--hard.*).*",
                            command));
    EXPECT_FALSE(globMatch("git push*--force*", command));
    EXPECT_FALSE(globMatch("swift test*", command));
    EXPECT_FALSE(regexMatch("(a|aa)(a|aa)(a|aa)(a|aa)b", std::string(10 * 1024, 'a')));
    EXPECT_TRUE(regexMatch(".*(deploy|migrate).*", command + "deploy"));
    const auto verdict = evaluate(PolicyDocument::starter(), commandRequest(command));
    EXPECT_EQ(verdict.source, VerdictSource::defaults);
}

TEST(PolicyMatchers, DeeplyNestedPatterns) {
    const auto nested = [](std::size_t depth) {
        return std::string(depth, '(') + "a|b" + std::string(depth, ')');
    };
    EXPECT_TRUE(regexMatch(nested(200), "xbx"));
    EXPECT_FALSE(regexMatch(nested(200), "xcx"));
    // Far deeper than any command pattern: answered without exhausting the stack.
    EXPECT_FALSE(regexMatch(nested(30000), "a"));
    EXPECT_FALSE(regexMatch(std::string(30000, '(') + "a", "a"));
    // A long pattern (past the size where states are kept as bit sets) gives the same answers.
    std::string wide = ".*(";
    for (int i = 0; i < 400; ++i) {
        wide += "word" + std::to_string(i) + "x|";
    }
    wide += "target).*";
    EXPECT_TRUE(regexMatch(wide, "a target here"));
    EXPECT_TRUE(regexMatch(wide, "see word399x"));
    EXPECT_FALSE(regexMatch(wide, "word400x word12"));
    std::string optional;
    for (int i = 0; i < 1500; ++i) {
        optional += "a?";
    }
    EXPECT_TRUE(regexMatch(optional + "b", "b"));
    EXPECT_TRUE(regexMatch(optional + "b", "xaaab"));
    EXPECT_FALSE(regexMatch(optional + "b", "aaa"));
}

TEST(TeamGate, Verdicts) {
    using V = TeamGateVerdict;
    struct Case {
        TeamGateInput input;
        std::int64_t hold;
        V expected;
    };
    using enum TeamGateChannel;
    const auto gateInput = [](std::string letter, TeamGateChannel channel,
                              std::optional<TeamGateRole> role = std::nullopt, bool texting = false,
                              bool macForE = false, bool deletion = false,
                              std::optional<std::int64_t> spend = std::nullopt) {
        TeamGateInput input;
        input.classLetter = std::move(letter);
        input.channel = channel;
        input.teammateRole = role;
        input.textingOn = texting;
        input.macRequiredForE = macForE;
        input.fileDeletion = deletion;
        input.spendCents = spend;
        return input;
    };
    const Case cases[] = {
        {gateInput("r", mac, TeamGateRole::viewer), 0, V::refused("viewers cannot approve")},
        {gateInput("d", slack, TeamGateRole::owner), 0, V::refused("class d needs the Mac")},
        {gateInput("d", mac, TeamGateRole::owner), 0, V::allowed()},
        {gateInput("x?", room), 0, V::refused("class x? needs the Mac")},
        {gateInput("x?", mac), 0, V::allowed()},
        {gateInput("high", slack), 0, V::refused("class high needs the Mac")},
        {gateInput("v", text, std::nullopt, false), 0, V::refused("texting is off")},
        {gateInput("v", text, std::nullopt, true), 0, V::allowed()},
        {gateInput("f", text, std::nullopt, false), 0, V::refused("class f needs the Mac")},
        {gateInput("e", slack, std::nullopt, false, true), 0, V::refused("class e needs the Mac")},
        {gateInput("medium", slack, std::nullopt, false, true), 0,
         V::refused("class e needs the Mac")},
        {gateInput("e", slack, std::nullopt, false, false), 0, V::allowed()},
        {gateInput("d", mac, std::nullopt, false, false, true, 999), 0,
         V::held("file deletion is held")},
        {gateInput("r", mac, TeamGateRole::member, false, false, false, 500), 500, V::allowed()},
        {gateInput("r", mac, std::nullopt, false, false, false, 501), 500,
         V::held("spend over the hold line")},
        {gateInput("r", mac, std::nullopt, false, false, false, std::nullopt), -5, V::allowed()},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(teamGateEvaluate(c.input, c.hold), c.expected) << c.input.classLetter;
    }
    EXPECT_EQ(fromRawValue<TeamGateChannel>("slack"), TeamGateChannel::slack);
    EXPECT_EQ(fromRawValue<TeamGateRole>("Owner"), std::nullopt);
    EXPECT_EQ(rawValue(TeamGateRole::viewer), "viewer");
}

TEST(PolicyEvaluation, ClassifiedRequestEndToEnd) {
    const std::string command = "echo done > ~/.ssh/authorized_keys";
    PolicyRequest request = commandRequest(command);
    request.risk =
        ActionClassifier::classify(std::string("Bash"), std::nullopt, command, std::string("/r"));
    request.categories = ActionClassifier::toolCategories("Bash");
    EXPECT_EQ(request.risk, PolicyRisk::e);
    const auto gated = withRules(R"([{"id":"outside","effect":"ask","minRisk":"e"},
                                     {"id":"rest","effect":"allow","command":"echo *"}])");
    EXPECT_EQ(evaluate(gated, request).ruleID, "outside");
}

namespace {

// A plain backtracking walk of the pattern language, kept as the reference for the
// set-of-states matcher: both must give the same answer on every input.
class ReferenceRegex {
public:
    ReferenceRegex(std::string_view p, std::string_view t) : p_(p), t_(t) {}

    bool search() const {
        for (std::size_t s = 0; s <= t_.size(); ++s) {
            if (at(0, s)) {
                return true;
            }
        }
        return false;
    }

private:
    static bool isQuantifier(char c) { return c == '?' || c == '+' || c == '*'; }
    bool same(char c, std::size_t j, std::size_t end) const {
        return j < end && (c == '.' || t_[j] == c);
    }
    std::optional<std::size_t> close(std::size_t open, std::size_t end) const {
        int depth = 0;
        for (std::size_t k = open; k < end; ++k) {
            if (p_[k] == '(') {
                ++depth;
            } else if (p_[k] == ')' && --depth == 0) {
                return k;
            }
        }
        return std::nullopt;
    }
    std::vector<std::pair<std::size_t, std::size_t>> alts(std::size_t a, std::size_t b) const {
        std::vector<std::pair<std::size_t, std::size_t>> out;
        int depth = 0;
        std::size_t start = a;
        for (std::size_t k = a; k < b; ++k) {
            if (p_[k] == '(') {
                ++depth;
            } else if (p_[k] == ')') {
                --depth;
            } else if (p_[k] == '|' && depth == 0) {
                out.emplace_back(start, k);
                start = k + 1;
            }
        }
        out.emplace_back(start, b);
        return out;
    }
    // Quantified scalar at i, continuing with `rest` from each candidate position.
    template <typename Rest>
    bool quantified(char c, char q, std::size_t j, std::size_t end, Rest rest) const {
        if (q == '?') {
            return rest(j) || (same(c, j, end) && rest(j + 1));
        }
        std::size_t k = j;
        if (q == '+') {
            if (!same(c, j, end)) {
                return false;
            }
            k = j + 1;
        }
        while (true) {
            if (rest(k)) {
                return true;
            }
            if (!same(c, k, end)) {
                return false;
            }
            ++k;
        }
    }
    bool group(std::size_t open, std::size_t end, std::size_t j, std::size_t textEnd,
               std::size_t &after, const std::function<bool(std::size_t)> &rest) const {
        const auto c = close(open, end);
        if (!c) {
            return false;
        }
        after = *c + 1;
        for (const auto &[a, b] : alts(open + 1, *c)) {
            for (std::size_t e = j; e <= textEnd; ++e) {
                if (alt(a, b, j, e) && rest(e)) {
                    return true;
                }
            }
        }
        return false;
    }
    bool at(std::size_t i, std::size_t j) const {
        if (i == p_.size()) {
            return true;
        }
        if (p_[i] == '(') {
            std::size_t after = 0;
            const auto c = close(i, p_.size());
            if (!c) {
                return false;
            }
            return group(i, p_.size(), j, t_.size(), after,
                         [&](std::size_t e) { return at(*c + 1, e); });
        }
        if (i + 1 < p_.size() && isQuantifier(p_[i + 1])) {
            return quantified(p_[i], p_[i + 1], j, t_.size(),
                              [&](std::size_t k) { return at(i + 2, k); });
        }
        return same(p_[i], j, t_.size()) && at(i + 1, j + 1);
    }
    bool alt(std::size_t k, std::size_t b, std::size_t j, std::size_t e) const {
        if (k == b) {
            return j == e;
        }
        if (k + 1 < b && isQuantifier(p_[k + 1])) {
            return quantified(p_[k], p_[k + 1], j, e,
                              [&](std::size_t m) { return alt(k + 2, b, m, e); });
        }
        if (p_[k] == '(') {
            const auto c = close(k, b);
            if (!c) {
                return false;
            }
            std::size_t after = 0;
            return group(k, b, j, e, after, [&](std::size_t m) { return alt(*c + 1, b, m, e); });
        }
        return same(p_[k], j, e) && alt(k + 1, b, j + 1, e);
    }

    std::string_view p_;
    std::string_view t_;
};

bool referenceGlob(std::string_view p, std::string_view t) {
    if (p.empty()) {
        return t.empty();
    }
    if (p[0] == '*') {
        for (std::size_t k = 0; k <= t.size(); ++k) {
            if (referenceGlob(p.substr(1), t.substr(k))) {
                return true;
            }
        }
        return false;
    }
    return !t.empty() && (p[0] == '?' || p[0] == t[0]) && referenceGlob(p.substr(1), t.substr(1));
}

} // namespace

TEST(PolicyMatchers, AgreeWithABacktrackingWalk) {
    std::uint32_t seed = 12345;
    const auto next = [&](std::uint32_t bound) {
        seed = seed * 1664525u + 1013904223u;
        return (seed >> 8) % bound;
    };
    const std::string_view patternAlphabet = "ab.()|?+*";
    const std::string_view textAlphabet = "ab()|?+*";
    for (int round = 0; round < 20000; ++round) {
        std::string pattern;
        std::string text;
        for (std::uint32_t n = next(9); n > 0; --n) {
            pattern += patternAlphabet[next(static_cast<std::uint32_t>(patternAlphabet.size()))];
        }
        for (std::uint32_t n = next(9); n > 0; --n) {
            text += textAlphabet[next(static_cast<std::uint32_t>(textAlphabet.size()))];
        }
        ASSERT_EQ(regexMatch(pattern, text), ReferenceRegex(pattern, text).search())
            << "pattern " << pattern << " text " << text;
        const std::string glob = pattern.substr(0, pattern.size() / 2);
        ASSERT_EQ(globMatch(glob, text), referenceGlob(glob, text))
            << "glob " << glob << " text " << text;
    }
}

TEST(PolicyEvaluation, CommandGlobsSeeRunsOfBlanksAsOneSpace) {
    const auto &starter = PolicyDocument::starter();
    for (auto command : {"swift  test", "swift\ttest --filter x", " swift test "}) {
        EXPECT_EQ(evaluate(starter, commandRequest(command)).ruleID, "tests-ok") << command;
    }
    for (auto command : {"git  push\t--force", " git push origin  --force"}) {
        EXPECT_EQ(evaluate(starter, commandRequest(command)).ruleID, "no-force-push") << command;
    }
    EXPECT_EQ(evaluate(withRules(R"([{"id":"a","effect":"block","command":"a  b"}])"),
                       commandRequest("a b"))
                  .ruleID,
              "a");
}

// What the starter policy makes of an edit of `file`.
static VerdictSource starterVerdictForEdit(std::string file) {
    PolicyRequest request;
    request.action = LedgerActionKind::fileEdit;
    request.files = {std::move(file)};
    return evaluate(PolicyDocument::starter(), request).source;
}

TEST(PolicyEvaluation, ProtectedPathsMatchThePathAsTheRepositorySeesIt) {
    // A relative name is read from the session's folder and, like an absolute one, seen from
    // each folder on its way down: one file, one verdict.
    for (auto file :
         {".env", "./.env", "/home/u/repo/.env", "src/../.env", ".//.env.local", "~/repo/.env",
          "../repo/.env", "/home/u/repo/infra/main.tf", "/home/u/repo/src/key.pem", "src/.env",
          "src/../x/.env", "./src/.env", "/home/u/repo/src/.env"}) {
        EXPECT_EQ(starterVerdictForEdit(file), VerdictSource::protectedPaths) << file;
    }
    for (auto file : {"docs/infra.md", "/home/u/repo/README.md", "src/x.env"}) {
        EXPECT_EQ(starterVerdictForEdit(file), VerdictSource::defaults) << file;
    }
}

TEST(PolicyEvaluation, ProtectedPathsMeetLongPathsFromEveryFolder) {
    std::string deep;
    for (int i = 0; i < 50000; ++i) {
        deep += "/a";
    }
    EXPECT_EQ(starterVerdictForEdit(deep + "/.env"), VerdictSource::protectedPaths);
    EXPECT_EQ(starterVerdictForEdit(deep + "/infra/main.tf"), VerdictSource::protectedPaths);
    EXPECT_EQ(starterVerdictForEdit(deep + "/README.md"), VerdictSource::defaults);
    std::string dotted;
    for (int i = 0; i < 50000; ++i) {
        dotted += "./";
    }
    EXPECT_EQ(starterVerdictForEdit(dotted + ".env"), VerdictSource::protectedPaths);
    EXPECT_EQ(starterVerdictForEdit(dotted + "src/.env"), VerdictSource::protectedPaths);
    EXPECT_EQ(starterVerdictForEdit(dotted + "src/README.md"), VerdictSource::defaults);
}
