/*
 * The nested structs are plain values that together make up a `HandoffPacket`, and each turns
 * itself into JSON through `json()`. A signer stamps its key into the packet, signs
 * `signingBytes()` and stores the result in `signature`. A receiver gets the packet back from
 * `decode` and passes it to `HandoffSigner::verify`, which rebuilds the same bytes from the
 * fields. Changing a signed packet in any field other than `signature` therefore calls for signing
 * it again.
 */
#pragma once

// A handoff packet: one piece of unfinished work passed from one coding agent to another,
// with its JSON form, canonical bytes, size-capped decoder and armoured text form.

#include "TarnwickProtocol/Core/CanonicalJSON.h"
#include "TarnwickProtocol/Core/EnumText.h"

#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarnwick {

inline constexpr std::int64_t handoffCurrentSchemaVersion = 1;
// 7 * 24 * 3600, in the same unit as `createdAt` and `expiresAt`: a packet created at 1000 and
// given this lifetime expires at 605800.
inline constexpr double handoffLifetimeSeconds = 604800; // seven days
// 96 * 1024. The limit is inclusive, so 98304 bytes still fit and 98305 do not.
// `HandoffCaps::encodedBytes` repeats the number as an int, and the two must change together.
inline constexpr std::size_t handoffMaxEncodedBytes = 98304;
inline constexpr std::string_view handoffBranchPrefix = "tarnwick/handoff/";
inline constexpr std::string_view handoffKeychainService = "app.tarnwick.notch.handoff";
inline constexpr std::string_view handoffKeychainAccount = "signing-key";

// Wire texts in ordinal order; reading them is exact and case-sensitive.
enum class AgentKind { claudeCode, codex, gemini, cursor, copilot, other };
// Texts pair with enumerators by position alone, so an enumerator inserted in the middle needs its
// text at the same index. The array size must grow too: with a larger size and a forgotten text,
// the last entry would silently be an empty view.
template <> struct VocabularyTexts<AgentKind> {
    static constexpr std::array<std::string_view, 6> texts{"claudeCode", "codex",   "gemini",
                                                           "cursor",     "copilot", "other"};
};

enum class HandoffReason { finished, stuck, failed, usageLimit, rateLimit, contextFull, manual };
// Ordinals count from 0, so `usageLimit` is 3 and reads `texts[3]`.
template <> struct VocabularyTexts<HandoffReason> {
    static constexpr std::array<std::string_view, 7> texts{
        "finished", "stuck", "failed", "usageLimit", "rateLimit", "contextFull", "manual"};
};

enum class DestinationKind { localAgent, teammate };
template <> struct VocabularyTexts<DestinationKind> {
    static constexpr std::array<std::string_view, 2> texts{"localAgent", "teammate"};
};

enum class CodeLocationKind { thisMac, teamRemote };
template <> struct VocabularyTexts<CodeLocationKind> {
    static constexpr std::array<std::string_view, 2> texts{"thisMac", "teamRemote"};
};

enum class HandoffVendor { anthropic, openAI, google, cursor, github, other };
// These texts differ from the enumerator names (`other` is "another company"), so neither can be
// derived from the other.
template <> struct VocabularyTexts<HandoffVendor> {
    static constexpr std::array<std::string_view, 6> texts{
        "Anthropic", "OpenAI", "Google", "Cursor", "GitHub", "another company"};
};

enum class SecretFindingKind {
    privateKey,
    awsKey,
    githubToken,
    gitlabToken,
    slackToken,
    stripeKey,
    anthropicKey,
    openAIKey,
    googleKey,
    npmToken,
    jwt,
    urlPassword,
    assignedSecret,
    envFile,
    keyFile,
    binaryFile
};
// Sixteen kinds and sixteen texts, laid out in rows that do not follow the enum's one-per-line
// form. Count when editing: `jwt` is ordinal 10 and must stay at `texts[10]`.
template <> struct VocabularyTexts<SecretFindingKind> {
    static constexpr std::array<std::string_view, 16> texts{
        "privateKey",     "awsKey",    "githubToken", "gitlabToken", "slackToken", "stripeKey",
        "anthropicKey",   "openAIKey", "googleKey",   "npmToken",    "jwt",        "urlPassword",
        "assignedSecret", "envFile",   "keyFile",     "binaryFile"};
};

// The error side of every `fromObject`, `fromJSON` and `decode` result. It has no
// `VocabularyTexts` table; its text comes from `name()`.
enum class HandoffPacketError {
    tooLarge,
    secretsFound,
    unsupportedVersion,
    badSignature,
    expired,
    wrongRecipient,
    crossTeam
};
std::string_view name(HandoffPacketError e);

struct HandoffEvidence {
    std::string label;
    std::string target;
    JSONValue json() const;
    static std::expected<HandoffEvidence, HandoffPacketError> fromObject(const JSONObject &o);
    bool operator==(const HandoffEvidence &) const = default;
};

struct HandoffClaim {
    HandoffEvidence evidence;
    std::string text;
    JSONValue json() const;
    static std::expected<HandoffClaim, HandoffPacketError> fromObject(const JSONObject &o);
    bool operator==(const HandoffClaim &) const = default;
};

// An absent count is not the same as zero: the defaulted comparison treats an empty `added` and an
// `added` of 0 as different.
struct HandoffFileStat {
    std::optional<std::int64_t> added;
    std::string path;
    std::optional<std::int64_t> removed;
    JSONValue json() const;
    static std::expected<HandoffFileStat, HandoffPacketError> fromObject(const JSONObject &o);
    bool operator==(const HandoffFileStat &) const = default;
};

// The totals are stored, not summed from `files`, and nothing in the type keeps them in step. Code
// that changes the list must set `added`, `removed` and `omittedFiles` itself.
struct HandoffDiffSummary {
    std::int64_t added = 0;
    std::vector<HandoffFileStat> files;
    std::int64_t omittedFiles = 0;
    std::int64_t removed = 0;
    JSONValue json() const;
    static std::expected<HandoffDiffSummary, HandoffPacketError> fromObject(const JSONObject &o);
    bool operator==(const HandoffDiffSummary &) const = default;
};

// `kind` does not force any of the optional members to be present. A default value is a
// `localAgent` destination with no agent, so test each optional before reading it.
struct HandoffDestination {
    std::optional<AgentKind> agent;
    DestinationKind kind = DestinationKind::localAgent;
    std::optional<std::string> memberID;
    std::optional<std::string> teamID;
    JSONValue json() const;
    static std::expected<HandoffDestination, HandoffPacketError> fromObject(const JSONObject &o);
    bool operator==(const HandoffDestination &) const = default;
};

// `branch` here is separate from `HandoffPacket::branch`; setting one leaves the other as it was.
struct HandoffCodeLocation {
    std::string branch;
    std::string commit;
    CodeLocationKind kind = CodeLocationKind::thisMac;
    std::optional<std::string> remoteName;
    JSONValue json() const;
    static std::expected<HandoffCodeLocation, HandoffPacketError> fromObject(const JSONObject &o);
    bool operator==(const HandoffCodeLocation &) const = default;
};

// Vocabulary only: nothing in the system creates one.
struct HandoffSecretFinding {
    SecretFindingKind kind = SecretFindingKind::privateKey;
    std::string location;
    std::optional<std::int64_t> line;
    // Output only: unlike the structs above, this one has no `fromObject` to read the JSON back.
    JSONValue json() const;
    bool operator==(const HandoffSecretFinding &) const = default;
};

struct HandoffPacket {
    std::int64_t schemaVersion = handoffCurrentSchemaVersion;
    std::string id;
    double createdAt = 0;
    // Both times default to 0, so a packet whose times were never set has a lifetime of 0 and
    // counts as expired for any clock reading from 0 up.
    double expiresAt = 0;
    std::string task;
    std::string repoName;
    std::string baseCommit;
    std::string branch;
    HandoffCodeLocation code;
    HandoffDiffSummary diff;
    std::vector<HandoffClaim> context;
    std::vector<std::string> remaining;
    std::vector<std::string> dependencies;
    std::vector<std::string> contract;
    std::string receivingInstructions;
    AgentKind fromAgent = AgentKind::other;
    std::string fromSession;
    HandoffReason reason = HandoffReason::manual;
    HandoffDestination destination;
    std::string senderName;
    // Base64 of the signer's public key. It is part of the signed bytes, so it has to be set
    // before they are built.
    std::string senderKey;
    // Verification treats an empty string like an absent value: both mean unsigned.
    std::optional<std::string> signature;

    // The JSON object; `signature` only when present.
    JSONValue json() const;
    // The UTF-8 bytes of the canonical JSON text.
    std::string encoded() const;
    // encoded() of the packet without its signature: what the signature covers.
    std::string signingBytes() const;
    // True from `expiresAt` on; false when either time is NaN.
    bool isExpired(double nowSeconds) const;
    // Not clamped: 1000 and 605800 give 604800, but an `expiresAt` before `createdAt` gives a
    // negative number, and NaN in either gives NaN.
    double lifetimeSeconds() const { return expiresAt - createdAt; }
    std::string armored(std::string_view nonce) const;

    // Reads a packet object; accepts any integer schema version.
    static std::expected<HandoffPacket, HandoffPacketError> fromJSON(const JSONValue &value);
    // Reads at most handoffMaxEncodedBytes bytes of UTF-8 JSON of schema version 1 that names
    // no member twice.
    static std::expected<HandoffPacket, HandoffPacketError> decode(std::string_view bytes);

    // Compares the signature too, so a signed packet differs from its unsigned original. A packet
    // with a NaN time is not equal even to itself.
    bool operator==(const HandoffPacket &) const = default;
};

struct HandoffCaps {
    // Only a holder for constants; no object of it can be made.
    HandoffCaps() = delete;
    // Characters are user-perceived characters, counts are list elements, sizes bytes.
    static constexpr int task = 4000;
    static constexpr int claims = 24;
    static constexpr int claimText = 400;
    static constexpr int listItems = 20;
    static constexpr int listItem = 300;
    static constexpr int contractClauses = 10;
    static constexpr int instructions = 2000;
    // The caps on single fields do not add up to the cap on the whole: 200 paths of 512 characters
    // are at least 102400 bytes, already above 98304. The encoded size needs its own check.
    static constexpr int diffFiles = 200;
    static constexpr int pathLength = 512;
    static constexpr int senderName = 80;
    static constexpr int encodedBytes = 98304;
    // 8 * 1024 * 1024.
    static constexpr int scannableDiffBytes = 8388608;

    // Exactly 40 characters, each 0-9 or a-f.
    static bool isCommit(std::string_view text);
};

} // namespace tarnwick
