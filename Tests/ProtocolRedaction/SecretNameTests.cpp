#include "TarnwickProtocol/Redaction/SecretRedaction.h"
#include "TarnwickProtocol/Redaction/SecretRedactionDetail.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using tarnwick::SecretRedactor;
namespace rd = tarnwick::redaction;

namespace {

TEST(SecretKeyName, SecretNames) {
    for (const char *name :
         {"password", "apiKey", "API_KEY", "client_secret", "accessToken", "AUTH", "db_pass",
          "GITHUB_TOKEN", "SSH_KEY", "session_key", "token_2", "pwd", "x-api-key", "signingKey",
          // An ideograph with a numeric value is a number: a trailing numeral word is dropped.
          "token_\u4e00"})
        EXPECT_TRUE(SecretRedactor::isSecretKeyName(name)) << name;
}

TEST(SecretKeyName, OrdinaryNames) {
    for (const char *name : {"oldpwd", "max_tokens", "nextPageToken", "by_pass", "bypass",
                             "ssh_key", "sshKey", "keyboard", "author", "monkey", "", "__"})
        EXPECT_FALSE(SecretRedactor::isSecretKeyName(name)) << name;
    EXPECT_FALSE(SecretRedactor::isSecretKeyName(std::string(120, 'a') + "_password"));
    EXPECT_TRUE(SecretRedactor::isSecretKeyName(std::string(110, 'a') + "_password"));
}

TEST(SecretKeyName, SplitsWords) {
    using W = std::vector<std::string>;
    EXPECT_EQ(rd::splitWords("apiKey"), (W{"api", "key"}));
    EXPECT_EQ(rd::splitWords("API_KEY"), (W{"api", "key"}));
    EXPECT_EQ(rd::splitWords("api-key"), (W{"api", "key"}));
    EXPECT_EQ(rd::splitWords("APIKey"), (W{"api", "key"}));
    EXPECT_EQ(rd::splitWords("sha256Hash"), (W{"sha256", "hash"}));
    EXPECT_EQ(rd::splitWords("myAPIKey"), (W{"my", "api", "key"}));
    EXPECT_EQ(rd::splitWords("JSONWebKey"), (W{"json", "web", "key"}));
    EXPECT_EQ(rd::splitWords("key2"), (W{"key2"}));
    EXPECT_EQ(rd::splitWords("--__--"), W{});
    EXPECT_EQ(rd::splitWords("ÜberSchlüssel"), (W{"über", "schlüssel"}));
}

TEST(SecretLiteralPredicates, Placeholders) {
    for (const char *v :
         {"", "$HOME", "${TOKEN}", "{{ secret }}", "<your-token>", "%API_KEY%", "****", "xxxx",
          "\u2022\u2022\u2022", "$(cat key)", "a`b`", "\\(key)", "[redacted]"})
        EXPECT_TRUE(rd::isPlaceholder(v)) << v;
    for (const char *v : {"xx", "$1abc", "%", "<a", "hunter2", "x*x*y"})
        EXPECT_FALSE(rd::isPlaceholder(v)) << v;
}

TEST(SecretLiteralPredicates, Masked) {
    for (const char *v :
         {"[redacted]", "[redacted]\",", "[redacted", "[redacted private key]", "[redacted]..."})
        EXPECT_TRUE(rd::isMasked(v)) << v;
    for (const char *v : {"[redacted]x", "[redacted]1", "[redacte", "x[redacted]"})
        EXPECT_FALSE(rd::isMasked(v)) << v;
}

TEST(SecretLiteralPredicates, URLUserInfo) {
    EXPECT_TRUE(rd::isSecretUserInfo("user:hunter2"));
    EXPECT_FALSE(rd::isSecretUserInfo("user:"));
    EXPECT_FALSE(rd::isSecretUserInfo("host:8080?q=1"));
    EXPECT_FALSE(rd::isSecretUserInfo("host:?q"));
    EXPECT_FALSE(rd::isSecretUserInfo("user:${PASS}"));
    EXPECT_TRUE(rd::isSecretUserInfo("abcdefghijklmnop")); // 16 units
    EXPECT_FALSE(rd::isSecretUserInfo("abcdefghijklmno")); // 15 units
    EXPECT_FALSE(rd::isSecretUserInfo("abcdefghijklmnop$"));
    EXPECT_FALSE(rd::isSecretUserInfo("[redacted]"));
}

rd::Assignment assign(std::string key, std::string value, bool quoted = false, bool tight = false) {
    rd::Assignment a;
    a.key = std::move(key);
    a.value = std::move(value);
    a.quoted = quoted;
    a.tight = tight;
    return a;
}

TEST(SecretLiteralPredicates, SecretLiterals) {
    struct Row {
        rd::Assignment a;
        bool secret;
    };
    auto lines = [](rd::Assignment a) {
        a.startsLine = a.endsLine = true;
        return a;
    };
    auto compare = [](rd::Assignment a) {
        a.comparison = true;
        return a;
    };
    const Row rows[] = {
        {assign("token", "true"), false},
        {assign("token", "null"), false},
        {assign("token", "None"), false},
        {assign("token", "$TOKEN"), false},
        {assign("token", "$TOKEN", true), false},
        {assign("token", "$5abc"), false},
        {assign("token", "$5abc", true), true},
        {assign("token", "hello", true), true},
        {assign("token", "token", true), false},
        {assign("apiKey", "apiKey", true), false},
        {assign("apiKey", "key", true), false},
        {assign("token", "getToken()"), false},
        {assign("token", "tokens[0]"), false},
        {assign("token", "String"), false},
        {assign("token", "Optional<String>"), false},
        {assign("token", "config.value"), false},
        {assign("token", "self.authToken"), false},
        {assign("token", "abcdefgh"), false},
        {assign("token", "abcdef/gh"), true},
        {assign("token", "ab12"), true},
        {assign("token", "abcde"), false},
        {assign("token", "abcde", false, true), true},
        {assign("API_TOKEN", "abcde"), true},
        {lines(assign("token", "abcde")), true},
        {compare(assign("token", "abc123")), false},
        {assign("token", "{a}"), false},
    };
    for (const auto &row : rows)
        EXPECT_EQ(rd::isSecretLiteral(row.a), row.secret) << row.a.key << " = " << row.a.value;
}

} // namespace
