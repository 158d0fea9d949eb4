#include "TarnwickProtocol/Redaction/LiteralScan.h"
#include "TarnwickProtocol/Redaction/SecretRedaction.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <thread>
#include <vector>

using tarnwick::SecretRedactor;

namespace {

struct Case {
    const char *name;
    std::string input;
    std::string expected; // empty: the input comes back unchanged
};

std::ostream &operator<<(std::ostream &os, const Case &c) {
    return os << c.name;
}

class RedactTable : public ::testing::TestWithParam<Case> {};

TEST_P(RedactTable, RedactsExactlyTheSecret) {
    const auto &c = GetParam();
    const auto expected = c.expected.empty() ? c.input : c.expected;
    const auto once = SecretRedactor::redact(c.input);
    EXPECT_EQ(once, expected);
    EXPECT_EQ(SecretRedactor::redact(once), once) << "a second run must change nothing";
}

std::string cases_name(const ::testing::TestParamInfo<Case> &info) {
    return info.param.name;
}

// Secret found, near-miss kept and placeholder kept, for each family.
const Case kPrivateKeys[] = {
    {"wholeBlock",
     "before\n-----BEGIN RSA PRIVATE KEY-----\nMIIEowIBAAKCAQEAu1SU1LfVLPHCozMxH2Mo\n"
     "4lgOEePzNm0tRgeLezV6ffAt0gunVTLw7onLRnrq0/IzW7yWR7QkrmBL7jTKEn5u\nabc=\n"
     "-----END RSA PRIVATE KEY-----\nafter",
     "before\n[redacted private key]\nafter"},
    {"blockInJSONString",
     R"({"key":"-----BEGIN PRIVATE KEY-----\nMIIEvQIBADANBgkqhkiG9w0BAQEFAASC\n-----END PRIVATE KEY-----\n"})",
     R"({"key":"[redacted private key]\n"})"},
    {"encryptedHeaders",
     "-----BEGIN EC PRIVATE KEY-----\nProc-Type: 4,ENCRYPTED\nDEK-Info: AES-128-CBC,0A1B\n\n"
     "MHcCAQEEIBkg4LVWM9nuwNSk3yByxZpYRTBnVJk5oO/GLQ9JrSgRoAoGCCqGSM49\n"
     "-----END EC PRIVATE KEY-----",
     "[redacted private key]"},
    {"cutOffPaste",
     "-----BEGIN OPENSSH PRIVATE KEY-----\nb3BlbnNzaC1rZXktdjEAAAAABG5vbmUAAAAEbm9uZQ\n"
     "AAAAAAAAABAAAAMwAAAAtzc2gtZWQyNTUxOQ==\nthat was my key, help!",
     "[redacted private key]\nthat was my key, help!"},
    {"markerAtEndStays", "the file starts with -----BEGIN PRIVATE KEY-----", ""},
    {"headerWithoutBodyStays", "-----BEGIN PRIVATE KEY----- is the first line", ""},
    // A block whose every line carries a mark is replaced whole: the mark before the BEGIN line
    // stays, the marks inside go with the block.
    {"removedInADiff",
     "@@ -1,5 +0,0 @@\n------BEGIN RSA PRIVATE KEY-----\n-MIIEowIBAAKCAQEAu1SU1LfVLPHCozMxH2Mo\n"
     "-4lgOEePzNm0tRgeLezV6ffAt0gunVTLw7onLRnrq0/IzW7yWR7QkrmBL7jTKEn5u\n-abc=\n"
     "------END RSA PRIVATE KEY-----\n context",
     "@@ -1,5 +0,0 @@\n-[redacted private key]\n context"},
    {"commentedOut",
     "# -----BEGIN EC PRIVATE KEY-----\n# Proc-Type: 4,ENCRYPTED\n# DEK-Info: AES-128-CBC,0A1B\n#\n"
     "#   MHcCAQEEIBkg4LVWM9nuwNSk3yByxZpYRTBnVJk5oO/GLQ9JrSgRoAoGCCqGSM49\n"
     "# -----END EC PRIVATE KEY-----\nkey = load()",
     "# [redacted private key]\nkey = load()"},
    {"quotedInAReply",
     "> > -----BEGIN PRIVATE KEY-----\n>> MIIEvQIBADANBgkqhkiG9w0BAQEFAASC\n> >\n"
     "> > -----END PRIVATE KEY-----\nthanks",
     "> > [redacted private key]\nthanks"},
    {"grepLineNumbers",
     "12:-----BEGIN RSA PRIVATE KEY-----\n13:MIIEowIBAAKCAQEAu1SU1LfVLPHCozMxH2Mo\n"
     "14:abc=\n15:-----END RSA PRIVATE KEY-----\n",
     "12:[redacted private key]\n"},
    {"grepFileNamesAndContext",
     "keys/id.pem:1:-----BEGIN OPENSSH PRIVATE KEY-----\n"
     "keys/id.pem-2-b3BlbnNzaC1rZXktdjEAAAAABG5vbmUAAAAEbm9uZQ\n"
     "keys/id.pem-3-AAAAAAAAABAAAAMwAAAAtzc2gtZWQyNTUxOQ==\n"
     "keys/id.pem:4:-----END OPENSSH PRIVATE KEY-----\nkeys/other.txt:9:done",
     "keys/id.pem:1:[redacted private key]\nkeys/other.txt:9:done"},
    {"markedCutOffPaste",
     "# -----BEGIN PRIVATE KEY-----\n# MIIEvQIBADANBgkqhkiG9w0BAQEFAASC\n# where is the rest?",
     "# [redacted private key]\n# where is the rest?"},
    {"markedHeaderWithoutBodyStays", "# -----BEGIN PRIVATE KEY-----\n# (paste it here)", ""},
    {"publicKeyStays",
     "-----BEGIN PUBLIC KEY-----\nMIIBIjANBgkqhkiG9w0BAQEFAAOCAQ8AMIIBCgKCAQEA\n"
     "-----END PUBLIC KEY-----",
     ""},
};
INSTANTIATE_TEST_SUITE_P(PrivateKeys, RedactTable, ::testing::ValuesIn(kPrivateKeys), cases_name);

const Case kProviderTokens[] = {
    {"githubClassic", "use ghp_16C7e42F292c6912E7710c838347Ae178B4a now", "use [redacted] now"},
    {"githubFineGrained", "github_pat_11ABCDEFG0123456789_abcdefghij", "[redacted]"},
    {"gitlabPersonal", "GITLAB=glpat-xxxxxxxxxxxxxxxxxxxx1", "GITLAB=[redacted]"},
    {"gitlabRunner", "glrt-0123456789abcdefABCD", "[redacted]"},
    {"anthropic", "key sk-ant-api03-AbCd", "key [redacted]"},
    {"genericShortBodyKept", "sk-short", ""},
    {"genericLong", "sk-proj-abcdefghijklmnop1234", "[redacted]"},
    {"stripeLive", "sk_live_4eC39HqLyjWDarjtT1zdp7dc", "[redacted]"},
    {"stripeWebhook", "whsec_abcdefghijklmnop1234/+", "[redacted]"},
    {"awsAccessKey", "aws AKIAIOSFODNN7EXAMPLE here", "aws [redacted] here"},
    {"awsShortWithDigit", "ASIA1234567", "[redacted]"},
    {"awsShortLettersOnlyKept", "ASIABCDEFGHI", ""},
    {"googleKey", "AIzaSyA-1234_abcd", "[redacted]"},
    {"googleOAuth", "ya29.a0AfH6SMBabcdefghijklmnop", "[redacted]"},
    {"slackBot", "xoxb-123456789012-abcdef", "[redacted]"},
    {"npm", "npm_abcdefghijklmnopqrstuvwxyz0123", "[redacted]"},
    {"npmFollowedByUnderscoreKept", "npm_abcdefghijklmnopqrst_x", ""},
    {"huggingFace", "hf_abcdefghijklmnopqrstuvwxyz", "[redacted]"},
    {"sendGrid", "SG.abcdefghijklmnop.qrstuvwxyz0123456", "[redacted]"},
    {"twilio", "SK0123456789abcdef0123456789abcdef", "[redacted]"},
    {"digitalOcean", "dop_v1_0123456789abcdef0123456789abcdef01234567", "[redacted]"},
    {"shopify", "shpat_0123456789ABCDEF0123456789abcdef", "[redacted]"},
    {"groq", "gsk_abcdefghijklmnopqrstuvwx12", "[redacted]"},
    {"jwt",
     "token "
     "eyJhbGciOiJIUzI1NiJ9.eyJzdWIiOiIxMjM0NTY3ODkwIn0.dozjgNryP4J3jVmNHl0w5N_XgL0n3I9PlFUP0THsR8U",
     "token [redacted]"},
    {"insideWordKept", "myghp_16C7e42F292c6912E7710c838347Ae178B4a", ""},
    {"afterEscapedNewline", R"(line\nghp_16C7e42F292c6912E7710c838347Ae178B4a)",
     R"(line\n[redacted])"},
    {"telegramBot", "bot=123456789:AAHdqTcvCH1vGWJxfSeofSAs0K5PALDsaw_ end", "bot=[redacted] end"},
    {"telegramInsideWordKept", "x123456789:AAHdqTcvCH1vGWJxfSeofSAs0K5PALDsaw_", ""},
};
INSTANTIATE_TEST_SUITE_P(ProviderTokens, RedactTable, ::testing::ValuesIn(kProviderTokens),
                         cases_name);

const Case kAddressesAndHeaders[] = {
    {"slackWebhook", "post to https://hooks.slack.com/services/T0001/B0001/abcdefghijkl",
     "post to https://hooks.slack.com/services/[redacted]"},
    {"discordWebhook", "https://discord.com/api/webhooks/123456/abcdefgh-ijkl",
     "https://discord.com/api/webhooks/123456/[redacted]"},
    {"slackWebhookShortKept", "https://hooks.slack.com/services/abc", ""},
    {"urlPassword", "git clone https://me:s3cret@github.com/x.git",
     "git clone https://[redacted]@github.com/x.git"},
    {"urlUserOnlyKept", "ssh://git@github.com/x.git", ""},
    {"urlPlaceholderKept", "https://me:${PASSWORD}@host/x", ""},
    {"urlPortQueryKept", "see http://host:8080?next=a@b", ""},
    {"urlBareToken", "https://abcdefghijklmnop1234@host", "https://[redacted]@host"},
    {"authorizationBearer", "Authorization: Bearer abcdef", "Authorization: Bearer [redacted]"},
    {"authorizationShortKept", "Authorization: Bearer abcde", ""},
    {"authorizationPlaceholderKept", "Authorization: Bearer <token>", ""},
    {"authorizationJSONKey", R"({"authorization":"token12345"})",
     R"({"authorization":"[redacted]"})"},
    {"authorizationEscapedQuotes", R"(\"Proxy-Authorization\": \"Basic dXNlcjpwYXNz\")",
     R"(\"Proxy-Authorization\": \"[redacted]\")"}, // the quoted value as a whole
    {"authorizationIdentifierKept", "authorization = request.headers.authorizationHeader", ""},
    {"authorizationLongOpaque", "authorization=abcdefghijklmnopqrstu-v",
     "authorization=[redacted]"},
    {"apiKeyHeader", "curl -H 'X-Api-Key: 0123abcd'", "curl -H 'X-Api-Key: [redacted]'"},
    {"apiKeyHeaderLetters", "h x-api-key: abcdefgh", "h x-api-key: [redacted]"},
    {"apiKeyHeaderInWordKept", "h my_x-api-key: abcdefgh", ""},
    {"apiKeyHeaderWordKept", "x-api-key: string", ""},
    {"apiKeyHeaderPlaceholderKept", "x-api-key: ${API_KEY}", ""},
    {"cookiePlaceholderKept", "Cookie: {{session=abc}}", ""},
    {"curlUserPlaceholderKept", "curl -u admin:$ADMIN_PASS https://x", ""},
    {"mysqlPlaceholderKept", "mysql -u root -p${DB_PASS} shop", ""},
    {"signedQueryPlaceholderKept", "https://x/o?sig={{signature}}", ""},
    {"netrcPlaceholderKept", "machine h login me password <secret>", ""},
    {"cookie", "Cookie: session=abc123; theme=dark", "Cookie: [redacted]"},
    {"setCookie", "set-cookie: id=a3fWa; Secure", "set-cookie: [redacted]"},
    {"cookieWithoutEqualsKept", "cookie: none here", ""},
    {"curlCookieFlag", "curl -b 'sid=abc' https://x", "curl -b '[redacted]' https://x"},
    {"curlCookieFileKept", "curl -b cookies.txt https://x", ""},
    {"curlUser", "curl -u admin:hunter2 https://x", "curl -u admin:[redacted] https://x"},
    {"curlUserNumericKept", "curl -u admin:8080 https://x", ""},
    {"mysqlPassword", "mysql -h db -u root -pS3cret! shop",
     "mysql -h db -u root -p[redacted] shop"},
    {"mysqlQuoted", "mysqldump -u root -p'a b' db", "mysqldump -u root -p'[redacted]' db"},
    {"mysqlPromptKept", "mysql -u root -p", ""},
    {"sshpass", "sshpass -p 'pw0rd' ssh host", "sshpass -p '[redacted]' ssh host"},
    {"sshpassEnvKept", "sshpass -p $SSHPASS ssh host", ""},
    {"netrc", "machine api.example.com login bob password s3cr3t",
     "machine api.example.com login bob password [redacted]"},
    {"secretFlag", "deploy --api-token abc123def --verbose",
     "deploy --api-token [redacted] --verbose"},
    {"secretFlagEquals", "tool --password=hunter2x", "tool --password=[redacted]"},
    {"secretFlagFollowedByOptionKept", "tool --password --verbose", ""},
    {"secretFlagPlaceholderKept", "tool --password=${PASS}", ""},
    {"nonSecretFlagKept", "tool --keyboard=us", ""},
    {"signedQuery", "https://b.s3.amazonaws.com/o?X-Amz-Signature=0123456789abcdef&x=1",
     "https://b.s3.amazonaws.com/o?X-Amz-Signature=[redacted]&x=1"},
    {"signedQueryShortCodeKept", "https://x/cb?code=abcdefgh12", ""},
    {"signedQueryLongCode", "https://x/cb?code=abcdefghijklmnop", "https://x/cb?code=[redacted]"},
    {"bareBearer", "use bearer abcdefgh1 for it", "use bearer [redacted] for it"},
    {"bareBearerWordKept", "the bearer abcdefghij of news", ""},
    {"bareBasic", "send Basic dXNlcjpwYXNzd29yZA== please", "send Basic [redacted] please"},
    {"bareBasicNotCredentialKept", "Basic aGVsbG8gd29ybGQ=", ""},
};
INSTANTIATE_TEST_SUITE_P(AddressesAndHeaders, RedactTable,
                         ::testing::ValuesIn(kAddressesAndHeaders), cases_name);

const Case kAssignments[] = {
    {"shellAssignment", "export API_KEY=abc; echo done", "export API_KEY=[redacted]; echo done"},
    {"quoted", R"(password = "correct horse")", R"(password = "[redacted]")"},
    {"unterminatedQuote", "secret = 'abc def\nnext line", "secret = '[redacted]\nnext line"},
    {"escapedJSONQuote", R"({\"client_secret\": \"s3cr3t\", \"a\": 1})",
     R"({\"client_secret\": \"[redacted]\", \"a\": 1})"},
    {"yamlLine", "db:\n  password: hunter\n  user: bob",
     "db:\n  password: [redacted]\n  user: bob"},
    {"twoOnOneLine", "TOKEN=abc1 SECRET=def2", "TOKEN=[redacted] SECRET=[redacted]"},
    {"pwdPathKept", "PWD=/home/me", ""},
    {"pwdLiteral", "pwd: s3cr3t99", "pwd: [redacted]"},
    {"callKept", "token = fetchToken()", ""},
    {"referenceKept", "password: config.password", ""},
    {"typeKept", "let token: String", ""},
    {"comparisonKept", "if token == expected {", ""},
    {"nonSecretWordKept", "password: null", ""},
    {"variableKept", "token=$TOKEN", ""},
    {"maxTokensKept", "max_tokens=4096", ""},
    {"pageTokenKept", "nextPageToken=abcd1234", ""},
    {"shortWordKept", "passwd: abcde,", ""},
    {"markedLiteral", "auth: p@ssw0rd", "auth: [redacted]"},
    // Prefix tests compare whole characters: a sign carrying a combining mark is another one.
    {"dollarWithMarkIsNoReference", "x password = $\u0301abc123", "x password = [redacted]"},
    {"bracketWithMarkIsNoStructure", "x password = [\u0301abc123", "x password = [redacted]"},
    {"templateWithMarkIsNoPlaceholder", "x password = '${\u0301abc1}'",
     "x password = '[redacted]'"},
    {"pwdMarkIsNoPath", "pwd=/\u0301abc123", "pwd=[redacted]"},
    // Ideographic numerals are numbers: a value of four units holding one is a secret.
    {"ideographicNumeral", "x password = abc\u4e00", "x password = [redacted]"},
    // The value is judged on its first 4096 units widened to whole characters: here the cut
    // falls inside the last character, a digit outside the basic plane, which must count.
    {"cutKeepsTheCharacterItFallsIn", "x password = " + std::string(4095, 'A') + "\U0001D7CE",
     "x password = [redacted]"},
    // A step whose first marker shortens the text and whose later ones lengthen it more, on a
    // text an earlier step already rebuilt: every piece must still land where it belongs.
    {"shortenThenLengthen",
     "-u:c=:.cxxxxxxxxxxxxxxx\nsk-kP9sWd4Rt8Yh3Nc6/-u:-uy/z httpassword=Zq8fLm2vR4tY\n\n-u:c",
     "-u:[redacted]\n[redacted]/-u:[redacted] httpassword=[redacted]\n\n-u:[redacted]"},
};
INSTANTIATE_TEST_SUITE_P(Assignments, RedactTable, ::testing::ValuesIn(kAssignments), cases_name);

// The quick searches that find where a pattern may match must give the pattern's own matches:
// with characters that fold or lower-case onto ASCII letters, after bytes outside ASCII, with
// the longest names and keys, and with words and tokens on the edges of the blocks the text is
// read in.
const std::string kToken = "ghp_16C7e42F292c6912E7710c838347Ae178B4a";
std::string hyphenated(int pairs) {
    std::string s;
    for (int i = 0; i < pairs; ++i)
        s += "a-";
    return s;
}
const Case kQuickSearches[] = {
    {"kelvinSignInCookie", "Coo\u212Aie: sid=abc123", "Coo\u212Aie: [redacted]"},
    {"kelvinSignInHeaderName", "X-Api-\u212Aey: abcd1234", "X-Api-\u212Aey: [redacted]"},
    {"longSInHeaderName", "x-amz-\u017Fecurity-token: abcd1234",
     "x-amz-\u017Fecurity-token: [redacted]"},
    {"dottedCapitalIIsNoAuthorization", "author\u0130zation: Bearer abcdef123",
     "author\u0130zation: Bearer [redacted]"}, // masked by the bare bearer step only
    {"longestHeaderName", "ocp-apim-subscription-key: abcd1234",
     "ocp-apim-subscription-key: [redacted]"},
    {"headerNameAfterHyphen", "my-x-api-key: abcd1234", "my-x-api-key: [redacted]"},
    {"proxyAuthorization", "Proxy-Authorization: Bearer abcdef",
     "Proxy-Authorization: Bearer [redacted]"},
    {"longHyphenatedKey", "export " + hyphenated(64) + "api-token=s3cr3t99",
     "export " + hyphenated(64) + "api-token=[redacted]"},
    {"keyAfterAccent", "\u00E9password=hunter2x", "\u00E9password=[redacted]"},
    {"keyAfterInvalidByte", "\xFFpassword=hunter2x", "\xFFpassword=[redacted]"},
    {"operators", "token ?\?= abc123; secret ||= def456; pass+=ghi789; pw := jkl012",
     "token ?\?= [redacted]; secret ||= [redacted]; pass+=ghi789; pw := jkl012"},
    {"colonOperatorLookahead", "token::abc123 token:/abc123 token: abc123",
     "token::abc123 token:/abc123 token: [redacted]"},
    {"escapedQuotes", R"({\\\"api_key\\\": \\\"abc123\\\"})",
     R"({\\\"api_key\\\": \\\"[redacted]\\\"})"},
    {"tokensAtBlockEdges",
     kToken + std::string(14, ' ') + kToken + " " + kToken + std::string(13, '.') + "\\t" + kToken,
     "[redacted]" + std::string(14, ' ') + "[redacted] [redacted]" + std::string(13, '.') +
         "\\t[redacted]"},
    {"gateWordAcrossBlockEdge", std::string(15, ' ') + "curl -b 'sid=abc' x",
     std::string(15, ' ') + "curl -b '[redacted]' x"},
    {"gateWordEndsText", "fetch -u admin:hunter2 with wget", "fetch -u admin:[redacted] with wget"},
};
INSTANTIATE_TEST_SUITE_P(QuickSearches, RedactTable, ::testing::ValuesIn(kQuickSearches),
                         cases_name);

TEST(SecretRedactor, ShortTextsComeBackUnchanged) {
    for (std::string s : {"", "a", "pw=", "k:v", "\xF0\x9F\x94\x91x"})
        EXPECT_EQ(SecretRedactor::redact(s), s);
}

TEST(SecretRedactor, TextWithoutSecretsIsUnchanged) {
    const std::string prose =
        "Refactor the parser: split tokenize() into scan() and lex(); keep the key order.\n"
        "Run `make test` and compare --output with the golden file at /tmp/out.txt?x=1&y=2.";
    EXPECT_EQ(SecretRedactor::redact(prose), prose);
}

TEST(SecretRedactor, ReviewModeKeepsStructuredValues) {
    const std::string command = R"(deploy --password "two words" && echo ok)";
    EXPECT_EQ(SecretRedactor::redact(command), R"(deploy --password "[redacted]" && echo ok)");
    EXPECT_EQ(SecretRedactor::maskForReview(command), command);
    // Values without white space or shell structure are still masked, and private keys always.
    EXPECT_EQ(SecretRedactor::maskForReview("deploy --password hunter2x"),
              "deploy --password [redacted]");
    const std::string key = "-----BEGIN PRIVATE KEY-----\nMIIEvQIBADANBgkqhkiG9w0BAQEF\n"
                            "-----END PRIVATE KEY-----";
    EXPECT_EQ(SecretRedactor::maskForReview(key), "[redacted private key]");
}

TEST(SecretRedactor, ReviewFlagBelongsToTheCallingThread) {
    const std::string command = R"(deploy --password "two words")";
    std::vector<std::thread> threads;
    std::vector<std::string> redacted(4), reviewed(4);
    for (int i = 0; i < 4; ++i)
        threads.emplace_back([&, i] {
            for (int k = 0; k < 50; ++k) {
                redacted[i] = SecretRedactor::redact(command);
                reviewed[i] = SecretRedactor::maskForReview(command);
            }
        });
    for (auto &t : threads)
        t.join();
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(redacted[i], R"(deploy --password "[redacted]")");
        EXPECT_EQ(reviewed[i], command);
    }
}

TEST(SecretRedactor, InvalidUTF8DoesNotStopRedaction) {
    const std::string text = std::string("\xFF\xFE junk ") + "password=hunter2x";
    EXPECT_EQ(SecretRedactor::redact(text), std::string("\xFF\xFE junk ") + "password=[redacted]");
}

TEST(SecretRedactor, UnicodeWhiteSpaceSeparatesHeaderValues) {
    // A no-break space is white space to the header pattern, as it is to the original dialect.
    EXPECT_EQ(SecretRedactor::redact("x-api-key:\u00A0abcd1234"), "x-api-key:\u00A0[redacted]");
}

TEST(SecretRedactor, OutputIsAFixedPoint) {
    const std::string nested =
        "Authorization: Bearer ghp_16C7e42F292c6912E7710c838347Ae178B4a password=x1y2z3 "
        "https://u:p4ss@h/ --token=abc123 Cookie: a=b";
    const auto once = SecretRedactor::redact(nested);
    EXPECT_EQ(SecretRedactor::redact(once), once);
    EXPECT_EQ(once.find("ghp_"), std::string::npos);
    EXPECT_EQ(once.find("x1y2z3"), std::string::npos);
    EXPECT_EQ(once.find("p4ss"), std::string::npos);
}

TEST(SecretRedactor, WideAndNarrowSweepsAgree) {
    // The sweeps that read thirty-two bytes at a time where the processor allows give what
    // their sixteen-byte forms give, at every alignment and with anchors at block edges.
    const std::string_view lines[] = {
        "mysql -h db -u root -pS3cret! shop < dump.sql",
        "keytool -storepass changeit -keypass x9 --build . --target all -j8",
        "sqlplus scott/tiger@db; rabbitmqctl add_user bob s3cr3tpw",
        "vault login hvs.CAESIJ9f8e7d6c5; npm config set //r/:_authToken abcd1234",
        "fly secrets set API_KEY=abcd1234; echo x:Pw9 | chpasswd; wpa_passphrase net Pw9x",
        "export GITHUB_TOKEN=ghp_16C7e42F292c6912E7710c838347Ae178B4a",
        "\\nghp_16C7e42F292c6912E7710c838347Ae178B4a\\tsk-proj-abcdefghij0123456789",
        "CURL -b session=abc123def -U bob:S3cr3t -x u:p4ss@h; WGET --password=hunter2Zq",
        "machine example.com login bob password hunter2Zq",
        "MACHINE example.org LOGIN bob password hunter2Zq",
        "Cookie: a=b; X-API-Key: abcd1234efgh; x-auth-token: 0123456789abcdef",
        "The cache keeps the newest 64 entries; older ones are evicted in key order.",
        "warning: unused variable `count` at line 88, column 12 [-Wunused-variable]",
        "db:\n  password: hunter2-Zq8",
        "props.put(\"password\", \"Zq8vT3xw\"); HTTPBasicAuth('bob', 'Zq8v9')",
        "CREATE USER bob IDENTIFIED BY 'Zq8vT3xw'; jdbc:oracle:thin:scott/Zq8v@h",
        "{\"key\":\"password\",\"val\":\"Zq8vT3xw\"} AUTH LOGIN Ym9i; setToken(\"S3c9\")",
        "",
    };
    std::uint32_t seed = 11;
    const auto next = [&] {
        seed = seed * 1664525u + 1013904223u;
        return seed >> 8;
    };
    for (int round = 0; round < 200; ++round) {
        std::string text(next() % 40, 'a');
        text += ' ';
        for (std::uint32_t k = 2 + next() % 12; k > 0; --k) {
            text += lines[next() % std::size(lines)];
            text += next() % 3 == 0 ? " " : "\n";
        }
        tarnwick::redaction::wideSweepsAllowed() = false;
        const auto narrow = SecretRedactor::redact(text);
        const auto narrowReview = SecretRedactor::maskForReview(text);
        tarnwick::redaction::wideSweepsAllowed() = true;
        ASSERT_EQ(SecretRedactor::redact(text), narrow) << text;
        ASSERT_EQ(SecretRedactor::maskForReview(text), narrowReview) << text;
    }
}

} // namespace
