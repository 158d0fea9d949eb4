// The redaction gate of the session history: byte caps, key material, the tool input and
// output rules, raw events and the cleaning of older rows.

#include "Overbrow/Stores/HistoryRedaction.h"
#include "Overbrow/Stores/ReplaySteps.h"

#include "TarnwickProtocol/Core/CanonicalJSON.h"

#include <gtest/gtest.h>

using namespace overbrow;
using tarnwick::JSONValue;
namespace HR = HistoryRedaction;

namespace {

// Uses EXPECT because ASSERT cannot be used in a function that returns a value. A missing text is
// parsed as "null" and a bad one gives a default value, so the test records the failure and
// carries on to its comparison.
JSONValue parsed(const std::optional<std::string> &text) {
    EXPECT_TRUE(text);
    auto value = JSONValue::parse(text.value_or("null"));
    EXPECT_TRUE(value) << text.value_or("");
    return value ? *value : JSONValue();
}

// The form in which a whole withheld field is stored: an object with one member, such as
// {"[omitted]":"why"}. It is canonical, so tests can compare it with the stored string directly.
std::string omitted(const std::string &why) {
    return JSONValue::object({{"[omitted]", why}}).canonical();
}

} // namespace

TEST(HistoryRedaction, ShorteningKeepsWholeCharactersAndMarksTheCut) {
    // 51 + 2 + 100 = 153 bytes, with the two-byte character at bytes 52 and 53.
    const std::string text = std::string(51, 'a') + "\xC3\xA9" + std::string(100, 'b');
    const std::string cut = HR::truncate(text, 100);
    EXPECT_LE(cut.size(), 100u);
    // 52 bytes would split the two-byte character: 51 are kept.
    EXPECT_EQ(cut, std::string(51, 'a') + "\u2026[truncated: 102 bytes omitted]");
    // The note takes 33 bytes by itself, more than the limit of 20. No text is kept then, all 153
    // bytes count as omitted, and the result is longer than the limit.
    EXPECT_EQ(HR::truncate(text, 20), "\u2026[truncated: 153 bytes omitted]");
    EXPECT_EQ(HR::truncate("short", 20), "short");

    // One byte more than 256 KiB. The text is replaced whole rather than shortened, since a part
    // that was not scanned could hold a secret.
    const std::string huge(262145, 'x');
    EXPECT_EQ(HR::text(huge, 2048), "[omitted: 262145 bytes, too large to scan]");
    EXPECT_TRUE(HR::isTooLargeToScan(HR::tooLargeNote(12)));
    // The note is recognised by its exact form, and the size must consist of digits.
    EXPECT_FALSE(HR::isTooLargeToScan("[omitted: 1x bytes, too large to scan]"));
}

TEST(HistoryRedaction, TextsAreRedactedAndCapped) {
    const std::string secret = "token=ghp_" + std::string(36, 'A');
    const std::string redacted = HR::text("run with " + secret, 1000);
    EXPECT_EQ(redacted.find("ghp_"), std::string::npos) << redacted;
    EXPECT_NE(redacted.find("[redacted]"), std::string::npos);
    // Clean short texts come back unchanged, however often they are asked for.
    EXPECT_EQ(HR::text("git status", 64), "git status");
    EXPECT_EQ(HR::text("git status", 64), "git status");
    EXPECT_EQ(HR::text(std::string(600, 'z'), 2048), std::string(600, 'z'));
}

TEST(HistoryRedaction, PossiblePrivateKeyMaterialIsWithheld) {
    const std::string end = "-----END OPENSSH PRIVATE KEY-----";
    // A run of 40 base64 characters is the boundary: 39 next to an END line are kept, and 40
    // without such a line are kept too. Only both together withhold the text, and then all of it,
    // including the harmless words around them.
    const std::string run40 = "b3BlbnNzaC1rZXktdjEAAAAABG5vbmUAAAAEbm9u";
    // Guards the literal: with another length the 39 and 40 cases would no longer sit on either
    // side of the boundary.
    ASSERT_EQ(run40.size(), 40u);
    EXPECT_EQ(HR::text("tail " + run40.substr(0, 39) + " " + end, 1000),
              "tail " + run40.substr(0, 39) + " " + end);
    EXPECT_EQ(HR::text("x " + run40 + " y", 1000), "x " + run40 + " y");
    const std::string both = HR::text("dump: " + run40 + " then " + end, 1000);
    EXPECT_EQ(both, HR::keyMaterialNote);
}

TEST(HistoryRedaction, SecretPaths) {
    struct Case {
        const char *path;
        bool secret;
    };
    // Neighbouring rows show where the rules stop. Case and surrounding blanks do not matter
    // (server.PEM, .netrc), example files and public keys are exempt, and prod.env counts while
    // process.env does not. The .ssh folder itself is secret although known_hosts inside it is
    // not.
    const Case cases[] = {
        {".env", true},
        {"app/.env.local", true},
        {"prod.env", true},
        {"config/.env.example", false},
        {"id_rsa.pub", false},
        {"~/.ssh/known_hosts", false},
        {"certs/server.PEM", true},
        {"infra/main.tfvars", true},
        {"  ~/.netrc ", true},
        {"service-account-prod.json", true},
        {"/home/u/.aws/config", true},
        {".docker/config.json", true},
        {"src/process.env", false},
        {"README.md", false},
        {"/home/u/.ssh/", true},
    };
    for (const Case &c : cases)
        EXPECT_EQ(HR::isSecretPath(c.path), c.secret) << c.path;
}

TEST(HistoryRedaction, ToolInputNamingASecretFileIsWithheld) {
    const auto [input, output] = HR::toolFields(
        R"({"file_path":"app/.env.local","content":"API=1","lines":[1,2],"limit":5,"meta":{"a":1}})",
        R"({"content":"API=1"})");
    // The path and the number survive, so the record still shows which file was touched. The text,
    // the list and the object are each replaced whole, because any of them could carry file
    // contents.
    EXPECT_EQ(parsed(input), JSONValue::object({{"content", std::string(HR::secretFileNote)},
                                                {"file_path", "app/.env.local"},
                                                {"limit", 5},
                                                {"lines", std::string(HR::secretFileNote)},
                                                {"meta", std::string(HR::secretFileNote)}}));
    // The output names no file itself; it is withheld because of what the input named.
    EXPECT_EQ(output, omitted("output of a secret file or secret-printing command was not stored"));

    // The exempt name leaves the output byte for byte as it came.
    const auto example = HR::toolFields(R"({"file_path":"config/.env.example"})", R"({"ok":true})");
    EXPECT_EQ(example.second, std::optional<std::string>(R"({"ok":true})"));
}

TEST(HistoryRedaction, CommandsThatReadWriteOrPrintSecrets) {
    // `withheld` is about the output, `writeNote` about the command text. Reading a secret leaves
    // the command visible and drops its output; writing one replaces the command too, since the
    // secret may stand in it, as in "echo KEY=1 > .env".
    struct Case {
        const char *command;
        bool withheld;
        bool writeNote;
    };
    // Commands are recognised after a pipe and behind sudo, but only as whole words: "env" counts
    // and "environment-check" does not. With tee the target file decides, so notes.txt passes and
    // config/.env does not.
    const Case cases[] = {
        {"cat ~/.ssh/id_ed25519", true, false},
        {"echo KEY=1 > .env", true, true},
        {"cat <<EOF > secrets.json", true, true},
        {"ls | printenv", true, false},
        {"sudo printenv HOME", true, false},
        {"env", true, false},
        {"environment-check", false, false},
        {"gh auth token", true, false},
        {"kubectl get secrets -n prod", true, false},
        {"aws sts assume-role --role-arn x", true, false},
        {"pass show email", true, false},
        {"npm test", false, false},
        {"echo hi | tee -a notes.txt", false, false},
        {"printf x | tee -a config/.env", true, true},
    };
    for (const Case &c : cases) {
        // Built as a JSON value, so that quotes or other special characters in a command would be
        // escaped correctly.
        const std::string input = JSONValue::object({{"command", c.command}}).canonical();
        const auto [in, out] = HR::toolFields(input, R"({"stdout":"x"})");
        const bool withheld =
            out == omitted("output of a secret file or secret-printing command was not stored");
        EXPECT_EQ(withheld, c.withheld) << c.command;
        // Copied within this statement, while the temporary returned by parsed() still exists.
        const JSONValue command = *parsed(in)["command"];
        EXPECT_EQ(command == JSONValue(std::string(HR::secretWriteNote)), c.writeNote) << c.command;
    }
    // A command given as an argument list counts the same.
    const JSONValue list = parsed(R"({"cmd":["cat","/etc/app/server.key"]})");
    EXPECT_TRUE(HR::Touch::of(&list).withholdsOutput);
}

TEST(HistoryRedaction, PatchesNamingSecretFiles) {
    // The secret path stands only in the "Update File" line inside the patch text. That is enough
    // to replace the whole patch, while the note, which also starts with "***" but names no file,
    // is kept.
    const std::string patch = "*** Begin Patch\n*** Update File: certs/site.pem\n+x\n*** End Patch";
    const auto [input, output] = HR::toolFields(
        JSONValue::object({{"patch", patch}, {"note", "*** plain"}}).canonical(), std::nullopt);
    EXPECT_EQ(parsed(input), JSONValue::object({{"note", "*** plain"},
                                                {"patch", std::string(HR::secretFileNote)}}));
    // No output went in, so none comes out, not even an omission note.
    EXPECT_FALSE(output);
}

TEST(HistoryRedaction, UnreadableAndOversizedToolJSON) {
    // An unreadable input sets no flag, so the output is still stored.
    const auto unreadable = HR::toolFields("not json", R"({"a":"b"})");
    EXPECT_EQ(unreadable.first, omitted("unreadable content was not stored"));
    EXPECT_EQ(unreadable.second, std::optional<std::string>(R"({"a":"b"})"));

    // 201 items stay as they are. Of 202, the first 200 are kept and the note takes place 201,
    // which leaves 202 - 200 = 2 omitted.
    tarnwick::JSONArray kept(201, JSONValue(1)), capped(202, JSONValue(1));
    EXPECT_EQ(parsed(HR::toolFields(JSONValue(kept).canonical(), std::nullopt).first),
              JSONValue(kept));
    const JSONValue shortened =
        parsed(HR::toolFields(JSONValue(capped).canonical(), std::nullopt).first);
    ASSERT_EQ(shortened.arrayValue()->size(), 201u);
    EXPECT_EQ(shortened.arrayValue()->back(), JSONValue("\u2026[truncated: 2 more items omitted]"));

    // 200 members of 256 bytes each cannot fit 13312 bytes at any budget.
    tarnwick::JSONObject wide;
    // Keys k1000 to k1199 are all different, so no member overwrites another. Even cut to 256
    // bytes each, the values come to 51200, far above 13312.
    for (int i = 0; i < 200; ++i)
        wide.set("k" + std::to_string(1000 + i), std::string(300, 'w'));
    EXPECT_EQ(HR::toolFields(JSONValue(wide).canonical(), std::nullopt).first,
              omitted("too large to store after redaction"));

    std::string deep = "1";
    // Wraps the 1 in 100 arrays. This is valid JSON, so the result must carry the nesting note
    // rather than be refused as unreadable.
    for (int i = 0; i < 100; ++i)
        deep = "[" + deep + "]";
    const auto nested = HR::toolFields(deep, std::nullopt).first;
    ASSERT_TRUE(nested);
    EXPECT_NE(nested->find(std::string(HR::nestedNote)), std::string::npos);
}

TEST(HistoryRedaction, RawEventsAndOlderRows) {
    // Only a JSON object counts as an event; an array or plain text gives no value.
    EXPECT_FALSE(HR::redactedEvent("[1,2]"));
    EXPECT_FALSE(HR::redactedEvent("plain text"));
    // Input and response are judged together: the path in tool_input also withholds tool_response,
    // whose own text names no file.
    const auto event = HR::redactedEvent(
        R"({"tool_input":{"file_path":"/srv/.env","content":"X=1"},"tool_response":{"text":"X=1"}})");
    ASSERT_TRUE(event);
    EXPECT_EQ(parsed(event),
              JSONValue::object(
                  {{"tool_input", JSONValue::object({{"content", std::string(HR::secretFileNote)},
                                                     {"file_path", "/srv/.env"}})},
                   {"tool_response", std::string(HR::secretFileNote)}}));

    // The piece after the password's semicolon has no label of its own, so it is taken as part of
    // the secret. Redaction ends at the next label, "user:".
    EXPECT_EQ(HR::legacySummary("Bash: ls; password: hunter2; still secret; user: ada"),
              "Bash: ls; password: [redacted]; user: ada");
    EXPECT_EQ(HR::legacyDetail(std::nullopt), std::nullopt);
    // The note of an earlier redaction passes through although it is not JSON; other text that is
    // not JSON, as in the next check, is replaced by the unparsable note.
    EXPECT_EQ(HR::legacyDetail("(secret redacted)"),
              std::optional<std::string>("(secret redacted)"));
    EXPECT_EQ(HR::legacyDetail("Bash ls -la"),
              std::optional<std::string>(std::string(ReplaySteps::unparsableDetail)));
    // Each run of blanks shrinks to one, at the ends as well, while the escaped line breaks stay.
    EXPECT_EQ(HR::legacyDetail(R"({"prompt":"   multi\n\n line  "})"),
              std::optional<std::string>(R"({"prompt":" multi\n\n line "})"));
}

TEST(ReplaySteps, DetailOfAHookEvent) {
    // The marker is in the second argument only, yet the harmless first one is not used either.
    EXPECT_EQ(ReplaySteps::redactedDetail("harmless", "-----BEGIN CERTIFICATE-----"),
              std::optional<std::string>("(secret redacted)"));
    EXPECT_EQ(ReplaySteps::redactedDetail("harmless", "[1]"),
              std::optional<std::string>(std::string(ReplaySteps::unparsableDetail)));
    EXPECT_EQ(ReplaySteps::redactedDetail("", "  \n"), std::nullopt);
    // A blank second argument falls back to the first, which is cut from 600 to 500 characters
    // without a note. With both blank, as above, there is no detail at all.
    EXPECT_EQ(ReplaySteps::redactedDetail(std::string(600, 'a'), " "),
              std::optional<std::string>(std::string(500, 'a')));
    EXPECT_EQ(ReplaySteps::redactedDetail("  two   words ", ""),
              std::optional<std::string>("two words"));
    // The marker is case-sensitive, so ordinary lower-case text does not trigger it.
    EXPECT_FALSE(ReplaySteps::containsSecretMarker("akia lower case"));
    EXPECT_TRUE(ReplaySteps::containsSecretMarker("id AKIAXYZ"));
}
