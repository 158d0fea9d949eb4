#pragma once

// A session rule: the user's always-allow for one exact Bash command of Claude Code, limited
// to the agent's current session. Decides whether one may be offered for a held request,
// words the refusal, builds the reply line that adds the rule, and holds the texts shown
// around it. Everything here is pure.

#include "TarnwickProtocol/Policy/PolicyEvaluation.h"

#include <optional>
#include <string>
#include <string_view>

namespace overbrow {

enum class SessionGrantRefusal {
    noPolicyVerdict,
    policyBlocks,
    policyRequiresSecond,
    unsupportedAgent,
    unsupportedTool,
    noCommand,
    sandboxDisabled,
    commandNotDisplayable,
    commandHasWildcard,
    commandTooLong,
    commandContainsSecret,
};

// The text the views show for a refusal.
std::string sessionGrantRefusalReason(SessionGrantRefusal refusal);

struct SessionGrantOffer;

struct SessionGrant {
    std::string toolName;
    std::string ruleContent;

    static constexpr std::size_t maxRuleLength = 200;
    static constexpr std::string_view scopeNote =
        "Allows exactly this command text until the agent session ends, from any directory "
        "and with any run options; the saved policy is not asked again for it.";

    // The rule as it will be added: Bash(git status).
    std::string disclosure() const;

    // Checks, in order, that the verdict neither blocks nor asks for a second approval, that
    // the request is a Claude Code Bash call whose command can be shown exactly, has no
    // wildcard, fits the length and holds no secret. The command is never rewritten.
    static SessionGrantOffer offer(std::string_view agent,
                                   const std::optional<std::string> &toolName,
                                   std::string_view payloadJSON,
                                   const std::optional<tarnwick::PolicyVerdict> &verdict);

    // The permission reply that allows the call and adds the rule to the session's
    // permissions; canonical JSON without the line feed.
    std::string replyLine() const;

    bool operator==(const SessionGrant &) const = default;
};

// Either a grant that may be offered or the reason none may.
struct SessionGrantOffer {
    std::optional<SessionGrant> grant;
    std::optional<SessionGrantRefusal> refusal;

    static SessionGrantOffer offered(SessionGrant grant) { return {std::move(grant), {}}; }
    static SessionGrantOffer notOffered(SessionGrantRefusal refusal) { return {{}, refusal}; }
    bool isOffered() const { return grant.has_value(); }

    bool operator==(const SessionGrantOffer &) const = default;
};

namespace SessionGrantCopy {
inline constexpr std::string_view ruleLabel =
    "SESSION RULE \u2014 exactly what \"Always\" would send";
inline constexpr std::string_view offerTitle = "Always: this command (session)";
inline constexpr std::string_view confirmTitle = "Confirm: always allow this exact command";
inline constexpr std::string_view hintWithGrant =
    "Return: approve once \u00b7 Option-Return: always allow this exact command this session "
    "\u00b7 N: deny \u00b7 Y: approve once";
inline constexpr std::string_view hintWithoutGrant =
    "Return: approve once \u00b7 N: deny \u00b7 Y: approve once";
inline constexpr std::string_view peekHint =
    "Return: allow once \u00b7 N: deny \u00b7 Y: allow once \u00b7 session allow: open the "
    "notch to see the exact rule";
std::string hint(const SessionGrantOffer &offer);
// "No session allow: " + the refusal's reason + ".".
std::string unavailable(SessionGrantRefusal refusal);
} // namespace SessionGrantCopy

} // namespace overbrow
