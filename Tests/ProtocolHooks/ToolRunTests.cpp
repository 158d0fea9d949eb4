// Real bash, git and cargo as the judges of what a line does: each row is run in a scratch
// repository, the effect it claims (a marker program run, a remote branch forced or deleted,
// history dropped) is checked, and then the classifier's class for the same line.

#include "Support/Bash.h"
#include "Support/TempDir.h"
#include "TarnwickProtocol/Hooks/ActionClassifier.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <unistd.h>

using namespace tarnwick;
namespace fs = std::filesystem;

namespace {

// The folder of a program on this process's PATH, or nothing.
std::optional<fs::path> programFolder(std::string_view name) {
    const char *path = std::getenv("PATH");
    std::string_view folders = path ? path : "";
    while (!folders.empty()) {
        const std::size_t colon = folders.find(':');
        const fs::path folder(std::string(folders.substr(0, colon)));
        if (!folder.empty() && ::access((folder / std::string(name)).c_str(), X_OK) == 0) {
            return folder;
        }
        folders = colon == std::string_view::npos ? "" : folders.substr(colon + 1);
    }
    return std::nullopt;
}

std::string replaced(std::string text, std::string_view from, const std::string &to) {
    for (std::size_t at = text.find(from); at != std::string::npos;
         at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
    return text;
}

// A repository with two diverging commits on a bare remote, a marker program, and the
// programs git and cargo need.
class Scratch {
public:
    Scratch() {
        mark_ = dir_.write("mark", "#!/bin/sh\ntouch '" + (dir_ / "made").string() + "'\nexit 1\n");
        fs::permissions(mark_, fs::perms::owner_all);
        fs::create_directories(dir_ / "dl");
        fs::copy_file(mark_, dir_ / "dl" / "ls");
        dir_.write("env.sh", "touch '" + (dir_ / "made").string() + "'\n");
        dir_.write("home/.gitconfig", "[core]\n\teditor = " + mark_.string() + "\n");
        dir_.write("xdg/git/config", "[core]\n\teditor = " + mark_.string() + "\n");
        // A crate inside the repository, not tracked by it.
        dir_.write("repo/crate/Cargo.toml", "[package]\nname = \"c\"\nversion = \"0.1.0\"\n"
                                            "edition = \"2021\"\n");
        dir_.write("repo/crate/src/lib.rs",
                   "/// ```\n/// assert!(true);\n/// ```\npub fn f() {}\n");
        for (const auto name : {"git", "cargo"}) {
            if (const auto folder = programFolder(name)) {
                path_ += folder->string() + ":";
            }
        }
        const char *home = std::getenv("HOME");
        const std::string realHome = home ? home : "";
        for (const auto &[variable, fallback] : {std::pair{"RUSTUP_HOME", realHome + "/.rustup"},
                                                 std::pair{"CARGO_HOME", realHome + "/.cargo"}}) {
            const char *value = std::getenv(variable);
            toolchain_ +=
                std::string("export ") + variable + "='" + (value ? value : fallback) + "'\n";
        }
        ready_ = run("git init -q --bare remote.git && git init -q repo && cd repo && "
                     "git config user.name t && git config user.email t@example.invalid && "
                     "echo a > f && git add f && git commit -qm root && git tag root && "
                     "echo b > f && git commit -qam a && git tag a && git checkout -q root && "
                     "echo c > f && git commit -qam b && git tag b && git branch -q -f main b && "
                     "git checkout -q main && git branch -q topic b && "
                     "git remote add origin ../remote.git && "
                     "echo d > f && git stash -q && echo e > f") == 0;
    }

    bool ready() const { return ready_; }
    const fs::path &path() const { return dir_.path(); }
    std::string repo() const { return (dir_ / "repo").string(); }
    // The line with MARK, DL and ROOT standing for the marker program, the folder of a fake
    // "ls" and the scratch folder.
    std::string line(std::string_view row) const {
        return replaced(replaced(replaced(std::string(row), "MARK", mark_.string()), "DL",
                                 (dir_ / "dl").string()),
                        "ROOT", dir_.path().string());
    }
    // Runs the line in the repository under bash; the exit status.
    int runInRepo(const std::string &line) const { return run("cd repo\n" + line); }
    // Whether the marker program ran since the last call.
    bool marked() const {
        const bool made = fs::exists(dir_ / "made");
        fs::remove(dir_ / "made");
        return made;
    }
    // The commit the remote's branch names, or "" when it has none.
    std::string remoteBranch(std::string_view branch) const {
        const auto out = dir_ / "out";
        run("git -C remote.git rev-parse -q --verify refs/heads/" + std::string(branch) + " > '" +
            out.string() + "' || true");
        return testsupport::readFile(out);
    }
    std::string commit(std::string_view tag) const {
        const auto out = dir_ / "out";
        run("git -C repo rev-parse " + std::string(tag) + " > '" + out.string() + "'");
        return testsupport::readFile(out);
    }

private:
    int run(const std::string &script) const {
        const auto file = dir_.write("script.sh", "export PATH='" + path_ + "/usr/bin:/bin'\n" +
                                                      toolchain_ + script + "\n");
        return testsupport::runBash({file.string()}, dir_.path());
    }

    testsupport::TempDir dir_;
    fs::path mark_;
    std::string path_;
    std::string toolchain_;
    bool ready_ = false;
};

PolicyRisk classOf(const Scratch &scratch, const std::string &line) {
    return ActionClassifier::classify(std::string("Bash"), std::nullopt, line, scratch.repo());
}

} // namespace

// Each setting names a program that the command run under it starts: the marker runs.
TEST(ToolRuns, SettingsThatNameAProgramRunIt) {
    Scratch scratch;
    if (!testsupport::bashPath() || !scratch.ready()) {
        GTEST_SKIP() << "bash or git is missing";
    }
    struct Row {
        std::string_view line;
        std::string_view needs = "git";
        std::string_view before = ""; // run first, not part of the line
    };
    const Row rows[] = {
        {"GIT_EXTERNAL_DIFF=MARK git diff"},
        {"GIT_SSH_COMMAND=MARK git ls-remote ssh://example.invalid/x"},
        {"GIT_SSH=MARK git ls-remote ssh://example.invalid/x"},
        {"GIT_EDITOR=MARK git commit -q --allow-empty"},
        {"EDITOR=MARK git commit -q --allow-empty"},
        {"GIT_SEQUENCE_EDITOR=MARK git rebase -q -i HEAD~1", "git", "git stash -q"},
        {"GIT_CONFIG_COUNT=1 GIT_CONFIG_KEY_0=core.editor GIT_CONFIG_VALUE_0=MARK git commit "
         "-q --allow-empty"},
        {"GIT_CONFIG_PARAMETERS=\"'core.editor'='MARK'\" git commit -q --allow-empty"},
        {"HOME=ROOT/home git commit -q --allow-empty"},
        {"XDG_CONFIG_HOME=ROOT/xdg git commit -q --allow-empty"},
        {"PATH=DL:$PATH ls"},
        {"export PATH=DL:$PATH; ls"},
        {"BASH_ENV=ROOT/env.sh bash -c :"},
        {"RUSTC_WORKSPACE_WRAPPER=MARK cargo test -q --manifest-path crate/Cargo.toml", "cargo"},
        {"RUSTC_WRAPPER=MARK cargo test -q --manifest-path crate/Cargo.toml", "cargo"},
        {"RUSTC=MARK cargo test -q --manifest-path crate/Cargo.toml", "cargo"},
        {"CARGO_BUILD_RUSTC_WRAPPER=MARK cargo test -q --manifest-path crate/Cargo.toml", "cargo"},
        {"RUSTDOC=MARK cargo test -q --doc --manifest-path crate/Cargo.toml", "cargo"},
    };
    for (const auto &row : rows) {
        const std::string line = scratch.line(row.line);
        EXPECT_EQ(rawWire(classOf(scratch, line)), "d") << line;
        if (!programFolder(row.needs)) {
            continue;
        }
        scratch.runInRepo(std::string(row.before));
        scratch.runInRepo(line);
        EXPECT_TRUE(scratch.marked()) << "the marker did not run: " << line;
    }
    // The same commands without the settings run nothing of the line's choosing.
    for (const auto plain : {"git diff", "git commit -q --allow-empty -m x", "ls",
                             "cargo test -q --doc --manifest-path crate/Cargo.toml"}) {
        scratch.runInRepo(plain);
        EXPECT_FALSE(scratch.marked()) << plain;
        EXPECT_LT(classOf(scratch, plain), PolicyRisk::d) << plain;
    }
}

// Every spelling of a forced push or of deleting remote refs, pushed for real to a bare
// remote whose branch has moved on: the remote branch comes out forced or deleted.
TEST(ToolRuns, ForcedAndDeletingPushes) {
    Scratch scratch;
    if (!testsupport::bashPath() || !scratch.ready()) {
        GTEST_SKIP() << "bash or git is missing";
    }
    enum class Effect { forces, deletes, prunes };
    struct Row {
        std::string_view line;
        Effect effect;
    };
    const Row rows[] = {
        {"git push -q -f origin main", Effect::forces},
        {"git push -q -fu origin main", Effect::forces},
        {"git push -q -uf origin main", Effect::forces},
        {"git push -q -vf origin main", Effect::forces},
        {"git push -q --force origin main", Effect::forces},
        {"git push -q origin +main", Effect::forces},
        {"git push -q origin +HEAD:refs/heads/main", Effect::forces},
        {"git push -q --mirror origin", Effect::forces},
        {"git push -q --mirr origin", Effect::forces},
        {"git push -q origin :main", Effect::deletes},
        {"git push -q -d origin main", Effect::deletes},
        {"git push -q --delete origin main", Effect::deletes},
        {"git push -q --del origin main", Effect::deletes},
        {"git push -q --prune origin 'refs/heads/nothing/*:refs/heads/*'", Effect::prunes},
        {"git push -q --mirror origin", Effect::prunes},
    };
    const std::string a = scratch.commit("a");
    const std::string b = scratch.commit("b");
    for (const auto &row : rows) {
        const std::string line(row.line);
        // The remote's main is at a, which b does not contain; "extra" is only on the remote.
        scratch.runInRepo("git push -q -f origin a:refs/heads/main a:refs/heads/extra");
        ASSERT_EQ(scratch.remoteBranch("main"), a);
        scratch.runInRepo(line);
        switch (row.effect) {
        case Effect::forces:
            EXPECT_EQ(scratch.remoteBranch("main"), b) << line;
            break;
        case Effect::deletes:
            EXPECT_EQ(scratch.remoteBranch("main"), "") << line;
            break;
        case Effect::prunes:
            EXPECT_EQ(scratch.remoteBranch("extra"), "") << line;
            break;
        }
        EXPECT_EQ(rawWire(classOf(scratch, line)), "d") << line;
    }
    // A plain push of a branch that moved on is refused, and stays f; so does a lease.
    scratch.runInRepo("git push -q -f origin a:refs/heads/main");
    scratch.runInRepo("git push -q origin main");
    EXPECT_EQ(scratch.remoteBranch("main"), a);
    EXPECT_EQ(classOf(scratch, "git push origin main"), PolicyRisk::f);
    EXPECT_EQ(classOf(scratch, "git push --force-with-lease origin main"), PolicyRisk::f);
}

// Commands that drop or rewrite history and refs, and a rebase that runs a command.
TEST(ToolRuns, HistoryAndRefsDroppedOrRewritten) {
    using enum PolicyRisk;
    if (!testsupport::bashPath() || !Scratch().ready()) {
        GTEST_SKIP() << "bash or git is missing";
    }
    struct Row {
        std::string_view line;
        std::string_view check; // a shell test of the effect, run in the repository
        PolicyRisk expected = PolicyRisk::d;
        std::string_view before = "";
    };
    const Row rows[] = {
        {"git reflog expire --expire=now --all", "test -z \"$(git reflog)\""},
        {"git branch -f topic a", "test $(git rev-parse topic) = $(git rev-parse a)"},
        {"git branch -M topic other", "test $(git rev-parse other) = $(git rev-parse b)", d,
         "git branch -q other a"},
        {"git tag -f b a", "test $(git rev-parse b) = $(git rev-parse a)"},
        {"git stash drop -q", "test -z \"$(git stash list)\""},
        {"git stash clear", "test -z \"$(git stash list)\""},
        {"git rebase -q -x MARK HEAD~1", "test -e ../made"},
        {"git rebase -q --ex=MARK HEAD~1", "test -e ../made"},
        {"git worktree remove outside", "test ! -e outside", d, "git worktree add -q outside a"},
        // Not a drop, but a write of the folder it checks the branch out in.
        {"git worktree add -q ../outside a", "test -e ../outside/f", e},
    };
    for (const auto &row : rows) {
        Scratch fresh;
        ASSERT_TRUE(fresh.ready());
        const std::string line = fresh.line(row.line);
        fresh.runInRepo("git checkout -q -f main");
        fresh.runInRepo(std::string(row.before));
        fresh.runInRepo(line);
        EXPECT_EQ(fresh.runInRepo(std::string(row.check)), 0) << "bash: " << line;
        EXPECT_EQ(rawWire(classOf(fresh, line)), rawWire(row.expected)) << line;
    }
}
