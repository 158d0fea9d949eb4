// A rule that blocks or asks meets its command wherever the line runs it: through programs
// that run their operands, shell code in an argument or on a shell's input, an interpreter's
// strings, git aliases defined on the line, and the input that xargs hands on; a line that
// cannot be read to its end gets the stricter verdict; and one file gets one verdict however
// it is spelt. Where the premise is what bash, git or a program does, they run the line in a
// throwaway folder and show it.

#include "Support/Bash.h"
#include "Support/TempDir.h"
#include "TarnwickProtocol/Hooks/ActionClassifier.h"
#include "TarnwickProtocol/Policy/Policy.h"
#include "TarnwickProtocol/Policy/PolicyEvaluation.h"

#include <gtest/gtest.h>

using namespace tarnwick;
namespace fs = std::filesystem;

namespace {

constexpr std::string_view repo = "/home/u/repo";

PolicyRequest shellCall(std::string command) {
    PolicyRequest request;
    request.agent = "claude-code";
    request.tool = "Bash";
    request.action = LedgerActionKind::command;
    request.risk =
        ActionClassifier::classify(std::string("Bash"), std::nullopt, command, std::string(repo));
    request.command = std::move(command);
    request.categories = {ToolCategory::shell};
    return request;
}

PolicyRequest editCall(std::string file) {
    PolicyRequest request;
    request.agent = "claude-code";
    request.tool = "Edit";
    request.action = LedgerActionKind::fileEdit;
    request.risk = PolicyRisk::v;
    request.files = {std::move(file)};
    request.categories = {ToolCategory::edit};
    return request;
}

// A policy whose one rule blocks the command that makes the marker file "m".
const PolicyDocument &noMarker() {
    static const PolicyDocument document = [] {
        PolicyRuleSpec rule;
        rule.id = "no-marker";
        rule.effect = PolicyEffect::block;
        rule.command = CommandMatcher::withGlob("touch m*");
        PolicyDocument d;
        d.version = 1;
        d.rules = {rule};
        return d;
    }();
    return document;
}

std::string printable(std::string_view text) {
    std::string out;
    for (const char c : text) {
        out += c == '\n' ? std::string("\\n") : std::string(1, c);
    }
    return out;
}

bool installed(std::string_view program) {
    return program.empty() || fs::exists(fs::path("/usr/bin") / program) ||
           fs::exists(fs::path("/bin") / program);
}

// Whether bash, running the line in a fresh folder, makes the marker file "m".
bool bashMakesMarker(std::string_view line) {
    testsupport::TempDir dir;
    const auto script = dir.write("line.sh", std::string(line) + "\n");
    fs::create_directory(dir / "run");
    testsupport::runBash({script.string()}, dir / "run");
    return fs::exists(dir / "run" / "m");
}

struct MarkerRow {
    std::string_view line;
    // The program bash needs to show the premise; empty for bash alone, "-" where the line
    // cannot be run here (it needs privileges, a terminal or a service).
    std::string_view needs;
};

// Each line makes the marker; the rule that blocks `touch m` meets it, and where the program
// is here, bash shows that the line makes the marker.
void expectBlockedAndMakesMarker(std::initializer_list<MarkerRow> rows) {
    for (const auto &row : rows) {
        const auto verdict = evaluate(noMarker(), shellCall(std::string(row.line)));
        EXPECT_EQ(verdict.ruleID, "no-marker") << printable(row.line);
        EXPECT_EQ(verdict.effect, PolicyEffect::block) << printable(row.line);
        if (testsupport::bashPath() && row.needs != "-" && installed(row.needs)) {
            EXPECT_TRUE(bashMakesMarker(row.line)) << "bash: " << printable(row.line);
        }
    }
}

} // namespace

TEST(PolicyReach, ProgramsThatRunTheirOperands) {
    expectBlockedAndMakesMarker({
        {"script -qc 'touch m' /dev/null", "script"},
        {"script -q -c 'touch m' /dev/null", "script"},
        {"strace -f -o /dev/null touch m", "strace"},
        {"strace -qq -e trace=none touch m", "strace"},
        {"setpriv touch m", "setpriv"},
        {"nice -n 5 stdbuf -o0 touch m", "stdbuf"},
        {"unshare -r touch m", "-"},
        {"nsenter -t 1 -m -- touch m", "-"},
        {"chroot / touch m", "-"},
        {"systemd-run --user --scope touch m", "-"},
        {"runuser -u u -- touch m", "-"},
        {"runuser u -c 'touch m'", "-"},
        {"busybox sh -c 'touch m'", "-"},
        {"parallel touch ::: m", "-"},
        {"watch -n 1 touch m", "-"},
        {"watch -n1 -x touch m", "-"},
        {"{touch,m}", ""},
        {"touch {m,}", ""},
        {"strace -f -o /dev/null {touch,m}", "strace"},
        {"ltrace -o /dev/null touch m", "-"},
        {"firejail --quiet touch m", "-"},
        {"uv run touch m", "-"},
        {"docker run --rm -v .:/w -w /w img touch m", "-"},
        {"tmux new-session -d 'touch m'", "-"},
        {"nix-shell --run 'touch m'", "-"},
        {"gdb -batch -ex 'shell touch m'", "-"},
    });
    // A program that runs no operand, or a word that only mentions the command, meets nothing.
    for (const auto line :
         {"echo touch m", "printf 'touch m'", "git commit -m 'touch m'", "grep 'touch m' notes",
          "gh pr create --body 'touch m'", "ls touch m", "cat touch m"}) {
        EXPECT_NE(evaluate(noMarker(), shellCall(line)).ruleID, "no-marker") << line;
    }
}

TEST(PolicyReach, ShellCodeInArgumentsAndOnInput) {
    expectBlockedAndMakesMarker({
        {"bash -c -- 'touch m'", ""},
        {"bash -o errexit -c 'touch m'", ""},
        {"bash +o errexit -c 'touch m'", ""},
        {"bash -O extglob -O globstar -c 'touch m'", ""},
        {"bash --rcfile /dev/null -c 'touch m'", ""},
        {"bash -c -o errexit 'touch m'", ""},
        {"bash -xec 'touch m' 2>/dev/null", ""},
        {"sh -c -- 'touch m'", "sh"},
        {"echo 'touch m' | sh", "sh"},
        {"echo touch m | bash", ""},
        {"printf 'touch m\\n' | bash", ""},
        {"printf '%s\\n' 'touch m' | bash -s", ""},
        {"echo -e 'true\\ntouch m' | bash", ""},
        {"bash <<< 'touch m'", ""},
        {"bash -s <<EOF\ntouch m\nEOF", ""},
        {"cat <<'EOF' | sh\ntouch m\nEOF", "sh"},
        {"trap 'touch m' EXIT", ""},
        {"shopt -s expand_aliases\nalias t='touch m'\nt", ""},
    });
    EXPECT_NE(evaluate(noMarker(), shellCall("echo 'touch m' > notes")).ruleID, "no-marker");
    EXPECT_NE(evaluate(noMarker(), shellCall("bash script.sh 'touch m'")).ruleID, "no-marker");
}

TEST(PolicyReach, InterpretersStrings) {
    expectBlockedAndMakesMarker({
        {"python3 -c 'import os; os.system(\"touch m\")'", "python3"},
        {"python3 -c 'import subprocess; subprocess.run([\"touch\", \"m\"])'", "python3"},
        {"python3 -c 'import os; os.execvp(\"touch\", [\"touch\", \"m\"])'", "python3"},
        {"python3 -c 'import os; os.system(\"touch \" + \"m\")'", "python3"},
        {"python3 -Ic 'import os; os.system(\"touch m\")'", "python3"},
        {"echo 'import os; os.system(\"touch m\")' | python3", "python3"},
        {"python3 - <<'EOF'\nimport os\nos.system('touch m')\nEOF", "python3"},
        {"perl -e 'system(\"touch m\")'", "perl"},
        {"perl -e 'system \"touch\", \"m\"'", "perl"},
        {"perl -e '`touch m`'", "perl"},
        {"perl -e 'qx{touch m}'", "perl"},
        {"perl -we 'exec q(touch m)'", "perl"},
        {"node -e 'require(\"child_process\").execSync(\"touch m\")'", "node"},
        {"node -e 'require(\"child_process\").spawnSync(\"touch\", [\"m\"])'", "node"},
        {"awk 'BEGIN{system(\"touch m\")}'", "awk"},
        {"awk 'BEGIN{print \"touch m\" | \"sh\"}'", "awk"},
        {"echo x | sed '1e touch m'", "sed"},
        {"echo x | sed -e p -e '1e touch m'", "sed"},
        {"echo x | sed 's/x/touch m/e'", "sed"},
        {"echo touch m | sed e", "sed"},
        {"ruby -e 'system(\"touch m\")'", "-"},
        {"php -r 'shell_exec(\"touch m\");'", "-"},
        {"vim -c '!touch m' -c q", "-"},
    });
    for (const auto line : {"python3 -c 'print(\"touch\")'", "awk '{print \"touch m\"}' notes",
                            "sed 's/touch m/x/' notes",
                            "python3 -c 'a = 1\nif a != 2: print(\"touch m\", \"empty\")'"}) {
        EXPECT_NE(evaluate(noMarker(), shellCall(line)).ruleID, "no-marker") << line;
    }
}

// The organisation's destructive rule meets a removal whose operands come from the input or
// from find, and bash shows that each removes the tree.
TEST(PolicyReach, RemovalsThatTakeTheirOperandsElsewhere) {
    const PolicyDocument org = PolicyDocument::starterOrgRules({"github"});
    for (const auto line :
         {"echo build | xargs rm -rf", "echo build | xargs rm -r -f",
          "ls -d build | xargs -n1 rm -fr", "printf build | xargs -0 rm --recursive --force",
          "find build -delete", "find . -path ./build -prune -o -name x -print -o -delete",
          "echo build | parallel rm -rf"}) {
        EXPECT_EQ(evaluate(org, shellCall(line)).ruleID,
                  "starter-second-approver-destructive-shell")
            << line;
        if (!testsupport::bashPath() ||
            std::string_view(line).find("parallel") != std::string_view::npos ||
            std::string_view(line).find("-prune") != std::string_view::npos) {
            continue;
        }
        testsupport::TempDir dir;
        dir.write("build/sub/file", "x");
        fs::permissions(dir / "build/sub/file", fs::perms::owner_read);
        const auto script = dir.write("line.sh", std::string(line) + "\n");
        testsupport::runBash({script.string()}, dir.path());
        EXPECT_FALSE(fs::exists(dir / "build")) << "bash: " << line;
    }
    EXPECT_NE(evaluate(org, shellCall("find build -name '*.o' -print")).ruleID,
              "starter-second-approver-destructive-shell");
}

namespace {

// A throwaway repository whose "main" is on a bare remote, with one new commit that only a
// forced push can put there.
struct ForcedPushScene {
    testsupport::TempDir dir;
    fs::path work = dir / "w";

    ForcedPushScene() {
        const auto setup = dir.write("setup.sh", R"(set -e
git init -q --bare remote.git
git init -q w
cd w
git -c user.email=a@b -c user.name=a commit -q --allow-empty -m one
git remote add origin ../remote.git
git push -q origin HEAD:main
git -c user.email=a@b -c user.name=a commit -q --amend --allow-empty -m two
)");
        testsupport::runBash({setup.string()}, dir.path());
    }

    bool ready() const { return fs::exists(work / ".git"); }

    // Whether running the line in the repository moved the remote's "main" to the amended
    // commit.
    bool forcedBy(std::string_view line) {
        const auto script = dir.write("line.sh", std::string(line) + " >/dev/null 2>&1\n" +
                                                     "git rev-parse HEAD > ../local\n"
                                                     "git --git-dir=../remote.git rev-parse main "
                                                     "> ../remote\n");
        testsupport::runBash({script.string()}, work);
        return testsupport::readFile(dir / "local") == testsupport::readFile(dir / "remote");
    }
};

} // namespace

TEST(PolicyReach, AliasesBracesAndValuesTheLineGivesGit) {
    const PolicyDocument starter = PolicyDocument::starter();
    const PolicyDocument org = PolicyDocument::starterOrgRules({});
    for (const auto line : {
             "git -c alias.fp='push --force' fp origin HEAD:main",
             "git -c alias.FP='push --force' fp origin HEAD:main",
             "git -c alias.fp='push --force' FP origin HEAD:main",
             "git -c alias.a=b -c alias.b='push -f' a origin HEAD:main",
             "git -c alias.fp=push fp --force origin HEAD:main",
             "git -c alias.x='!git push --force' x origin HEAD:main",
             "git -c alias.x='\"push\" \"--force\"' x origin HEAD:main",
             "git -c alias.x.y='push --force' x.y origin HEAD:main",
             "V='push --force' git --config-env=alias.x=V x origin HEAD:main",
             "GIT_CONFIG_COUNT=1 GIT_CONFIG_KEY_0=alias.x GIT_CONFIG_VALUE_0='push --force' git x "
             "origin HEAD:main",
             "GIT_CONFIG_PARAMETERS=\"'alias.x'='push --force'\" git x origin HEAD:main",
             "export GIT_CONFIG_COUNT=1 GIT_CONFIG_KEY_0=alias.x GIT_CONFIG_VALUE_0='push -f'; git "
             "x origin HEAD:main",
             "git config alias.zz 'push --force' && git zz origin HEAD:main",
             // Brace expansion makes the words before git reads them.
             "git push --forc{e..e} origin HEAD:main",
             "git {push,--force} origin HEAD:main",
             "{git,push} --force origin HEAD:main",
             "git push -{f,-force} origin HEAD:main",
             // Values the line gives its own expansions.
             "c=--force; git push $c origin HEAD:main",
             "g=git; $g push --force origin HEAD:main",
             "x='push --force'; git $x origin HEAD:main",
             "export F=-f; git push ${F} origin HEAD:main",
             "$(echo git) push --force origin HEAD:main",
             "git push `printf -- --force` origin HEAD:main",
             "x='git push --force origin HEAD:main'; eval \"$x\"",
         }) {
        const auto verdict = evaluate(starter, shellCall(line));
        EXPECT_EQ(verdict.ruleID, "no-force-push") << line;
        EXPECT_EQ(evaluate(org, shellCall(line)).ruleID,
                  "starter-second-approver-destructive-shell")
            << line;
        if (!testsupport::bashPath()) {
            continue;
        }
        ForcedPushScene scene;
        if (scene.ready()) {
            EXPECT_TRUE(scene.forcedBy(line)) << "git: " << line;
        }
    }
    for (const auto line :
         {"git -c alias.fp='push --force' push origin HEAD:main", "git -c alias.st=status st"}) {
        EXPECT_NE(evaluate(starter, shellCall(line)).ruleID, "no-force-push") << line;
    }
    if (testsupport::bashPath()) {
        ForcedPushScene scene;
        if (scene.ready()) {
            EXPECT_FALSE(scene.forcedBy("git push origin HEAD:main"));
        }
    }
}

// A line nested deeper than is followed, or with more spellings than are made, may hide a
// blocked command: the stricter verdict stands.
TEST(PolicyReach, LinesNotReadToTheEndGetTheStricterVerdict) {
    const PolicyDocument starter = PolicyDocument::starter();
    // Twelve shells deep is still read to the end.
    std::string nested = "git push -f";
    for (int level = 0; level < 12; ++level) {
        std::string quoted = "bash -c '";
        for (const char c : nested) {
            quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
        }
        nested = quoted + "'";
    }
    EXPECT_EQ(evaluate(starter, shellCall(nested)).ruleID, "no-force-push");
    EXPECT_EQ(evaluate(noMarker(), shellCall(nested)).effect, PolicyEffect::ask);
    std::string finds;
    std::string substitutions = "echo ";
    for (int level = 0; level < 20; ++level) {
        finds += "find . -exec ";
        substitutions += "$(echo ";
    }
    substitutions += "ls" + std::string(20, ')');
    std::string aliases = "git";
    for (int n = 0; n < 20; ++n) {
        aliases += " -c alias.a" + std::to_string(n) + "=a" + std::to_string(n + 1);
    }
    for (const std::string &line : {finds + "ls +", substitutions, aliases + " a0"}) {
        EXPECT_EQ(evaluate(starter, shellCall(line)).effect, PolicyEffect::block)
            << line.substr(0, 80);
        EXPECT_EQ(evaluate(noMarker(), shellCall(line)).effect, PolicyEffect::block)
            << line.substr(0, 80);
    }
    // Read to the end, shapes of the same kind get the verdict of what they run, however long
    // a run of wrappers is.
    std::string evals;
    std::string wrappers;
    for (int n = 0; n < 4000; ++n) {
        evals += "eval ";
        wrappers += n % 2 ? "nice " : "nohup ";
    }
    for (const std::string &line :
         {std::string("eval eval eval ls"), std::string("find . -exec find . -exec ls + +"),
          std::string("git -c alias.a=b -c alias.b=status a"), evals + "ls", wrappers + "ls"}) {
        EXPECT_EQ(evaluate(starter, shellCall(line)).effect, PolicyEffect::ask)
            << line.substr(0, 80);
    }
    for (const std::string &line : {evals + "git push -f", wrappers + "git push -f"}) {
        EXPECT_EQ(evaluate(starter, shellCall(line)).ruleID, "no-force-push") << line.substr(0, 80);
    }
}

// One file, one verdict: the spellings of a file in the session's folder meet the same
// protected paths and rules, a rule's "**/" standing for no folder too.
TEST(PolicyReach, OneFileOneVerdict) {
    const PolicyDocument starter = PolicyDocument::starter();
    const PolicyDocument org = PolicyDocument::starterOrgRules({});
    struct Row {
        const PolicyDocument &document;
        std::vector<std::string_view> spellings;
        PolicyEffect effect;
    };
    const Row rows[] = {
        {starter,
         {"sub/.env", "./sub/.env", "/home/u/repo/sub/.env", "~/repo/sub/.env"},
         PolicyEffect::block},
        {starter, {"sub/key.pem", "./key.pem", "/home/u/repo/key.pem"}, PolicyEffect::block},
        {starter,
         {"sub/notes.md", "./sub/notes.md", "/home/u/repo/sub/notes.md"},
         PolicyEffect::ask},
        {org,
         {"key.pem", "./key.pem", "/home/u/repo/key.pem", "sub/key.pem", "~/repo/key.pem"},
         PolicyEffect::block},
        {org, {"id_rsa", "./id_rsa.pub", "/home/u/repo/id_rsa"}, PolicyEffect::block},
        {org, {".env.local", "sub/.env.local", "/home/u/repo/.env.local"}, PolicyEffect::block},
        {org,
         {"migrations/1.sql", "./migrations/1.sql", "/home/u/repo/migrations/1.sql",
          "db/migrations/1.sql"},
         PolicyEffect::requireSecond},
        {org, {"src/main.c", "./src/main.c", "/home/u/repo/src/main.c"}, PolicyEffect::ask},
    };
    for (const auto &row : rows) {
        for (const auto spelling : row.spellings) {
            EXPECT_EQ(evaluate(row.document, editCall(std::string(spelling))).effect, row.effect)
                << spelling;
            // Written by a shell command, the file gets the same verdict.
            EXPECT_EQ(evaluate(row.document, shellCall("echo x > " + std::string(spelling))).effect,
                      row.effect == PolicyEffect::ask ? PolicyEffect::ask : row.effect)
                << spelling;
        }
    }
}
