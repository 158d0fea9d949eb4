// The small pieces beside the intake: session keys, the hook settings status, limit notices,
// journal titles, the safe-action gate, push-to-talk and the voice level.

#include "Overbrow/Intake/AgentJournals.h"
#include "Overbrow/Intake/AudioLevel.h"
#include "Overbrow/Intake/HookInstaller.h"
#include "Overbrow/Intake/LimitOffer.h"
#include "Overbrow/Intake/SafeActions.h"
#include "Overbrow/Intake/SessionKey.h"

#include "Support/FifoFeeder.h"
#include "Support/TempDir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <optional>

using namespace overbrow;
using tarnwick::JSONValue;
namespace fs = std::filesystem;

TEST(SessionKeys, JSONFormAndCompatibility) {
    const SessionKey bare{"codex", {}, {}, {}};
    EXPECT_EQ(bare.json().canonical(), R"({"agent":"codex"})");
    EXPECT_EQ(SessionKey::fromJSON(bare.json()), bare);
    const SessionKey full{"codex", "s", 7u, "ttys1"};
    EXPECT_EQ(full.json().canonical(),
              R"({"agent":"codex","pid":7,"sessionID":"s","tty":"ttys1"})");
    EXPECT_EQ(SessionKey::fromJSON(full.json()), full);
    EXPECT_EQ(SessionKey::fromJSON(*JSONValue::parse(R"({"pid":7})")), std::nullopt);
    EXPECT_EQ(SessionKey::fromJSON(*JSONValue::parse(R"({"agent":"x","pid":"7"})")), std::nullopt);

    EXPECT_TRUE(full.matches(bare));
    EXPECT_FALSE(full.matches(SessionKey{"codex", {}, {}, "ttys2"}));
    EXPECT_FALSE(bare.matches(SessionKey{"claude-code", {}, {}, {}}));
}

TEST(HookSettingsStatus, ReadsTheAgentsConfigurationWithoutWriting) {
    testsupport::TempDir home;
    const NotchHookInstaller installer(home.path().string());
    const HookInstallStatus nothing = installer.readStatus(HookAgentKind::claudeCode);
    EXPECT_EQ(nothing.summary(), "script \u2717 \u00b7 our entries \u2717 \u00b7 sink socket "
                                 "\u2717 \u00b7 no config yet");

    const std::string claudeCommand = "'" + installer.scriptPath() + "' claude-code";
    struct Case {
        const char *name;
        HookAgentKind kind;
        std::string config;
        bool readable;
        bool entries;
        bool coexistence;
    };
    const Case cases[] = {
        {"inner hooks", HookAgentKind::claudeCode,
         R"({"hooks":{"Notification":[{"hooks":[{"command":")" + claudeCommand + R"("}]}]}})", true,
         true, false},
        {"direct command", HookAgentKind::claudeCode,
         R"({"hooks":{"Stop":[{"command":")" + claudeCommand + R"("}]}})", true, true, false},
        {"codex lacks the event", HookAgentKind::codex,
         R"({"hooks":{"Notification":[{"command":"')" + installer.scriptPath() + R"(' codex"}]}})",
         true, false, false},
        {"codex needs its own word", HookAgentKind::codex,
         R"({"hooks":{"Stop":[{"command":")" + claudeCommand + R"("}]}})", true, false, false},
        {"trailing comma", HookAgentKind::claudeCode, R"({"hooks":{},})", false, false, false},
        {"array at the top", HookAgentKind::claudeCode, "[]", false, false, false},
        {"other app's marker", HookAgentKind::claudeCode,
         R"({"env":{"X":"/opt/TarnwickNotch/run"}})", true, false, true},
        {"marker as a name only", HookAgentKind::claudeCode, R"({"TarnwickNotch":1})", true, false,
         false},
    };
    for (const Case &c : cases) {
        const std::string file = HookAgentKinds::configPath(c.kind, home.path().string());
        home.write(fs::relative(file, home.path()).string(), c.config);
        const HookInstallStatus status = installer.readStatus(c.kind);
        EXPECT_TRUE(status.configPresent) << c.name;
        EXPECT_EQ(status.configReadable, c.readable) << c.name;
        EXPECT_EQ(status.entriesPresent, c.entries) << c.name;
        EXPECT_EQ(status.tarnwickCoexistence, c.coexistence) << c.name;
        EXPECT_EQ(testsupport::readFile(file), c.config) << c.name;
    }
    home.write(".claude/settings.json", R"({"a":["x","tarnwick-notch-hook.sh"]})");
    const auto status = installer.readStatus(HookAgentKind::claudeCode);
    EXPECT_TRUE(
        status.summary().ends_with(" \u00b7 \u26a0\ufe0e Another notch app's hooks present"));
    EXPECT_FALSE(fs::exists(installer.agentsDirectory())); // nothing was created

    home.write(".claude/settings.json", "{,");
    EXPECT_TRUE(installer.readStatus(HookAgentKind::claudeCode)
                    .summary()
                    .ends_with(" \u00b7 config unreadable"));
}

// The configuration is read at once whatever sits at its name, and the summary says why it
// could not be.
TEST(HookSettingsStatus, AConfigurationThatIsNoSaneFileIsRefusedAtOnce) {
    testsupport::TempDir home;
    const NotchHookInstaller installer(home.path().string());
    const fs::path config =
        HookAgentKinds::configPath(HookAgentKind::claudeCode, home.path().string());
    fs::create_directories(config.parent_path());
    const std::string real = (home.path() / "dotfiles-settings.json").string();
    const std::string command = "'" + installer.scriptPath() + "' claude-code";
    home.write("dotfiles-settings.json",
               R"({"hooks":{"Stop":[{"command":")" + command + R"("}]}})");

    std::optional<testsupport::FifoFeeder> fifo;
    const struct {
        const char *name;
        std::function<void()> make;
        const char *problem; // none: read
    } cases[] = {
        // A reader that waited for a writer would read "{}" from it.
        {"FIFO", [&] { fifo.emplace(config, "{}"); }, "not a regular file"},
        {"link to an endless device", [&] { fs::create_symlink("/dev/zero", config); },
         "not a regular file"},
        {"larger than the cap",
         [&] {
             home.write(fs::relative(config, home.path()).string(), "{}");
             fs::resize_file(config, NotchHookInstaller::maxConfigBytes + 1);
         },
         "too large to read"},
        {"a folder", [&] { fs::create_directory(config); }, "Is a directory"},
        {"link to the user's own file", [&] { fs::create_symlink(real, config); }, nullptr},
    };
    for (const auto &c : cases) {
        fifo.reset();
        fs::remove_all(config);
        c.make();
        const HookInstallStatus status = installer.readStatus(HookAgentKind::claudeCode);
        EXPECT_TRUE(status.configPresent) << c.name;
        EXPECT_EQ(status.configReadable, c.problem == nullptr) << c.name;
        if (c.problem) {
            EXPECT_EQ(status.configProblem, c.problem) << c.name;
            EXPECT_TRUE(status.summary().ends_with(std::string(" \u00b7 config unreadable (") +
                                                   c.problem + ")"))
                << c.name << ": " << status.summary();
        } else {
            EXPECT_TRUE(status.entriesPresent) << c.name;
            EXPECT_EQ(status.configProblem, "") << c.name;
        }
    }
}

TEST(HookSettingsStatus, TheModelRefreshesWhenAnotherAgentIsChosen) {
    testsupport::TempDir home;
    const NotchHookInstaller installer(home.path().string());
    HookInstallerModel model(installer);
    ASSERT_TRUE(model.status());
    EXPECT_EQ(model.status()->kind, HookAgentKind::claudeCode);
    int refreshes = 0;
    QObject::connect(&model, &HookInstallerModel::statusChanged, [&] { ++refreshes; });
    model.setAgentKind(HookAgentKind::codex);
    EXPECT_EQ(model.status()->kind, HookAgentKind::codex);
    home.write(".codex/hooks.json", "{}");
    model.setAgentKind(HookAgentKind::codex); // the same kind: not read again
    EXPECT_FALSE(model.status()->configPresent);
    EXPECT_EQ(refreshes, 1);
}

TEST(LimitNotices, BuiltFromARowAndClearedByALaterOne) {
    HookFeedEntry row;
    row.kind = tarnwick::HookEventKind::notification;
    row.agent = "claude-code";
    row.timestamp = IntakeTime(std::chrono::seconds(100));
    row.payloadJSON = R"({"message":"Claude USAGE LIMIT REACHED"})";
    struct Label {
        std::optional<std::string> tty;
        std::optional<std::uint32_t> pid;
        std::string label;
    };
    for (const Label &l : {Label{"ttys9", 812u, "ttys9"}, Label{"", 812u, "pid 812"},
                           Label{std::nullopt, std::nullopt, "session"}}) {
        row.tty = l.tty;
        row.pid = l.pid;
        EXPECT_EQ(LimitOffer::offer(row)->label, l.label);
    }
    const auto notice = LimitOffer::offer(row);
    EXPECT_EQ(notice->headline(), "Usage limit reached");
    EXPECT_EQ(notice->pin, (SessionKey{"claude-code", {}, {}, {}}));
    EXPECT_EQ(notice->handoffReasonHint(), "usageLimit");
    EXPECT_EQ(notice->retryLater(true, "   ").refusal, LimitOffer::RetryLaterRefusal::emptyPrompt);
    EXPECT_EQ(notice->retryLater(false, "go").refusal, LimitOffer::RetryLaterRefusal::sinkOff);
    EXPECT_EQ(notice->retryLater(true, "go").pin, notice->pin);

    row.pid = 812u;
    const auto pinned = LimitOffer::offer(row);
    HookFeedEntry later = row;
    later.payloadJSON = R"({"message":"all fine"})";
    later.timestamp = IntakeTime(std::chrono::seconds(101));
    EXPECT_TRUE(LimitOffer::isCleared(later, *pinned));
    later.pid = 900u;
    EXPECT_FALSE(LimitOffer::isCleared(later, *pinned)); // another process
    later.pid = 812u;
    later.timestamp = row.timestamp;
    EXPECT_FALSE(LimitOffer::isCleared(later, *pinned)); // not later
    later.timestamp = IntakeTime(std::chrono::seconds(101));
    later.payloadJSON = R"({"message":"rate limit again"})";
    EXPECT_FALSE(LimitOffer::isCleared(later, *pinned));

    row.payloadJSON = R"({"message":"quota exhausted"})";
    EXPECT_EQ(LimitOffer::offer(row)->handoffReasonHint(), std::nullopt);
    row.kind = tarnwick::HookEventKind::postToolUse;
    EXPECT_EQ(LimitOffer::offer(row), std::nullopt);
}

TEST(AgentJournalTitles, OnlyAConfirmedSmallFileIsReadAndSecretsNeverShow) {
    testsupport::TempDir dir;
    const fs::path small = dir.write("Gemini-notes.md", "\n\n   fix   the\tbuild   \nnext");
    EXPECT_EQ(AgentJournals::load(small, false), std::nullopt);
    EXPECT_EQ(AgentJournals::load(small, true), (JournalTitle{"gemini", "fix the build"}));
    EXPECT_EQ(AgentJournals::load(dir.write("exact.log", std::string(65536, 'a')), true)->title,
              std::string(100, 'a'));
    EXPECT_EQ(AgentJournals::load(dir.write("big.log", std::string(65537, 'a')), true),
              std::nullopt);
    EXPECT_EQ(AgentJournals::load(dir.path(), true), std::nullopt);
    EXPECT_EQ(AgentJournals::load(dir.path() / "missing.log", true), std::nullopt);

    EXPECT_EQ(AgentJournals::agentName("/x/cursor-copilot.txt"), "cursor");
    EXPECT_EQ(AgentJournals::agentName("/x/build.log"), "build");
    EXPECT_EQ(AgentJournals::agentName("/x/ .log"), "local");
    EXPECT_EQ(AgentJournals::summarize("local", "-----BEGIN RSA PRIVATE KEY-----\nharmless"),
              (JournalTitle{"local", "(secret redacted)"}));
    EXPECT_EQ(AgentJournals::summarize("  ", "text"), std::nullopt);
}

// The picked name is swapped between a regular file and a FIFO as fast as the system allows:
// a load that checked the name and then opened it would sooner or later open the FIFO and
// wait for its writer (and read its text once let go). Every load takes what it opened.
TEST(AgentJournalTitles, APickSwappedForAFIFONeverWaits) {
    testsupport::TempDir dir;
    const fs::path regular = dir.write("kept/regular.log", "the journal");
    const testsupport::FifoFeeder fifo(dir / "kept/fifo", "read from the FIFO\n");
    const fs::path pick = dir / "cursor.log";
    fs::copy_file(regular, pick);
    int regularReads = 0;
    int fifoReads = 0;
    {
        const testsupport::NameSwap swap(pick, fifo.path(), regular);
        for (int i = 0; i < 2000; ++i) {
            const auto title = AgentJournals::load(pick, true);
            regularReads += title && title->title == "the journal";
            fifoReads += title && title->title == "read from the FIFO";
        }
    }
    EXPECT_EQ(fifoReads, 0);
    EXPECT_GT(regularReads, 0);
}

TEST(SafeActionGate, RefusesPreviewsOrKeeps) {
    std::vector<QUrl> opened;
    SafeActions::liveOpener() = [&](const QUrl &url) { opened.push_back(url); };
    SafeActions gate;
    using K = SafeActions::Kind;
    using O = SafeActions::Outcome;
    for (const bool confirm : {false, true}) {
        EXPECT_EQ(gate.perform(K::keys(), confirm), O::refused("keys are not run"));
        EXPECT_EQ(gate.perform(K::scripts(), confirm), O::refused("scripts are not run"));
    }
    EXPECT_EQ(gate.perform(K::openWeb(QUrl("https://x.test/")), false),
              O::preview("https://x.test/"));
    EXPECT_EQ(gate.perform(K::openWeb(QUrl("https://x.test/")), true),
              O::refused("live open is not called from tests"));
    EXPECT_EQ(gate.perform(K::revealFile("/tmp/a"), true),
              O::refused("live open is not called from tests"));
    gate.allowLiveOpen = true;
    EXPECT_EQ(gate.perform(K::revealFile("/tmp/a"), true), O::preview("/tmp/a"));
    gate.perform(K::openWeb(QUrl("mailto:a@x.test")), true);
    gate.perform(K::openWeb(QUrl("file:///etc/passwd")), true);
    EXPECT_TRUE(opened.empty());
    EXPECT_EQ(gate.perform(K::openWeb(QUrl("HTTPS://x.test/")), true).kind, O::Case::preview);
    EXPECT_EQ(opened.size(), 1u);

    gate.perform(K::note("first"), false);
    gate.perform(K::note("second"), true);
    gate.perform(K::timer(IntakeTime{}), true);
    gate.undo();
    EXPECT_EQ(gate.notes, std::vector<std::string>{"first"});
    EXPECT_EQ(gate.fireDates.size(), 1u);
    gate.undo();
    gate.undo();
    EXPECT_TRUE(gate.notes.empty());
    SafeActions::liveOpener() = nullptr;
}

TEST(VoicePieces, PushToTalkIsNeverOfferedAndLevelsAreClamped) {
    QVariantMap info{{"NSSpeechRecognitionUsageDescription", "speak"},
                     {"NSMicrophoneUsageDescription", "   "}};
    EXPECT_EQ(PushToTalk::current(info).unavailableReason,
              "Speech usage string is not in this executable");
    info["NSMicrophoneUsageDescription"] = 5;
    EXPECT_EQ(PushToTalk::current(info).unavailableReason,
              "Speech usage string is not in this executable");
    info["NSMicrophoneUsageDescription"] = "listen";
    EXPECT_EQ(PushToTalk::current(info).unavailableReason,
              "Speech recognition is not started in this build");
    EXPECT_EQ(PushToTalk::current(std::nullopt).unavailableReason,
              "Speech usage string is not in this executable");

    EXPECT_EQ(AudioLevel::clamp(-0.5), 0);
    EXPECT_EQ(AudioLevel::clamp(0.4), 0.4);
    EXPECT_EQ(AudioLevel::clamp(7), 1);
    EXPECT_EQ(AudioLevel::clamp(std::nan("")), 0);
    EXPECT_EQ(AudioLevel::poseScale(std::nullopt), 1);
    EXPECT_DOUBLE_EQ(AudioLevel::poseScale(0.5), 1.075);
    EXPECT_DOUBLE_EQ(AudioLevel::poseScale(2), 1.15);
    EXPECT_EQ(AudioLevel::poseScale(std::nan("")), 1);
}
