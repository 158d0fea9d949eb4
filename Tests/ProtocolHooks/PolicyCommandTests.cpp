// The policy meets a command as bash and the command's own parser read it: allow rules allow
// no more than what they were written for, rules that block or ask meet every spelling,
// protected paths fold ASCII case, and a shell command that writes a protected file gets the
// verdict of editing it. Where bash's reading or a program's effect is the question, real bash,
// git and rm answer it.

#include "Support/Bash.h"
#include "Support/TempDir.h"
#include "TarnwickProtocol/Hooks/ActionClassifier.h"
#include "TarnwickProtocol/Hooks/CommandSpelling.h"
#include "TarnwickProtocol/Policy/Policy.h"
#include "TarnwickProtocol/Policy/PolicyEvaluation.h"

#include <gtest/gtest.h>

using namespace tarnwick;
namespace fs = std::filesystem;

namespace {

constexpr std::string_view repo = "/home/u/repo";

// A shell call as the hook intake builds it: the classifier's class for the repository.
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

PolicyDocument document(std::string_view rules) {
    auto value =
        JSONValue::parse(std::string(R"({"version":1,"rules":)") + std::string(rules) + "}");
    EXPECT_TRUE(value.has_value()) << rules;
    auto read = PolicyDocument::fromJSON(value.value_or(JSONValue()));
    EXPECT_TRUE(read.has_value()) << rules;
    return read.value_or(PolicyDocument());
}

std::string printable(std::string_view text) {
    std::string out;
    for (const char c : text) {
        out += c == '\n' ? std::string("\\n") : std::string(1, c);
    }
    return out;
}

// Whether bash, running the line in a fresh folder, makes the file "m" (each row's second
// command is a `touch m`; the first names a program that is not there).
bool bashTouchesMarker(std::string_view line) {
    testsupport::TempDir dir;
    const auto script = dir.write("line.sh", std::string(line) + "\n");
    fs::create_directory(dir / "run");
    testsupport::runBash({script.string()}, dir / "run");
    return fs::exists(dir / "run" / "m");
}

} // namespace

TEST(PolicyCommands, AllowRulesAllowNoMoreThanTheirClass) {
    const PolicyDocument starter = PolicyDocument::starter();
    struct Row {
        std::string_view command;
        bool allowed;
        bool bashRunsMore = false; // bash runs a `touch m` after the test run
    };
    const Row rows[] = {
        {"swift test --filter Policy", true},
        {"swift test", true},
        // Above the class of a test run: another package, a toolchain or compiler flags that
        // load code, output outside the repository.
        {"swift test --package-path /tmp/dl", false},
        {"swift test --chdir=/tmp/dl", false},
        {"swift test -Xswiftc -load-plugin-library -Xswiftc /tmp/x.so", false},
        {"swift test --toolchain /tmp/dl", false},
        {"swift test --scratch-path /tmp/build", false},
        {"swift test --output-file /tmp/out", false},
        {"swift test --toolset /tmp/toolset.json", false},
        {"swift test --pkg-config-path /tmp/dl", false},
        {"swift test --filter Policy --disable-sandbox", false},
        {"swift testx", false},
        // What bash reads as more than one command.
        {"swift test --filter $\\\n'\\''\ntouch m #'", false, true},
        {"swift test --filter x <\\\n<EOF\ntouch m", false},
        {"swift test $[1<<2]\ntouch m", false, true},
        {"swift test --filter 'a'\\\n;touch m", false, true},
    };
    for (const auto &row : rows) {
        const auto verdict = evaluate(starter, shellCall(std::string(row.command)));
        EXPECT_EQ(verdict.effect == PolicyEffect::allow, row.allowed) << printable(row.command);
        if (!row.allowed) {
            EXPECT_EQ(verdict.effect, PolicyEffect::ask) << printable(row.command);
        }
        if (testsupport::bashPath()) {
            EXPECT_EQ(bashTouchesMarker(row.command), row.bashRunsMore)
                << "bash: " << printable(row.command);
        }
    }
    // A rule's class is its pattern's fixed beginning; one that begins with a wildcard was
    // written for any command.
    const auto commits = document(R"([{"id":"c","command":"git commit -m *","effect":"allow"},
                                      {"id":"n","command":{"regex":"npm test.*"},"effect":"allow"},
                                      {"id":"any","command":"*","effect":"allow"}])");
    EXPECT_EQ(evaluate(commits, shellCall("git commit -m wip")).ruleID, "c");
    EXPECT_EQ(evaluate(commits, shellCall("git commit -m wip --amend")).ruleID, "c");
    EXPECT_EQ(evaluate(commits, shellCall("npm test")).ruleID, "n");
    EXPECT_EQ(evaluate(commits, shellCall("npm test --prefix /tmp/dl")).ruleID, "any");
}

// Every spelling of the starter's forced push and of the organisation rules' destructive
// commands meets the rule written in one spelling.
TEST(PolicyCommands, BlockingRulesMeetEverySpelling) {
    const PolicyDocument starter = PolicyDocument::starter();
    for (const auto command : {
             "git push origin main --force",
             "git push -f",
             "git push -fu origin main",
             "git push -uf origin main",
             "git push -vf",
             "git push origin +main",
             "git push origin +HEAD:refs/heads/main",
             "git push --mirror",
             "git push --mirr origin",
             "git -C . push -f",
             "git -c core.quotepath=off push --force",
             "git --no-pager --git-dir=.git push -f",
             "/usr/bin/git push -f",
             "\"git\" push '-f'",
             "g\\\nit push -f",
             "GIT_TRACE=1 git push -f",
             "env GIT_TRACE=1 git push -f",
             "env -i -C . git push -f",
             "env -S 'git push -f'",
             "command git push -f",
             "nohup git push -f &",
             "timeout -s KILL 5 git push -f",
             "time git push -f",
             "echo main | xargs -n1 git push -f origin",
             "eval 'git push -f'",
             "bash -c 'git push -f'",
             "sh -ec \"git push -f\"",
             "cd sub && git push -f",
             "echo $(git push -f)",
             "if true; then git push -f; fi",
             "find . -maxdepth 0 -exec git push -f \\;",
             "sudo -u me git push -f",
         }) {
        const auto verdict = evaluate(starter, shellCall(command));
        EXPECT_EQ(verdict.ruleID, "no-force-push") << printable(command);
        EXPECT_EQ(verdict.effect, PolicyEffect::block) << printable(command);
    }
    for (const auto command : {"git push origin main", "git push -o force origin main",
                               "echo git push -f", "git log --grep=force"}) {
        EXPECT_NE(evaluate(starter, shellCall(command)).ruleID, "no-force-push") << command;
    }

    const PolicyDocument org = PolicyDocument::starterOrgRules({"github"});
    for (const auto command : {
             "rm -rf build",
             "rm -r -f build",
             "rm -fr build",
             "rm -f -r build",
             "rm -R -f build",
             "rm --recursive --force build",
             "rm --rec --forc build",
             "rm -r build -f",
             "sudo rm -r -f build",
             "xargs rm -r -f build < list",
             "find . -exec rm -r -f {} +",
             "git push -fu origin main",
             "git push --force-with-lease",
             "git reset --har HEAD~1",
             "git -C sub reset --hard",
         }) {
        EXPECT_EQ(evaluate(org, shellCall(command)).ruleID,
                  "starter-second-approver-destructive-shell")
            << command;
    }
    EXPECT_NE(evaluate(org, shellCall("rm -r build")).ruleID,
              "starter-second-approver-destructive-shell");
}

// The rm spellings of that table remove a tree with a write-protected file, as "rm -rf" does.
TEST(PolicyCommands, RmSpellingsAreOneCommandToCoreutils) {
    if (!testsupport::bashPath()) {
        GTEST_SKIP() << "bash is not installed";
    }
    for (const auto command : {"rm -r -f build", "rm -fr build", "rm -R -f build",
                               "rm --recursive --force build", "rm --rec --forc build",
                               "rm -r build -f", "find . -name build -prune -exec rm -r -f {} +"}) {
        testsupport::TempDir dir;
        dir.write("build/sub/file", "x");
        fs::permissions(dir / "build/sub/file", fs::perms::owner_read);
        const auto script = dir.write("line.sh", std::string(command) + " </dev/null\n");
        testsupport::runBash({script.string()}, dir.path());
        EXPECT_FALSE(fs::exists(dir / "build")) << command;
    }
}

TEST(PolicyCommands, SpellingsOfACommand) {
    const auto spellings =
        ActionClassifier::readCommandLine("env X=1 git -C . push -fu origin +main").spellings;
    for (const auto expected :
         {"env X=1 git -C . push -fu origin +main", "git -C . push -fu origin +main",
          "git push -fu origin +main", "git push --force --force --set-upstream origin +main",
          "git push -fu origin +main", "git push -fu origin +main"}) {
        EXPECT_NE(std::find(spellings.begin(), spellings.end(), expected), spellings.end())
            << expected;
    }
    // Bounded by the line: a long line of commands spells each a few times over.
    std::string many;
    for (int i = 0; i < 2000; ++i) {
        many += "rm -r -f x; ";
    }
    std::size_t bytes = 0;
    for (const auto &s : ActionClassifier::readCommandLine(many).spellings) {
        bytes += s.size();
    }
    EXPECT_LE(bytes, 16 * many.size() + 4096);
}

// The same repository lives on file systems that fold case.
TEST(PolicyCommands, ProtectedPathsFoldAsciiCase) {
    const PolicyDocument starter = PolicyDocument::starter();
    for (const auto file : {".ENV", ".Env.local", "KEY.PEM", "certs/Server.Pem", "INFRA/main.tf",
                            "/home/u/repo/.ENV"}) {
        PolicyRequest edit;
        edit.action = LedgerActionKind::fileEdit;
        edit.files = {file};
        EXPECT_EQ(evaluate(starter, edit).source, VerdictSource::protectedPaths) << file;
    }
    const PolicyDocument org = PolicyDocument::starterOrgRules({});
    PolicyRequest edit;
    edit.action = LedgerActionKind::fileEdit;
    edit.files = {"config/.ENV"};
    EXPECT_EQ(evaluate(org, edit).ruleID, "starter-deny-secret-writes");
    // An allow rule still reads the path as written.
    const auto allowSrc = document(R"([{"id":"src","paths":["src/**"],"effect":"allow"}])");
    edit.files = {"SRC/a.txt"};
    EXPECT_EQ(evaluate(allowSrc, edit).effect, PolicyEffect::ask);
}

// A shell command that writes a protected file gets the verdict of editing it; bash and the
// programs really write it.
TEST(PolicyCommands, ShellWritesOfProtectedPaths) {
    const PolicyDocument starter = PolicyDocument::starter();
    const PolicyDocument org = PolicyDocument::starterOrgRules({});
    struct Row {
        std::string_view command;
        std::string_view file; // the file it writes or removes
    };
    const Row rows[] = {
        {"echo x > .env", ".env"},
        {"echo x >> .ENV", ".ENV"},
        {"echo x >| .env.local", ".env.local"},
        {"cat a &> key.pem", "key.pem"},
        {"cp a .env", ".env"},
        {"cp a.pem sub", "sub/a.pem"},
        {"cp -t sub a.pem", "sub/a.pem"},
        {"tee .env < a", ".env"},
        {"tee -a x .env.prod < a", ".env.prod"},
        {"sed -i s/o/n/ .env", ".env"},
        {"sed -i.bak -e s/o/n/ .env", ".env"},
        {"perl -pi -e s/o/n/ .env", ".env"},
        {"dd if=a of=.env status=none", ".env"},
        {"truncate -s 0 .env", ".env"},
        {"touch .env", ".env"},
        {"ln -sf a .env", ".env"},
        {"mv .env b", ".env"},
        {"rm -f .env", ".env"},
        {"echo $(cp a .env)", ".env"},
        {"cd sub && cp ../a ../.env", ".env"},
    };
    for (const auto &row : rows) {
        const std::string command(row.command);
        const auto verdict = evaluate(starter, shellCall(command));
        EXPECT_EQ(verdict.source, VerdictSource::protectedPaths) << command;
        EXPECT_EQ(verdict.effect, PolicyEffect::block) << command;
        if (!testsupport::bashPath()) {
            continue;
        }
        // In a folder where the file is there or not, as the command needs.
        testsupport::TempDir dir;
        dir.write("a", "a");
        dir.write("b", "b");
        dir.write("a.pem", "a");
        dir.write(".env", "old");
        fs::create_directory(dir / "sub");
        const auto before = fs::exists(dir / std::string(row.file))
                                ? testsupport::readFile(dir / std::string(row.file))
                                : std::string("(none)");
        const auto script = dir.write("line.sh", command + "\n");
        testsupport::runBash({script.string()}, dir.path());
        const auto after = fs::exists(dir / std::string(row.file))
                               ? testsupport::readFile(dir / std::string(row.file))
                               : std::string("(none)");
        const bool touched =
            before != after || (row.command.starts_with("touch") || row.command.starts_with("ln"));
        EXPECT_TRUE(touched) << "bash did not write " << row.file << ": " << command;
    }
    EXPECT_EQ(evaluate(org, shellCall("echo x > config/.env")).ruleID,
              "starter-deny-secret-writes");
    for (const auto reads :
         {"cat .env > /dev/null", "grep x .env", "sed s/x/y/ .env", "echo x 2>&1"}) {
        EXPECT_NE(evaluate(starter, shellCall(reads)).source, VerdictSource::protectedPaths)
            << reads;
    }
    // A folder named with -t and no file to put there writes nothing.
    for (const auto none : {"cp -t sub", "ln -t .env", "mv -t sub --"}) {
        EXPECT_NE(evaluate(starter, shellCall(none)).source, VerdictSource::protectedPaths) << none;
    }
}

// Every program that writes a protected file gets the verdict of editing it, and so does a
// pattern or a brace expansion that can name it; the real programs write it.
TEST(PolicyCommands, ProgramsThatWriteProtectedFiles) {
    const PolicyDocument starter = PolicyDocument::starter();
    struct Row {
        std::string_view setup; // run first, in a folder holding "a" and ".env" ("old")
        std::string_view command;
        std::string_view file; // the protected file that it writes or removes
    };
    constexpr std::string_view repo =
        "git init -q && git config user.email a@b && git config user.name a && "
        "echo committed > .env && git add .env a && git commit -qm x && echo old > .env";
    constexpr std::string_view archive =
        "mkdir t && echo new > t/.env && tar -cf a.tar -C t .env && (cd t && zip -q ../a.zip "
        ".env)";
    const Row rows[] = {
        {"", "sort -o .env a", ".env"},
        {"", "sort --output=.env a", ".env"},
        {"", "sort -ro.env a", ".env"},
        {"", "uniq a .env", ".env"},
        {"", "uniq -c a .env", ".env"},
        {"", "split -b 1 a .env", ".envaa"},
        {"", "csplit -s -f .env a 1", ".env00"},
        {"", "sed -n 'w .env' a", ".env"},
        {"", "sed 's/a/b/w .env' a", ".env"},
        {"", "awk '{ print > \".env\" }' a", ".env"},
        {"", "xxd a .env", ".env"},
        {"", "iconv -f utf-8 -t utf-8 -o .env a", ".env"},
        {"", "openssl rand -out .env 8", ".env"},
        {"", "ssh-keygen -q -N '' -f .env.key", ".env.key"},
        {"", "script -q -c true .env", ".env"},
        {"", "gzip -k .env", ".env.gz"},
        {"gzip -c a > .env.gz", "gunzip -f .env.gz", ".env"},
        {"", "zip -q .env.zip a", ".env.zip"},
        {"", "ar rc .env.a a", ".env.a"},
        {"", "tar -cf .env a", ".env"},
        {archive, "tar -xf a.tar", ".env"},
        {archive, "tar xf a.tar", ".env"},
        {archive, "tar -x -f a.tar .env", ".env"},
        {archive, "unzip -qo a.zip", ".env"},
        {archive, "unzip -qo a.zip .env -d .", ".env"},
        {archive, "cp -r t/. .", ".env"},
        {archive, "curl -sO file://$PWD/t/.env", ".env"},
        {"echo new > src", "curl -s -o .env file://$PWD/src", ".env"},
        {"printf -- '--- .env\\n+++ .env\\n@@ -1 +1 @@\\n-old\\n+new\\n' > p.diff",
         "patch -s -p0 < p.diff", ".env"},
        {"printf -- '--- .env\\n+++ .env\\n@@ -1 +1 @@\\n-old\\n+new\\n' > p.diff",
         "patch -s .env < p.diff", ".env"},
        {repo, "git checkout HEAD~0 -- .env", ".env"},
        {repo, "git checkout -- .env", ".env"},
        {repo, "git restore .env", ".env"},
        {repo, "git restore --source=HEAD .env", ".env"},
        {repo, "git diff --output=.env", ".env"},
        {repo, "git log -1 --output=.env", ".env"},
        {repo, "git shortlog -s --output=.env HEAD", ".env"},
        {repo, "git archive -o .env HEAD", ".env"},
        {"git init -q", "git clean -fqx", ".env"},
        {"", "echo x > \"$PWD\"/.env", ".env"},
        {"", "echo x > ~+/.env", ".env"},
        {"", "echo x > .en?", ".env"},
        {"", "echo x >> .e{n..n}v", ".env"},
        {"", "cp a .en?", ".env"},
        {"", "shopt -s dotglob; rm -f *", ".env"},
        {"", "find . -name .env -delete", ".env"},
        {"", "find . -name '.e*' -exec rm {} +", ".env"},
        {"", "echo .env | xargs rm -f", ".env"},
    };
    for (const auto &row : rows) {
        const std::string command(row.command);
        const auto verdict = evaluate(starter, shellCall(command));
        EXPECT_EQ(verdict.source, VerdictSource::protectedPaths) << command;
        EXPECT_EQ(verdict.effect, PolicyEffect::block) << command;
        if (!testsupport::bashPath()) {
            continue;
        }
        testsupport::TempDir dir;
        dir.write("a", "a\nb\n");
        dir.write(".env", "old\n");
        const std::filesystem::path file = dir / std::string(row.file);
        // The setup runs first, then the command with what the setup left.
        const auto setup = dir.write("setup.sh", std::string(row.setup) + "\n");
        const auto line = dir.write("command.sh", command + "\n");
        testsupport::runBash({setup.string()}, dir.path());
        const auto set = fs::exists(file) ? testsupport::readFile(file) : "(none)";
        testsupport::runBash({line.string()}, dir.path());
        const auto after = fs::exists(file) ? testsupport::readFile(file) : "(none)";
        EXPECT_NE(set, after) << "bash did not write " << row.file << ": " << command;
    }
    // Patterns and programs that cannot name one, or only read it.
    for (const auto command :
         {"echo x > .e?", "sort -o out a", "uniq .env out", "tar -tf a.tar", "unzip -l a.zip",
          "gzip -c .env > /dev/null", "find build -name 'x*.o' -delete", "sed -n p .env"}) {
        EXPECT_NE(evaluate(starter, shellCall(command)).source, VerdictSource::protectedPaths)
            << command;
    }
}
