/*
 * Builds one filled-in handoff packet for tests to encode, armour and compare.
 */
#pragma once

#include "TarnwickProtocol/Handoff/HandoffPacket.h"

namespace handofftest {

// Reads no clock and draws nothing at random, so each call gives an equal packet. It is returned
// by value, so a test can change its own copy, for instance by lengthening the task.
inline tarnwick::HandoffPacket samplePacket() {
    using namespace tarnwick;
    HandoffPacket p;
    p.schemaVersion = 1;
    p.id = "0123456789ab";
    p.createdAt = 1700000000;
    // Derived from the creation time above, so the two stay one lifetime apart if the constant
    // changes.
    p.expiresAt = 1700000000 + handoffLifetimeSeconds;
    p.task = "Finish the parser rewrite";
    p.repoName = "overbrow";
    p.baseCommit = "0123456789abcdef0123456789abcdef01234567";
    // Ends in the same twelve characters as the id.
    p.branch = std::string(handoffBranchPrefix) + "0123456789ab";
    p.code = {"feature/parser", "89abcdef0123456789abcdef0123456789abcdef",
              CodeLocationKind::teamRemote, "origin"};
    p.diff = {12, {{12, "src/parser.cpp", std::nullopt}, {std::nullopt, "README.md", 3}}, 1, 3};
    p.context = {{{"test run", "ctest -R Parser"}, "The parser tests pass"}};
    p.remaining = {"Handle nested quotes"};
    p.dependencies = {};
    p.contract = {"Keep the public interface"};
    p.receivingInstructions = "Start from the failing test";
    p.fromAgent = AgentKind::claudeCode;
    p.fromSession = "session-1";
    p.reason = HandoffReason::usageLimit;
    p.destination = {AgentKind::codex, DestinationKind::localAgent, std::nullopt, std::nullopt};
    p.senderName = "Ada";
    p.senderKey = "";
    return p;
}

} // namespace handofftest
