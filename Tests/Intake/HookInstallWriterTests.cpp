// The hook installer: the hook script, and our entries added to and taken out of the agents'
// own settings files in place.

#include "Overbrow/Intake/HookInstallWriter.h"
#include "Overbrow/Intake/HookInstaller.h"
#include "Overbrow/Intake/JSONSpans.h"

#include "Support/FifoFeeder.h"
#include "Support/TempDir.h"

#include <QProcess>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <set>

#include <sys/stat.h>
#include <unistd.h>

using namespace overbrow;
using tarnwick::JSONValue;
namespace fs = std::filesystem;

namespace {

// An exit code of -1 stands for a shell that did not end normally, so a test that expects 0 fails
// on a crash too.
struct Ran {
    int exitCode = -1;
    std::string standardError;
};

// Waits without a time limit, so a command that never ends hangs the test. Only standard error is
// handed back; a command whose output matters has to write it to a file.
Ran runSh(const std::string &command) {
    QProcess sh;
    sh.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QString::fromStdString(command)});
    sh.waitForFinished(-1);
    return {sh.exitStatus() == QProcess::NormalExit ? sh.exitCode() : -1,
            sh.readAllStandardError().toStdString()};
}

// The mask drops the file type and keeps the permission bits, so a regular file with mode 0600
// gives 0600 and not 0100600. When stat fails the zeroed struct gives 0, which equals none of the
// modes expected here.
unsigned modeOf(const fs::path &p) {
    struct stat info {};
    ::stat(p.c_str(), &info);
    return info.st_mode & 07777;
}

// Finds the backups by name: the settings file's own name, then ".overbrow-backup-". The folder
// has to exist, since the iterator throws otherwise.
std::vector<fs::path> copiesBeside(const fs::path &settings) {
    std::vector<fs::path> copies;
    for (const auto &entry : fs::directory_iterator(settings.parent_path()))
        if (entry.path().filename().string().starts_with(settings.filename().string() +
                                                         ".overbrow-backup-"))
            copies.push_back(entry.path());
    return copies;
}

// Every piece of the file that is not ours: the top-level members but "hooks", the members
// of "hooks" that we add no entries to, and every element of the lists we add to.
std::vector<std::string> othersPieces(const std::string &text) {
    // Text that does not read as JSON gives no pieces, which is how an absent file, passed as an
    // empty string, makes no demands on what install writes.
    std::vector<std::string> pieces;
    const auto top = JSONSpans::read(text);
    if (!top)
        return pieces;
    const std::vector<std::string> events = HookInstallWriter::eventNames();
    // The members and items of a read object run in parallel: members[i] holds the key and the
    // value's position, items[i] the span whose text is kept.
    for (std::size_t i = 0; i < top->members.size(); ++i) {
        if (top->members[i].key != "hooks") {
            pieces.emplace_back(top->items[i].of(text));
            continue;
        }
        // Reading from an offset parses the nested value where it stands, so its spans still count
        // from the start of the whole text and can be cut out of it.
        const auto hooks = JSONSpans::read(text, top->members[i].value.begin);
        for (std::size_t j = 0; hooks && j < hooks->members.size(); ++j) {
            const auto list = JSONSpans::read(text, hooks->members[j].value.begin);
            // A member that is no event of ours, or whose value cannot be read, is kept whole. In
            // a list of ours each element counts separately, because install may add a neighbour
            // and change the list around them.
            if (std::find(events.begin(), events.end(), hooks->members[j].key) == events.end() ||
                !list) {
                pieces.emplace_back(hooks->items[j].of(text));
                continue;
            }
            for (const JSONSpans::Span &element : list->items)
                pieces.emplace_back(element.of(text));
        }
    }
    return pieces;
}

struct Fixture {
    testsupport::TempDir home;
    NotchHookInstaller installer{home.path().string()};
    fs::path program;

    Fixture() {
        // The path has a space and a single quote in it, so a script that does not quote it for sh
        // cannot run it. The program records its arguments, each followed by a bar, and then its
        // input: the argument "codex" with the input {} leaves "codex|{}" in the file "ran" beside
        // it.
        program = home.write("opt/over brow's/bin/overbrow-hook",
                             "#!/bin/sh\n"
                             "printf '%s|' \"$@\" > \"$(dirname \"$0\")/ran\"\n"
                             "cat >> \"$(dirname \"$0\")/ran\"\n");
        fs::permissions(program, fs::perms::owner_all);
    }
    // Each call makes a new writer, so no state of the writer itself carries over from an install
    // to the uninstall after it.
    HookInstallWriter writer() const { return HookInstallWriter(installer, program.string()); }
    fs::path settings(HookAgentKind kind) const {
        return HookAgentKinds::configPath(kind, home.path().string());
    }
    // The exact command string our entries carry: the script's path and the agent's word. It has
    // to be built from the same script path the installer uses.
    std::string command(HookAgentKind kind) const {
        return HookAgentKinds::expectedCommand(kind, installer.scriptPath());
    }
};

} // namespace

// The table of settings files the user may have: each is installed into, installed into
// again, and removed from; a file that cannot be used is refused both ways and left as it was.
TEST(HookInstallWriter, EditsEachKindOfSettingsFileInPlace) {
    Fixture f;
    const fs::path settings = f.settings(HookAgentKind::claudeCode);
    const std::string ours = f.command(HookAgentKind::claudeCode);
    // The link's target lies outside .claude, so a test can tell writing through the link from
    // replacing it.
    const fs::path dotfiles = f.home.path() / "dotfiles" / "claude.json";
    // Has another program's group under events such as "Stop", plus the event "PreCompact" and
    // members after "hooks", so an edit in the middle has text on both sides that must survive.
    const std::string others = R"json({
    "model": "opus",
    "env": {"A": "1"},
    "hooks": {
        "PreToolUse": [
            {
                "matcher": "Bash",
                "hooks": [
                    {"type": "command", "command": "guard.sh"}
                ]
            }
        ],
        "Stop": [{"hooks": [{"type": "command", "command": "notify.sh"}]}],
        "PreCompact": [{"hooks": [{"type": "command", "command": "compact.sh"}]}]
    },
    "permissions": {"allow": ["Bash(ls)"]}
}
)json";
    // Declared outside the cases because the feeder has to live on after make() returns, through
    // the install and uninstall calls that meet the FIFO.
    std::optional<testsupport::FifoFeeder> fifo;
    struct Case {
        const char *name;
        std::function<void()> make;
        const char *refusal; // none: installed
        // What removing leaves: the text from before unless given; for a refused file, whether
        // removing finds nothing of ours rather than refusing too.
        std::optional<std::string> removed = std::nullopt;
        // Set where the JSON is a valid object but "hooks" or an event in it has the wrong shape:
        // install has nowhere to add to and refuses, while uninstall succeeds with nothing
        // changed.
        bool nothingToRemove = false;
    };
    const Case cases[] = {
        {"absent", [] {}, nullptr},
        {"empty object", [&] { f.home.write(".claude/settings.json", "{}\n"); }, nullptr},
        {"others' hooks for the same events",
         [&] { f.home.write(".claude/settings.json", others); }, nullptr},
        // An emptied list or "hooks" goes with our last entry.
        {"one line", [&] { f.home.write(".claude/settings.json", R"({"model":"x","hooks":{}})"); },
         nullptr, R"({"model":"x"})"},
        {"a link to the user's dotfiles",
         [&] {
             // The whole .claude folder was removed before this case, so the link's parent has to
             // be made again before the link.
             f.home.write("dotfiles/claude.json", others);
             fs::create_directories(settings.parent_path());
             fs::create_symlink(dotfiles, settings);
         },
         nullptr},
        {"a folder", [&] { fs::create_directories(settings); }, "is a folder, not a file"},
        {"a FIFO", [&] { fifo.emplace(settings, "{}"); }, "is not a regular file"},
        {"a dangling link",
         [&] {
             fs::create_directories(settings.parent_path());
             fs::create_symlink(f.home.path() / "gone.json", settings);
         },
         "is a link to"},
        {"bad JSON", [&] { f.home.write(".claude/settings.json", "{\"a\": 1,}\n"); },
         "is not valid JSON"},
        {"an array", [&] { f.home.write(".claude/settings.json", "[{}]\n"); },
         "does not hold a JSON object"},
        {"too large",
         [&] {
             // The text around the filler is 8 bytes long, 6 before it and 2 after, so the file is
             // maxConfigBytes + 8 bytes of valid JSON and size is the only ground for refusing it.
             f.home.write(".claude/settings.json",
                          "{\"a\":\"" + std::string(NotchHookInstaller::maxConfigBytes, 'x') +
                              "\"}");
         },
         "is too large for a settings file"},
        {"hooks that are not an object",
         [&] { f.home.write(".claude/settings.json", R"({"hooks": []})"); },
         "has a \"hooks\" member that is not an object", std::nullopt, true},
        {"an event that is not a list",
         [&] { f.home.write(".claude/settings.json", R"({"hooks": {"Stop": {}}})"); },
         "is not a list", std::nullopt, true},
        {"hooks named twice",
         [&] { f.home.write(".claude/settings.json", R"({"hooks": {}, "hooks": {}})"); },
         "names \"hooks\" more than once"},
        {"unreadable",
         [&] {
             // The content is valid, so only the mode can cause a refusal. Root reads a file
             // whatever its mode, so under root this case expects an install instead.
             f.home.write(".claude/settings.json", "{}");
             ::chmod(settings.c_str(), 0);
         },
         ::geteuid() == 0 ? nullptr : "could not be read"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The feeder is let go before its FIFO is deleted with the folder. The script's folder is
        // cleared as well, so the checks for the script see only what this case wrote.
        fifo.reset();
        fs::remove_all(f.home.path() / ".claude");
        fs::remove_all(f.home.path() / "dotfiles");
        fs::remove_all(f.installer.agentsDirectory());
        c.make();
        // is_symlink looks at the link itself, so it holds for a dangling link too. There the
        // dotfiles path names a file that was just removed, and the case counts as having no file
        // from before.
        const fs::path written = fs::is_symlink(settings) ? dotfiles : settings;
        std::error_code error;
        // This follows links and is false for a folder or a FIFO, which keeps readFile away from
        // them; opening a FIFO to read could block. The error argument turns a missing file into
        // false instead of an exception.
        const bool existed = fs::is_regular_file(written, error);
        const std::string before = existed ? testsupport::readFile(written) : "";

        const auto installed = f.writer().install(HookAgentKind::claudeCode);
        if (c.refusal) {
            ASSERT_FALSE(installed);
            EXPECT_EQ(installed.error().kind, HookInstallError::Kind::settingsUnusable);
            EXPECT_NE(installed.error().message.find(c.refusal), std::string::npos)
                << installed.error().message;
            EXPECT_TRUE(installed.error().message.ends_with("It was left untouched."));
            // Removing is tried on the same file that install refused, so the checks below on
            // content, script and backups cover both calls.
            const auto removed = f.writer().uninstall(HookAgentKind::claudeCode);
            if (c.nothingToRemove) {
                ASSERT_TRUE(removed);
                EXPECT_FALSE(removed->changed);
            } else {
                ASSERT_FALSE(removed);
                EXPECT_EQ(removed.error().kind, HookInstallError::Kind::settingsUnusable);
            }
            if (existed) {
                EXPECT_EQ(testsupport::readFile(written), before);
            }
            EXPECT_FALSE(fs::exists(f.installer.scriptPath())); // nothing at all was written
            // copiesBeside throws on a missing folder, hence the guard.
            if (fs::is_directory(settings.parent_path())) {
                EXPECT_TRUE(copiesBeside(settings).empty());
            }
            continue;
        }

        ASSERT_TRUE(installed) << installed.error().message;
        EXPECT_TRUE(installed->changed);
        EXPECT_EQ(installed->lines.front(), HookInstallCopy::installed(HookAgentKind::claudeCode));
        // If install had put a new file in the link's place, "written" would still be the dotfiles
        // path while settings was no longer a link, and the two sides would differ.
        EXPECT_EQ(fs::is_symlink(settings), written == dotfiles); // a link stays a link
        const std::string after = testsupport::readFile(written);
        ASSERT_TRUE(JSONValue::parseBytes(after)) << after;
        // The pieces are looked for byte for byte, so another program's entry that was merely
        // reformatted counts as lost.
        for (const std::string &piece : othersPieces(before))
            EXPECT_NE(after.find(piece), std::string::npos) << "lost: " << piece;
        const HookInstallStatus status = f.installer.readStatus(HookAgentKind::claudeCode);
        EXPECT_TRUE(status.entriesPresent && status.scriptPresent) << status.summary();
        // The backup is looked for beside the settings path, which for a link is the link's folder
        // and not its target's. A file that did not exist before leaves no backup.
        const std::vector<fs::path> copies = copiesBeside(settings);
        if (existed) {
            ASSERT_EQ(copies.size(), 1u);
            EXPECT_EQ(testsupport::readFile(copies.front()), before);
            EXPECT_EQ(modeOf(copies.front()), 0600u);
        } else {
            EXPECT_TRUE(copies.empty());
        }

        // The second install has to find its own entries: the same bytes stay in place and no
        // second backup appears.
        const auto again = f.writer().install(HookAgentKind::claudeCode);
        ASSERT_TRUE(again);
        EXPECT_FALSE(again->changed);
        EXPECT_EQ(again->text(), HookInstallCopy::alreadyInstalled(HookAgentKind::claudeCode));
        EXPECT_EQ(testsupport::readFile(written), after);
        EXPECT_EQ(copiesBeside(settings).size(), copies.size());

        const auto removed = f.writer().uninstall(HookAgentKind::claudeCode);
        ASSERT_TRUE(removed) << removed.error().message;
        EXPECT_TRUE(removed->changed);
        // By default removal restores the earlier text exactly. A file that install created is not
        // deleted but left as an empty object, and the one-line case loses the empty "hooks" it
        // began with, since that goes with our last entry.
        EXPECT_EQ(testsupport::readFile(written), c.removed.value_or(existed ? before : "{}\n"));
        EXPECT_EQ(fs::is_symlink(settings), written == dotfiles);
        EXPECT_FALSE(fs::exists(f.installer.scriptPath()));
        EXPECT_FALSE(f.installer.readStatus(HookAgentKind::claudeCode).entriesPresent);

        // Removing when nothing is left is a success without a change, not an error, even though
        // the script has gone too.
        const auto removedAgain = f.writer().uninstall(HookAgentKind::claudeCode);
        ASSERT_TRUE(removedAgain);
        EXPECT_FALSE(removedAgain->changed);
        EXPECT_EQ(removedAgain->text(),
                  HookInstallCopy::nothingToRemove(HookAgentKind::claudeCode));
    }
}

// What the agents read: one group per event with one command item, the permission request's
// with a timeout past the socket server's wait, laid out as the file lays out its own.
TEST(HookInstallWriter, EntriesHaveTheAgentsShapeAndTheFilesLayout) {
    const std::string command = "'/h/agents/vantrel-notch-hook.sh' codex";
    // Works on text alone, so no fixture is needed: it takes the file's content and gives back the
    // new content.
    const auto fresh = HookInstallWriter::withEntries("{}", command);
    ASSERT_TRUE(fresh);
    const auto parsed = JSONValue::parseBytes(*fresh);
    ASSERT_TRUE(parsed);
    const JSONValue &hooks = *(*parsed)["hooks"];
    // The equal count, together with the lookup of each name below, shows that no event outside
    // eventNames() was added. The lookups dereference their result without a check, so a missing
    // member crashes the test instead of failing it.
    ASSERT_EQ(hooks.objectValue()->size(), HookInstallWriter::eventNames().size());
    for (const std::string &event : HookInstallWriter::eventNames()) {
        SCOPED_TRACE(event);
        const JSONValue &groups = *hooks[event];
        ASSERT_EQ(groups.arrayValue()->size(), 1u);
        const JSONValue &item = (*(*groups.arrayValue())[0]["hooks"]->arrayValue())[0];
        EXPECT_EQ(*item["type"]->stringValue(), "command");
        EXPECT_EQ(*item["command"]->stringValue(), command);
        const JSONValue *timeout = item["timeout"];
        // The other events must have no timeout member at all, not merely a different value.
        if (event == "PermissionRequest") {
            ASSERT_NE(timeout, nullptr);
            EXPECT_EQ(timeout->intValue(), HookInstallWriter::permissionRequestTimeout);
        } else {
            EXPECT_EQ(timeout, nullptr);
        }
    }
    // An empty object has no layout to copy, so the result uses two spaces a level. The expected
    // text ends in a comma, as further events follow "SessionStart".
    EXPECT_TRUE(fresh->starts_with("{\n  \"hooks\": {\n    \"SessionStart\": [\n      {\n"
                                   "        \"hooks\": [\n          {\n"
                                   "            \"type\": \"command\",\n"
                                   "            \"command\": \"'/h/agents/vantrel-notch-hook.sh' "
                                   "codex\"\n          }\n        ]\n      }\n    ],\n"))
        << *fresh;

    // A path with a single quote in it stays one word for sh.
    EXPECT_EQ(HookAgentKinds::expectedCommand(HookAgentKind::codex, "/h/it's/s.sh"),
              "'/h/it'\\''s/s.sh' codex");

    // A tab-indented file gets tabs, a one-line file stays on one line.
    const auto tabs = HookInstallWriter::withEntries("{\n\t\"a\": 1\n}", command);
    ASSERT_TRUE(tabs);
    // One tab is added for each level: one before "hooks", two before "SessionStart" and three
    // before the group's brace.
    EXPECT_NE(tabs->find("\n\t\"hooks\": {\n\t\t\"SessionStart\": [\n\t\t\t{\n"), std::string::npos)
        << *tabs;
    const auto line = HookInstallWriter::withEntries(R"({"a":1})", command);
    ASSERT_TRUE(line);
    EXPECT_EQ(line->find('\n'), std::string::npos);
    // The compact style covers the spacing within the line as well: no space follows a colon or
    // comma.
    EXPECT_TRUE(line->starts_with(R"({"a":1,"hooks":{"SessionStart":[{"hooks":[{"type":)"))
        << *line;
}

// Removing takes exactly our items: one of ours that shares a group with another program's
// goes alone, and the other agent's entries, which run the same script, stay.
TEST(HookInstallWriter, RemovesExactlyOurEntries) {
    // The two commands differ only in the agent's word, so a match on the script's path alone
    // would take the other agent's entries too.
    const std::string claude = "'/h/s.sh' claude-code";
    const std::string codex = "'/h/s.sh' codex";
    // Puts our command in five places: beside another item in a group, directly in the list
    // without a group, under the other agent's word, as the only entry of an event, and under
    // "PreCompact".
    const std::string text = R"({
  "hooks": {
    "Stop": [
      {
        "hooks": [
          {"type": "command", "command": "notify.sh"},
          {"type": "command", "command": "'/h/s.sh' claude-code"}
        ]
      },
      {"command": "'/h/s.sh' claude-code"},
      {"hooks": [{"type": "command", "command": "'/h/s.sh' codex"}]}
    ],
    "SessionStart": [{"hooks": [{"type": "command", "command": "'/h/s.sh' claude-code"}]}],
    "PreCompact": [{"hooks": [{"type": "command", "command": "'/h/s.sh' claude-code"}]}]
  }
}
)";
    // The group with notify.sh stays and loses the comma before our item, and the item without a
    // group goes. "SessionStart" is left with an empty list and goes whole. "PreCompact" keeps its
    // entry although the command is the same, so the command alone does not decide what is
    // removed.
    const auto removed = HookInstallWriter::withoutEntries(text, claude);
    ASSERT_TRUE(removed);
    EXPECT_EQ(*removed, R"({
  "hooks": {
    "Stop": [
      {
        "hooks": [
          {"type": "command", "command": "notify.sh"}
        ]
      },
      {"hooks": [{"type": "command", "command": "'/h/s.sh' codex"}]}
    ],
    "PreCompact": [{"hooks": [{"type": "command", "command": "'/h/s.sh' claude-code"}]}]
  }
}
)");
    // The agent's word is the same but the script's path is not, so nothing matches and the text
    // comes back byte for byte.
    const auto none = HookInstallWriter::withoutEntries(*removed, "'/h/other.sh' claude-code");
    ASSERT_TRUE(none);
    EXPECT_EQ(*none, *removed);
    // A "hooks" of the wrong type gives the text back unchanged instead of an error, which fits
    // the uninstall cases that find nothing to remove.
    EXPECT_EQ(*HookInstallWriter::withoutEntries(R"({"hooks": []})", codex), R"({"hooks": []})");
}

// One script serves both agents: it runs the hook program (whose path is quoted for sh) with
// the agent's word and goes with the last agent that uses it. Without the hook program nothing
// is installed.
TEST(HookInstallWriter, TheScriptRunsTheHookProgramAndGoesWithTheLastAgent) {
    Fixture f;
    // Both agents are installed before anything is removed, so the first uninstall meets a script
    // that is still in use and the second one does not.
    ASSERT_TRUE(f.writer().install(HookAgentKind::claudeCode));
    const auto codex = f.writer().install(HookAgentKind::codex);
    ASSERT_TRUE(codex);
    EXPECT_EQ(codex->lines.back(), HookInstallCopy::codexTrust());
    EXPECT_EQ(modeOf(f.installer.scriptPath()), 0700u);
    EXPECT_EQ(modeOf(f.installer.agentsDirectory()), 0700u);

    // Calls the script as an agent does, with the event on standard input and the agent's word as
    // the only argument. The recorded text then shows that both reached the hook program
    // unchanged.
    const std::string run = "printf '{\"hook_event_name\":\"Stop\"}' | " +
                            shellQuoted(f.installer.scriptPath()) + " claude-code";
    EXPECT_EQ(runSh(run).exitCode, 0);
    EXPECT_EQ(testsupport::readFile(f.program.parent_path() / "ran"),
              "claude-code|{\"hook_event_name\":\"Stop\"}");

    const auto claudeGone = f.writer().uninstall(HookAgentKind::claudeCode);
    ASSERT_TRUE(claudeGone);
    EXPECT_EQ(claudeGone->lines.back(),
              HookInstallCopy::keptScript(f.installer.scriptPath(), HookAgentKind::codex));
    EXPECT_TRUE(fs::exists(f.installer.scriptPath()));
    const auto codexGone = f.writer().uninstall(HookAgentKind::codex);
    ASSERT_TRUE(codexGone);
    EXPECT_EQ(codexGone->lines.back(), HookInstallCopy::removedScript(f.installer.scriptPath()));
    EXPECT_FALSE(fs::exists(f.installer.scriptPath()));

    // The agent carries on when the program has gone since.
    ASSERT_TRUE(f.writer().install(HookAgentKind::claudeCode));
    // The installed script still names this path, so the next run meets a program that is missing.
    fs::remove(f.program);
    // Cuts the printf part off the earlier command: the text after the first "| " is the quoted
    // script and its argument, which now gets {} as input. Exit code 0 together with a message
    // shows that the script reports the loss without failing the agent.
    const Ran gone = runSh("echo '{}' | " + run.substr(run.find("| ") + 2));
    EXPECT_EQ(gone.exitCode, 0);
    EXPECT_NE(gone.standardError.find("is gone"), std::string::npos);

    // Clears what the earlier installs left, so either folder existing after the refusal would
    // have to come from the refused call.
    fs::remove_all(f.home.path() / ".claude");
    fs::remove_all(f.installer.agentsDirectory());
    const auto refused = f.writer().install(HookAgentKind::claudeCode);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(),
              (HookInstallError{HookInstallError::Kind::hookProgramMissing,
                                HookInstallCopy::hookProgramMissing(f.program.string())}));
    EXPECT_FALSE(fs::exists(f.installer.agentsDirectory()));
    EXPECT_FALSE(fs::exists(f.home.path() / ".claude"));
}

// Each action replaces the outcome of the one before: a successful install sets the result and no
// error, a refused one sets the error and drops the earlier result, and refresh clears the error.
// The hook program has to be set before the first install.
TEST(HookInstallWriter, TheModelSaysWhatHappened) {
    Fixture f;
    HookInstallerModel model(f.installer);
    model.setHookProgram(f.program.string());
    model.install(HookAgentKind::codex);
    EXPECT_EQ(model.agentKind(), HookAgentKind::codex);
    ASSERT_TRUE(model.status());
    EXPECT_TRUE(model.status()->entriesPresent);
    ASSERT_TRUE(model.lastResult());
    // Only the start is compared, because the result may go on with further lines, such as the
    // note on trust that a Codex install ends with.
    EXPECT_TRUE(model.lastResult()->starts_with(HookInstallCopy::installed(HookAgentKind::codex)));
    EXPECT_FALSE(model.lastError());

    // An array is valid JSON but no settings object, so this install is refused after the Codex
    // one succeeded.
    f.home.write(".claude/settings.json", "[]");
    model.install(HookAgentKind::claudeCode);
    EXPECT_FALSE(model.lastResult());
    ASSERT_TRUE(model.lastError());
    EXPECT_NE(model.lastError()->find("does not hold a JSON object"), std::string::npos);
    model.refresh();
    EXPECT_FALSE(model.lastError());
}
