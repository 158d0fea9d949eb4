// A secret name marks the value that follows it in the syntaxes of code, SQL and configuration
// files, where no "=" or ":" joins the two: subscripts, setters and call arguments, macros,
// blank separators, SQL statements, HCL, ODBC braces, connection URLs, YAML's flow lists and
// explicit keys, JSON pairs of any member names, Kubernetes Secrets and JSON printed across
// lines; and private keys found by their body. Where the premise is a program's (python3, gcc,
// sqlite3, java, node, kubectl), the program shows that the value is the secret.

#include "ProtocolRedaction/RedactionRows.h"
#include "Support/Bash.h"
#include "Support/TempDir.h"

#include <string>

using namespace tarnwick;
using redactionrows::expectKept;
using redactionrows::expectMasked;
using redactionrows::Row;

namespace {

const Row kSyntaxes[] = {
    // Subscripts set to a value.
    {"os.environ[\"DB_PASSWORD\"] = \"Zq8vT3xw\"", "Zq8vT3xw"},
    {"config['api_key'] = 'Zq8vT3xw'", "Zq8vT3xw"},
    {"$config['db_password'] = 'Zq8vT3xw';", "Zq8vT3xw"},
    {"ENV['API_TOKEN'] ||= 'Zq8vT3xw'", "Zq8vT3xw"},
    // Setters and the arguments of calls.
    {"props.put(\"password\", \"Zq8vT3xw\");", "Zq8vT3xw"},
    {"System.setProperty(\"db.password\", \"Zq8v-T3xw\");", "Zq8v-T3xw"},
    {"ds.setPassword(\"Zq8vT3xw\");", "Zq8vT3xw"},
    {"client.set_password('svc', 'bob', 'Zq8vT3xw')", "Zq8vT3xw"},
    {"builder.withApiKey(\"Zq8vT3xw\").build()", "Zq8vT3xw"},
    {"define('DB_PASSWORD', 'Zq8vT3xw');", "Zq8vT3xw"},
    {"setenv(\"API_TOKEN\", \"Zq8vT3xw\", 1);", "Zq8vT3xw"},
    {"os.Setenv(\"API_TOKEN\", \"Zq8vT3xw\")", "Zq8vT3xw"},
    {"HTTPBasicAuth('bob', 'Zq8vT3xw')", "Zq8vT3xw"},
    {"requests.get(url, auth=('bob', 'Zq8vT3xw'))", "Zq8vT3xw"},
    // Macros.
    {"#define API_SECRET \"Zq8vT3xw\"", "Zq8vT3xw"},
    {"#  define DB_PASSWORD Zq8vT3xw", "Zq8vT3xw"},
    // SQL.
    {"CREATE USER bob IDENTIFIED BY 'Zq8vT3xw';", "Zq8vT3xw"},
    {"CREATE USER bob IDENTIFIED BY tiger9;", "tiger9"},
    {"ALTER USER 'bob'@'%' IDENTIFIED WITH mysql_native_password BY 'Zq8vT3xw';", "Zq8vT3xw"},
    {"ALTER ROLE bob WITH PASSWORD 'Zq8vT3xw';", "Zq8vT3xw"},
    {"CREATE ROLE bob LOGIN ENCRYPTED PASSWORD 'tiger';", "tiger"},
    {"SET PASSWORD FOR 'bob'@'%' = 'Zq8vT3xw';", "Zq8vT3xw"},
    {"INSERT INTO users (name, password) VALUES ('bob', 'Zq8vT3xw');", "Zq8vT3xw"},
    {"INSERT INTO \"users\" (\"id\", \"api_token\", \"role\")\nVALUES (1, 'Zq8vT3xw', 'admin'),\n"
     "       (2, 'Other9Tok', 'user');",
     "Other9Tok"},
    // A blank between the name and its value.
    {"db.password Zq8vT3xw", "Zq8vT3xw"},
    {"ENV DB_PASSWORD Zq8vT3xw", "Zq8vT3xw"},
    {"set -gx API_TOKEN Zq8vT3xw", "Zq8vT3xw"},
    {"setenv API_TOKEN Zq8vT3xw", "Zq8vT3xw"},
    {"launchctl setenv API_TOKEN Zq8vT3xw", "Zq8vT3xw"},
    {"the password \"Zq8v T3\" was rejected", "Zq8v T3"},
    // HCL: a heredoc and a secret variable's default.
    {"password = <<EOT\nZq8vT3xw\nEOT", "Zq8vT3xw"},
    {"variable \"db_password\" {\n  type      = string\n  default   = \"Zq8vT3xw\"\n"
     "  sensitive = true\n}",
     "Zq8vT3xw"},
    {"variable \"api_token\" {\n  default = <<-EOT\n    Zq8vT3xw\n  EOT\n}", "Zq8vT3xw"},
    // ODBC braces and connection URLs.
    {"Driver={ODBC Driver 18};Server=h;Uid=bob;Pwd={Zq8v;T3xw};", "Zq8v;T3xw"},
    {"jdbc:oracle:thin:scott/Zq8vT3xw@db.example:1521/orcl", "Zq8vT3xw"},
    // YAML's flow lists of name/value maps, explicit keys.
    {"env: [{name: DB_PASSWORD, value: Zq8vT3xw}]", "Zq8vT3xw"},
    {"env: [{value: Zq8vT3xw, name: API_TOKEN}, {name: HOME, value: /root}]", "Zq8vT3xw"},
    {"? password\n: Zq8vT3xw", "Zq8vT3xw"},
    // JSON pairs, whatever the members are called, and JSON printed across lines.
    {R"([["password","Zq8vT3xw"],["user","bob"]])", "Zq8vT3xw"},
    {R"({"key":"password","val":"Zq8vT3xw"})", "Zq8vT3xw"},
    {R"({"field":"password","value":"Zq8vT3xw"})", "Zq8vT3xw"},
    {R"({"v":"Zq8vT3xw","k":"api_token"})", "Zq8vT3xw"},
    {"{\n\"password\"\n:\n\"Zq8vT3xw\"\n}", "Zq8vT3xw"},
    // Kubernetes Secrets: their data under any names, before or after the kind.
    {"apiVersion: v1\ndata:\n  username: Ym9i\n  anything: WnE4dlQzeHc=\nkind: Secret\n"
     "metadata:\n  name: db",
     "WnE4dlQzeHc="},
    {"kind: Secret\nstringData:\n  config.yaml: |\n    user: bob\n    pass: Zq8vT3xw\n"
     "  token: abc",
     "Zq8vT3xw"},
    {"items:\n- apiVersion: v1\n  data:\n    tls.key: WnE4dlQzeHc=\n  kind: Secret\n",
     "WnE4dlQzeHc="},
    {R"({"apiVersion":"v1","data":{"anything":"WnE4dlQzeHc="},"kind":"Secret"})", "WnE4dlQzeHc="},
    // SMTP's AUTH LOGIN: the user and the password in base64 after the server's prompts.
    {"C: AUTH LOGIN\nS: 334 VXNlcm5hbWU6\nC: Ym9iQGV4YW1wbGUuY29t\nS: 334 UGFzc3dvcmQ6\n"
     "C: WnE4dlQzeHc=\nS: 235 2.7.0 Accepted",
     "WnE4dlQzeHc="},
    {"AUTH LOGIN Ym9i\n334 UGFzc3dvcmQ6\nWnE4dlQzeHc=", "WnE4dlQzeHc="},
};

// Look-alikes: names and words of code, prose, schemas and settings, hashes, identifiers and
// public keys.
const std::string_view kKeptSyntaxes[] = {
    "sha256: 9f86d081884c7d659a2feaa0c55ad015a3bf4f1b2b0b822cd15d6c15b0f00a08",
    "id: 123e4567-e89b-12d3-a456-426614174000",
    "ssh-ed25519 AAAAC3NzaC1lZDI1NTE5AAAAIOMqqnkVzrm0SdG6UOoqKLsabgH5C9okWi0dh2l9GKJl bob@h",
    "api_key=${API_TOKEN}",
    "max_tokens: 4096",
    "passwordless: true",
    "Set-Cookie: theme=dark; Path=/",
    "Cookie: lang=en-US; theme=dark",
    "Steal a handle from process identified by source_pid.",
    "of code in a subtest identified\nby the optional message",
    "'APPEND': ('AUTH', 'SELECTED'),",
    "__all__ = ('Context', 'ContextVar', 'Token', 'copy_context')",
    "fields = [\"username\", \"password\", \"email\"]",
    "env['HTTP_COOKIE'] = cookie_str",
    "headers[\"Authorization\"] = \"Basic %s\" % auth",
    "headers['Proxy-Authorization'] = `Basic ${Buffer.from(auth).toString('base64')}`;",
    "        this._noAuthorization ||",
    "value = { old: current, new: newpassword }",
    R"({"field":"password","message":"too short"})",
    R"({"label":"Password","placeholder":"Enter it"})",
    R"(["password","confirm_password"])",
    "[credential \"https://source.example.com\"]",
    "Password reset\n",
    "keyring.get_password('svc', 'bob')",
    "scrypt('password', 'salt', 64, (err, derivedKey) => {})",
    "variable \"region\" {\n  default = \"eu-west-1\"\n}",
    "apiVersion: v1\nkind: ConfigMap\ndata:\n  color: blue",
    R"({"apiVersion":"v1","data":{"color":"Ymx1ZQ=="},"kind":"ConfigMap"})",
    "SELECT name FROM users WHERE password IS NULL;",
    "#define CMS_R_NO_PASSWORD 178\n#define GL_STENCIL_PASS_DEPTH_PASS 0x0B96",
    "#define EVP_PKEY_PRIVATE_KEY \\\n    (EVP_PKEY_KEYPAIR)",
    "#define OSSL_KDF_PARAM_PASSWORD \"pass\" /* octet string */",
    "a rule identified by &quot;-x&quot; in the table",
    "the key is identified by \"name\"",
    "the file ends with\n-----END PRIVATE KEY-----",
};

} // namespace

TEST(NamedValueSyntaxes, ASecretNameMarksTheValueAfterIt) {
    for (const auto &row : kSyntaxes)
        expectMasked(row);
    for (const auto text : kKeptSyntaxes)
        expectKept(text);
    // The marker stands where the value stood; the rest stays.
    EXPECT_EQ(SecretRedactor::redact("INSERT INTO users (name, password) VALUES ('bob', 'S3c'), "
                                     "('eve', 'T4d');"),
              "INSERT INTO users (name, password) VALUES ('bob', '[redacted]'), ('eve', "
              "'[redacted]');");
    EXPECT_EQ(SecretRedactor::redact("Server=h;Uid=bob;Password={Zq8v}}T3};Encrypt=yes"),
              "Server=h;Uid=bob;Password={[redacted]};Encrypt=yes");
}

TEST(NamedValueSyntaxes, JSONPairsAndSecretsAsValues) {
    const struct {
        std::string_view in, out;
    } cases[] = {
        {R"([["password","Zq8vT3xw"],["user","bob"]])",
         R"([["password","[redacted]"],["user","bob"]])"},
        {R"({"key":"password","val":"Zq8vT3xw"})", R"({"key":"password","val":"[redacted]"})"},
        {R"({"field":"password","value":"Zq8vT3xw"})",
         R"({"field":"password","value":"[redacted]"})"},
        {R"({"k":"api_token","v":12345678})", R"({"k":"api_token","v":"[redacted]"})"},
        {R"({"apiVersion":"v1","data":{"a":"czNj","b":"Ym9i"},"kind":"Secret"})",
         R"({"apiVersion":"v1","data":{"a":"[redacted]","b":"[redacted]"},"kind":"Secret"})"},
        // Nothing to mask.
        {R"({"field":"password","message":"too short"})",
         R"({"field":"password","message":"too short"})"},
        {R"(["password","confirm_password"])", R"(["password","confirm_password"])"},
        {R"({"data":{"color":"blue"},"kind":"ConfigMap"})",
         R"({"data":{"color":"blue"},"kind":"ConfigMap"})"},
    };
    for (const auto &c : cases) {
        const auto value = JSONValue::parse(c.in);
        ASSERT_TRUE(value) << c.in;
        EXPECT_EQ(SecretRedactor::redactJSON(*value).canonical(), c.out) << c.in;
    }
}

namespace {

// What a shell script prints, run in a fresh folder; nothing when its program is missing (the
// script exits 99 then).
std::optional<std::string> printed(const std::string &script) {
    if (!testsupport::bashPath())
        return std::nullopt;
    const testsupport::TempDir folder;
    const auto out = folder / "out.txt";
    const int status = testsupport::runBash({"-c", script}, folder.path(), &out);
    if (status == 99)
        return std::nullopt;
    EXPECT_EQ(status, 0) << script;
    return testsupport::readFile(out);
}

} // namespace

// The programs read the value the rows above mask as the secret the name marks.
TEST(NamedValueSyntaxes, ProgramsReadTheValueAsTheSecret) {
    const struct {
        std::string_view program, script, expected;
    } premises[] = {
        {"python3",
         "python3 -c 'import os; os.environ[\"DB_PASSWORD\"] = \"Zq8vT3xw\"; "
         "print(os.environ[\"DB_PASSWORD\"])'",
         "Zq8vT3xw\n"},
        {"gcc",
         "printf '#define API_SECRET \"Zq8vT3xw\"\\nAPI_SECRET\\n' | gcc -E -P - | tr -d ' \\n'",
         "\"Zq8vT3xw\""},
        {"gcc",
         "printf '#include <stdio.h>\\n#include <stdlib.h>\\nint main(void){setenv(\"API_TOKEN\","
         " \"Zq8vT3xw\", 1); puts(getenv(\"API_TOKEN\"));}' > s.c && gcc s.c -o s && ./s",
         "Zq8vT3xw\n"},
        {"sqlite3",
         "sqlite3 :memory: \"CREATE TABLE users(name, password); INSERT INTO users (name, "
         "password) VALUES ('bob', 'Zq8vT3xw'); SELECT password FROM users;\"",
         "Zq8vT3xw\n"},
        {"java",
         "printf 'public class P { public static void main(String[] a) throws Exception { var p "
         "= new java.util.Properties(); p.load(new java.io.StringReader(\"db.password "
         "Zq8vT3xw\")); System.out.print(p.getProperty(\"db.password\")); } }' > P.java && java "
         "P.java",
         "Zq8vT3xw"},
        {"node",
         "node -e "
         "'process.stdout.write(JSON.parse(\"{\\n\\\"password\\\"\\n:\\n\\\"Zq8vT3xw\\\"\\n}\")"
         ".password)'",
         "Zq8vT3xw"},
    };
    for (const auto &p : premises) {
        const std::string script = "command -v " + std::string(p.program) +
                                   " >/dev/null || exit 99\n" + std::string(p.script);
        const auto out = printed(script);
        if (!out)
            continue; // the program is not installed
        EXPECT_EQ(*out, p.expected) << p.script;
    }
    // kubectl prints a Secret's data before its kind, under the names it was given.
    const auto secret = printed("command -v kubectl >/dev/null || exit 99\nkubectl create secret "
                                "generic db --from-literal=anything=Zq8vT3xw --dry-run=client -o "
                                "yaml 2>/dev/null");
    if (secret && !secret->empty()) {
        ASSERT_NE(secret->find("anything: WnE4dlQzeHc="), std::string::npos) << *secret;
        EXPECT_EQ(SecretRedactor::redact(*secret).find("WnE4dlQzeHc="), std::string::npos);
    }
}

namespace {

std::string keyLines(std::string_view prefix, std::string_view separator) {
    const std::string_view lines[] = {
        "-----BEGIN PRIVATE KEY-----",
        "MIICdgIBADANBgkqhkiG9w0BAQEFAASCAmAwggJcAgEAAoGBAMmb2+g+CWWSw/iw",
        "w/pmzvD7ABhJh9XoRUs70gsi1jIXhc3r4mFrG/5FbKM6wNh97PQbVAv8twNtVNnS",
        "FKaW9W82XArwoy6Y8E1JQATKFQe/FsPiuvAxI9d54KwmNeBgyQYtVbGKsKFy4hgn",
        "P2ZehHsugXmRCQ==",
        "-----END PRIVATE KEY-----",
    };
    std::string text;
    for (const auto line : lines) {
        if (!text.empty())
            text += separator;
        text += prefix;
        text += line;
    }
    return text;
}

} // namespace

// Every line of a key's body is replaced, whatever a tool wrote before each line, when markup
// breaks join the lines, and when the BEGIN line was cut off.
TEST(NamedValueSyntaxes, PrivateKeysByTheirBody) {
    const std::string_view prefixes[] = {
        "2024-05-01T10:00:00.123Z stdout F ", "app-1  | ", "-- ", "[pod/web-7d9f/app] ",
        "May 01 10:00:00 host app[123]: ",    "\"",
    };
    for (const auto prefix : prefixes) {
        auto text = keyLines(prefix, "\n");
        if (prefix == "\"") // a list of quoted lines
            for (std::size_t at = text.find('\n'); at != std::string::npos;
                 at = text.find('\n', at + 3))
                text.replace(at, 1, "\",\n");
        const auto out = SecretRedactor::redact(text);
        for (const auto body : {"MIICdgIBADAN", "w/pmzvD7", "FKaW9W82", "P2ZehHsu"})
            EXPECT_EQ(out.find(body), std::string::npos) << prefix << "\n" << out;
        EXPECT_NE(out.find(SecretRedactor::privateKeyMarker), std::string::npos);
    }
    // cat -n's numbers grow in width.
    std::string numbered;
    int n = 8;
    for (const auto line : {"-----BEGIN PRIVATE KEY-----", "MIICdgIBADANBgkqhkiG9w0BAQEFAASC",
                            "w/pmzvD7ABhJh9XoRUs70gsi1jIXhc3r", "-----END PRIVATE KEY-----"}) {
        numbered += std::string(n < 10 ? "     " : "    ") + std::to_string(n) + "\t" + line + "\n";
        ++n;
    }
    EXPECT_EQ(SecretRedactor::redact(numbered),
              "     8\t" + std::string(SecretRedactor::privateKeyMarker) + "\n");
    for (const auto separator : {"<br>", "<br/>", "<BR />"})
        EXPECT_EQ(SecretRedactor::redact(keyLines("", separator)),
                  SecretRedactor::privateKeyMarker);
    // A tail: the lines before the END line, up to the first that is no body line.
    const auto whole = keyLines("", "\n");
    const auto tail = "see below:\n" + whole.substr(whole.find('\n', 30) + 1) + "\nthanks";
    EXPECT_EQ(SecretRedactor::redact(tail),
              "see below:\n" + std::string(SecretRedactor::privateKeyMarker) + "\nthanks");
    const auto prefixedTail = keyLines("app-1  | ", "\n");
    EXPECT_EQ(SecretRedactor::redact(prefixedTail.substr(prefixedTail.find('\n') + 1)),
              "app-1  | " + std::string(SecretRedactor::privateKeyMarker));
}

// Texts of these forms settle as passes over the whole text do.
TEST(NamedValueSyntaxes, MixedTextsSettle) {
    const std::string_view lines[] = {
        "os.environ[\"DB_PASSWORD\"] = \"Zq8vT3xw\"",
        "props.put(\"password\", \"Zq8vT3xw\");",
        "ENV DB_PASSWORD Zq8vT3xw",
        "CREATE USER bob IDENTIFIED BY 'Zq8vT3xw';",
        "INSERT INTO users (name, password)",
        "VALUES ('bob', 'Zq8vT3xw');",
        "password = <<EOT",
        "EOT",
        "variable \"db_password\" {",
        "  default = \"Zq8vT3xw\"",
        "}",
        "kind: Secret",
        "data:",
        "  a: WnE4dlQzeHc=",
        "{\"key\":\"password\",",
        "\"val\":\"Zq8vT3xw\"}",
        "AUTH LOGIN",
        "334 UGFzc3dvcmQ6",
        "Ym9iQGV4YW1wbGUuY29t",
        "app-1  | -----BEGIN PRIVATE KEY-----",
        "app-1  | MIICdgIBADANBgkqhkiG9w0BAQEFAASCAmAw",
        "-----END PRIVATE KEY-----",
        "docker login -u me --password-stdin <<EOF",
        "$ redis-cli -a S3cretRedis9",
        "plain prose line",
        "",
    };
    redactionrows::expectSettleAsWholePasses(lines, 19, 300);
}
