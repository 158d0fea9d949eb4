/*
 * Turns policy.json into a policy document, writes edited text back, and judges a typed-in tool
 * call. Loading and saving both pass through validate, so the same rules decide what may be used
 * and what may be stored. A save keeps a fixed order: validate, make the folder, copy the old file
 * aside, replace it; a failure before the last step leaves the old policy where it was. Judging a
 * call does not read the file, because the caller hands in the document. An object holds just its
 * folder path, so calls on it share state through the disk alone.
 */
#include "Overbrow/Stores/LocalPolicyStore.h"

#include "Overbrow/Intake/HookSink.h"
#include "Overbrow/Stores/LocalPaths.h"
#include "Overbrow/Stores/StoreFiles.h"

#include "TarnwickProtocol/Core/UnicodeText.h"

#include <QUuid>

#include <ctime>

#include <sys/stat.h>

namespace overbrow {

namespace {

constexpr std::string_view notADocument =
    "not a policy document (bad JSON shape, or unknown effect / risk / action spelling)";

// Copies the previous policy to a backup name that must not exist yet; the copy is private.
std::expected<void, StoreFiles::FileError> copyToNewFile(const std::filesystem::path &from,
                                                         const std::filesystem::path &to) {
    // A policy.json that is a link to an existing file is refused here, which ends the save before
    // anything is replaced.
    const auto bytes = StoreFiles::readWhole(from, StoreFiles::Links::refuse);
    if (!bytes)
        return std::unexpected(bytes.error());
    // The text of the error is rebuilt to name the target, but its code is carried over: save
    // tests that code for file_exists to decide whether to try another name.
    if (auto copied = StoreFiles::writeNewFile(to, *bytes); !copied)
        return std::unexpected(
            StoreFiles::FileError::of(copied.error().code.value(), "cannot copy to", to));
    return {};
}

} // namespace

// Built on the first call and kept for the life of the process, so the root is resolved once and a
// later change of the environment does not move the store.
const LocalPolicyStore &LocalPolicyStore::defaultStore() {
    static const LocalPolicyStore store{LocalPaths::vantrelRoot()};
    return store;
}

LocalPolicyStore::Loaded LocalPolicyStore::load() const {
    // One constant feeds both the read and the wording of its failure, so the reason given fits
    // the way the file was opened.
    constexpr auto links = StoreFiles::Links::refuse;
    const auto bytes = StoreFiles::readWhole(policyURL(), links);
    if (!bytes) {
        // Only a missing file leaves the starter in force without a word: a file that is
        // there but cannot be read (a link, a folder, no permission) says why it is not used.
        if (bytes.error().code == std::errc::no_such_file_or_directory)
            return {tarnwick::PolicyDocument::starter(), Source::starter, std::nullopt,
                    std::nullopt};
        const std::string reason = FileReads::reason(bytes.error().code.value(), links);
        return {tarnwick::PolicyDocument::starter(), Source::starter,
                "policy.json could not be read \u2014 showing the starter policy instead: " +
                    reason,
                "policy.json could not be read: " + reason};
    }
    // The bytes are repaired as UTF-8 first, so the parser and the messages built from its errors
    // work on the repaired text.
    auto document = validate(tarnwick::text::repairUTF8(*bytes));
    if (document)
        return {std::move(*document), Source::file, std::nullopt, std::nullopt};
    return {tarnwick::PolicyDocument::starter(), Source::starter,
            "policy.json failed validation \u2014 showing the starter policy instead: " +
                document.error().message,
            "policy.json failed validation: " + document.error().message};
}

std::expected<tarnwick::PolicyDocument, PolicyValidationFailure>
LocalPolicyStore::validate(std::string_view text) {
    // Text of nothing but whitespace gets its own message here instead of the parser's.
    if (tarnwick::text::trimmedWhitespaceAndNewlines(text).empty())
        return std::unexpected(
            PolicyValidationFailure{"empty document \u2014 expected {\"version\":1, \u2026}"});
    const auto value = tarnwick::JSONValue::parse(text);
    if (!value)
        return std::unexpected(
            PolicyValidationFailure{"not valid JSON: " + value.error().description()});
    // A failed conversion carries no detail into the message, so one fixed sentence covers a wrong
    // shape and an unknown spelling alike.
    auto document = tarnwick::PolicyDocument::fromJSON(*value);
    if (!document)
        return std::unexpected(PolicyValidationFailure{std::string(notADocument)});
    // Problems of all rules are gathered before failing, so the user can mend them in one pass.
    // Rules are numbered from 1: an empty glob in rules[1] with the id "x" reads "rule 2 (x):
    // empty glob pattern", and further problems follow after "; ".
    std::string problems;
    for (std::size_t i = 0; i < document->rules.size(); ++i) {
        const auto &rule = document->rules[i];
        if (!rule.command)
            continue;
        for (const std::string &problem : matcherProblems(*rule.command)) {
            if (!problems.empty())
                problems += "; ";
            problems +=
                "rule " + std::to_string(i + 1) + " (" + rule.id.value_or("unid") + "): " + problem;
        }
    }
    if (!problems.empty())
        return std::unexpected(PolicyValidationFailure{std::move(problems)});
    return std::move(*document);
}

// Glob and regex are checked independently, so one matcher can yield a problem for each. An absent
// pattern is fine; a pattern that is present but empty is a problem. The parentheses are looked at
// only when the regex has text.
std::vector<std::string>
LocalPolicyStore::matcherProblems(const tarnwick::CommandMatcher &matcher) {
    std::vector<std::string> problems;
    if (matcher.glob && matcher.glob->empty())
        problems.emplace_back("empty glob pattern");
    if (!matcher.regex)
        return problems;
    if (matcher.regex->empty())
        problems.emplace_back("empty regex pattern");
    else if (!parenthesesBalanced(*matcher.regex))
        problems.emplace_back(
            "regex has unbalanced parentheses (the supported subset needs balanced groups)");
    return problems;
}

// Tracks the nesting depth and stops as soon as it drops below zero, so ")(" fails at its first
// character although the counts match. "(a" ends at depth 1 and fails too; text without
// parentheses passes.
bool LocalPolicyStore::parenthesesBalanced(std::string_view text) {
    long depth = 0;
    for (char c : text) {
        if (c == '(')
            ++depth;
        else if (c == ')' && --depth < 0)
            return false;
    }
    return depth == 0;
}

// The time zone is reloaded first because localtime_r, unlike localtime, need not do so itself.
// The stamp has a resolution of one second, so names can repeat and save has to cope with that.
std::string LocalPolicyStore::backupName(IntakeTime now) {
    ::tzset();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    std::tm local{};
    ::localtime_r(&seconds, &local);
    // A four-digit year gives 14 digits, which with the terminator take 15 of the 32 bytes.
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d%H%M%S", &local);
    return std::string("policy.json.notch-backup-") + stamp;
}

// The temporary file sits in the destination's own folder because a rename is atomic only within
// one file system. The random part keeps two writers from sharing a temporary name.
std::expected<void, std::string>
LocalPolicyStore::atomicWrite(std::string_view bytes, const std::filesystem::path &destination) {
    const std::string temporaryName =
        "." + destination.filename().string() + ".tmp-" +
        QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper().toStdString();
    const auto written = StoreFiles::replaceThroughTemporary(
        destination, destination.parent_path() / temporaryName, bytes);
    if (!written)
        return std::unexpected(written.error().description);
    return {};
}

LocalPolicyStore::SaveOutcome LocalPolicyStore::save(std::string_view text, IntakeTime now) const {
    // The parsed document serves only as a check. What gets written is the given text itself, so
    // the user's spacing and key order survive.
    auto document = validate(text);
    if (!document)
        return {false, std::nullopt, "not saved \u2014 " + document.error().message};
    // Folders are made only after validation, so rejected text leaves the disk untouched.
    if (const auto made = StoreFiles::makeFolders(baseURL_); !made)
        return {false, std::nullopt, "save failed: " + made.error().description};

    std::optional<std::string> backupPath;
    const std::filesystem::path policy = policyURL();
    struct stat st {};
    if (::stat(policy.c_str(), &st) == 0) {
        // Two saves within one second share the stamp; a counter keeps the second backup
        // apart from the first instead of failing the save.
        const std::string base = backupName(now);
        std::filesystem::path backup = baseURL_ / base;
        auto copied = copyToNewFile(policy, backup);
        // Only a name already taken leads to another try; any other error ends the loop and fails
        // the save. If the plain name exists, the next tries end in "-2", "-3" and so on up to
        // "-999", after which the last error is reported.
        for (int n = 2; !copied && copied.error().code == std::errc::file_exists && n < 1000; ++n) {
            backup = baseURL_ / (base + "-" + std::to_string(n));
            copied = copyToNewFile(policy, backup);
        }
        if (!copied)
            return {false, std::nullopt, "save failed: " + copied.error().description};
        ::chmod(backup.c_str(), 0600);
        backupPath = backup.string();
    }

    // The backup exists by now, so its path is returned even when the write fails.
    if (const auto written = atomicWrite(text, policy); !written)
        return {false, backupPath, "save failed: " + written.error()};
    std::string message = "saved " + policy.string() + " (" + std::to_string(text.size());
    message += backupPath ? " bytes); previous policy backed up"
                          : " bytes) \u2014 no previous file, nothing backed up";
    return {true, backupPath, std::move(message)};
}

// Goes through save like any edit, so the current file is backed up before the starter text
// replaces it.
LocalPolicyStore::SaveOutcome LocalPolicyStore::resetToStarter(IntakeTime now) const {
    return save(tarnwick::starterPolicyJSON, now);
}

// Empty parts are left out rather than sent as empty strings: a blank command sets no "command"
// key and an empty list sets neither file key. With both missing, the tool input is still an
// object, just an empty one.
tarnwick::HookEvent LocalPolicyStore::handEnteredCall(std::string_view tool,
                                                      std::string_view command,
                                                      const std::vector<std::string> &files) {
    tarnwick::HookEvent event(tarnwick::HookEventKind::permissionRequest);
    event.agent = "you";
    if (!tool.empty())
        event.toolName = std::string(tool);
    tarnwick::JSONObject input;
    if (std::string trimmed = tarnwick::text::trimmedWhitespaceAndNewlines(command);
        !trimmed.empty())
        input.set("command", tarnwick::JSONValue(std::move(trimmed)));
    // One file is given the way the editing tools name theirs, several as a list.
    if (files.size() == 1) {
        input.set("file_path", tarnwick::JSONValue(files.front()));
    } else if (!files.empty()) {
        tarnwick::JSONArray list;
        for (const std::string &file : files)
            list.emplace_back(file);
        input.set("files", tarnwick::JSONValue(std::move(list)));
    }
    event.toolInput = tarnwick::JSONValue(std::move(input));
    return event;
}

LocalPolicyStore::Judgement LocalPolicyStore::evaluate(std::string_view tool,
                                                       std::string_view command,
                                                       const std::vector<std::string> &files,
                                                       const tarnwick::PolicyDocument &document) {
    // The risk is worked out before the verdict because the policy evaluation takes it as input.
    // Both steps must see the same event, or the returned risk would not be the one the verdict
    // rests on.
    const tarnwick::HookEvent event = handEnteredCall(tool, command, files);
    const tarnwick::PolicyRisk risk = HookSink::classify(event);
    return {HookSink::evaluatePolicy(document, event, risk), risk};
}

} // namespace overbrow
