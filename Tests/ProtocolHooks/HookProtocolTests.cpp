#include "TarnwickProtocol/Hooks/HookProtocol.h"

#include <gtest/gtest.h>

using namespace tarnwick;

namespace {

JSONValue json(std::string_view text) {
    auto value = JSONValue::parse(text);
    EXPECT_TRUE(value.has_value()) << text;
    return value.value_or(JSONValue());
}

HookEvent parsed(std::string_view frameText) {
    auto event = HookEvent::parse(json(frameText));
    EXPECT_TRUE(event.has_value()) << frameText;
    return event.value_or(HookEvent());
}

} // namespace

TEST(HookEventKind, WireNamesAndDisplayNames) {
    EXPECT_EQ(hookEventKindFromRaw("PermissionRequest"), HookEventKind::permissionRequest);
    EXPECT_EQ(hookEventKindFromRaw("SubagentStop"), HookEventKind::subagentStop);
    EXPECT_EQ(hookEventKindFromRaw("stop"), HookEventKind::other);
    EXPECT_EQ(hookEventKindFromRaw(""), HookEventKind::other);
    EXPECT_EQ(tarnwickName(HookEventKind::postToolUseFailure), "postToolUseFailure");
    EXPECT_EQ(tarnwickName(HookEventKind::other), "other");
    EXPECT_TRUE(isBlockingWait(HookEventKind::permissionRequest));
    EXPECT_FALSE(isBlockingWait(HookEventKind::stop));
    const auto events = hookEvents();
    EXPECT_EQ(events.front(), HookEventKind::sessionStart);
    EXPECT_EQ(events.back(), HookEventKind::subagentStop);
    EXPECT_EQ(allCases<HookEventKind>().size(), 12u);
}

TEST(HookPermissionMode, KnownAndUnknownModes) {
    EXPECT_EQ(HookPermissionMode::fromRaw("default").kind, HookPermissionMode::Kind::defaultMode);
    EXPECT_FALSE(HookPermissionMode::fromRaw("plan").claudeDecidesPermissions());
    EXPECT_TRUE(HookPermissionMode::fromRaw("auto").claudeDecidesPermissions());
    EXPECT_EQ(HookPermissionMode::fromRaw("dontAsk").plainName(), "don't ask");
    EXPECT_EQ(HookPermissionMode::fromRaw("acceptEdits").rawValue(), "acceptEdits");
    const auto odd = HookPermissionMode::fromRaw("Plan");
    EXPECT_EQ(odd, HookPermissionMode::other("Plan"));
    EXPECT_EQ(odd.plainName(), "unknown");
    EXPECT_EQ(odd.rawValue(), "Plan");
    EXPECT_TRUE(odd.claudeDecidesPermissions());
    EXPECT_TRUE(isCodexToken("exec_approval_request"));
    EXPECT_FALSE(isCodexToken("Exec_approval_request"));
}

TEST(HookEventParse, RefusesWhatIsNotAFrame) {
    for (auto text : {"[]", "{}", "{\"event\":[]}", "{\"event\":\"x\"}", "\"event\"", "null"}) {
        EXPECT_EQ(HookEvent::parse(json(text)), std::nullopt) << text;
    }
}

TEST(HookEventParse, EmptyEventHasDefaults) {
    HookEvent expected(HookEventKind::other);
    expected.agent = "claude-code";
    EXPECT_EQ(parsed(R"({"event":{}})"), expected);
}

TEST(HookEventParse, ReadsEveryField) {
    const auto event = parsed(R"({"pid":4242,"tty":"/dev/ttys003","agent":"codex","event":{
        "hook_event_name":"PermissionRequest","session_id":"s1","cwd":"","transcript_path":"/t",
        "tool_name":"Bash","tool_input":{"command":"ls"},"tool_use_id":"u","prompt":"p",
        "message":"m","prompt_id":"pi","message_id":"mi","agent_id":"ai",
        "notification_type":"nt","source":"src","reason":"why","last_assistant_message":"lam",
        "error":"boom","error_type":"et","stop_hook_active":true,
        "permission_suggestions":[1],"permission_mode":"plan","is_subagent":true}})");
    EXPECT_EQ(event.hookEventName, HookEventKind::permissionRequest);
    EXPECT_EQ(event.rawName, "PermissionRequest");
    EXPECT_EQ(event.sessionID, "s1");
    EXPECT_EQ(event.cwd, "");
    EXPECT_EQ(event.transcriptPath, "/t");
    EXPECT_EQ(event.toolName, "Bash");
    EXPECT_EQ(event.toolInput, json(R"({"command":"ls"})"));
    EXPECT_EQ(event.toolUseID, "u");
    EXPECT_EQ(event.prompt, std::nullopt);
    EXPECT_EQ(event.message, std::nullopt);
    EXPECT_EQ(event.isSubagent, std::nullopt);
    EXPECT_EQ(event.promptID, "pi");
    EXPECT_EQ(event.messageID, "mi");
    EXPECT_EQ(event.agentID, "ai");
    EXPECT_EQ(event.notificationType, "nt");
    EXPECT_EQ(event.source, "src");
    EXPECT_EQ(event.reason, "why");
    EXPECT_EQ(event.lastAssistantMessage, "lam");
    EXPECT_EQ(event.errorText, "boom");
    EXPECT_EQ(event.errorType, "et");
    EXPECT_EQ(event.stopHookActive, true);
    EXPECT_EQ(event.permissionSuggestions, json("[1]"));
    EXPECT_EQ(event.permissionMode, HookPermissionMode(HookPermissionMode::Kind::plan));
    EXPECT_EQ(event.pid, 4242u);
    EXPECT_EQ(event.tty, "/dev/ttys003");
    EXPECT_EQ(event.agent, "codex");
}

TEST(HookEventParse, WrongTypesLeaveFieldsAbsent) {
    const auto event = parsed(R"({"agent":"","tty":5,"event":{"hook_event_name":7,
        "session_id":"","stop_hook_active":"true","tool_input":null,"cwd":3}})");
    EXPECT_EQ(event.hookEventName, HookEventKind::other);
    EXPECT_EQ(event.rawName, std::nullopt);
    EXPECT_EQ(event.sessionID, std::nullopt);
    EXPECT_EQ(event.stopHookActive, std::nullopt);
    EXPECT_EQ(event.toolInput, JSONValue());
    EXPECT_EQ(event.cwd, std::nullopt);
    EXPECT_EQ(event.tty, std::nullopt);
    EXPECT_EQ(event.agent, "claude-code");
    EXPECT_EQ(parsed(R"({"event":{"hook_event_name":"stop"}})").rawName, "stop");
    EXPECT_EQ(parsed(R"({"event":{}})").toolInput, std::nullopt);
}

TEST(HookEventParse, ProcessIdsAndTerminals) {
    struct Case {
        const char *pid;
        std::optional<std::uint32_t> expected;
    };
    for (const Case &c : {Case{"-1", std::nullopt}, Case{"4294967296", std::nullopt},
                          Case{"4294967295", 4294967295u}, Case{"0", 0u},
                          Case{"12.0", std::nullopt}, Case{"\"12\"", std::nullopt}}) {
        EXPECT_EQ(parsed(std::string("{\"pid\":") + c.pid + ",\"event\":{}}").pid, c.expected)
            << c.pid;
    }
    struct TtyCase {
        const char *tty;
        std::optional<std::string> expected;
    };
    for (const TtyCase &c :
         {TtyCase{"?", std::nullopt}, TtyCase{" ?? ", std::nullopt},
          TtyCase{"\\t?\\t", std::nullopt}, TtyCase{"?\\n", std::string("?\n")},
          TtyCase{"/dev/ttys001 ", std::string("/dev/ttys001 ")}, TtyCase{"", std::string()}}) {
        EXPECT_EQ(parsed(std::string("{\"tty\":\"") + c.tty + "\",\"event\":{}}").tty, c.expected)
            << c.tty;
    }
}

TEST(HookFrame, FixedOuterOrderCanonicalEvent) {
    EXPECT_EQ(hookFrame(12, "/dev/tty\"1", "co\\dex", json(R"({"b":1, "a":[true, null]})")),
              "{\"pid\":12,\"tty\":\"/dev/tty\\\"1\",\"agent\":\"co\\\\dex\","
              "\"event\":{\"a\":[true,null],\"b\":1}}\n");
    const auto line = hookFrame(7, "?", "claude-code", json(R"({"hook_event_name":"Stop"})"));
    const auto event = HookEvent::parse(json(line));
    ASSERT_TRUE(event);
    EXPECT_EQ(event->pid, 7u);
    EXPECT_EQ(event->tty, std::nullopt);
    EXPECT_EQ(event->hookEventName, HookEventKind::stop);
}

TEST(HookText, FlattenAndTruncate) {
    EXPECT_EQ(flatten("  a\n\t  b  "), "a b");
    EXPECT_EQ(flatten(" \n\t\u3000"), "");
    EXPECT_EQ(flatten("x\u00A0\u2028y\r\nz"), "x y z");
    EXPECT_EQ(flatten(""), "");
    EXPECT_EQ(truncateChars("héllo", 0), "");
    EXPECT_EQ(truncateChars("héllo", 10), "héllo");
    EXPECT_EQ(truncateChars("héllo", 2), "hé");
    // Scalars, not characters: the combining accent is cut off.
    EXPECT_EQ(prefixChars("e\u0301x", 1), "e");
    EXPECT_EQ(truncateChars("abc", -3), "");
}

TEST(HookDecisionReply, ExactBytes) {
    struct Case {
        HookDecision decision;
        std::string_view line;
    };
    const Case cases[] = {
        {HookDecision::allow(),
         R"({"hookSpecificOutput":{"decision":{"behavior":"allow"},"hookEventName":"PermissionRequest"}})"},
        {HookDecision::allowAlways("Bash"),
         R"({"hookSpecificOutput":{"decision":{"behavior":"allow","updatedPermissions":[{"behavior":"allow","destination":"session","rules":[{"toolName":"Bash"}],"type":"addRules"}]},"hookEventName":"PermissionRequest"}})"},
        {HookDecision::deny(),
         R"({"hookSpecificOutput":{"decision":{"behavior":"deny","interrupt":false},"hookEventName":"PermissionRequest"}})"},
        {HookDecision::deny(" \n "),
         R"({"hookSpecificOutput":{"decision":{"behavior":"deny","interrupt":false,"message":""},"hookEventName":"PermissionRequest"}})"},
        {HookDecision::deny("  no\nway \"x\"\t"),
         R"({"hookSpecificOutput":{"decision":{"behavior":"deny","interrupt":false,"message":"no\nway \"x\""},"hookEventName":"PermissionRequest"}})"},
        {HookDecision::answerQuestions({{"Q2", "a"}, {"Q1", "b"}, {"Q2", "c"}}),
         R"({"hookSpecificOutput":{"decision":{"answers":{"Q1":"b","Q2":"c"}},"hookEventName":"PermissionRequest"}})"},
        {HookDecision::answerQuestions({}),
         R"({"hookSpecificOutput":{"decision":{"answers":{}},"hookEventName":"PermissionRequest"}})"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(c.decision.reply(), c.line);
    }
}

TEST(HookDecisionReply, DenyMessageCapAndStopReply) {
    const std::string longReason(1500, 'x');
    EXPECT_EQ(sanitizeDenyMessage(longReason), std::string(1000, 'x'));
    EXPECT_EQ(sanitizeDenyMessage("\u2003 a \n b \u00A0"), "a \n b");
    // The cap is applied after trimming, so the kept text may end in white space.
    EXPECT_EQ(sanitizeDenyMessage(std::string(999, 'y') + "  z"), std::string(999, 'y') + " ");

    EXPECT_EQ(
        stopReply(""),
        R"({"decision":"block","reason":"The user queued this follow-up while you were working. Do it next:"})");
    EXPECT_EQ(
        stopReply("say \"hi\"\n"),
        R"({"decision":"block","reason":"The user queued this follow-up while you were working. Do it next:say \"hi\"\n"})");
    EXPECT_EQ(stopReplyLead.size(), 66u);
}

TEST(HookDecisionReply, Equality) {
    EXPECT_EQ(HookDecision::deny(), HookDecision::deny(std::nullopt));
    EXPECT_NE(HookDecision::deny(), HookDecision::deny(""));
    EXPECT_NE(HookDecision::answerQuestions({{"a", "1"}, {"b", "2"}}),
              HookDecision::answerQuestions({{"b", "2"}, {"a", "1"}}));
    EXPECT_NE(HookDecision::allow(), HookDecision::allowAlways(""));
}

TEST(HookReplyParse, ReadsBackRepliesAndSummaries) {
    const auto allow = HookReply::parse(HookDecision::allow().reply());
    ASSERT_TRUE(allow);
    EXPECT_EQ(allow->behavior(), "allow");
    EXPECT_EQ(allow->decisionSummary(), "allow");
    EXPECT_FALSE(allow->isStopBlock());
    EXPECT_EQ(allow->hookSpecificOutput->hookEventName, "PermissionRequest");

    const auto deny = HookReply::parse(HookDecision::deny("no").reply());
    ASSERT_TRUE(deny);
    EXPECT_EQ(deny->decisionSummary(), "deny");
    EXPECT_EQ(deny->message(), "no");

    const auto stop = HookReply::parse(stopReply("next"));
    ASSERT_TRUE(stop);
    EXPECT_TRUE(stop->isStopBlock());
    EXPECT_EQ(stop->decisionSummary(), "stop-block");
    EXPECT_EQ(stop->hookSpecificOutput, std::nullopt);

    const auto answers = HookReply::parse(HookDecision::answerQuestions({{"q", "a"}}).reply());
    ASSERT_TRUE(answers && answers->answers());
    EXPECT_EQ(answers->decisionSummary(), "other");

    const auto odd = HookReply::parse(
        R"({"hookSpecificOutput":{"decision":{"behavior":"maybe"}},"decision":"block"})");
    ASSERT_TRUE(odd);
    EXPECT_EQ(odd->decisionSummary(), "stop-block");

    EXPECT_EQ(HookReply::parse("not json"), std::nullopt);
    EXPECT_EQ(HookReply::parse("[1]"), std::nullopt);
    EXPECT_EQ(HookReply::parse("{}"), HookReply{});
    const auto stringOutput = HookReply::parse(R"({"hookSpecificOutput":"x","reason":5})");
    ASSERT_TRUE(stringOutput);
    EXPECT_EQ(*stringOutput, HookReply{});
}

TEST(BatchKeys, GroupingOfToolCalls) {
    EXPECT_EQ(denialText(std::nullopt), "The user did not approve this.");
    EXPECT_EQ(denialText(std::string()), "The user did not approve this and replied: ");
    EXPECT_EQ(denialText(std::string("no")), "The user did not approve this and replied: no");

    const auto twoLines = json(R"({"command":"ls\nrm x"})");
    EXPECT_FALSE(isBatchable("Bash", twoLines));
    EXPECT_EQ(batchKey("Bash", twoLines), (BatchKey{"Bash", "Bash"}));
    EXPECT_FALSE(isBatchable("Bash", json(R"({"command":"ls\r"})")));
    EXPECT_FALSE(isBatchable("Bash", json("{}")));
    EXPECT_FALSE(isBatchable("AskUserQuestion", json("{}")));
    EXPECT_FALSE(isBatchable("Edit", std::nullopt));

    const auto a = batchKey("Bash", json(R"({"command":"ls","description":"one"})"));
    const auto b = batchKey("Bash", json(R"({"description":"two","command":"ls"})"));
    EXPECT_EQ(a, b);
    // Upper-case SHA-256 of the canonical text {"command":"ls"}.
    EXPECT_EQ(a.normalizedArgs, "4CF29611A66934862F29ACFCC817E30B905C1AB73D5E65831413EB6B454D49DB");
    EXPECT_EQ(a.normalizedArgs.size(), 64u);
    EXPECT_EQ(a.normalizedArgs.find_first_of("abcdef"), std::string::npos);

    EXPECT_EQ(batchKey("Edit", json(R"({"a":1,"b":2})")),
              batchKey("Edit", json(R"({ "b" : 2 , "a" : 1 })")));
    EXPECT_NE(batchKey("Edit", json(R"({"a":1,"b":2})")), batchKey("Edit", json(R"({"a":1})")));
}
