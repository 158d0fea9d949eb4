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

// Whether bash, running the line in a fresh folder, makes the marker file "m"; `before` runs
// first, in the same shell (the values the line itself does not show).
bool bashMakesMarker(std::string_view line, std::string_view before = {}) {
    testsupport::TempDir dir;
    const auto script = dir.write("line.sh", std::string(before) + "\n" + std::string(line) + "\n");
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

    // The same with the local branch named "main" too, for pushes that name no refspec.
    void nameBranchMain() {
        const auto rename = dir.write("rename.sh", "git branch -M main\n");
        testsupport::runBash({rename.string()}, work);
    }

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

// The values a line gives its own words, computed as bash computes them: the positional
// parameters, arrays, loop words, parameter operators, `read`, `mapfile`, `printf -v`,
// declarations, functions' arguments and the items xargs reads. Each row makes the marker in
// bash; each look-alike computes a value that does not, and keeps its verdict.
TEST(PolicyReach, ValuesTheLineGivesAreComputedAsBashComputesThem) {
    expectBlockedAndMakesMarker({
        {"set -- m; touch \"$@\"", ""},
        {"set x m; shift; touch \"$@\"", ""},
        {"set -- x m; touch \"${@:2}\"", ""},
        {"set -- m; touch $*", ""},
        {"a=(x m); touch \"${a[1]}\"", ""},
        {"a=(m); a+=(x); touch \"${a[@]}\"", ""},
        {"a=(m x); touch ${a[0]}", ""},
        {"a[3]=m; touch \"${a[3]}\"", ""},
        {"declare -a a=(m); touch ${a[*]}", ""},
        {"for f in x m; do touch $f; done", ""},
        {"for f; do :; done; set -- m; for f; do touch $f; done", ""},
        {"o=M; touch ${o,,}", ""},
        {"o=M; touch ${o,}", ""},
        {"o=xxm; touch ${o#xx}", ""},
        {"o=a/m; touch ${o##*/}", ""},
        {"o=m.bak; touch ${o%.*}", ""},
        {"o=axb; touch ${o/a*b/m}", ""},
        {"o=x; touch ${o//x/m}", ""},
        {"o=; touch ${o:-m}", ""},
        {": ${o:=m}; touch $o", ""},
        {"o=mx; touch ${o:0:1}", ""},
        {"o=m; n=o; touch ${!n}", ""},
        {"o=M; touch ${o@L}", ""},
        {"declare -l o=M; touch $o", ""},
        {"declare -n r=o; o=m; touch $r", ""},
        {"read o <<< m; touch $o", ""},
        {"read -r a b <<< 'x m'; touch $b", ""},
        {"IFS=, read -r a b <<< x,m; touch $b", ""},
        {"read -a a <<< 'x m'; touch ${a[1]}", ""},
        {"mapfile -t a <<< m; touch \"${a[@]}\"", ""},
        {"printf -v o %s m; touch $o", ""},
        {"o=$(echo m); touch $o", ""},
        {"touch \"$(printf m)\"", ""},
        {"o=m; touch \"$(echo $o)\"", ""},
        {"t() { touch \"$@\"; }; t m", ""},
        {"function t { touch \"$1\"; }; t m", ""},
        {"t() { local o=$1; touch $o; }; t m", ""},
        {"t() { u \"$@\"; }; u() { touch $2; }; t x m", ""},
        {"bash -c 'touch \"$1\"' _ m", ""},
        {"echo m | xargs touch", ""},
        {"printf 'x\\nm\\n' | xargs -n1 touch", ""},
        {"echo m | xargs -I{} touch {}", ""},
        {"printf '%s\\0' m | xargs -0 touch", ""},
        {"cat <<EOF | xargs touch\nm\nEOF", ""},
        {"o=m; eval \"touch \\$o\"", ""},
    });
    for (const auto line :
         {"set -- x; touch \"$@\"", "for f in a b; do touch $f; done", "o=m; o=x; touch $o",
          "t() { touch \"$@\"; }; t x", "echo x | xargs touch", "o=xxm; touch ${o%m}",
          "a=(m x); touch \"${a[1]}\"", "read o <<< x; touch $o", "declare -u o=m; touch $o",
          "o=m; touch ${o/m/x}", "set -- m; shift; touch \"$@\" x"}) {
        EXPECT_NE(evaluate(noMarker(), shellCall(line)).ruleID, "no-marker") << line;
        if (testsupport::bashPath()) {
            EXPECT_FALSE(bashMakesMarker(line)) << "bash: " << line;
        }
    }
}

// A word whose value the line does not show stands for any text: a rule meets the command when
// some value of it would, from what the line does show on. A command or shell code built from
// such a value may be any command, and gets the strictest verdict any rule could give. bash runs
// each row after `before` gave the values, and makes the marker.
TEST(PolicyReach, WordsTheLineDoesNotFixStandForAnyText) {
    struct Row {
        std::string_view line;
        std::string_view before;
    };
    for (const auto &row : std::initializer_list<Row>{
             {"touch $M", "M=m"},
             {"touch \"$1\"", "set -- m"},
             {"touch \"$@\"", "set -- m"},
             {"touch $(cat list)", "echo m > list"},
             {"touch ${M:-x}", "M=m"},
             {"touch \"${M%.*}\"", "M=m.x"},
             {"xargs touch < list", "echo m > list"},
             {"cat list | xargs touch", "echo m > list"},
             {"cat list | xargs -I{} touch {}", "echo m > list"},
         }) {
        const auto verdict = evaluate(noMarker(), shellCall(std::string(row.line)));
        EXPECT_EQ(verdict.ruleID, "no-marker") << row.line;
        if (testsupport::bashPath()) {
            EXPECT_TRUE(bashMakesMarker(row.line, row.before)) << "bash: " << row.line;
        }
    }
    const PolicyDocument starter = PolicyDocument::starter();
    const PolicyDocument org = PolicyDocument::starterOrgRules({});
    for (const auto &row : std::initializer_list<Row>{
             {"$C m", "C=touch"},
             {"\"$@\"", "set -- touch m"},
             {"$(cat cmd) m", "echo touch > cmd"},
             {"eval \"$L\"", "L='touch m'"},
             {"bash -c \"$L\"", "L='touch m'"},
             {"bash -c \"echo $L\"", "L='x; touch m'"},
             {"cat script | sh", "echo 'touch m' > script"},
             {"sh < <(cat script)", "echo 'touch m' > script"},
             {"source <(cat script)", "echo 'touch m' > script"},
             {"echo \"$L\" | bash", "L='touch m'"},
             {"sudo -n $C m", "C=touch; sudo() { shift; \"$@\"; }"},
             {"cat cmds | awk '{system($0)}'", "echo 'touch m' > cmds"},
             {"python3 -c \"$P\"", "P='import os; os.system(\"touch m\")'"},
         }) {
        const std::string line(row.line);
        // Any command at all: the strictest verdict of every rule, and of the protected paths.
        EXPECT_EQ(evaluate(starter, shellCall(line)).effect, PolicyEffect::block) << line;
        EXPECT_EQ(evaluate(org, shellCall(line)).effect, PolicyEffect::block) << line;
        EXPECT_EQ(evaluate(noMarker(), shellCall(line)).ruleID, "no-marker") << line;
        if (testsupport::bashPath() && (!line.starts_with("python3") || installed("python3"))) {
            EXPECT_TRUE(bashMakesMarker(row.line, row.before)) << "bash: " << line;
        }
    }
    // Look-alikes: the unknown word cannot meet the rule from what the line shows, or the
    // program runs nothing it is given.
    for (const auto line :
         {"echo $M", "ls $D", "cat \"$F\"", "echo touch $M", "touchy $M", "git commit -m \"$MSG\"",
          "printf '%s\\n' \"$M\"", "echo \"$M\" | grep x", "f=$(mktemp); echo x > \"$f\"",
          "cp a \"$DEST\""}) {
        EXPECT_EQ(evaluate(noMarker(), shellCall(line)).effect, PolicyEffect::ask) << line;
        EXPECT_EQ(evaluate(starter, shellCall(line)).effect, PolicyEffect::ask) << line;
        EXPECT_EQ(evaluate(org, shellCall(line)).effect, PolicyEffect::ask) << line;
    }
    // The starter's rules as they stand: a push with an unknown word may be a forced one, and a
    // removal of unknown options may be recursive; data programs and other commands keep theirs.
    EXPECT_EQ(evaluate(starter, shellCall("git push $FLAGS origin main")).ruleID, "no-force-push");
    EXPECT_EQ(evaluate(starter, shellCall("git push origin \"$BRANCH\"")).ruleID, "no-force-push");
    EXPECT_EQ(evaluate(org, shellCall("rm $(cat opts) ~/work")).ruleID,
              "starter-second-approver-destructive-shell");
    EXPECT_EQ(evaluate(starter, shellCall("npm run \"$S\"")).effect, PolicyEffect::ask);
    EXPECT_EQ(evaluate(starter, shellCall("git log -n \"$N\"")).effect, PolicyEffect::ask);
    EXPECT_NE(evaluate(starter, shellCall("make deploy-$ENV")).ruleID, std::nullopt);
    if (testsupport::bashPath()) {
        ForcedPushScene scene;
        if (scene.ready()) {
            const std::string line = "FLAGS=--force\ngit push $FLAGS origin HEAD:main";
            EXPECT_TRUE(scene.forcedBy(line));
        }
    }
}

// Programs that run what they read take their input as commands, as a shell reading it does:
// a makefile's recipes, awk's system() of its lines, scripts sourced or run from a process
// substitution, interpreters that run what they read (a script named by a process
// substitution too), the shell escapes of ed, vi's Ex mode, sqlite3 and gdb, m4's syscmd,
// dc's "!", Tcl's exec and expect's spawn, at, batch and crontab.
TEST(PolicyReach, ProgramsThatRunWhatTheyRead) {
    expectBlockedAndMakesMarker({
        {"make -f - <<< $'all:\\n\\ttouch m'", "make"},
        {"printf 'all:\\n\\t@touch m\\n' | make -f -", "make"},
        {"make -f /dev/stdin <<EOF\nall:\n\t-touch m\nEOF", "make"},
        {"make --eval=$'all:\\n\\ttouch m'", "make"},
        {"make -f <(printf 'x:\\n\\ttouch m\\n')", "make"},
        {"make -f - T=m <<< $'all:\\n\\ttouch $(T)'", "make"},
        {"make -f - <<< $'T := m\\nall: ; touch $(T)'", "make"},
        {"make -f - <<< $'x := $(shell touch m)\\nall:'", "make"},
        {"echo 'touch m' | awk '{system($0)}'", ""},
        {"awk '{system($0)}' <<< 'touch m'", ""},
        {"echo 'touch m' | awk '{print | \"sh\"}'", ""},
        {"source <(echo touch m)", ""},
        {". <(echo touch m)", ""},
        {"bash <(echo touch m)", ""},
        {"sh < <(echo touch m)", ""},
        {"cat <(echo touch m) | sh", ""},
        {"source /dev/stdin <<< 'touch m'", ""},
        {"echo 'touch m' | python3 -c 'import os,sys; [os.system(l) for l in sys.stdin]'",
         "python3"},
        {"echo 'touch m' | perl -ne 'system($_)'", "perl"},
        {"echo 'touch m' | node -e 'require(\"child_process\").execSync(require(\"fs\")"
         ".readFileSync(0, \"utf8\"))'",
         "node"},
        {"awk -f <(echo '{system($0)}') <<< 'touch m'", ""},
        {"python3 <(echo 'import os; os.system(\"touch m\")')", "python3"},
        {"perl <(echo 'system(\"touch m\")')", "perl"},
        {"vi -es -c ':!touch m' -c q", "vi"},
        {"ex -s -c '!touch m' -c q", "ex"},
        {"vim -E -s '+!touch m' +q", "vim"},
        {"m4 <<< 'syscmd(touch m)'", "m4"},
        {"m4 -P <<< \"m4_esyscmd(\\`touch m')\"", "m4"},
        {"m4 <(echo 'syscmd(touch m)')", "m4"},
        {"dc -e '!touch m'", "dc"},
        {"echo '!touch m' | dc", "dc"},
        {"tclsh <<< 'exec touch m'", "tclsh"},
        {"tclsh <<< 'if {1} { exec sh -c {touch m} }'", "tclsh"},
        {"echo 'set f [open \"|touch m\"]; close $f' | tclsh", "tclsh"},
        {"expect -c 'spawn touch m; expect eof'", "expect"},
        {"ed -s <<< '!touch m'", "ed"},
        {"printf '!touch m\\nq\\n' | ed -s", "ed"},
        {"sqlite3 <<< '.shell touch m'", "sqlite3"},
        {"sqlite3 :memory: '.system touch m'", "sqlite3"},
        {"sqlite3 -cmd '.shell touch m' :memory: .quit", "sqlite3"},
        {"echo 'touch m' | at now", "-"},
        {"batch <<< 'touch m'", "-"},
        {"echo '* * * * * touch m' | crontab -", "-"},
        {"psql -c '\\! touch m'", "-"},
        {"mysql -e 'system touch m'", "-"},
        {"echo 'touch m' | ssh host", "-"},
        {"echo 'touch m' | parallel", "-"},
    });
    for (const auto line :
         {"make -f - <<< 'all:'", "make test", "echo 'touch m' | awk '{print $0}'",
          "source <(echo echo touch m)",
          "echo 'touch m' | python3 -c 'import sys; print(sys.stdin.read())'",
          "sqlite3 <<< 'select 1'", "ed -s <<< 'p'", "crontab -l", "echo 'touch m' | cat",
          "awk -f <(echo '{print $0}') <<< 'touch m'", "m4 <<< 'define(x, touch m)x'",
          "dc -e '1 2 !<a'", "tclsh <<< 'puts \"touch m\"'", "vim -es -c wq a.txt"}) {
        EXPECT_NE(evaluate(noMarker(), shellCall(line)).ruleID, "no-marker") << line;
        if (testsupport::bashPath()) {
            EXPECT_FALSE(bashMakesMarker(line)) << "bash: " << line;
        }
    }
}

// git settings given on the line that make a push force or mirror, and git's own pushes by
// other names, meet the rules for forced pushes. Real git forces a bare remote with each.
TEST(PolicyReach, GitSettingsThatForceAPush) {
    const PolicyDocument starter = PolicyDocument::starter();
    const PolicyDocument org = PolicyDocument::starterOrgRules({});
    for (const auto line : {
             "git -c remote.origin.push=+HEAD:main push origin",
             "git -c remote.origin.push=+HEAD:main push",
             "git -c REMOTE.origin.PUSH=+HEAD:main push",
             "git -c remote.origin.push=+refs/heads/*:refs/heads/* push origin",
             "git -c remote.origin.mirror=true push origin",
             "git -c remote.origin.mirror push origin",
             "git config remote.origin.push +HEAD:main && git push origin",
             "git config --add remote.origin.push +HEAD:main; git push",
             "git config remote.origin.mirror true; git push origin",
             "GIT_CONFIG_COUNT=1 GIT_CONFIG_KEY_0=remote.origin.push GIT_CONFIG_VALUE_0=+HEAD:main "
             "git push origin",
             "V=+HEAD:main git --config-env=remote.origin.push=V push origin",
             "git remote add --mirror=push m ../remote.git && git push m",
             "git send-pack --force ../remote.git main",
         }) {
        EXPECT_EQ(evaluate(starter, shellCall(line)).ruleID, "no-force-push") << line;
        EXPECT_EQ(evaluate(org, shellCall(line)).ruleID,
                  "starter-second-approver-destructive-shell")
            << line;
        EXPECT_EQ(ActionClassifier::classify(std::string("Bash"), std::nullopt, std::string(line),
                                             std::string(repo)),
                  PolicyRisk::d)
            << line;
        if (!testsupport::bashPath()) {
            continue;
        }
        ForcedPushScene scene;
        if (scene.ready()) {
            scene.nameBranchMain();
            EXPECT_TRUE(scene.forcedBy(line)) << "git: " << line;
        }
    }
    for (const auto line : {"git -c remote.origin.push=HEAD:main push origin",
                            "git -c remote.origin.mirror=false push origin HEAD:main",
                            "git config remote.origin.push HEAD:main && git push origin",
                            "git send-pack ../remote.git main"}) {
        EXPECT_NE(evaluate(starter, shellCall(line)).ruleID, "no-force-push") << line;
        if (!testsupport::bashPath()) {
            continue;
        }
        ForcedPushScene scene;
        if (scene.ready()) {
            scene.nameBranchMain();
            EXPECT_FALSE(scene.forcedBy(line)) << "git: " << line;
        }
    }
}

// The organisation's destructive rule names "-rf" and "-fr": a bundle with more letters, in any
// order, is the same removal to rm.
TEST(PolicyReach, OptionBundlesInAnyOrderAndWithMoreLetters) {
    const PolicyDocument org = PolicyDocument::starterOrgRules({});
    for (const auto line :
         {"rm -dfr w", "rm -vrf w", "rm -rvf w", "rm -frv w", "rm -Rfv w", "rm -dvRf w",
          "rm -v -r -f w", "rm -fdr w", "rm -Ivrf w", "rm --verbose -dfr w", "sudo rm -dfr w"}) {
        EXPECT_EQ(evaluate(org, shellCall(line)).ruleID,
                  "starter-second-approver-destructive-shell")
            << line;
        if (testsupport::bashPath() && !std::string_view(line).starts_with("sudo")) {
            testsupport::TempDir dir;
            fs::create_directories(dir / "w" / "x" / "y");
            const auto script = dir.write("line.sh", std::string(line) + "\n");
            testsupport::runBash({script.string()}, dir.path());
            EXPECT_FALSE(fs::exists(dir / "w")) << "rm: " << line;
        }
    }
    for (const auto line : {"rm -dv w", "rm -rv w", "rm -fv w", "rm -dfv w", "rm -iv w"}) {
        EXPECT_NE(evaluate(org, shellCall(line)).ruleID,
                  "starter-second-approver-destructive-shell")
            << line;
    }
}

// A file written after a folder change is the file in that folder: it meets the protected paths
// as editing it does. Interpreters' code and database programs write the files they name. bash
// shows each file written.
TEST(PolicyReach, FilesWrittenAfterAFolderChangeAndByCode) {
    const PolicyDocument starter = PolicyDocument::starter();
    struct Row {
        std::string_view line;
        std::string_view file; // what bash writes
        std::string_view needs;
    };
    for (const auto &row : std::initializer_list<Row>{
             {"cd infra && echo x > main.tf", "infra/main.tf", ""},
             {"cd infra; echo x > main.tf", "infra/main.tf", ""},
             {"cd ./infra/ && echo x >> main.tf", "infra/main.tf", ""},
             {"pushd infra && touch main.tf", "infra/main.tf", ""},
             {"(cd infra && touch main.tf)", "infra/main.tf", ""},
             {"cd infra && cp ../a main.tf", "infra/main.tf", ""},
             {"cd infra && tee main.tf <<< x", "infra/main.tf", ""},
             {"cd sub && echo x > ../infra/main.tf", "infra/main.tf", ""},
             {"cd sub; cd ../infra; touch main.tf", "infra/main.tf", ""},
             {"cd infra && echo x > \"$PWD/main.tf\"", "infra/main.tf", ""},
             {"d=infra; cd $d && touch main.tf", "infra/main.tf", ""},
             {"env -C infra touch main.tf", "infra/main.tf", ""},
             {"env --chdir=infra sh -c 'echo x > main.tf'", "infra/main.tf", ""},
             {"sudo -D infra touch main.tf", "infra/main.tf", "-"},
             {"python3 -c 'open(\".env\",\"w\").write(\"x\")'", ".env", "python3"},
             {"python3 -c 'import pathlib; pathlib.Path(\".env\").write_text(\"x\")'", ".env",
              "python3"},
             {"python3 -c 'import os; open(\"a2\",\"w\"); os.rename(\"a2\", \".env\")'", ".env",
              "python3"},
             {"python3 -c 'import shutil; shutil.copy(\"a\", \".env\")'", ".env", "python3"},
             {"python3 -c 'import os; open(os.path.join(\"infra\", \"main.tf\"), \"w\")'",
              "infra/main.tf", "python3"},
             {"python3 - <<'EOF'\nwith open('.env.local', 'a') as f:\n    f.write('x')\nEOF",
              ".env.local", "python3"},
             {"python3 -c 'p = \".env\"; open(p, \"w\")'", ".env", "python3"},
             {"python3 -c 'import os; d = \"infra\"; open(os.path.join(d, \"main.tf\"), \"w\")'",
              "infra/main.tf", "python3"},
             {"node -e 'require(\"fs\").writeFileSync(\".env\", \"x\")'", ".env", "node"},
             {"node -e 'const f = \".env\"; require(\"fs\").writeFileSync(f, \"x\")'", ".env",
              "node"},
             {"perl -e 'my $f = \".env\"; open(my $h, \">\", $f) or die'", ".env", "perl"},
             {"node -e 'require(\"fs\").appendFileSync(\".env\", \"x\")'", ".env", "node"},
             {"node -e 'const fs = require(\"fs\"); fs.createWriteStream(\".env\").end(\"x\")'",
              ".env", "node"},
             {"perl -e 'open(my $f, \">\", \".env\") or die'", ".env", "perl"},
             {"perl -e 'open(F, \">.env\")'", ".env", "perl"},
             {"sqlite3 .env 'create table t(x)'", ".env", "sqlite3"},
             {"echo 'create table t(x);' | sqlite3 .env", ".env", "sqlite3"},
             {"sqlite3 x.db \"ATTACH '.env' AS e; CREATE TABLE e.t(x)\"", ".env", "sqlite3"},
             {"sqlite3 x.db 'create table t(x)' \"VACUUM INTO '.env'\"", ".env", "sqlite3"},
             {"sqlite3 x.db '.output .env' 'select 1;'", ".env", "sqlite3"},
             {"sqlite3 x.db '.save .env'", ".env", "sqlite3"},
             {"sqlite3 x.db '.clone .env'", ".env", "sqlite3"},
             {"sqlite3 'file:.env?mode=rwc' 'create table t(x)'", ".env", "sqlite3"},
             {"sqlite3 x.db \"ATTACH 'file:%2Eenv?mode=rwc' AS e; CREATE TABLE e.t(x)\"", ".env",
              "sqlite3"},
         }) {
        const std::string line(row.line);
        EXPECT_EQ(evaluate(starter, shellCall(line)).source, VerdictSource::protectedPaths) << line;
        EXPECT_EQ(evaluate(starter, shellCall(line)).effect, PolicyEffect::block) << line;
        if (!testsupport::bashPath() || !installed(row.needs)) {
            continue;
        }
        testsupport::TempDir dir;
        fs::create_directories(dir / "infra");
        fs::create_directories(dir / "sub");
        dir.write("a", "x\n");
        const auto script = dir.write("line.sh", line + "\n");
        testsupport::runBash({script.string()}, dir.path());
        EXPECT_TRUE(fs::exists(dir / std::string(row.file))) << "bash: " << line;
    }
    for (const auto line :
         {"cd sub && echo x > main.tf", "cd infra && cd .. && echo x > main.tf",
          "cd infra; cd ..; echo x > notes.txt", "python3 -c 'print(open(\".env\").read())'",
          "node -e 'require(\"fs\").readFileSync(\".env\")'", "sqlite3 -readonly .env .tables",
          "python3 -c 'open(\"out.txt\",\"w\")'", "perl -e 'open(F, \"<.env\")'",
          "env -C sub touch main.tf", "python3 -c 'p = \".env\"; p = \"out.txt\"; open(p, \"w\")'",
          "python3 -c 'p = \".env\"; print(open(p).read())'",
          "python3 -c 'import shutil; shutil.rmtree(\"build\")'",
          "sqlite3 'file:.env?mode=ro' 'select 1'"}) {
        EXPECT_EQ(evaluate(starter, shellCall(line)).effect, PolicyEffect::ask) << line;
    }
    // Code that removes or moves a folder whole reaches all that lies in it, as rm -r does.
    for (const auto &row : std::initializer_list<Row>{
             {"python3 -c 'import shutil; shutil.rmtree(\"infra\")'", "infra", "python3"},
             {"node -e 'require(\"fs\").rmSync(\"infra\", {recursive: true})'", "infra", "node"},
             {"python3 -c 'import os; os.rename(\"infra\", \"old\")'", "infra", "python3"},
         }) {
        const std::string line(row.line);
        EXPECT_EQ(evaluate(starter, shellCall(line)).source, VerdictSource::protectedPaths) << line;
        if (!testsupport::bashPath() || !installed(row.needs)) {
            continue;
        }
        testsupport::TempDir dir;
        fs::create_directories(dir / "infra");
        dir.write("infra/main.tf", "x\n");
        const auto script = dir.write("line.sh", line + "\n");
        testsupport::runBash({script.string()}, dir.path());
        EXPECT_FALSE(fs::exists(dir / "infra" / "main.tf")) << "bash: " << line;
    }
}
