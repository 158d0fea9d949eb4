// The local policy file: loading with the starter as fall-back, validation with exact
// messages, saves with backups through a temporary file, and hand-entered evaluation.

#include "Stores/StoresTestSupport.h"

#include "Overbrow/Stores/LocalPolicyStore.h"

#include "Support/TempDir.h"

#include <gtest/gtest.h>

#include <fstream>

using namespace overbrow;
using namespace storestest;
namespace fs = std::filesystem;

namespace {

std::optional<std::string> refusal(std::string_view text) {
    const auto result = LocalPolicyStore::validate(text);
    if (result)
        return std::nullopt;
    return result.error().message;
}

const std::string notADocument =
    "not a policy document (bad JSON shape, or unknown effect / risk / action spelling)";

} // namespace

TEST(LocalPolicyStore, ValidationMessages) {
    struct Case {
        std::string text;
        std::optional<std::string> message;
    };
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
            ASSERT_TRUE(got) << c.text;
            EXPECT_TRUE(got->starts_with(*c.message)) << *got;
        } else {
            EXPECT_EQ(got, c.message) << c.text;
        }
    }
    EXPECT_TRUE(LocalPolicyStore::parenthesesBalanced(""));
    EXPECT_TRUE(LocalPolicyStore::parenthesesBalanced("(a|(b))"));
    EXPECT_FALSE(LocalPolicyStore::parenthesesBalanced("a)(b"));
    EXPECT_FALSE(LocalPolicyStore::parenthesesBalanced("\\("));
}

TEST(LocalPolicyStore, LoadFallsBackToTheStarter) {
    testsupport::TempDir dir;
    const LocalPolicyStore store(dir.path());
    const auto missing = store.load();
    EXPECT_EQ(missing.source, LocalPolicyStore::Source::starter);
    EXPECT_EQ(missing.document, tarnwick::PolicyDocument::starter());
    EXPECT_FALSE(missing.fileError);

    dir.write("policy.json", "  \n");
    const auto blank = store.load();
    EXPECT_EQ(blank.source, LocalPolicyStore::Source::starter);
    EXPECT_EQ(blank.fileError,
              std::optional<std::string>(
                  "policy.json failed validation \u2014 showing the starter policy instead: "
                  "empty document \u2014 expected {\"version\":1, \u2026}"));

    dir.write("policy.json", R"({"version":2,"defaults":{"effect":"block"}})");
    const auto valid = store.load();
    EXPECT_EQ(valid.source, LocalPolicyStore::Source::file);
    EXPECT_EQ(valid.document.defaults, tarnwick::PolicyEffect::block);
}

TEST(LocalPolicyStore, SavesKeepTheTextAndBackUpEveryPreviousFile) {
    testsupport::TempDir dir;
    const LocalPolicyStore store(dir / "app");
    const IntakeTime now = utc(2025, 3, 5, 8, 9, 10);
    TimeZone zone("UTC");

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
    const auto third = store.save(R"({"version":1,"defaults":{"effect":"ask"}})", now);
    ASSERT_TRUE(second.saved) << second.message;
    ASSERT_TRUE(third.saved) << third.message;
    EXPECT_TRUE(third.message.ends_with(" bytes); previous policy backed up"));
    ASSERT_TRUE(second.backupPath && third.backupPath);
    EXPECT_EQ(fs::path(*second.backupPath).filename(), "policy.json.notch-backup-20250305080910");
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

    const auto reset = store.resetToStarter(now);
    EXPECT_TRUE(reset.saved);
    EXPECT_EQ(store.load().document, tarnwick::PolicyDocument::starter());
}

TEST(LocalPolicyStore, AFolderThatCannotBeMadeFailsTheSave) {
    testsupport::TempDir dir;
    const fs::path blocked = dir.write("not-a-folder", "x");
    const auto outcome =
        LocalPolicyStore(blocked / "app").save(R"({"version":1})", utc(2025, 1, 1));
    EXPECT_FALSE(outcome.saved);
    EXPECT_TRUE(outcome.message.starts_with("save failed: ")) << outcome.message;
}

TEST(LocalPolicyStore, EvaluatesAHandEnteredCall) {
    const auto document = LocalPolicyStore::validate(
        R"({"version":1,"rules":[{"id":"cmd","actions":["command"],"effect":"block"},)"
        R"({"id":"other","actions":["other"],"minRisk":"d","effect":"allow"}]})");
    ASSERT_TRUE(document);
    const auto command = LocalPolicyStore::evaluate("", "  ls -la ", {}, *document);
    EXPECT_EQ(command.ruleID, std::optional<std::string>("cmd"));
    // Only white space: no command, so the action is "other", at the highest risk.
    const auto blank = LocalPolicyStore::evaluate("Read", "   ", {"a.txt"}, *document);
    EXPECT_EQ(blank.ruleID, std::optional<std::string>("other"));
    EXPECT_EQ(blank.effect, tarnwick::PolicyEffect::allow);
}
