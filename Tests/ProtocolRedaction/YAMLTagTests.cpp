// A YAML value may carry a tag ("!!str", "!vault") or an anchor ("&pw") before it; a word
// that begins with "!" and has nothing after it is the value itself, as a password that
// happens to begin with "!" is.

#include "TarnwickProtocol/Redaction/SecretRedaction.h"

#include <gtest/gtest.h>

#include <string_view>

using tarnwick::SecretRedactor;

namespace {

struct Case {
    std::string_view text, redacted;
};

const Case kCases[] = {
    // The value begins with "!": nothing follows the word on its line.
    {"password: !5l4u1pvtnr7nm", "password: [redacted]"},
    {"password: !5l4u1pvtnr7nm   # rotated", "password: [redacted]   # rotated"},
    {"db:\n  password: !5l4u1pvtnr7nm\n  user: bob", "db:\n  password: [redacted]\n  user: bob"},
    {"- password: !5l4u1pvtnr7nm\n  user: bob", "- password: [redacted]\n  user: bob"},
    {"{password: !5l4u1pvtnr7nm, user: bob}", "{password: [redacted], user: bob}"},
    {"password: &pw !5l4u1pvtnr7nm", "password: &pw [redacted]"},
    {"API_TOKEN: !Zq8xK2mV7pL4\r\nuser: bob", "API_TOKEN: [redacted]\r\nuser: bob"},
    // Tags and anchors before a value, and YAML's own tags alone on their line.
    {"password: !!str S3cr3tZq9", "password: !!str [redacted]"},
    {"password: !<tag:yaml.org,2002:str> S3cr3tZq9",
     "password: !<tag:yaml.org,2002:str> [redacted]"},
    {"password: &pw S3cr3tZq9", "password: &pw [redacted]"},
    {"password: !vault |\n  $ANSIBLE_VAULT;1.1;AES256\n  623133653966623430613934",
     "password: !vault |\n  [redacted]\n  [redacted]"},
    {"token: !!binary |\n  R0lGODlhDAAMAIQAAP", "token: !!binary |\n  [redacted]"},
    {"secrets: !!map\n  db: S3cr3tZq9", "secrets: !!map\n  db: [redacted]"},
    {"password: !!null", "password: !!null"},
    {"password: !!str\nuser: bob", "password: !!str\nuser: bob"},
    {"password: !secret db_password", "password: !secret db_password"},
    {"password: !Ref DbPassword", "password: !Ref DbPassword"},
};

} // namespace

TEST(YAMLTags, AWordAfterTheColonIsATagOnlyWhenSomethingFollowsIt) {
    for (const auto &c : kCases)
        EXPECT_EQ(SecretRedactor::redact(c.text), c.redacted) << c.text;
}
