// Secrets in the forms that arrive escaped or encoded, as a client program's option, in markup
// and in name/value pairs: masked as text, on the line after their key once the text is
// flattened, and in JSON values; the look-alikes that hold no secret stay.

#include "TarnwickProtocol/Core/CanonicalJSON.h"
#include "TarnwickProtocol/Hooks/HookProtocol.h"
#include "TarnwickProtocol/Redaction/SecretRedaction.h"
#include "TarnwickProtocol/Redaction/SecretRedactionDetail.h"

#include <gtest/gtest.h>

#include <string>

using namespace tarnwick;

namespace {

struct Row {
    std::string_view text;
    std::string_view secret; // must not survive
};

// base64 of a private key's first lines, and of a public key's.
constexpr std::string_view kEncodedKey =
    "LS0tLS1CRUdJTiBSU0EgUFJJVkFURSBLRVktLS0tLQpNSUlFb3dJQkFBS0NBUUVBdGVzdGtleWRhdGExMjM0NTY3ODkw"
    "Ci0tLS0tRU5EIFJTQSBQUklWQVRFIEtFWS0tLS0tCg==";
constexpr std::string_view kEncodedPublicKey =
    "LS0tLS1CRUdJTiBQVUJMSUMgS0VZLS0tLS0KTUlJQklqQU5CZ2txaGtpRzl3MEJBUUVGQUFPQ0FROEFNSUlCQ2dLQwo=";

const Row kForms[] = {
    // JSON keys written with escapes.
    {R"({"\u0070assword": "hunter2-Zq8"})", "hunter2-Zq8"},
    {R"({"pass\u0077ord":"hunter2-Zq8","user":"bob"})", "hunter2-Zq8"},
    {R"({"api\u005fkey":"k3y-0123456789"})", "k3y-0123456789"},
    // A URL-encoded Authorization header.
    {"GET /x?h=Authorization%3A%20Bearer%20abcdef0123456789xyz HTTP/1.1", "abcdef0123456789xyz"},
    {"Authorization%3A%20Basic%20dXNlcjpwYXNzd29yZA%3D%3D", "dXNlcjpwYXNzd29yZA"},
    {"?authorization=token+ghx9f8e7d6c5b4a3&x=1", "ghx9f8e7d6c5b4a3"},
    // A private key in base64, on one line or wrapped.
    {kEncodedKey, "MIIEowIBAAKCAQEA"},
    {"key: LS0tLS1CRUdJTiBSU0EgUFJJVkFURSBLRVktLS0tLQpNSUlFb3dJQkFBS0NB\n"
     "UUVBdGVzdGtleWRhdGExMjM0NTY3ODkwCi0tLS0tRU5EIFJTQSBQUklWQVRFIEtFWS0tLS0tCg==\n",
     "UUVBdGVzdGtleWRh"},
    // Passwords given to client programs as options.
    {"redis-cli -h db -a S3cretRedis9 ping", "S3cretRedis9"},
    {"redis-cli --pass 'S3cret Redis' ping", "S3cret Redis"},
    {"sudo REDISCLI_X=1 redis-cli -a S3cretRedis9", "S3cretRedis9"},
    {"mongosh mongodb://db -u admin -p Mongo5ecret", "Mongo5ecret"},
    {"mongodump --db shop -u admin -p \"Mongo 5ecret\"", "Mongo 5ecret"},
    {"smbclient //srv/share -U alice%Smb5ecret", "Smb5ecret"},
    {"smbclient //srv/share --user=alice%Smb5ecret", "Smb5ecret"},
    {"docker login -u me -p D0ckerPw registry.example.com", "D0ckerPw"},
    {"helm registry login ghcr.io -u me -p H3lmPw", "H3lmPw"},
    {"ldapsearch -x -D cn=admin -w Ld4pPw -b dc=x", "Ld4pPw"},
    {"unzip -P Z1pPw archive.zip", "Z1pPw"},
    {"7z x -pS3venZip archive.7z", "S3venZip"},
    {"sqlcmd -S db -U sa -P Sq1Pw", "Sq1Pw"},
    {"openssl rsa -in k.pem -passin pass:Ssl5ecret", "Ssl5ecret"},
    // Markup.
    {"<password>Xml5ecret</password>", "Xml5ecret"},
    {"<db:Password> Xml5ecret </db:Password>", "Xml5ecret"},
    {"<input type=\"password\" name=\"pw\" value=\"Html5ecret\">", "Html5ecret"},
    {"<input name='password' value='Html5ecret'/>", "Html5ecret"},
    {"<add key=\"ApiKey\" value=\"k3y-0123456789\"/>", "k3y-0123456789"},
    // Name/value pairs of JSON text.
    {R"({"Name":"ApiKey","Value":"k3yV4lue-123"})", "k3yV4lue-123"},
    {R"({"name": "DB_PASSWORD", "value": "pgPw-9876"})", "pgPw-9876"},
    {R"([{"Value":"cs-42424242","Key":"client_secret"}])", "cs-42424242"},
    {R"({"ParameterKey":"DbPassword","ParameterValue":"pgPw-9876"})", "pgPw-9876"},
};

// Look-alikes: nothing in them is a secret.
const std::string_view kKept[] = {
    "docker run -p 8080:80 nginx",
    "redis-cli -a -h db ping",
    "mongosh -p",
    "7z x archive.7z -o/tmp",
    "smbclient -L //srv -U alice",
    "<name>bob</name>",
    "<input name=\"user\" value=\"bob\">",
    R"({"Name":"Region","Value":"eu-west-1"})",
    R"({"\u006eame": "bob"})",
    "GET /x?h=Authorization%3A%20Bearer%20%24TOKEN",
    kEncodedPublicKey,
};

} // namespace

TEST(SecretForms, MaskedAsTextAndKeptWhenNoSecret) {
    for (const auto &row : kForms) {
        const std::string out = SecretRedactor::redact(row.text);
        EXPECT_EQ(out.find(row.secret), std::string::npos) << row.text << "\n -> " << out;
        EXPECT_EQ(SecretRedactor::redact(out), out) << row.text;
    }
    for (const auto text : kKept) {
        EXPECT_EQ(SecretRedactor::redact(text), text);
    }
    EXPECT_EQ(SecretRedactor::redact(kEncodedKey), SecretRedactor::privateKeyMarker);
    EXPECT_EQ(SecretRedactor::redact("<password>Xml5ecret</password>"),
              "<password>[redacted]</password>");
    EXPECT_EQ(SecretRedactor::redact("smbclient //s -U alice%Smb5ecret"),
              "smbclient //s -U alice%[redacted]");
}

// On a line of its own after its key, a value is masked once the text is flattened, by the
// hook protocol's one-line texts and by an answer's sanitising.
TEST(SecretForms, ValueOnTheLineAfterItsKey) {
    const Row rows[] = {
        {"db:\n  password:\n    hunter2-Zq8", "hunter2-Zq8"},
        {"<password>\n  Xml5ecret\n</password>", "Xml5ecret"},
        {"redis-cli -a\n  S3cretRedis9 ping", "S3cretRedis9"},
        {"docker login -u me -p\n  D0ckerPw", "D0ckerPw"},
        {"{\"Name\":\"ApiKey\",\n  \"Value\":\"k3yV4lue-123\"}", "k3yV4lue-123"},
        {"{\"\\u0070assword\":\n  \"hunter2-Zq8\"}", "hunter2-Zq8"},
        {"curl -H 'Authorization:\n  Bearer abcdef0123456789xyz' x", "abcdef0123456789xyz"},
    };
    for (const auto &row : rows) {
        EXPECT_EQ(redactSecrets(row.text).find(row.secret), std::string::npos) << row.text;
        EXPECT_EQ(sanitizeAnswer(row.text).find(row.secret), std::string::npos) << row.text;
    }
}

TEST(SecretForms, NameValuePairsOfJSONValuesInAnyCase) {
    const auto value = JSONValue::parse(
        R"({"env":[{"Name":"ApiKey","Value":"k3y-1"},{"name":"REGION","value":"eu"}],
            "p":{"ParameterKey":"DbPassword","ParameterValue":"pw-2"}})");
    ASSERT_TRUE(value);
    EXPECT_EQ(SecretRedactor::redactJSON(*value).canonical(),
              R"({"env":[{"Name":"ApiKey","Value":"[redacted]"},{"name":"REGION","value":"eu"}],)"
              R"("p":{"ParameterKey":"DbPassword","ParameterValue":"[redacted]"}})");
}

// A text settles after one pass when a second one, tried on the lines that the first changed
// and their neighbours, finds nothing: it must give what passes over the whole text give,
// whatever lines surround the secrets.
TEST(SecretForms, SettlingBesideTheEditsAgreesWithWholePasses) {
    const std::string_view lines[] = {
        "plain prose line with nothing in it",
        "export GITHUB_TOKEN=ghp_16C7e42F292c6912E7710c838347Ae178B4a",
        "x-api-key:",
        "   ",
        "  S3cretHeaderValue9",
        "Authorization:",
        "\tBearer 9f8e7d6c5b4a39281706",
        "password: hunter2-Zq8 user=bob token=abc",
        "curl -u admin:pw1234 https://x",
        "-u admin:Pw5678 and curl later",
        "cookie: a=b; c=d",
        "machine example.com login me password Netrc9",
        "https://deploy:S3cr3tPw9@git.example.com/x",
        "redis-cli -a S3cretRedis9",
        "",
        "mysql -u root -pS3cret! shop",
        "{\"Name\":\"ApiKey\",\"Value\":\"k3yV4lue-123\"}",
        "token=[redacted]abc",
        // Lines whose first pass makes another one find more, on the line or the next.
        "token=token=:",
        "Authorization: [x:api_key=-u token=",
        "Authorization: ",
        "&https://token=-u ?sig=0123456789abc'curl ",
        "Authorization: https://]ghp_16C7e42F292c6912E7710c838347Ae178B4aabc123XYZ9",
        "['api_key=Authorization: Authorization: abc123XYZ9secretabc123XYZ9[",
    };
    int settledLater = 0;
    std::uint32_t seed = 11;
    const auto next = [&] {
        seed = seed * 1664525u + 1013904223u;
        return seed >> 8;
    };
    for (int round = 0; round < 400; ++round) {
        std::string text;
        const auto count = 2 + next() % 30;
        for (std::uint32_t k = 0; k < count; ++k) {
            text += lines[next() % std::size(lines)];
            text += next() % 7 == 0 ? "\r\n" : "\n";
        }
        // Passes over the whole text until one changes nothing.
        std::string whole = text;
        for (int run = 0; run < 5; ++run) {
            std::string again = redaction::pass(whole);
            if (again == whole)
                break;
            settledLater += run == 1;
            whole = std::move(again);
        }
        ASSERT_EQ(SecretRedactor::redact(text), whole) << text;
    }
    EXPECT_GT(settledLater, 20); // texts that took more than one pass
}

// A step whose first markers lengthen the text and whose later ones shorten it more, on a text
// an earlier step already rebuilt.
TEST(SecretForms, MarkersThatLengthenAndShortenTheTextInOneStep) {
    const std::string text = "ghp_16C7e42F292c6912E7710c838347Ae178B4a\npassword: Ab1!x\n"
                             "token = ghx0123456789abcdefghijklmnop\nand the text after them\n";
    EXPECT_EQ(SecretRedactor::redact(text), "[redacted]\npassword: [redacted]\ntoken = [redacted]\n"
                                            "and the text after them\n");
}
