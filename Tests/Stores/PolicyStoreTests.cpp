// The local policy file: loading with the starter as fall-back, validation with exact
// messages, saves with backups through a temporary file, and hand-entered evaluation.

#include "Stores/StoresTestSupport.h"

#include "Overbrow/Stores/LocalPolicyStore.h"

#include "Support/TempDir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fstream>
#include <functional>
#include <system_error>

using namespace overbrow;
using namespace storestest;
namespace fs = std::filesystem;

namespace {

// Flattens the validation result into an optional message, where nullopt means the text was
// accepted. A table row can then state either outcome in one field, and a plain comparison covers
// both.
std::optional<std::string> refusal(std::string_view text) {
    const auto result = LocalPolicyStore::validate(text);
    if (result)
        return std::nullopt;
    return result.error().message;
}

// One message stands for several causes: a version written as 1.0 or "1", a version outside 1 and
// 2, and an effect that is not accepted in that place. The refused save further down expects the
// same words after its own prefix, so a change of wording has to reach both.
const std::string notADocument =
    "not a policy document (bad JSON shape, or unknown effect / risk / action spelling)";

} // namespace

TEST(LocalPolicyStore, ValidationMessages) {
    // A row without a message must validate. A message that starts with "not valid JSON" is
    // compared as a prefix, any other in full.
    struct Case {
        std::string text;
        std::optional<std::string> message;
    };
    // Rules are numbered from 1, and a rule without an id is called "unid". Faults are joined with
    // "; " in rule order, the glob before the regex within one rule: in the row with rule "u" the
    // first rule is in order, so both faults read "rule 2 (u)". An empty command object is
    // accepted, while an empty command string counts as an empty glob.
    const Case cases[] = {
        {" \n\t", "empty document \u2014 expected {\"version\":1, \u2026}"},
        {"{\"version\":1", "not valid JSON: JSON parse error: "},
        {R"({"version":1.0})", notADocument},
        {R"({"version":3})", notADocument},
        {R"({"version":"1"})", notADocument},
        {R"({"version":2})", std::nullopt},
        {R"({"version":1,"defaults":{}})", std::nullopt},
        {R"({"version":1,"defaults":{"effect":"allow"}})", notADocument},
        {R"({"version":1,"protectedPaths":{"paths":[],"effect":"allow"}})", notADocument},
        {R"({"version":1,"rules":[{"effect":"allow"}]})", std::nullopt},
        {R"({"version":1,"rules":[{"effect":"allow","command":{}}]})", std::nullopt},
        {R"({"version":1,"rules":[{"id":"g","effect":"ask","command":""}]})",
         "rule 1 (g): empty glob pattern"},
        {R"({"version":1,"rules":[{"effect":"ask","command":{"regex":""}}]})",
         "rule 1 (unid): empty regex pattern"},
        {R"({"version":1,"rules":[{"effect":"ask"},{"id":"u","effect":"ask","command":{"glob":"","regex":"a)(b"}}]})",
         "rule 2 (u): empty glob pattern; rule 2 (u): regex has unbalanced parentheses (the "
         "supported subset needs balanced groups)"},
        {R"({"version":1,"rules":[{"id":"a","effect":"ask","command":""},{"effect":"ask","command":""}]})",
         "rule 1 (a): empty glob pattern; rule 2 (unid): empty glob pattern"},
    };
    for (const Case &c : cases) {
        const auto got = refusal(c.text);
        if (!c.message) {
            EXPECT_FALSE(got) << c.text << " -> " << got.value_or("");
        } else if (c.message->starts_with("not valid JSON")) {
            // The next line dereferences the optional, so an accepted text has to end the test
            // here.
            ASSERT_TRUE(got) << c.text;
            // Only the start is fixed; what follows is detail about the parse error, which this
            // table leaves open.
            EXPECT_TRUE(got->starts_with(*c.message)) << *got;
        } else {
            // Comparing the two optionals also fails when the text was accepted, so no separate
            // check for a missing message is needed.
            EXPECT_EQ(got, c.message) << c.text;
        }
    }
    EXPECT_TRUE(LocalPolicyStore::parenthesesBalanced(""));
    EXPECT_TRUE(LocalPolicyStore::parenthesesBalanced("(a|(b))"));
    // There is one parenthesis of each kind, but the closing one comes first. Comparing the two
    // counts would accept this text; the order has to matter too.
    EXPECT_FALSE(LocalPolicyStore::parenthesesBalanced("a)(b"));
    // The literal holds two characters, a backslash and an opening parenthesis. The backslash does
    // not exempt the parenthesis from the balance.
    EXPECT_FALSE(LocalPolicyStore::parenthesesBalanced("\\("));
}

TEST(LocalPolicyStore, LoadFallsBackToTheStarter) {
    testsupport::TempDir dir;
    // One store serves all three loads while the file changes between them, so load() has to look
    // at the folder on each call and not keep an earlier answer.
    const LocalPolicyStore store(dir.path());
    const auto missing = store.load();
    EXPECT_EQ(missing.source, LocalPolicyStore::Source::starter);
    EXPECT_EQ(missing.document, tarnwick::PolicyDocument::starter());
    // A missing file is a normal state and leaves fileError empty. The blank file below gives the
    // same starter, but with an error that says why.
    EXPECT_FALSE(missing.fileError);

    dir.write("policy.json", "  \n");
    const auto blank = store.load();
    EXPECT_EQ(blank.source, LocalPolicyStore::Source::starter);
    // The message is a fixed opening followed by the validator's own text, the same one the first
    // row of the validation table expects for white space.
    EXPECT_EQ(blank.fileError,
              std::optional<std::string>(
                  "policy.json failed validation \u2014 showing the starter policy instead: "
                  "empty document \u2014 expected {\"version\":1, \u2026}"));

    dir.write("policy.json", R"({"version":2,"defaults":{"effect":"block"}})");
    const auto valid = store.load();
    EXPECT_EQ(valid.source, LocalPolicyStore::Source::file);
    EXPECT_EQ(valid.document.defaults, tarnwick::PolicyEffect::block);
}

// A policy.json that is there but cannot be read is never taken for a missing one.
TEST(LocalPolicyStore, AFileThatCannotBeReadSaysWhyTheStarterIsInForce) {
    // The wording differs from the "failed validation" message on purpose of the check: here the
    // text was not obtained at all, so there was nothing to validate.
    const std::string prefix =
        "policy.json could not be read \u2014 showing the starter policy instead: ";
    struct Case {
        const char *name;
        // Puts the obstacle named policy.json into the row's own folder; `why` is the expected end
        // of the message after the shared prefix.
        std::function<void(const testsupport::TempDir &)> make;
        std::string why;
    };
    // The text for the folder row comes from std::generic_category, because the wording of EISDIR
    // depends on the platform's library.
    const Case cases[] = {
        {"a link",
         [](const testsupport::TempDir &dir) {
             // The link points to a valid policy, so the refusal can only come from the link
             // itself and not from what it leads to.
             fs::create_symlink(dir.write("dotfiles/policy.json", R"({"version":1})"),
                                dir / "policy.json");
         },
         "it is a link, which is not followed"},
        {"a folder",
         [](const testsupport::TempDir &dir) { fs::create_directories(dir / "policy.json"); },
         std::generic_category().message(EISDIR)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each row needs a folder of its own, since both put something at the same name,
        // policy.json.
        testsupport::TempDir dir;
        c.make(dir);
        const LocalPolicyStore store(dir.path());
        const auto loaded = store.load();
        EXPECT_EQ(loaded.source, LocalPolicyStore::Source::starter);
        EXPECT_EQ(loaded.document, tarnwick::PolicyDocument::starter());
        EXPECT_EQ(loaded.fileError, prefix + c.why);
    }

    // A save never writes over the link either: its backup cannot be read.
    testsupport::TempDir dir;
    const fs::path kept = dir.write("dotfiles/policy.json", R"({"version":1})");
    fs::create_symlink(kept, dir / "policy.json");
    // The new text is valid, so validation cannot be what stops this save. Its version differs
    // from the one in the target, which lets the last check notice a write that went through the
    // link.
    const auto saved = LocalPolicyStore(dir.path()).save(R"({"version":2})", utc(2025, 1, 1));
    EXPECT_FALSE(saved.saved);
    EXPECT_TRUE(saved.message.ends_with("it is a link, which is not followed")) << saved.message;
    // Two kinds of damage are ruled out: a rename onto policy.json would replace the link and
    // leave the target alone, while a write through the link would keep the link and change the
    // target.
    EXPECT_TRUE(fs::is_symlink(dir / "policy.json"));
    EXPECT_EQ(testsupport::readFile(kept), R"({"version":1})");
}

TEST(LocalPolicyStore, SavesKeepTheTextAndBackUpEveryPreviousFile) {
    testsupport::TempDir dir;
    // The "app" folder does not exist yet, so the first save also has to create it.
    const LocalPolicyStore store(dir / "app");
    // The backup name expected below spells this time as digits, 20250305080910, which is why the
    // time zone is set before the first save.
    const IntakeTime now = utc(2025, 3, 5, 8, 9, 10);
    TimeZone zone("UTC");

    // Leading spaces, the key order and the final newline would not survive parsing and writing
    // out again. The reported size is that of the raw text, 28 bytes here.
    const std::string first = "  {\"rules\":[], \"version\":1}\n";
    const auto saved = store.save(first, now);
    EXPECT_TRUE(saved.saved);
    EXPECT_FALSE(saved.backupPath);
    EXPECT_EQ(saved.message, "saved " + store.policyURL().string() + " (" +
                                 std::to_string(first.size()) +
                                 " bytes) \u2014 no previous file, nothing backed up");
    EXPECT_EQ(testsupport::readFile(store.policyURL()), first); // never reformatted
    EXPECT_EQ(mode(store.policyURL()), 0600u);

    // Two saves within the same second both succeed, each with a backup of its own.
    const auto second = store.save(R"({"version":2})", now);
    // Each backup holds what the file contained just before that save: the second save keeps the
    // first text, and this one keeps the second, {"version":2}.
    const auto third = store.save(R"({"version":1,"defaults":{"effect":"ask"}})", now);
    ASSERT_TRUE(second.saved) << second.message;
    ASSERT_TRUE(third.saved) << third.message;
    EXPECT_TRUE(third.message.ends_with(" bytes); previous policy backed up"));
    // Both paths are dereferenced below, so the test must stop if either is missing.
    ASSERT_TRUE(second.backupPath && third.backupPath);
    EXPECT_EQ(fs::path(*second.backupPath).filename(), "policy.json.notch-backup-20250305080910");
    // The third save finds the plain stamped name taken. Only the difference is checked, not how
    // the other name is formed.
    EXPECT_NE(*second.backupPath, *third.backupPath);
    EXPECT_EQ(testsupport::readFile(*second.backupPath), first);
    EXPECT_EQ(testsupport::readFile(*third.backupPath), R"({"version":2})");
    EXPECT_EQ(mode(*third.backupPath), 0600u);

    // An invalid text changes nothing on disk.
    const auto refused = store.save(R"({"version":9})", now);
    EXPECT_FALSE(refused.saved);
    EXPECT_EQ(refused.message, "not saved \u2014 " + notADocument);
    EXPECT_EQ(testsupport::readFile(store.policyURL()),
              R"({"version":1,"defaults":{"effect":"ask"}})");

    // No temporary file stays behind.
    for (const auto &item : fs::directory_iterator(dir / "app"))
        EXPECT_FALSE(item.path().filename().string().starts_with(".policy.json.tmp-"));

    // The file held a default effect of "ask" until now, so the load below would show that policy
    // if the reset had left it in place.
    const auto reset = store.resetToStarter(now);
    EXPECT_TRUE(reset.saved);
    EXPECT_EQ(store.load().document, tarnwick::PolicyDocument::starter());
}

TEST(LocalPolicyStore, AFolderThatCannotBeMadeFailsTheSave) {
    testsupport::TempDir dir;
    // An ordinary file stands where the parent folder should be. Creating a folder below it fails
    // even for root, which a test based on permissions could not rely on.
    const fs::path blocked = dir.write("not-a-folder", "x");
    const auto outcome =
        LocalPolicyStore(blocked / "app").save(R"({"version":1})", utc(2025, 1, 1));
    EXPECT_FALSE(outcome.saved);
    EXPECT_TRUE(outcome.message.starts_with("save failed: ")) << outcome.message;
}

// The starter allows the project's tests by a rule bounded by class: judged at the highest
// class the call would ask, while the hook sink, which classes it, lets it run.
TEST(LocalPolicyStore, AHandEnteredCallIsJudgedWithTheClassTheSinkGivesIt) {
    const auto starter = tarnwick::PolicyDocument::starter();
    const auto tests =
        LocalPolicyStore::evaluate("Bash", "swift test --filter Policy", {}, starter);
    EXPECT_EQ(tests.verdict.effect, tarnwick::PolicyEffect::allow);
    EXPECT_EQ(tests.verdict.ruleID, std::optional<std::string>("tests-ok"));
    EXPECT_LT(tests.risk, tarnwick::PolicyRisk::d);
    // The flag stands at the end, after remote and branch, so the rule has to find it there and
    // not just directly behind "push".
    const auto push =
        LocalPolicyStore::evaluate("Bash", "git push origin main --force", {}, starter);
    EXPECT_EQ(push.verdict.ruleID, std::optional<std::string>("no-force-push"));
}

TEST(LocalPolicyStore, EvaluatesAHandEnteredCall) {
    // The two rules differ in the action they accept, so the id in the verdict tells which action
    // evaluate() derived. The adjacent literals join into one JSON text.
    const auto document = LocalPolicyStore::validate(
        R"({"version":1,"rules":[{"id":"cmd","actions":["command"],"effect":"block"},)"
        R"({"id":"other","actions":["other"],"effect":"require_second"}]})");
    ASSERT_TRUE(document);
    // With no tool name, the command text alone makes this a command, and the spaces around it do
    // not matter.
    const auto command = LocalPolicyStore::evaluate("", "  ls -la ", {}, *document);
    EXPECT_EQ(command.verdict.ruleID, std::optional<std::string>("cmd"));
    // Only white space: no command, so the action is "other".
    const auto blank = LocalPolicyStore::evaluate("Read", "   ", {"a.txt"}, *document);
    // Neither the tool name "Read" nor the path given with it changes the action when the command
    // is blank.
    EXPECT_EQ(blank.verdict.ruleID, std::optional<std::string>("other"));
    EXPECT_EQ(blank.verdict.effect, tarnwick::PolicyEffect::requireSecond);
}
