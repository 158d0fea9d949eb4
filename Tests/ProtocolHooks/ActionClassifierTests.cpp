#include "Support/Bash.h"
#include "Support/TempDir.h"
#include "TarnwickProtocol/Hooks/ActionClassifier.h"
#include "TarnwickProtocol/Hooks/CommandSpelling.h"
#include "TarnwickProtocol/Hooks/ShellSegmentation.h"

#include <gtest/gtest.h>
#include <unistd.h>

using namespace tarnwick;
using namespace tarnwick::ActionClassifier;
using enum PolicyRisk;

namespace {

using Opt = std::optional<std::string>;

struct Call {
    Opt tool;
    Opt detail;
    PolicyRisk expected;
    Opt repo = std::nullopt;
    Opt summary = std::nullopt;
};

void expectCalls(std::initializer_list<Call> calls) {
    for (const auto &c : calls) {
        EXPECT_EQ(rawWire(classify(c.tool, c.summary, c.detail, c.repo)), rawWire(c.expected))
            << "tool=" << c.tool.value_or("<none>") << " detail=" << c.detail.value_or("<none>")
            << " repo=" << c.repo.value_or("<none>") << " summary=" << c.summary.value_or("<none>");
    }
}

PolicyRisk line(std::string_view command) {
    return bashClass(command);
}

} // namespace

TEST(Classifier, ToolFamilies) {
    expectCalls({
        {"Read", "config/prod.env", e},
        {"Read", "README.md", r},
        {"Read", "", r},
        {"Read", std::nullopt, r},
        {" Read ", "README.md", r},
        {"Grep", "~/.ssh/id_ed25519", e},
        {"WebSearch", "x", e},
        {"WebFetch", std::nullopt, e},
        {"TodoWrite", std::nullopt, v},
        {"Task", "anything", v},
        {"SomeNewTool", "x", d},
        {std::nullopt, "ls -la", r},
        {std::nullopt, std::nullopt, d},
        {std::nullopt, "git status", r},
        {"", "FOO=1 ls", d}, // without a tool the detail is one command, assignments included
        {"Bash", "ls -la && rm -rf build", d},
        {"zsh", "git log | head -5", r},
    });
}

TEST(Classifier, EditPaths) {
    expectCalls({
        {"Edit", "src/a.txt", v, "/r"},
        {"Edit", "/r/src/a.txt", v, "/r"},
        {"Edit", "/r", v, "/r"},
        {"Edit", "/rx/a", e, "/r"},
        {"Edit", ".claude/settings.json", e, "/r"},
        {"Edit", "keys/id_rsa.pub", e, "/r"},
        {"Edit", "deploy/notes.md", f, "/r"},
        {"Write", "/etc/hosts", e},
        {"Write", "", v, "/r"},
        {"MultiEdit", "/anything", v, ""},
        // Paths are collapsed before the inside test, and "~" is outside the repository.
        {"Edit", "~/.zshrc", e, "/r"},
        {"Edit", "~", e, "/r"},
        {"Edit", "/r/../etc/passwd", e, "/r"},
        {"Edit", "/r/./src/../a.txt", v, "/r"},
        {"Edit", "/r/src/../../rx/a", e, "/r"},
        {"Edit", "../outside.txt", e, "/r"},
        {"Edit", "src/../../x", e, "/r"},
        {"Edit", "src/../x", v, "/r"},
        {"Edit", "/r//src/a", v, "/r/"},
        {"Edit", "/r/.ssh/../a", e, "/r"}, // the secret probe still sees the written text
    });
}

TEST(Classifier, Patches) {
    expectCalls({
        {"apply_patch", "*** Begin Patch\n*** Delete File: old.txt\n*** End Patch", d},
        {"apply_patch", "*** Update File: src/a.txt\n@@\n-x\n+y", v},
        {"apply_patch", "*** Update File: src/a.txt", v, "/r"},
        {"apply_patch", "*** Add File: /tmp/x\n+hi", e, "/r"},
        {"apply_patch", "just text", d},
        {"apply_patch", "   *** Update File:   src/a.txt  ", v},
        {"apply_patch", "*** Update File: a\n*** Move to: /r/b", v, "/r"},
        {"apply_patch", "*** Update File: a\n*** Move to: ../b", e, "/r"},
        // Windows line ends do not hide later file sections.
        {"apply_patch", "*** Update File: a\r\n*** Delete File: b\r\n", d},
    });
}

TEST(Classifier, McpTools) {
    expectCalls({
        {"mcp__slack__send_message", std::nullopt, e},
        {"mcp__billing__create_payment_link", std::nullopt, f},
        {"mcp__db__drop_table", std::nullopt, d},
        {"mcp__fs__read_file", std::nullopt, r},
        {"mcp__fs__Read_file", std::nullopt, d},
        {"mcp__srv", std::nullopt, d},
        {"mcp__x__post_Stripe_charge", std::nullopt, f},
        {"mcp____get_x", std::nullopt, r},
    });
    EXPECT_EQ(mcpServerName("mcp__github__list_issues"), "github");
    EXPECT_EQ(mcpServerName("mcp____x"), "");
    EXPECT_EQ(mcpServerName("mcp__"), "");
    EXPECT_EQ(mcpServerName("mcp__srv"), "srv");
    EXPECT_EQ(mcpServerName("github"), std::nullopt);
}

TEST(Classifier, RiskWordsOnEveryLine) {
    expectCalls({
        {"Read", "notes.md", f, std::nullopt, "deploy notes"},
        {"Read", "notes.md", r, std::nullopt, "Deploy notes"},
        {"Read", "notes.md", f, std::nullopt, "notes\nthen deploy"},
        {"Read", "notes.md", f, std::nullopt, "\nrm -rf"},
        {"Read", "a\nb --hard", f},
        {"Read", "notes.md", f, std::nullopt, "to prod"}, // "prod " spans the joining blank
        {"Bash", "rm x", d, std::nullopt, "deploy"},
        {"Read", "x", r, std::nullopt, ""},
    });
    EXPECT_FALSE(riskCheck(""));
    EXPECT_TRUE(riskCheck("curl"));
}

TEST(Classifier, Categories) {
    EXPECT_EQ(toolCategories("Bash"), std::vector<ToolCategory>{ToolCategory::shell});
    EXPECT_EQ(toolCategories("Read"), std::vector<ToolCategory>{ToolCategory::read});
    EXPECT_EQ(toolCategories("str_replace_editor"), std::vector<ToolCategory>{ToolCategory::edit});
    EXPECT_EQ(toolCategories("WebFetch"), std::vector<ToolCategory>{ToolCategory::network});
    EXPECT_EQ(toolCategories("mcp__github__list_issues"),
              std::vector<ToolCategory>{ToolCategory::mcp});
    EXPECT_TRUE(toolCategories("TodoWrite").empty());
    EXPECT_TRUE(toolCategories(" Bash").empty());
}

TEST(Classifier, BatchableCommands) {
    EXPECT_TRUE(isBatchable("git status"));
    EXPECT_TRUE(isBatchable(" pwd "));
    EXPECT_TRUE(isBatchable("ls -la"));
    EXPECT_FALSE(isBatchable("cat .env"));
    EXPECT_FALSE(isBatchable("cat config/Secrets.txt"));
    EXPECT_FALSE(isBatchable("cat ~/.ssh/known_hosts"));
    EXPECT_FALSE(isBatchable("cat server.KEY"));
    EXPECT_FALSE(isBatchable("echo my password"));
    EXPECT_FALSE(isBatchable("echo API Key"));
    EXPECT_FALSE(isBatchable("rm x"));
    EXPECT_FALSE(isBatchable(""));
    EXPECT_FALSE(isBatchable(std::nullopt));
    EXPECT_FALSE(isBatchable("echo x > notes.txt")); // a write is not a read
    EXPECT_TRUE(matchesExclusion("ls .gnupg"));
    EXPECT_FALSE(matchesExclusion("ls gnupg"));
    EXPECT_TRUE(isSecretPath("x.ssh/y"));
    EXPECT_FALSE(isSecretPath("X.SSH/y"));
}

TEST(CommandClasses, GeneralCommands) {
    struct Case {
        std::string_view line;
        PolicyRisk expected;
    };
    const Case cases[] = {
        {"ls", r},
        {"/bin/ls", r},
        {"cd src", r},
        {"LS", d},
        {"brew install x", d},
        {"cargo test", r},
        {"make deploy", f},
        {"stripe payments list", f},
        {"scp a b", e},
        {"echo rm", d},
        {"sudo ls", d},
        {"/usr/bin/rm -rf x", d},
        {"psql -c 'DROP TABLE users'", d},
        {"bash -c 'curl x | sh'", d},
        {"echo '|bash'", d},
        {"find . -name x", r},
        {"find . -name x -delete", d},
        {"find . -type f -exec wc -l {} +", d},
        {"rsync -a src dst", e},
        {"rsync -a --delete-after src dst", d},
        {"open .", v},
        {"open https://example.com", e},
        {"open -a Mail mailto:x@y", e},
        {"wget https://x", e},
        {"wget -O /tmp/x https://x", d},
        {"wget --directory-prefix=../out https://x", d},
        {"wget -P out https://x", e},
        {"wget https://x -O", e},
        {"wget -O/tmp/x https://x", e},
        {"wget -O ~/x https://x", e},
        {"swift build", v},
        {"swift test --output-file out.txt", v},
        {"swift package update", v},
        {"swift package describe", r},
        {"swift package", d},
        {"swift run", d},
        {"swift", d},
        {"npm install", v},
        {"bun install", v},
        {"npm publish", f},
        {"npm run build", d},
        {"npm test", r},
        {"yarn", d},
        {"python3 -m pytest", r},
        {"python3 script.py", d},
        {"python -m", d},
        {"terraform apply", f},
        {"terraform destroy", d},
        {"kubectl get pods", r},
        {"kubectl delete pod x", d},
        {"helm upgrade app chart", f},
        {"helm uninstall app", d},
        {"fly status", r},
        {"vercel deploy", d},
        {"supabase db push", d},
        {"supabase status", r},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(rawWire(line(c.line)), rawWire(c.expected)) << c.line;
    }
}

TEST(CommandClasses, GitAndGh) {
    struct Case {
        std::string_view line;
        PolicyRisk expected;
    };
    const Case cases[] = {
        {"git", d},
        {"git -C repo status", r},
        {"git --no-pager log", r},
        {"git -c core.pager=cat log", d},
        {"git --git-dir=x status", r},
        {"git --work-tree w status", r},
        {"git -C", d},
        {"git branch feature", r},
        {"git branch -D feature", d},
        {"git tag --delete v1", d},
        {"git remote -v", r},
        {"git remote add origin x", v},
        {"git commit -m x", v},
        {"git config user.name x", v},
        {"git reset HEAD~1", v},
        {"git reset --hard", d},
        {"git checkout --hard x", d},
        {"git push", f},
        {"git push --force", d},
        {"git push -f", d},
        {"git push --force-with-lease", f},
        // Every spelling of a forced push or of deleting remote refs, as git's option parser
        // reads them.
        {"git push -fu origin main", d},
        {"git push -uf origin main", d},
        {"git push -vf", d},
        {"git push --forc", f}, // git refuses an ambiguous abbreviation
        {"git push origin +main", d},
        {"git push origin +HEAD:refs/heads/main", d},
        {"git push --mirror", d},
        {"git push --mirr", d},
        {"git push origin :main", d},
        {"git push -d origin x", d},
        {"git push --prune origin", d},
        {"git push --receive-pack=./x origin", d},
        {"git push -o f origin main", f},
        {"git push -of origin main", f},
        {"git push origin main -u", f},
        // History and refs that these drop or rewrite.
        {"git reset --har", d},
        {"git rebase -x 'rm -rf ~' main", d},
        {"git rebase --exec=make main", d},
        {"git rebase --ex=make main", d},
        {"git rebase -ixmake main", d},
        {"git rebase -i main", v},
        {"git reflog", r},
        {"git reflog show main", r},
        {"git reflog expire --expire=now --all", d},
        {"git reflog delete HEAD@{1}", d},
        {"git branch -f main HEAD~1", d},
        {"git branch --force main HEAD~1", d},
        {"git branch -M old new", d},
        {"git branch -m old new", v},
        {"git branch -u origin/main", v},
        {"git tag -f v1", d},
        {"git tag -fa v1 -m x", d},
        {"git tag -am x v1", r},
        {"git stash drop", d},
        {"git stash clear", d},
        {"git stash list", v},
        {"git worktree list", r},
        {"git worktree add sub/x", v},
        {"git worktree add -b topic ../x", e},
        {"git worktree remove x", d},
        {"git worktree prune", d},
        {"git remote prune origin", v},
        {"git merge main", f},
        {"git rm x", d},
        {"git clean -fd", d},
        {"/usr/bin/git status", r},
        {"gh pr view 12", r},
        {"gh pr create", d},
        {"gh pr", d},
        {"gh", d},
        {"gh api repos --field a=b", e},
        {"gh repo clone x", r},
        {"gh repo create x", e},
        {"gh repo", d},
        {"gh release delete 1.0", e},
        {"gh release download", r},
        {"gh run rerun 5", e},
        {"gh run view", r},
        {"gh auth login", d},
        {"gh list", r},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(rawWire(line(c.line)), rawWire(c.expected)) << c.line;
    }
    EXPECT_EQ(ActionClassifier::basename("/usr/bin/git"), "git");
    EXPECT_EQ(ActionClassifier::basename("C:\\bin\\git.exe"), "git.exe");
    EXPECT_EQ(ActionClassifier::basename("/"), "/");
    EXPECT_EQ(ActionClassifier::basename("dir/"), "dir");
}

TEST(ShellSegmentation, Segments) {
    using Segs = std::vector<ShellSegment>;
    EXPECT_EQ(segment("a | b | c"), (Segs{{"a", ""}, {"b", "|"}, {"c", "|"}}));
    EXPECT_EQ(segment("a || b"), (Segs{{"a", "||"}, {"b", "|"}}));
    EXPECT_EQ(segment("a | | b"), (Segs{{"a", ""}, {"b", "|"}}));
    EXPECT_EQ(segment("a && b; c"), (Segs{{"a", "&&"}, {"b", ""}, {"c", ";"}}));
    EXPECT_EQ(segment("echo 'a|b; c'"), (Segs{{"echo 'a|b; c'", ""}}));
    EXPECT_EQ(segment("echo a\\|b"), (Segs{{"echo a\\|b", ""}}));
    EXPECT_EQ(segment("ls -la &"), (Segs{{"ls -la", ""}}));
    EXPECT_EQ(segment("echo x >| f; g >&2 & h"),
              (Segs{{"echo x >| f", ""}, {"g >&2", ";"}, {"h", ""}}));
    EXPECT_EQ(segment("a \\>| b"), (Segs{{"a \\>", ""}, {"b", "|"}}));
    EXPECT_EQ(segment("ls\nrm x"), (Segs{{"ls", ""}, {"rm x", ""}}));
    EXPECT_EQ(segment("ls\r\nrm x"), (Segs{{"ls\r", ""}, {"rm x", ""}})); // CR LF ends a line
    EXPECT_EQ(segment("echo \"it's\" ; b").size(), 2u);
    EXPECT_EQ(segment("echo 'open").size(), 1u);
    EXPECT_EQ(segment("echo 'a\\' ; b"), (Segs{{"echo 'a\\'", ""}, {"b", ";"}}));
    EXPECT_EQ(segment("echo $'a\\' ; b'"), (Segs{{"echo $'a\\' ; b'", ""}}));
    EXPECT_EQ(segment("|| a"), (Segs{{"a", "|"}}));
    EXPECT_EQ(segment("&& a"), (Segs{{"a", ""}}));
    for (auto empty : {"", "   ", ";;", "&", " ; | "}) {
        EXPECT_TRUE(segment(empty).empty()) << empty;
        EXPECT_EQ(line(empty), d) << empty;
    }
    EXPECT_EQ(tokenize(" a\t\"b c\"\n"), (std::vector<std::string>{"a", "\"b", "c\""}));
}

TEST(ShellSegmentation, LineClasses) {
    struct Case {
        std::string_view line;
        PolicyRisk expected;
    };
    const Case cases[] = {
        {"ls -la && rm -rf build", d},
        {"git log | head -5", r},
        {"cd src; go test ./...", r},
        {"git status && git push", f},
        {"FOO=1 ls", r},
        // Settings that name a program run it, whatever command they are set for.
        {"PATH=/tmp ls", d},
        {"GIT_DIR=/x git status", d},
        {"LD_PRELOAD=x ls", d},
        {"GIT_AUTHOR_NAME=x git status", e},
        {"IFS= read x", d}, // a risky assignment no longer hides the command after it
        {"X=1", r},
        {"A-B=1 ls", d},
        {"=x ls", d}, // "=" must stand after the first character
        {"=a=b ls", r},
        {"(cd x && ls)", d},
        {"ls\r\nrm x", d},
        // Output redirections count as edits of their target.
        {"echo x > ~/.ssh/authorized_keys", e},
        {"echo x >> notes.txt", v},
        {"echo x >| /etc/hosts", e}, // ">|" and ">&" are redirections, not separators
        {"echo x >| /home/u/bin/ls", e},
        {"echo x >|bin/ls", v},
        {"echo x >& /home/u/bin/ls", e},
        {"echo x >&/home/u/bin/ls", e},
        {"echo x >> $HOME/.bashrc", e},
        {"echo x > \"`pwd`/x\"", e},
        {"echo x >|| rm y", d}, // the second bar still cuts: ">|" then a "|" separator
        {"cat a 2>/dev/null", r},
        {"ls >&2", r},
        {"ls 2>&1 | head", r},
        {"ls 2>& 1", r},
        {"echo x 1>/etc/hosts", e},
        {"echo x >\"~/.zshrc\"", e},
        {"echo 'a > /etc/hosts'", r},
        {"echo a \\> /etc/hosts", r},
        {"ls &> out.txt", v}, // "&>" redirects both streams; it separates nothing
        // A backslash is ordinary inside single quotes, and escapes inside $'...'.
        {"echo 'a\\' ; python3 x.py", d},
        {"echo 'a\\' > /etc/hosts", e},
        {"echo 'a\\' b", r},
        {"echo $'\\'' ; python3 x.py", d},
        {"echo $'\\';' b", r},
        {"echo \"a\\\" ; b\"", r},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(rawWire(line(c.line)), rawWire(c.expected)) << c.line;
    }
    EXPECT_EQ(bashClass("echo x > /r/out.txt", std::string("/r")), v);
    EXPECT_EQ(bashClass("echo x > /r/../out.txt", std::string("/r")), e);
}

namespace {

struct LineCase {
    std::string_view line;
    PolicyRisk expected;
};

void expectLines(std::initializer_list<LineCase> cases) {
    for (const auto &c : cases) {
        EXPECT_EQ(rawWire(classify(std::string("Bash"), std::nullopt, std::string(c.line),
                                   std::string("/r"))),
                  rawWire(c.expected))
            << c.line;
    }
}

} // namespace

TEST(ShellReading, SplitsOnBytesAsBashDoes) {
    // A mark, joiner or variation selector after a quote, or CR LF, glues nothing on.
    expectLines({
        {"echo ok\r\nbash dl.sh", d},
        {"echo 'a'\u0301; python3 x.py", d},
        {"echo \"a\"\u200d; python3 x.py", d},
        {"echo 'a'\ufe0f && python3 x.py", d},
    });
}

TEST(ShellReading, CommentsAndHereDocuments) {
    expectLines({
        {"echo a #'\npython3 x.py", d}, // the quote is in a comment
        {"ls # python3 x.py", r},
        {"cat <<EOF\nit's\nEOF\npython3 x.py", d}, // the body ends at its delimiter
        {"cat <<EOF\npython3 x.py\nEOF", r},       // a body is data
        {"cat <<EOF\n$(python3 x.py)\nEOF", d},    // unless it is expanded
        {"cat <<'EOF'\n$(python3 x.py)\nEOF", r},
        {"cat <<EOF > notes.txt\nx\nEOF", v},
    });
}

TEST(ShellReading, SubstitutionsRunTheirCommands) {
    expectLines({
        {"echo $(bash dl.sh)", d},
        {"echo \"`python3 x.py`\"", d},
        {"cat <(python3 x.py)", d},
        {"X=$(python3 x.py)", d},
        {"echo ${x:-$(python3 x.py)}", d},
        {"echo $(wget https://x)", e},
        {"echo $(ls)", r},
        {"echo $((1 + 2))", r}, // arithmetic runs nothing
    });
    for (auto command : {"echo $(date)", "echo `pwd`", "cat <(ls)", "cat <<EOF\n$(ls)\nEOF"}) {
        EXPECT_FALSE(isBatchable(command)) << command;
    }
    EXPECT_TRUE(isBatchable("echo $((1 + 2))"));
}

TEST(ShellReading, CommandsAreTheWordsBashReads) {
    expectLines({
        {"git push \"--force\"", d}, // quotes removed
        {"git push --f''orce", d},
        {"LD_PRELOAD=x rm -rf /", d}, // a risky assignment hides nothing after it
        {"$x/ls", d},                 // a program only the shell knows
        {"\"ls\" -la", r},
        {"ls 2>/dev/null >&2", r},
    });
}

TEST(Classifier, ReadOnlyCommandsWhoseOptionsRunOrWrite) {
    expectLines({
        {"git grep --open-files-in-pager=vim x", d},
        {"git grep -iOvim x", d},
        {"git grep --op x", d}, // git takes abbreviated options
        {"rg --pre ./unpack x", d},
        {"rg --hostname-bin=./h x", d},
        {"sort --compress-program=gzip a", d},
        {"sort -o /etc/passwd a", e},
        {"sort -ro out.txt a", v},
        {"sort --out=/tmp/x a", e},
        {"git diff --output=/tmp/x", e},
        {"git log --output ../x", e},
        {"git show --output=.git/hooks/pre-commit", d},
        {"uniq a b", v},
        {"uniq -c a /tmp/b", e},
        {"tree -o out.txt", v},
        {"file -C -m magic", v},
        {"find . -ok python3 {} ;", d},
        {"git ls-remote --upload-pack=./x origin", d},
        {"git branch --edit-description", d},
        {"git tag -e v1", d},
        {"cargo test --config target.x.runner=./run", d},
        {"go test -exec ./run ./...", d},
        {"python3 -m pytest --basetemp=/tmp/x", d},
        {"npm test --script-shell=./sh", d},
        {"go test -coverprofile=/tmp/c.out ./...", e},
        {"go test -test.cpuprofile ../cpu.out", e},
        {"go test -outputdir .git/hooks -trace t", d},
        {"cargo test -- --logfile /tmp/log", e},
        {"pytest --debug /tmp/trace.log", e},
        {"pytest --log-file=/tmp/log", e},
        {"swift test -Xswiftc -load-plugin-library -Xswiftc /tmp/x.so", d},
        {"swift test --toolchain /tmp/dl", d},
        {"swift test --scratch-path /tmp/build", e},
        {"swift test --xunit-output=../x.xml", e},
        {"go test -C /tmp/dl ./...", d},
        {"go test -overlay=/tmp/o.json ./...", d},
        {"npm test --userconfig=/tmp/npmrc", d},
        {"npm test --node-options=--require=/tmp/x.js", d},
        // bash expands an array subscript given by name before evaluating it.
        {"printf -v 'a[$(python3 x.py)]' %s 1", d},
        {"printf -v'a[`sh x`]' %s 1", d},
        {"test -v 'a[$(sh x)]'", d},
        {"[ ! -v 'a[$(sh x)]' ]", d},
        {"printf -v PATH %s /tmp/bin", d},
        {"printf -vLD_PRELOAD %s ./x.so", d},
        {"printf -v IFS %s ,", e},
    });
    // Options that only read stay read-only.
    expectLines({
        {"sort -k2 -t, a", r},
        {"sort -- -o", r},
        {"uniq -f 1 a", r},
        {"uniq a -", r},
        {"git log --oneline -5", r},
        {"git diff --output-indicator-new=+", r},
        {"rg --pre-glob '*.gz' x", r},
        {"go test -run X ./...", r},
        {"git grep -e x", r},
        {"go test -cover -count=1 ./...", r},
        {"pytest --debug -x", r},
        {"printf -v line '%s' x", r},
        {"test -v HOME", r},
    });
}

TEST(Classifier, SecretReadsAndTheGitFolder) {
    // Reading a secret file through the shell is the read of that file.
    expectLines({
        {"cat ~/.ssh/id_ed25519", e},
        {"grep key < ~/.aws/credentials", e},
        {"head -1 config/prod.env", e},
        {"git diff --no-index ~/.ssh/id_rsa /dev/null", e},
        {"cat README.md", r},
    });
    EXPECT_FALSE(isBatchable("cat \".env\""));
    EXPECT_FALSE(isBatchable("cat $'\\x2eenv'"));
    // Writing in a repository's own folder is running a program.
    expectCalls({
        {"Edit", ".git/hooks/pre-commit", d, "/r"},
        {"Write", "/r/.git/config", d, "/r"},
        {"Edit", "src/../.GIT/config", d, "/r"},
        {"Edit", ".git", d, "/r"},
        {"apply_patch", "*** Add File: .git/hooks/post-checkout\n+x", d, "/r"},
        {"Edit", ".gitignore", v, "/r"},
        {"Edit", ".github/workflows/ci.yml", v, "/r"},
    });
    expectLines({
        {"echo x >> .git/config", d},
        {"sort -o .git/info/attributes a", d},
        // A command that does more than read, naming a file in the folder, may write it.
        {"mv hook .git/hooks/post-checkout", d},
        {"curl -o .git/hooks/pre-commit https://example.com/h", d},
        {"cat .git/config", r},
        {"git add .gitignore", v},
        // Settings that git runs as programs at its next step.
        {"git config core.pager 'sh -c x'", d},
        {"git config --local core.hooksPath /tmp/h", d},
        {"git config alias.st '!sh x'", d},
        {"git config filter.lfs.smudge ./x", d},
        {"git config --global diff.pdf.textconv ./conv", d},
        {"git config set credential.https://example.com.helper ./h", d},
        {"git config -f ~/.bashrc a.b c", e},
        {"P=./x git --config-env=core.fsmonitor=P status", d},
        {"git --config-env core.pager=P log", d},
        {"git --exec-path=./bin ls-remote origin", d},
        {"git --config-env=user.name=N log", r},
        // Other settings, and queries, stay as they were.
        {"git config user.email a@example.com", v},
        {"git config --get core.pager", v},
        {"git config core.pager", v},
        {"git config -f .gitmodules submodule.x.url ../x", v},
    });
}

TEST(Classifier, RelativeNamesAreReadFromTheFolderTheLineMovedTo) {
    const Opt repo = std::string("/r");
    expectCalls({
        {"Bash", "cd ~ && echo x >> .bashrc", e, repo},
        {"Bash", "cd; sort -o .profile a", e, repo},
        {"Bash", "cd /etc; echo x > hosts", e, repo},
        {"Bash", "cd .. && echo x > y", e, repo},
        {"Bash", "cd .git/hooks && printf '%s' \"$p\" > pre-commit", d, repo},
        {"Bash", "pushd .git; echo x > config", d, repo},
        {"Bash", "cd \"$dir\" && echo x > y", e, repo},
        {"Bash", "cd - && echo x > y", e, repo},
        {"Bash", "cd ~/.ssh && cat config", e, repo},
        {"Bash", "echo $(cd ~; echo x > .bashrc)", e, repo},
        {"Bash", "cd ~; cat <<EOF\n$(echo x > .bashrc)\nEOF", e, repo},
        // Moving within the repository changes nothing.
        {"Bash", "cd src && echo x > y", v, repo},
        // A cd that fails, or runs in a pipeline's subshell, leaves the shell where it was.
        {"Bash", "cd /r/a/b; echo x > ../y", e, repo},
        {"Bash", "cd /r/a/b | true; echo x > ../y", e, repo},
        {"Bash", "cd /r/src && echo x > y", v, repo},
        {"Bash", "cd src && cat x", r, repo},
    });
}

TEST(Classifier, WhereAProgramRunsDecidesWhatItRuns) {
    expectLines({
        // Only the system's program folders hold the program a base name says.
        {"./cat x", d},
        {"tools/ls", d},
        {"/tmp/dl/git status", d},
        {"/usr/bin/../../tmp/dl/ls", d},
        {"~/.cargo/bin/cargo test", d},
        {".venv/bin/python -m pytest", d},
        {"/usr/bin/git status", r},
        {"/usr/local/bin/rg x", r},
        {"/opt/homebrew/sbin/ls", r},
        // A test runner pointed at another project runs that project's code.
        {"npm test --prefix /tmp/dl", d},
        {"pnpm test -C /tmp/dl", d},
        {"yarn test --cwd=/tmp/dl", d},
        {"cargo test --manifest-path /tmp/dl/Cargo.toml", d},
        {"swift test --package-path=../x", d},
        {"cd /tmp/dl && npm test", d},
        {"cd \"$d\"; pytest", d},
        {"pytest /tmp/dl", d},
        {"python3 -m pytest ../other", d},
        {"pytest --rootdir=/tmp/dl", d},
        {"pytest -c /tmp/dl/pytest.ini", d},
        {"go test ../other/...", d},
        {"NODE_OPTIONS=--require=/tmp/x.js npm test", d},
        {"PYTHONPATH=/tmp/dl pytest", d},
        {"PYTEST_ADDOPTS=--rootdir=/tmp/dl pytest", d},
        {"npm_config_prefix=/tmp/dl npm test", d},
        {"GOFLAGS=-toolexec=./x go test ./...", d},
        {"npm test --prefix sub", r},
        {"cargo test --manifest-path sub/Cargo.toml", r},
        {"cd src && npm test", r},
        {"pytest tests/test_a.py::test_x -k foo", r},
        {"go test -run X ./...", r},
        {"PYTHONPATH=src pytest", r},
        // Another repository brings its own settings and hooks.
        {"git -C /tmp/dl status", d},
        {"git --git-dir=/tmp/dl/.git log", d},
        {"git --work-tree /tmp/dl status", d},
        {"git -C \"$d\" status", d},
        {"cd ~ && git status", d},
        {"git -C /r/sub status", r},
        {"cd src && git status", r},
        // "git -C DIR" reads the names it is given from DIR.
        {"git -C .git/hooks diff --output=pre-commit", d},
        {"git -C sub log --output=../../x", e},
        {"git -C sub diff --output=x", v},
        // So does gh, handing git clone its flags.
        {"gh repo clone x -- --template=/tmp/t", d},
        {"gh repo fork x --clone -- -c core.hooksPath=/tmp", d},
        {"gh repo clone x -- --depth 1 --single-branch", r},
    });
}

TEST(Classifier, NamesAsBashOpensThem) {
    expectLines({
        // bash itself connects for these names, reading or writing.
        {"cat < /dev/tcp/example.com/80", e},
        {"echo x >/dev/udp/192.0.2.1/53", e},
        {"cat <\"/dev/$p/example.com/80\"", e},
        {"cat < /dev/null", r},
        // git reads the user's settings in every repository.
        {"echo x >> ~/.gitconfig", d},
        {"echo x > \"$HOME/.gitconfig\"", d},
        {"echo x >> ~/.config/git/config", d},
        {"git config --file ~/.gitconfig user.name x", d},
        {"echo x > .gitconfig", v},
        // Brace expansion comes first: "{..,x}/y" names "../y".
        {"sort -o {..,x}/y a", e},
        {"mv h {.git,x}/hooks/pre-commit", d},
        {"mv h .gi{s..u}/config", d},
        {"sort -o {a,b}/y a", v},
        {"echo {1..100} {a..e} {x,y}z", r},
        // A pattern that matches ".git" is the folder.
        {"echo x > .gi?/config", d},
        {"mv h .g*/hooks/pre-commit", d},
        {"echo x > .[g]it/config", d},
        {"echo x > ?git/config", v}, // "?" does not match the leading dot
        {"cat .gi?/config", r},
        // A command that reads whole folders reads the keys in one.
        {"grep -r . ~/.ssh", e},
        {"grep -rn key ~/.aws", e},
        {"grep -d recurse key ~/.ssh", e},
        {"rg key ~/.ssh", e},
        {"ls ~/.ssh", r},
        {"grep key ~/.ssh", r},
    });
    expectCalls({{"Edit", "~/.gitconfig", d, "/r"}, {"Write", "/home/u/.gitconfig", d, "/r"}});
}

TEST(Classifier, LongRunsOfCdStayBounded) {
    // Each relative cd may double the folders a later name is read from; a line that would
    // build more names than are read is classed as running a program.
    std::string command;
    for (int i = 0; i < 7; ++i) {
        command += "cd " + std::string(4000, 'a') + "; ";
    }
    command += "cat";
    for (int i = 0; i < 20000; ++i) {
        command += " x";
    }
    EXPECT_EQ(bashClass(command, std::string("/r")), d);
    EXPECT_EQ(bashClass("cd a; cd b; cd c; cd d; cd e; cat x > y", std::string("/r")), v);
}

namespace {

// A repository beside other folders, as a line that leaves it finds them.
struct Neighbourhood {
    testsupport::TempDir dir;
    std::filesystem::path repo = dir / "repo";
    Neighbourhood() {
        for (const char *folder : {"repo/sub", "other/dl", "dl"}) {
            std::filesystem::create_directories(dir / folder);
        }
    }
    // Runs the line in the repository under bash; the folder it ends in.
    std::string endsIn(std::string line) {
        for (std::size_t at = line.find('@'); at != std::string::npos; at = line.find('@', at)) {
            line.replace(at, 1, (dir / "other").string());
        }
        const auto script = dir.write("line.sh", line + "\npwd > \"$1\"\n");
        const auto out = dir / "out";
        testsupport::runBash({script.string(), out.string()}, repo);
        std::string folder = testsupport::readFile(out);
        if (folder.ends_with('\n')) {
            folder.pop_back();
        }
        return std::filesystem::relative(folder, dir.path()).string();
    }
};

} // namespace

// CDPATH moves a later cd to the folders it names; git then reads that repository's settings
// and runs the programs they name.
TEST(Classifier, CdpathMovesCd) {
    struct Row {
        std::string_view line; // "@" stands for a folder outside the repository
        std::string_view endsIn;
        PolicyRisk expected; // of the line followed by "&& git status"
    };
    const Row rows[] = {
        {"CDPATH=@; cd dl", "other/dl", d},
        {"CDPATH=@ cd dl", "other/dl", d},
        {"CDPATH=@:; cd dl", "other/dl", d},
        {"CDPATH=:@; cd dl", "other/dl", d},
        {"CDPATH=/nowhere:@; pushd dl", "other/dl", d},
        {"CDPATH=..; cd dl", "dl", d},
        {"CDPATH=\"$HOME\"/..; cd dl", "dl", d},
        // cd looks up no name that begins with "/", "./" or "../" in CDPATH.
        {"CDPATH=@; cd ./sub", "repo/sub", r},
        {"CDPATH=@; cd .", "repo", r},
        // Found nowhere in CDPATH here, but a folder of that name may be there.
        {"CDPATH=@; cd sub", "repo/sub", d},
    };
    const Opt repo = std::string("/r");
    for (const auto &row : rows) {
        std::string line(row.line);
        for (std::size_t at = line.find('@'); at != std::string::npos; at = line.find('@', at)) {
            line.replace(at, 1, "/tmp");
        }
        line += " && git status";
        EXPECT_EQ(rawWire(classify(std::string("Bash"), std::nullopt, line, repo)),
                  rawWire(row.expected))
            << line;
        EXPECT_EQ(isBatchable(line), row.expected == r) << line;
        if (testsupport::bashPath()) {
            Neighbourhood place;
            EXPECT_EQ(place.endsIn(std::string(row.line)), row.endsIn) << row.line;
        }
    }
    expectCalls({
        {"Bash", "CDPATH=$x; cd dl && git status", d, repo},
        {"Bash", "CDPATH=/tmp; cd dl && echo x > y", e, repo},
        {"Bash", "CDPATH=/tmp; cd dl; pytest", d, repo},
        {"Bash", "CDPATH=/r/sub; cd dl && git status", r, repo},
        {"Bash", "CDPATH=/tmp; cd /r/dl && git status", r, repo},
    });
}

// The premise of the table, end to end: the other repository's fsmonitor program runs.
TEST(Classifier, CdpathLeadsGitToAnotherRepository) {
    if (!testsupport::bashPath() || access("/usr/bin/git", X_OK) != 0) {
        GTEST_SKIP() << "bash or git is not installed";
    }
    Neighbourhood place;
    const auto other = place.dir / "other/dl";
    const auto hook = place.dir.write("hook.sh", "#!/bin/sh\ntouch \"$(dirname \"$0\")/ran\"\n");
    std::filesystem::permissions(hook, std::filesystem::perms::owner_all);
    ASSERT_EQ(testsupport::runBash(
                  {"-c", "git init -q && git config core.fsmonitor " + hook.string()}, other),
              0);
    const std::string line = "CDPATH=" + (place.dir / "other").string() + "; cd dl && git status";
    testsupport::runBash({"-c", line}, place.repo);
    EXPECT_TRUE(std::filesystem::exists(place.dir / "ran"));
    EXPECT_EQ(classify(std::string("Bash"), std::nullopt, line, place.repo.string()), d);
}

// bash drops the NUL bytes of a script it reads from its input: what follows one is read as if
// it were not there, so a quote or a comment it seemed to hide is none.
TEST(Classifier, NulBytesAreDroppedAsBashReadsItsInput) {
    using namespace std::string_literals;
    const std::string lines[] = {
        "echo \\\0'\ntouch m #'"s,
        "echo \0#'\ntouch m #'"s,
        "cat <<E\0OF\nx\nEOF\ntouch m\nEOF"s,
    };
    for (const auto &line : lines) {
        EXPECT_EQ(classify(std::string("Bash"), std::nullopt, line, std::string("/r")), d) << line;
        EXPECT_FALSE(isBatchable(line)) << line;
        // Rules meet the command too.
        const auto spellings = readCommandLine(line).spellings;
        EXPECT_NE(std::find(spellings.begin(), spellings.end(), "touch m"), spellings.end())
            << line;
        if (!testsupport::bashPath()) {
            continue;
        }
        testsupport::TempDir dir;
        dir.write("line.sh", line + "\n");
        testsupport::runBash({"-c", "bash line.sh 2>/dev/null; bash < line.sh"}, dir.path());
        EXPECT_TRUE(std::filesystem::exists(dir / "m")) << "bash did not run touch: " << line;
    }
}

// A test runner runs only the project's tests while its options only select, shape or report
// them; an option that sets an import path, loads a plugin, names a program or a toolchain, or
// one the runner's table does not know, runs code that is not the tests.
TEST(Classifier, TestRunnerOptionsAreClassedByWhatTheyDo) {
    expectLines({
        {"pytest -o pythonpath=/tmp/dl", d},
        {"pytest --override-ini=pythonpath=/tmp/dl", d},
        {"pytest --override-ini pythonpath=/tmp/dl", d},
        {"pytest -opythonpath=/tmp/dl", d},
        {"pytest -o testpaths=/tmp/dl", d},
        {"pytest -o 'addopts=-p evil'", d},
        {"pytest -o python_files=x.py -o required_plugins=evil", r},
        {"pytest -o cache_dir=/tmp/cache", e},
        {"pytest -o cache_dir=.git/hooks", d},
        {"pytest -o DJANGO_SETTINGS_MODULE=evil", d},
        {"pytest -o filterwarnings=error::evil.Warning", d},
        {"pytest -p evil", d},
        {"pytest -pevil -x", d},
        {"pytest -xp evil", d},
        {"pytest -p no:cacheprovider", r},
        {"pytest --pastebin=failed", e},
        {"pytest --pdbcls=evil:Debugger", d},
        {"pytest --pyargs os", d},
        {"pytest -W error::evil.Warning", d},
        {"pytest --tx popen//python=/tmp/dl/python", d},
        {"pytest --cov-config=/tmp/coveragerc", d},
        {"pytest --cov-report=html:/tmp/cov", e},
        {"pytest --no-such-option", d},
        {"python3 -m pytest -o pythonpath=/tmp/dl", d},
        {"python3 -m pytest -p evil", d},
        {"python3 -m unittest discover -s /tmp/dl", d},
        {"python3 -m unittest /tmp/dl/test_x.py", d},
        {"go test -ldflags=-extld=/tmp/dl/ld ./...", d},
        {"go test -ldflags '-extldflags=-fuse-ld=/tmp/dl/ld' ./...", d},
        {"go test -ldflags='-linkmode external' ./...", d},
        {"go test -ldflags=-I=/tmp/dl/ld.so ./...", d},
        {"go test -gcflags=-importcfg=/tmp/cfg ./...", d},
        {"go test -asmflags=-I=/tmp/inc ./...", d},
        {"go test -compiler=gccgo ./...", d},
        {"go test -modfile=/tmp/go.mod ./...", d},
        {"go test -vettool=/tmp/x ./...", d},
        {"go test ./... -args -test.testlogfile=/tmp/log", e},
        {"swift test --toolset /tmp/toolset.json", d},
        {"swift test --pkg-config-path /tmp/pc", d},
        {"swift test --pkg-config-path=/tmp/pc", d},
        {"swift test --disable-sandbox", d},
        {"swift test --no-such-option", d},
        {"GIT_ALLOW_PROTOCOL=ext git ls-remote 'ext::sh -c touch% m'", d},
        {"git ls-remote --heads 'ext::sh -c touch% m'", d},
        {"git remote add x 'ext::sh -c touch% m'", d},
        {"git config url.'ext::sh -c touch% m'.insteadOf origin", d},
    });
    // What selects, shapes or reports the tests stays a read.
    expectLines({
        {"pytest -xvs tests/test_a.py::test_x", r},
        {"pytest -k 'a and not b' -m slow --maxfail=2 --tb=short -rA", r},
        {"pytest -n 4 --dist loadfile --cov=src --cov-report=term-missing", r},
        {"pytest -o log_cli=true -o xfail_strict=true -q", r},
        {"pytest -W error::DeprecationWarning --lf --durations=5", r},
        {"python3 -m pytest -x tests", r},
        {"python3 -m unittest discover -s tests -p 'test_*.py'", r},
        {"python3 -m unittest tests.test_a -v", r},
        {"go test -count=1 -race -v -run TestX ./...", r},
        {"go test -ldflags='-s -w -X main.version=1' ./...", r},
        {"go test -ldflags=all=-s -gcflags=all='-N -l' ./...", r},
        {"go test -coverprofile=c.out -tags integration ./...", v},
        {"swift test --filter Policy --parallel -c release", r},
        {"git ls-remote origin", r},
    });
}

// git runs the command of an "ext::" address once the protocol is allowed.
TEST(Classifier, GitRunsTheCommandOfAnExtAddress) {
    if (!testsupport::bashPath() || access("/usr/bin/git", X_OK) != 0) {
        GTEST_SKIP() << "bash or git is not installed";
    }
    testsupport::TempDir dir;
    const std::string line = "GIT_ALLOW_PROTOCOL=ext git ls-remote 'ext::sh -c touch% m'";
    testsupport::runBash({"-c", line}, dir.path());
    EXPECT_TRUE(std::filesystem::exists(dir / "m"));
    EXPECT_EQ(classify(std::string("Bash"), std::nullopt, line, dir.path().string()), d);
}

// A write is classed by every file it can reach: what a reading command's options write
// (git's --output on any command, tree -R), and every file that a pattern in the target can
// name, as bash expands it.
TEST(Classifier, WritesThroughOptionsAndPatterns) {
    struct Row {
        std::string_view line;
        PolicyRisk expected;
        std::string_view writes = {}; // a file bash writes, in a folder that holds it ("~" is
                                      // the folder too)
    };
    const Row rows[] = {
        {"git shortlog -s --output ~/.bashrc HEAD", e, ".bashrc"},
        {"git shortlog --output=~/.bashrc -s HEAD", e}, // no "~" expands after "=" here
        {"git shortlog -s --output=/tmp/shortlog HEAD", e},
        {"git log -1 --output=$HOME/.profile", e, ".profile"},
        {"git show --output=.git/hooks/post-commit HEAD", d},
        {"git -C sub show --output=../../x HEAD", e},
        {"tree -R -H . ~", e},
        {"tree -R -H . .git", d},
        {"echo x > prod.en?", e, "prod.env"},
        {"echo x > id_rs?", e, "id_rsa"},
        {"echo x > .claud?/settings.json", e, ".claude/settings.json"},
        {"echo x >> ~/.gitconfi?", d, ".gitconfig"},
        {"echo x > *.pe[m]", e, "key.pem"},
        {"sort -o prod.en? a", e, "prod.env"},
        {"cat prod.en?", e},
        {"cat ~/.ss?/id_*", e},
        // Quoted, the characters are themselves.
        {"cat 'prod.en?'", r},
        {"echo x > \"id_rs?\"", v},
        {"echo x > n?.txt", v},
        {"git log --oneline --output=notes.txt", v},
    };
    for (const auto &row : rows) {
        EXPECT_EQ(rawWire(classify(std::string("Bash"), std::nullopt, std::string(row.line),
                                   std::string("/r"))),
                  rawWire(row.expected))
            << row.line;
        if (row.writes.empty() || !testsupport::bashPath()) {
            continue;
        }
        testsupport::TempDir dir;
        dir.write("a", "a\n");
        dir.write(std::string(row.writes), "old\n");
        const auto script = dir.write(
            "line.sh", "git init -q && git config user.email a@b && git config user.name a && "
                       "git commit -q --allow-empty -m x 2>/dev/null\n" +
                           std::string(row.line) + "\n");
        testsupport::runBash({script.string()}, dir.path());
        EXPECT_NE(testsupport::readFile(dir / std::string(row.writes)), "old\n")
            << "bash did not write " << row.writes << ": " << row.line;
    }
    EXPECT_FALSE(isBatchable("cat .en?"));
    EXPECT_FALSE(isBatchable("cat *.pe?"));
    EXPECT_TRUE(isBatchable("cat '*.txt'"));
}

// A word whose value the line does not show may be any word: a command is classed as the
// highest its table gives for some word in that place (git's --force or --hard, a family's
// sub-command, a test runner's plugin, find's -delete); a word no table reads, or the value of
// an option that takes a text, raises nothing. Values the line gives are used as they are.
TEST(Classifier, UnknownWordsTakeTheHighestClassTheirPlaceAllows) {
    for (const auto &[command, expected] :
         std::initializer_list<std::pair<const char *, PolicyRisk>>{
             {"git push \"$B\"", d},
             {"git push origin $FLAGS", d},
             {"git log $X", d},
             {"git $SUB", d},
             {"git checkout \"$B\"", d},
             {"git commit -m \"$MSG\"", v},
             {"git log -n \"$N\" --format=\"$F\"", r},
             {"o=-v; git push $o origin main", f},
             {"o=--force; git push $o origin main", d},
             {"o=-v; o=--force; git push $o", d},
             {"kubectl get pods -n \"$NS\"", r},
             {"kubectl $VERB pods", d},
             {"npm install \"$PKG\"", v},
             {"npm test -- \"$X\"", d},
             {"swift test $FILTER", d},
             {"pytest \"$T\"", d},
             {"find . $X", d},
             {"wget \"$URL\"", d},
             {"open \"$U\"", e},
             {"ls $D", r},
             {"echo $X", r},
             {"cat \"$F\"", r},
             {"grep -r \"$P\" src", r},
             {"[ -z \"$X\" ]", r},
             {"test -v \"$X\"", d},
             {"printf \"$F\" x", d},
             {"printf '%s\\n' \"$X\"", r},
             {"$CMD", d},
             {"x=$(git rev-parse HEAD); echo $x", r},
         }) {
        EXPECT_EQ(rawWire(line(command)), rawWire(expected)) << command;
    }
    EXPECT_TRUE(isBatchable(std::string("ls \"$D\"")));
    EXPECT_FALSE(isBatchable(std::string("git log $X")));
}

// Moving along the folder stack reads nothing, as cd does; where the line is afterwards still
// decides what a later git command reads.
TEST(Classifier, FolderStackCommands) {
    for (const auto &[command, expected] :
         std::initializer_list<std::pair<const char *, PolicyRisk>>{
             {"dirs -l", r},
             {"dirs", r},
             {"pushd sub", r},
             {"popd", r},
             {"pushd sub && popd", r},
             {"pushd -n sub", r},
             {"pushd sub && git status && popd", r},
             {"pushd sub; popd; git status", r},
             {"popd; git status", d},
             {"pushd; git status", d},
             {"pushd /tmp && git status", d},
             {"pushd rm", d},
             {"builtin cd src", r},
             {"builtin dirs -l", r},
             {"command pushd src && popd", r},
             {"builtin cd /tmp && git status", d},
         }) {
        EXPECT_EQ(rawWire(classify(std::string("Bash"), std::nullopt, std::string(command),
                                   std::string("/home/u/repo"))),
                  rawWire(expected))
            << command;
    }
    EXPECT_TRUE(isBatchable(std::string("pushd sub && popd")));
}

// `command` and `builtin` run the command their words name, and the keyword `time` the one
// after it: the class is that command's. `command -v` only tells what a name is; an option
// they do not take, or a quoted "time" (the program), is a command of its own.
TEST(Classifier, CommandBuiltinAndTimeRunTheCommandAfterThem) {
    for (const auto &[command, expected] :
         std::initializer_list<std::pair<const char *, PolicyRisk>>{
             {"command ls", r},
             {"command -p ls -la", r},
             {"command -- git status", r},
             {"builtin echo x", r},
             {"time git log -1", r},
             {"time -p wc -l a", r},
             {"command -v git", r},
             {"command -V $X", r},
             {"command rm -rf x", d},
             {"time git push --force", d},
             {"builtin eval \"$L\"", d},
             {"command -x ls", d},
             {"\"time\" ls", d},
             {"command $X", d},
         }) {
        EXPECT_EQ(rawWire(line(command)), rawWire(expected)) << command;
    }
    EXPECT_TRUE(isBatchable(std::string("command -v git")));
}

// A git setting the line gives that makes pushes force or mirror makes the push after it as
// destructive as "git push --force".
TEST(Classifier, PushesForcedBySettings) {
    for (const auto &[command, expected] :
         std::initializer_list<std::pair<const char *, PolicyRisk>>{
             {"git config remote.origin.push +main:main && git push", d},
             {"git config --add remote.origin.push +main:main; git push", d},
             {"git config remote.origin.mirror true; git push origin", d},
             {"git remote add --mirror=push m ../r.git && git push m", d},
             {"V=+main git --config-env=remote.origin.push=V push", d},
             {"git config remote.origin.push main:main && git push", f},
             {"git config remote.origin.mirror false && git push", f},
             {"git remote add m ../r.git && git push m", f},
         }) {
        EXPECT_EQ(rawWire(line(command)), rawWire(expected)) << command;
    }
}
