#pragma once

// What the Workspaces tab's tests share: sessions made by hand, a notch store of its own whose
// feed takes hook events with their working folders, a git repository in a temporary folder
// whose hooks would leave a mark, and a git runner that answers from a script.

#include "Tabs/TabsTestSupport.h"

#include "Overbrow/Intake/SessionRegistry.h"
#include "Overbrow/Tabs/Workspaces/WorktreeBoard.h"

#include "Support/TempDir.h"

#include <QString>
#include <QStringList>

#include <chrono>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

class QAbstractButton;
class QWidget;

namespace workspacestest {

// A fixed point of the tests' clocks.
overbrow::IntakeTime at(int seconds);

struct SessionSpec {
    std::string agent = "codex";
    std::optional<std::uint32_t> pid = 42;
    std::optional<std::string> tty = "ttys001";
    std::optional<std::string> sessionID = std::nullopt;
    std::optional<std::string> workingDirectory = std::nullopt;
    std::optional<std::string> taskTitle = std::nullopt;
    overbrow::RegistrySession::State state = overbrow::RegistrySession::State::working;
    int first = 0; // seconds after at(0)
    int last = 0;
};
overbrow::RegistrySession session(const SessionSpec &spec);

// A notch store over an idle sink in a temporary folder, whose feed's clock stands still.
struct FeedRig : tabstest::TabStores {
    FeedRig();
    // A prompt of the session (its task title), in its working folder.
    void prompt(const overbrow::RegistrySessionKey &key, const std::string &sessionID,
                const std::optional<std::string> &cwd, const std::string &text);
    overbrow::IntakeTime now = at(0);
};

// Git as the tests run it by hand: the system's git, hooks off, in `folder`; fails the test
// on an error.
QString gitHere(const QString &folder, const QStringList &arguments);

// A repository with one commit, and hooks that write `marker` when git runs them. Git's
// global and system settings are kept out, and authors come from the environment.
struct HookedRepository {
    HookedRepository();
    ~HookedRepository();
    testsupport::TempDir dir;
    QString folder; // the repository
    std::filesystem::path marker;
    bool hooksRan() const;
    static QStringList hookNames();

private:
    std::vector<std::pair<const char *, std::optional<QByteArray>>> saved_;
};

// A runner whose answers come from `answer`, with every call kept (any thread).
struct ScriptedGit {
    struct Call {
        QString directory;
        QStringList arguments;
        bool operator==(const Call &) const = default;
    };
    std::function<overbrow::GitOutcome(const Call &)> answer;
    overbrow::GitRunner runner();
    std::vector<Call> calls() const;

private:
    mutable std::mutex mutex_;
    std::vector<Call> calls_;
};

// The texts the widget shows: its labels (selectable ones too) and button titles, in tree order.
QStringList texts(QWidget *root);
bool showsText(QWidget *root, const QString &text);
// The button of that object name under `root`.
QAbstractButton *button(QWidget *root, const QString &objectName);

} // namespace workspacestest
