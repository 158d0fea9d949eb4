// Values that a name marks as secret, found by the structure around them: blocks, lists and
// maps under a secret key, name/value pairs, markup, shell quoting, key names written with
// look-alike characters, and credentials on command lines and in argument vectors. Each form
// is checked as text, as the flattened one-line text and inside a JSON value; the look-alikes
// that hold no secret stay as written.

#include "ProtocolRedaction/RedactionRows.h"

#include <string>

using namespace tarnwick;
using redactionrows::expectKept;
using redactionrows::expectMasked;
using redactionrows::Row;

namespace {

const Row kStructures[] = {
    // YAML: block scalars, tags and anchors, the value on the lines below, lists and maps.
    {"password: |\n  hunter2Zq\nuser: bob", "hunter2Zq"},
    {"db:\n  password: >-\n    first9Zq\n    hunter2Zq\n  user: bob", "hunter2Zq"},
    {"password: !!str hunter2Zq", "hunter2Zq"},
    {"password: &pw hunter2Zq", "hunter2Zq"},
    {"db_password: !vault |\n  $ANSIBLE_VAULT;1.1;AES256\n  623133653966623430613934",
     "623133653966623430613934"},
    {"db:\n  password:\n    hunter2Zq\n  port: 5432", "hunter2Zq"},
    {"{\n  \"password\":\n    \"hunter2Zq\"\n}", "hunter2Zq"},
    {"env:\n- name: DB_PASSWORD\n  value: hunter2Zq", "hunter2Zq"},
    {"env:\n  - value: \"hunter2Zq\"\n    name: API_TOKEN\n  - name: HOME\n    value: /root",
     "hunter2Zq"},
    {"secrets:\n  db: hunter2Zq\n  api: k3y-0123\nother: x", "hunter2Zq"},
    {"passwords:\n  - hunter2Zq\n  - other9Zq", "hunter2Zq"},
    // TOML and Python strings over several lines, and a section of secrets.
    {"password = \"\"\"hunter2Zq\"\"\"", "hunter2Zq"},
    {"password = '''\nhunter2Zq\n'''", "hunter2Zq"},
    {"[secrets]\ndb = \"hunter2Zq\"\n[server]\nport = 80", "hunter2Zq"},
    // Markup named by an attribute or by the element before it.
    {"<entry key=\"db.password\">hunter2Zq</entry>", "hunter2Zq"},
    {"<string name=\"api_key\">k3y0123456</string>", "k3y0123456"},
    {"<property>\n  <name>db.password</name>\n  <value>hunter2Zq</value>\n</property>",
     "hunter2Zq"},
    {"<key>Password</key>\n\t<string>hunter2Zq</string>", "hunter2Zq"},
    {"<password><![CDATA[hunter2Zq]]></password>", "hunter2Zq"},
    {"<password>\n  hunter2Zq\n</password>", "hunter2Zq"},
    {"<meta name=\"csrf-token\" content=\"k3y0123456abc\">", "k3y0123456abc"},
    // JSON written as text, and inside a JSON string.
    {R"({"password":["hunter2Zq"]})", "hunter2Zq"},
    {R"({"password":{"value":"hunter2Zq"}})", "hunter2Zq"},
    {R"({"name":"password","type":"password","value":"hunter2Zq"})", "hunter2Zq"},
    {R"({"value":"hunter2Zq","label":"Db","name":"DB_PASSWORD"})", "hunter2Zq"},
    {R"({"type":"password","label":"Pw","value":"hunter2Zq"})", "hunter2Zq"},
    {R"({"secrets":{"db":"hunter2Zq"}})", "hunter2Zq"},
    {R"(curl -d '{\"password\":[\"hunter2Zq\"]}' x)", "hunter2Zq"},
    {R"({"cmd":"echo {\"name\":\"DB_PASSWORD\",\"value\":\"hunter2Zq\"}"})", "hunter2Zq"},
    // A structure left open before a blank line hides none after it.
    {"x \"password:[\n\n{\"password\":[\"hunter2Zq\"]}", "hunter2Zq"},
    // Shell: ANSI-C and locale quotes, and a value continued on the next line.
    {"export PASSWORD=$'hunter2Zq'", "hunter2Zq"},
    {"PASSWORD=$\"hunter2Zq\"", "hunter2Zq"},
    {"export AWS_SECRET_ACCESS_KEY=\\\n  wJalrXUtnFEMI/K7MDENG/bPxRfiCYEXAMPLEKEY",
     "wJalrXUtnFEMI"},
    {"export TOKEN=\"abc\\\n  hunter2Zq\"", "hunter2Zq"},
};

// Look-alikes: schemas, references, prose and code under secret names.
const std::string_view kKeptStructures[] = {
    "properties:\n  password:\n    type: string\n    format: password\n    minLength: 8",
    "secrets:\n  db_password:\n    file: ./db_password.txt",
    "password: { type: String, required: true }",
    "password = [c for c in chars]",
    "- Password: use the one from the vault\n  it is rotated monthly",
    "api_token: \"{{ lookup('env', 'API_TOKEN') }}\"",
    "env:\n- name: DB_PASSWORD\n  valueFrom:\n    secretKeyRef:\n      name: db\n      key: "
    "password",
    R"({"tokens": {"input": 120, "output": 45}})",
    "<name>db.password</name>\n<value>${DB_PASSWORD}</value>",
    "export PASSWORD=$'$PW'",
    "if token:\n    return token",
};

} // namespace

TEST(NamedSecrets, StructuresMaskTheValueTheirNameMarks) {
    for (const auto &row : kStructures)
        expectMasked(row);
    for (const auto text : kKeptStructures)
        expectKept(text);
    // The markers stand where the values stood.
    EXPECT_EQ(SecretRedactor::redact("password: |\n  hunter2Zq\n  second9\nuser: bob"),
              "password: |\n  [redacted]\n  [redacted]\nuser: bob");
    EXPECT_EQ(SecretRedactor::redact(R"({"password":["hunter2Zq", 12345678, true]})"),
              R"({"password":["[redacted]", [redacted], true]})");
    EXPECT_EQ(SecretRedactor::redact("export AWS_SECRET_ACCESS_KEY=\\\n  wJalrXUtnFEMI/K7MD"),
              "export AWS_SECRET_ACCESS_KEY=[redacted]");
    EXPECT_EQ(redactSecrets("export AWS_SECRET_ACCESS_KEY=\\\n  wJalrXUtnFEMI/K7MD"),
              "export AWS_SECRET_ACCESS_KEY=[redacted]");
}

TEST(NamedSecrets, JSONValuesUnderANameForASetOfSecretsOrAPasswordField) {
    const auto redacted = [](std::string_view text) {
        const auto value = JSONValue::parse(text);
        EXPECT_TRUE(value) << text;
        return value ? SecretRedactor::redactJSON(*value).canonical() : std::string();
    };
    EXPECT_EQ(redacted(R"({"secrets":{"db":"S3cret"},"tokens":{"input":1}})"),
              R"({"secrets":"[redacted]","tokens":{"input":1}})");
    EXPECT_EQ(redacted(R"({"api_keys":["k1","k2"],"keys":["a"]})"),
              R"({"api_keys":"[redacted]","keys":["a"]})");
    EXPECT_EQ(redacted(R"([{"type":"password","value":"S3cret"},{"type":"text","value":"x"}])"),
              R"([{"type":"password","value":"[redacted]"},{"type":"text","value":"x"}])");
}

namespace {

// Key names in fullwidth letters, with a Cyrillic "а", with invisible characters, and with
// no-break, ideographic or fullwidth signs around the operator.
const Row kFoldedNames[] = {
    {"ｐａｓｓｗｏｒｄ=hunter2Zq", "hunter2Zq"},
    {"ＰＡＳＳＷＯＲＤ＝hunter2Zq", "hunter2Zq"},
    {"p\xD0\xB0ssword=hunter2Zq", "hunter2Zq"},                  // Cyrillic a
    {"pass\xE2\x80\x8Bword: hunter2Zq", "hunter2Zq"},            // zero-width space
    {"api\xE2\x80\x8D_key = hunter2Zq", "hunter2Zq"},            // zero-width joiner
    {"password\xC2\xA0=\xC2\xA0hunter2Zq", "hunter2Zq"},         // no-break spaces
    {"password\xE3\x80\x80:\xE3\x80\x80hunter2Zq", "hunter2Zq"}, // ideographic spaces
    {"token\xEF\xBC\x9Ahunter2Zq", "hunter2Zq"},                 // fullwidth colon
    {"api\xE2\x80\x90key: k3y0123456", "k3y0123456"},            // hyphen
    {"{\"p\xD0\xB0ssword\":\"hunter2Zq\"}", "hunter2Zq"},
    {"p\xD0\xB0ssword: |\n  hunter2Zq", "hunter2Zq"},
    {"tool --p\xD0\xB0ssword hunter2Zq", "hunter2Zq"},
};

} // namespace

TEST(NamedSecrets, KeyNamesAreComparedAfterFolding) {
    for (const auto &row : kFoldedNames)
        expectMasked(row);
    EXPECT_TRUE(SecretRedactor::isSecretKeyName("ｐａｓｓｗｏｒｄ"));
    EXPECT_TRUE(SecretRedactor::isSecretKeyName("p\xD0\xB0ssword"));
    // What folds to no secret name stays; so does text in another script.
    expectKept("ｋｅｙｂｏａｒｄ: ｑｗｅｒｔｙ１２３");
    expectKept("\xD0\x9F\xD0\xB0\xD1\x80\xD0\xBE\xD0\xBB\xD1\x8C: \xD1\x81\xD0\xBC. "
               "\xD1\x84\xD0\xB0\xD0\xB9\xD0\xBB 42");
    // The value keeps its own characters around the marker.
    EXPECT_EQ(SecretRedactor::redact("ｐａｓｓｗｏｒｄ＝hunter2Zq ok"),
              "ｐａｓｓｗｏｒｄ＝[redacted] ok");
}

namespace {

const Row kCommandLines[] = {
    // Options whose name names a credential, with their value after "=", a blank or joined.
    {"tool --pass=hunter2Zq", "hunter2Zq"},
    {"keytool -list -keystore app.jks -storepass changeit", "changeit"},
    {"jarsigner -keystore k.jks -keypass hunter2Zq app.jar me", "hunter2Zq"},
    {"consul kv get -token hunter2Zq x", "hunter2Zq"},
    {"openssl enc -aes256 -pass pass:hunter2Zq -in f", "hunter2Zq"},
    {"ssh-keygen -t ed25519 -N hunter2Zq -f key", "hunter2Zq"},
    {"ssh-keygen -p -P old9Pass -N new9Pass -f key", "old9Pass"},
    {"unrar x -phunter2Zq archive.rar", "hunter2Zq"},
    // user:password operands.
    {"curl -U bob:hunter2Zq https://x", "hunter2Zq"},
    {"curl -x bob:hunter2Zq@proxy:3128 https://x", "hunter2Zq"},
    {"curl --cert client.pem:hunter2Zq https://x", "hunter2Zq"},
    {"lftp -u bob,hunter2Zq sftp://host", "hunter2Zq"},
    {"sqlplus -s scott/hunter2Zq@//db:1521/orcl", "hunter2Zq"},
    {"rman target sys/hunter2Zq@db", "hunter2Zq"},
    // Programs whose operand is the secret.
    {"vault login hvs.CAESIJ9f8e7d6c5", "hvs.CAESIJ9f8e7d6c5"},
    {"vault kv put secret/db pass=hunter2Zq", "hunter2Zq"},
    {"gh secret set TOKEN --body hunter2Zq", "hunter2Zq"},
    {"gh secret set TOKEN -b\"two words 9\"", "two words 9"},
    {"aws configure set aws_secret_access_key hunter2Zq", "hunter2Zq"},
    {"git config --global github.token hunter2Zq", "hunter2Zq"},
    {"npm config set //registry.npmjs.org/:_authToken hunter2Zq", "hunter2Zq"},
    {"kubectl create secret generic db --from-literal=dbpw=hunter2Zq", "hunter2Zq"},
    {"az keyvault secret set --vault-name v --name x --value hunter2Zq", "hunter2Zq"},
    {"fly secrets set DATABASE_URL=hunter2Zq", "hunter2Zq"},
    {"htpasswd -b .htpasswd bob hunter2Zq", "hunter2Zq"},
    {"redis-cli -h cache AUTH hunter2Zq", "hunter2Zq"},
    {"ssh host 'vault login hvs.CAESIJ9f8e7d6c5'", "hvs.CAESIJ9f8e7d6c5"},
    // A secret written to a program that reads one.
    {"echo hunter2Zq | docker login -u me --password-stdin", "hunter2Zq"},
    {"echo 'bob:hunter2Zq' | sudo chpasswd", "hunter2Zq"},
    {"printf '%s' hunter2Zq | gh auth login --with-token", "hunter2Zq"},
};

const std::string_view kKeptCommandLines[] = {
    "ffmpeg -i in.mp4 -pass 2 out.mp4",
    "ssh-keygen -t ed25519 -N '' -f key",
    "openssl rsa -passin env:PASS -in key.pem",
    "aws configure set region us-east-1",
    "git config --global credential.helper store",
    "curl -u admin https://x",
    "vault login -method=github",
    "sqlplus / as sysdba @setup.sql",
    "use vault login and paste your token",
    "echo done | tee log.txt",
    "keytool -list -keystore app.jks -storepass \"$STORE_PASS\"",
};

} // namespace

TEST(NamedSecrets, CredentialsOnCommandLines) {
    for (const auto &row : kCommandLines)
        expectMasked(row);
    for (const auto text : kKeptCommandLines)
        expectKept(text);
    EXPECT_EQ(SecretRedactor::redact("lftp -u bob,hunter2Zq sftp://host"),
              "lftp -u bob,[redacted] sftp://host");
    EXPECT_EQ(SecretRedactor::redact("sqlplus scott/hunter2Zq@db"), "sqlplus scott/[redacted]@db");
    // A quote left open in an option ends with its line: the lines after it are cut alike
    // before and after a value among them is replaced.
    const std::string open("mysql -u\"apikey:\"f\"\napikey:\" d\"\n\"ot -pS3cret0BAQEF\nDAN\n"
                           "\xff"
                           "8IEvQIBuyz\"\0NB hxUexpkk",
                           79);
    const std::string once = SecretRedactor::redact(open);
    EXPECT_EQ(SecretRedactor::redact(once), once);
    // An approver still sees a value with a blank in it.
    EXPECT_EQ(SecretRedactor::maskForReview("gh secret set T --body 'two words 9'"),
              "gh secret set T --body 'two words 9'");
}

TEST(NamedSecrets, CredentialsInArgumentVectors) {
    const struct {
        std::string_view argv, expected;
    } cases[] = {
        {R"(["mysql","-u","root","-phunter2Zq","shop"])",
         R"(["mysql","-u","root","-p[redacted]","shop"])"},
        {R"(["docker","login","-u","me","-p","hunter2Zq"])",
         R"(["docker","login","-u","me","-p","[redacted]"])"},
        {R"(["ssh-keygen","-N","hunter2Zq","-f","k"])",
         R"(["ssh-keygen","-N","[redacted]","-f","k"])"},
        {R"(["keytool","-storepass","changeit"])", R"(["keytool","-storepass","[redacted]"])"},
        {R"(["curl","-u","bob:hunter2Zq","https://x"])",
         R"(["curl","-u","bob:[redacted]","https://x"])"},
        {R"(["vault","login","hvs.CAESIJ9f8e7d6c5"])", R"(["vault","login","[redacted]"])"},
        {R"(["tool","--pass=hunter2Zq"])", R"(["tool","--pass=[redacted]"])"},
        {R"(["sshpass","-p","hunter2Zq","ssh","host"])",
         R"(["sshpass","-p","[redacted]","ssh","host"])"},
        {R"(["gh","secret","set","T","--body","two words 9"])",
         R"(["gh","secret","set","T","--body","[redacted]"])"},
        {R"(["sudo","-u","app","mysql","-phunter2Zq"])",
         R"(["sudo","-u","app","mysql","-p[redacted]"])"},
        // Nothing to mask.
        {R"(["ffmpeg","-pass","2","out.mp4"])", R"(["ffmpeg","-pass","2","out.mp4"])"},
        {R"(["ls","-la","/tmp"])", R"(["ls","-la","/tmp"])"},
    };
    for (const auto &c : cases) {
        const auto value = JSONValue::parse(c.argv);
        ASSERT_TRUE(value) << c.argv;
        EXPECT_EQ(SecretRedactor::redactJSON(*value).canonical(), c.expected) << c.argv;
    }
}

// Texts made of these forms settle after the passes that redact gives them: a second redaction
// changes nothing, and it agrees with passes over the whole text run until one changes nothing.
TEST(NamedSecrets, MixedTextsSettle) {
    const std::string_view lines[] = {
        "password: |",
        "  hunter2Zq",
        "secrets:",
        "  db: hunter2Zq",
        "- name: DB_PASSWORD",
        "  value: hunter2Zq",
        "passwords:",
        "  - hunter2Zq",
        R"({"password":["hunter2Zq",{"value":"k3y-9"}]})",
        "<key>Password</key>",
        "<string>hunter2Zq</string>",
        "keytool -storepass changeit -keypass x9",
        "echo hunter2Zq | docker login --password-stdin",
        "vault login hvs.CAESIJ9f8e7d6c5",
        "export TOKEN=\\",
        "[secrets]",
        "db = \"hunter2Zq\"",
        "plain prose line",
        "ｐａｓｓｗｏｒｄ＝hunter2Zq",
        "password: [redacted]",
        "  [redacted]",
        "token: \"\"\"",
        "  - [redacted]",
        "curl -U bob:[redacted] -x a:b@c",
        "--password",
        "",
    };
    redactionrows::expectSettleAsWholePasses(lines, 7, 300);
}
