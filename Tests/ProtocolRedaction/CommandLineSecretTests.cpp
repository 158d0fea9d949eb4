// Credentials on command lines wherever the command stands in a line: behind a prompt, a
// trace mark, a build log's step, a unit file's key, a schedule, a wrapper or a remote shell;
// and the options, operands and inputs by which programs take a password.

#include "ProtocolRedaction/RedactionRows.h"
#include "Support/Bash.h"
#include "Support/TempDir.h"

#include <string>

using namespace tarnwick;
using redactionrows::expectKept;
using redactionrows::expectMasked;
using redactionrows::Row;

namespace {

// What may stand before a command on its line.
const std::string_view kBefore[] = {
    "",
    "$ ",
    "user@host:~/repo$ ",
    "[bob@h ~]$ ",
    "(venv) $ ",
    "+ ",
    "++ ",
    "#12 0.311 ",
    "Step 3/7 : RUN ",
    "RUN ",
    "ExecStart=/usr/bin/",
    "0 3 * * * ",
    "@reboot ",
    "time ",
    "env A=1 ",
    "nohup nice -n 5 ",
    "sudo -u app ",
    "docker exec db ",
    "kubectl exec -it db -- ",
    "ssh -t host ",
    "2024-05-01T10:00:00.123Z stdout F ",
    "app-1  | ",
    "  - run: ",
    "\"command\": \"",
    "bash -c \"",
    "x && ",
};

// One command of each kind of reading: a client's option, a program's option or operand, an
// option named for a credential, and a secret fed to a program that reads one.
const Row kCommands[] = {
    {"docker login -u me -p D0ckerPw9 registry", "D0ckerPw9"},
    {"redis-cli -h cache -a S3cretRedis9 ping", "S3cretRedis9"},
    {"7z x -pS3venZip9 a.7z", "S3venZip9"},
    {"openssl rsa -in k.pem -passin pass:Ssl5ecret9", "Ssl5ecret9"},
    {"mysql -u root -pMy5ql9Pw shop", "My5ql9Pw"},
    {"sshpass -p Ssh9Pass ssh host", "Ssh9Pass"},
    {"curl -u bob:Curl9Pass https://x", "Curl9Pass"},
    {"vault login hvs.CAESIJ9f8e7d6c5", "hvs.CAESIJ9f8e7d6c5"},
    {"sqlplus scott/Tiger9Pw@db", "Tiger9Pw"},
    {"git config --global github.token Git9Token", "Git9Token"},
    {"tool --api-token=Tool9Token", "Tool9Token"},
    {"keytool -genkey -storepass Store9Pw", "Store9Pw"},
    {"echo Echo9Secret | docker login -u me --password-stdin", "Echo9Secret"},
    {"gh auth login --with-token <<< Gh9TokenHere", "Gh9TokenHere"},
    {"htpasswd -nbB bob Htpass9Pw", "Htpass9Pw"},
    {"xfreerdp /v:host /u:bob /p:Rdp9Pass", "Rdp9Pass"},
};

} // namespace

TEST(CommandLineSecrets, FoundWhateverStandsBeforeTheCommand) {
    for (const auto before : kBefore)
        for (const auto &row : kCommands) {
            const std::string text = std::string(before) + std::string(row.text);
            expectMasked({text, row.secret});
        }
}

// bash's trace puts its marks before each command it runs, one more for each level of
// substitution: the lines it prints keep no secret once redacted.
TEST(CommandLineSecrets, BashTraceLines) {
    if (!testsupport::bashPath())
        GTEST_SKIP() << "bash is not installed";
    const testsupport::TempDir folder;
    const auto out = folder / "trace.txt";
    const std::string script = "BASH_XTRACEFD=1; set -x\n"
                               "mysql -u root -pMy5ql9Pw shop 2>/dev/null\n"
                               "x=$(redis-cli -a S3cretRedis9 get k 2>/dev/null)\n"
                               "echo Echo9Secret | docker login --password-stdin 2>/dev/null\n"
                               "zip -P Z1p9Pass a.zip f 2>/dev/null\n"
                               "true\n";
    ASSERT_EQ(testsupport::runBash({"-c", script}, folder.path(), &out), 0);
    const auto trace = testsupport::readFile(out);
    // The premise: the commands stand behind "+ " and "++ ", their secrets as written.
    ASSERT_NE(trace.find("+ mysql -u root -pMy5ql9Pw shop"), std::string::npos) << trace;
    ASSERT_NE(trace.find("++ redis-cli -a S3cretRedis9 get k"), std::string::npos) << trace;
    const auto redacted = SecretRedactor::redact(trace);
    for (const auto secret : {"My5ql9Pw", "S3cretRedis9", "Echo9Secret", "Z1p9Pass"})
        EXPECT_EQ(redacted.find(secret), std::string::npos) << redacted;
}

namespace {

const Row kPrograms[] = {
    {"7z x '-pS3venZip9' a.7z", "S3venZip9"},
    {"7z a \"-pTwo Words9\" a.7z f", "Two Words9"},
    {"7z x -p'S3venZip9' a.7z", "S3venZip9"},
    {"rar a -hpR4rHeader9 a.rar f", "R4rHeader9"},
    {"xfreerdp /u:bob /p:Rdp9Pass /v:host", "Rdp9Pass"},
    {"helm install db c --set 'auth.users[0].password=Helm9Pass'", "Helm9Pass"},
    {"helm upgrade db c --set image.tag=v2,auth.rootPassword=Helm9Pass,port=5432", "Helm9Pass"},
    {"helm upgrade db c --set-string=secrets.apiKey=Helm9Key", "Helm9Key"},
    {"twine upload -u __token__ -p Twine9Token dist/*", "Twine9Token"},
    {"docker login -u me --password-stdin <<< D0cker9Pw", "D0cker9Pw"},
    {"podman login -u me --password-stdin <<<'Podman9Pw' quay.io", "Podman9Pw"},
    {"gh auth login --with-token <<< \"Gh9TokenHere\"", "Gh9TokenHere"},
    {"docker login -u me --password-stdin <<EOF\nHeredoc9Pw\nEOF", "Heredoc9Pw"},
    {"read -r API_TOKEN <<< 'Read9Token'", "Read9Token"},
    {"echo Gh9Secret | gh secret set API_TOKEN", "Gh9Secret"},
    {"htpasswd -nbB bob Htpass9Pw", "Htpass9Pw"},
    {"htpasswd -cbB .htpasswd bob Htpass9Pw", "Htpass9Pw"},
    {"security add-generic-password -a bob -s svc -w Keychain9Pw", "Keychain9Pw"},
    {"security add-internet-password -a bob -s h.example -w Keychain9Pw", "Keychain9Pw"},
    {"keytool -storepasswd -new NewStore9Pw -keystore k.jks", "NewStore9Pw"},
    {"nmcli device wifi connect Home password Wifi9Pass", "Wifi9Pass"},
    {"pdftk in.pdf output out.pdf user_pw Pdf9Pass", "Pdf9Pass"},
};

const std::string_view kKeptPrograms[] = {
    "$ docker run -p 8080:80 nginx",
    "+ docker run --rm -p 5432:5432 postgres",
    "$ zip -r site.zip public",
    "read -r line <<< \"$input\"",
    "read -r API_TOKEN <<< \"$TOKEN\"",
    "cat <<< hello",
    "docker login --password-stdin <<< \"$PW\"",
    "gh secret set API_TOKEN < token.txt",
    "helm install web c --set image.tag=v2,replicas=3",
    "$ nmcli device wifi list",
    "the net user count went up",
    "echo done | grep x",
    "$ ls -la /proc/self",
    "7z x archive.7z '-o/tmp/out'",
};

} // namespace

TEST(CommandLineSecrets, ProgramsThatTakeAPassword) {
    for (const auto &row : kPrograms)
        expectMasked(row);
    for (const auto text : kKeptPrograms)
        expectKept(text);
    EXPECT_EQ(SecretRedactor::redact("helm upgrade db c --set image.tag=v2,auth.password=H9p,x=1"),
              "helm upgrade db c --set image.tag=v2,auth.password=[redacted],x=1");
    EXPECT_EQ(SecretRedactor::redact("docker login -u me --password-stdin <<EOF\nHeredoc9Pw\nEOF"),
              "docker login -u me --password-stdin <<EOF\n[redacted]\nEOF");
    // The same programs' words as an argument vector.
    const auto vector = JSONValue::parse(R"([["7z","x","-pS3venZip9"],)"
                                         R"(["security","add-generic-password","-w","K9pw"]])");
    ASSERT_TRUE(vector);
    EXPECT_EQ(
        SecretRedactor::redactJSON(*vector).canonical(),
        R"([["7z","x","-p[redacted]"],["security","add-generic-password","-w","[redacted]"]])");
}

// bash reads a here-string into the variable, and hands it to a program on its input: the
// text after "<<<" is what the variable or the program gets.
TEST(CommandLineSecrets, HereStringsAreWhatBashFeeds) {
    if (!testsupport::bashPath())
        GTEST_SKIP() << "bash is not installed";
    const testsupport::TempDir folder;
    const auto out = folder / "out.txt";
    ASSERT_EQ(testsupport::runBash({"-c", "read -r API_TOKEN <<< 'Read9Token'; "
                                          "printf '%s|' \"$API_TOKEN\"; cat <<< Cat9Input"},
                                   folder.path(), &out),
              0);
    EXPECT_EQ(testsupport::readFile(out), "Read9Token|Cat9Input\n");
}
