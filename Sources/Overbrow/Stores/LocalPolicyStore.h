#pragma once

// The owner of the user's policy document, "policy.json" in the application folder. It reads
// the file afresh for everyone who needs the policy in force (the starter policy stands in for
// a missing or invalid file), validates text with exact messages before it is saved, copies
// the previous file aside, writes the new text atomically and owner-only, and evaluates one
// hand-entered tool call as the hook socket server would. It keeps nothing in memory. A file
// that is there but cannot be used is never taken for a missing one: the load says why.

#include "Overbrow/Intake/IntakeTypes.h"

#include "TarnwickProtocol/Hooks/HookProtocol.h"
#include "TarnwickProtocol/Policy/Policy.h"
#include "TarnwickProtocol/Policy/PolicyEvaluation.h"

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace overbrow {

struct PolicyValidationFailure {
    std::string message;
    bool operator==(const PolicyValidationFailure &) const = default;
};

class LocalPolicyStore {
public:
    enum class Source { file, starter };

    struct Loaded {
        tarnwick::PolicyDocument document;
        Source source = Source::starter;
        std::optional<std::string> fileError;
        // The same in short, for what the starter judged in its place: "policy.json could not
        // be read: " or "policy.json failed validation: " and the reason.
        std::optional<std::string> fileProblem;
        bool operator==(const Loaded &) const = default;
    };

    struct SaveOutcome {
        bool saved = false;
        std::optional<std::string> backupPath;
        std::string message;
        bool operator==(const SaveOutcome &) const = default;
    };

    explicit LocalPolicyStore(std::filesystem::path baseURL) : baseURL_(std::move(baseURL)) {}

    // The store on the application folder.
    static const LocalPolicyStore &defaultStore();

    const std::filesystem::path &baseURL() const { return baseURL_; }
    std::filesystem::path policyURL() const { return baseURL_ / "policy.json"; }

    // Reads the file every time; never fails.
    Loaded load() const;

    static std::expected<tarnwick::PolicyDocument, PolicyValidationFailure>
    validate(std::string_view text);
    static std::vector<std::string> matcherProblems(const tarnwick::CommandMatcher &matcher);
    static bool parenthesesBalanced(std::string_view text);

    // Never throws; the outcome's message is the one line the user sees.
    SaveOutcome save(std::string_view text, IntakeTime now) const;
    SaveOutcome resetToStarter(IntakeTime now) const;

    // "policy.json.notch-backup-" and the local time as yyyyMMddHHmmss.
    static std::string backupName(IntakeTime now);
    // Through ".<name>.tmp-<UUID>" in the destination's folder, mode 0600.
    static std::expected<void, std::string> atomicWrite(std::string_view bytes,
                                                        const std::filesystem::path &destination);

    // The verdict on one hand-entered tool call and the risk class it was judged with: those
    // the hook socket server gives a held request of the same tool, command and files.
    struct Judgement {
        tarnwick::PolicyVerdict verdict;
        tarnwick::PolicyRisk risk = tarnwick::PolicyRisk::d;
        bool operator==(const Judgement &) const = default;
    };
    static Judgement evaluate(std::string_view tool, std::string_view command,
                              const std::vector<std::string> &files,
                              const tarnwick::PolicyDocument &document);
    // The permission request that an agent would send for the call: agent "you", the tool
    // (none when empty), the trimmed command, and the files.
    static tarnwick::HookEvent handEnteredCall(std::string_view tool, std::string_view command,
                                               const std::vector<std::string> &files);

    static std::string_view sourceName(Source source) {
        return source == Source::file ? "file" : "starter";
    }

private:
    std::filesystem::path baseURL_;
};

} // namespace overbrow
