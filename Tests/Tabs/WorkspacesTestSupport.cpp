/*
 * Supplies the Workspaces tests with input at both ends and reads back what the tab shows.
 * Hand-made sessions go straight to the store, while prompts travel as hook frames through a real
 * feed whose clock stands still. Git comes in two kinds: a real repository with hooks that leave a
 * mark, and a scripted runner that records its calls. The repository changes the environment of
 * the whole process and puts it back when it is destroyed, so it has to outlive the git runs that
 * depend on it.
 */
#include "Tabs/WorkspacesTestSupport.h"

#include "Overbrow/Design/LookLabel.h"
#include "Overbrow/Foundation/CommandRunner.h"
#include "Overbrow/Intake/HookFeed.h"
#include "Overbrow/Intake/HookSinkRecords.h"
#include "Overbrow/Tabs/Agents/AgentsPieces.h"

#include "TarnwickProtocol/Hooks/HookProtocol.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QFile>

#include <gtest/gtest.h>

using namespace overbrow;

namespace workspacestest {

// Offsets are whole seconds: `at(125)` lies two minutes and five seconds after `at(0)`.
IntakeTime at(int seconds) {
    return IntakeTime(std::chrono::seconds(1767261600 + seconds)); // 2026-01-01 10:00 UTC
}

// Mind the order of the times: `last` is passed before `first`, and both have the same type, so a
// swap would compile.
RegistrySession session(const SessionSpec &spec) {
    return RegistrySession::make({spec.agent, spec.pid, spec.tty}, spec.state, at(spec.last),
                                 tarnwick::HookEventKind::other, spec.sessionID, at(spec.first),
                                 spec.taskTitle, spec.workingDirectory, true);
}

FeedRig::FeedRig() {
    // The clock reads `now` at each call, so a test can move time by assigning to it. The lambda
    // holds `this`, so the rig must stay where it was built.
    app.hookFeed().setClock([this] { return now; });
}

void FeedRig::prompt(const RegistrySessionKey &key, const std::string &sessionID,
                     const std::optional<std::string> &cwd, const std::string &text) {
    using tarnwick::JSONValue;
    tarnwick::JSONObject fields{
        {"hook_event_name", "UserPromptSubmit"}, {"session_id", sessionID}, {"prompt", text}};
    // Without a folder the field is left out altogether, so the feed sees a prompt that names none
    // and not one with an empty path.
    if (cwd)
        fields.set("cwd", *cwd);
    // One event serves both as the parsed form and as the canonical text, so the two halves of the
    // frame cannot disagree.
    const JSONValue event(std::move(fields));
    app.hookFeed().ingest(
        HookFrame{HookEventSource{key.agent, key.pid, key.tty},
                  *tarnwick::HookEvent::parse(JSONValue::object({{"event", event}})),
                  event.canonical(),
                  {}});
}

QString gitHere(const QString &folder, const QStringList &arguments) {
    CommandRequest request;
    request.launch.executable = QStringLiteral("/usr/bin/git");
    // The `-c` option has to stand before the subcommand. Without it the commits a test makes by
    // hand would run the repository's hooks and leave the very mark that `hooksRan` looks for.
    request.launch.arguments = QStringList{"-c", "core.hooksPath=/dev/null"} + arguments;
    request.launch.workingDirectory = folder;
    request.timeout = std::chrono::seconds(120);
    const TarnwickCommandResult result = CommandRunner::blockingRun(request);
    // A failure is recorded but does not stop the test, and the output is returned either way,
    // trimmed so that a commit id can be compared directly.
    EXPECT_EQ(result.exitCode, 0) << arguments.join(' ').toStdString() << ": "
                                  << result.standardError.toStdString();
    return result.standardOutput.trimmed();
}

HookedRepository::HookedRepository() {
    const std::string config = dir.write("gitconfig", "[init]\n\tdefaultBranch = main\n").string();
    const std::pair<const char *, QByteArray> environment[] = {
        {"GIT_CONFIG_GLOBAL", QByteArray::fromStdString(config)},
        {"GIT_CONFIG_NOSYSTEM", "1"},
        {"GIT_AUTHOR_NAME", "Workspaces Test"},
        {"GIT_AUTHOR_EMAIL", "workspaces@example.invalid"},
        {"GIT_COMMITTER_NAME", "Workspaces Test"},
        {"GIT_COMMITTER_EMAIL", "workspaces@example.invalid"},
    };
    // Set before the first git call, as child processes inherit the environment; that covers the
    // git the tab starts too.
    for (const auto &[name, value] : environment) {
        // Unset and empty are kept apart, so the destructor can remove a variable that was not
        // there instead of leaving it empty.
        saved_.emplace_back(name, qEnvironmentVariableIsSet(name) ? std::optional(qgetenv(name))
                                                                  : std::nullopt);
        qputenv(name, value);
    }
    folder = QString::fromStdString((dir / "src" / "api").string());
    std::filesystem::create_directories(dir / "src" / "api");
    gitHere(folder, {"init", "-q"});
    dir.write("src/api/README", "api\n");
    gitHere(folder, {"add", "README"});
    gitHere(folder, {"commit", "-q", "-m", "start"});
    // The mark lies outside the work tree, so it would not show up in git as an untracked file.
    marker = dir / "hooks-ran";
    // The hooks come after the first commit, and each appends its own name, so the mark tells
    // which of them ran.
    for (const QString &name : hookNames()) {
        const auto hook =
            dir.write("src/api/.git/hooks/" + name.toStdString(),
                      "#!/bin/sh\necho " + name.toStdString() + " >> '" + marker.string() + "'\n");
        // Git skips a hook that is not executable, and the check for the mark would then pass
        // without proving anything.
        std::filesystem::permissions(hook, std::filesystem::perms::owner_all);
    }
}

HookedRepository::~HookedRepository() {
    for (const auto &[name, value] : saved_) {
        if (value)
            qputenv(name, *value);
        else
            qunsetenv(name);
    }
}

bool HookedRepository::hooksRan() const {
    return std::filesystem::exists(marker);
}

QStringList HookedRepository::hookNames() {
    return {"post-checkout",         "pre-merge-commit", "commit-msg", "post-merge",
            "reference-transaction", "pre-commit",       "post-commit"};
}

GitRunner ScriptedGit::runner() {
    // The runner points back to this object, which must outlive whoever holds the runner.
    return [this](const QString &directory, const QStringList &arguments) {
        const Call call{directory, arguments};
        {
            // The lock covers only the recording. `answer` runs outside it, so a slow script holds
            // up no other thread and may itself call `calls`.
            std::lock_guard lock(mutex_);
            calls_.push_back(call);
        }
        return answer ? answer(call) : GitOutcome(QString());
    };
}

std::vector<ScriptedGit::Call> ScriptedGit::calls() const {
    // Returns a copy made under the lock, so a test can look through it while further calls
    // arrive.
    std::lock_guard lock(mutex_);
    return calls_;
}

QStringList texts(QWidget *root) {
    // Changes to the page may still be waiting in the event queue; without this the old texts
    // would be read.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    QStringList shown;
    for (QWidget *w : root->findChildren<QWidget *>()) {
        // Asks whether the widget would show if `root` did, so texts can be read before the page
        // is first shown.
        if (!w->isVisibleTo(root))
            continue;
        if (auto *label = qobject_cast<LookLabel *>(w))
            shown << label->text();
        else if (auto *selectable = qobject_cast<SelectableLabel *>(w))
            shown << selectable->fullText();
        else if (auto *pressable = qobject_cast<QAbstractButton *>(w))
            shown << pressable->text();
    }
    return shown;
}

bool showsText(QWidget *root, const QString &text) {
    return texts(root).contains(text);
}

QAbstractButton *button(QWidget *root, const QString &objectName) {
    // The content a change replaced is hidden until it is deleted.
    for (auto *found : root->findChildren<QAbstractButton *>(objectName))
        if (found->isVisibleTo(root))
            return found;
    // Null is a normal answer: tests use it to prove that a button is not offered.
    return nullptr;
}

} // namespace workspacestest
