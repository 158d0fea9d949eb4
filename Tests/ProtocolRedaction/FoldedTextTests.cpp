// Characters that fold onto ASCII ones are read as those where a name, an option or a
// program's name could be made of them; elsewhere (the punctuation of Chinese prose, a dash in
// French) they change nothing.

#include "TarnwickProtocol/Redaction/SecretRedaction.h"

#include <gtest/gtest.h>

#include <string_view>

using tarnwick::SecretRedactor;

namespace {

struct Case {
    std::string_view text, redacted;
};

const Case kCases[] = {
    // Options and programs written with characters that fold.
    {"mysql \u2010pS3cretPw9 db", "mysql \u2010p[redacted] db"},
    {"\uFF4D\uFF59\uFF53\uFF51\uFF4C -pS3cretPw9 db",
     "\uFF4D\uFF59\uFF53\uFF51\uFF4C -p[redacted] db"},
    {"m\u0443sql -pS3cretPw9 db", "m\u0443sql -p[redacted] db"},
    {"mysql\u00A0-pS3cretPw9 db", "mysql\u00A0-p[redacted] db"},
    {"tool \u2010\u2010password S3cretPw9", "tool \u2010\u2010password [redacted]"},
    // Names beside the punctuation of other scripts.
    {"\u5BC6\u7801 token\uFF1AS3cretPw9\uFF0C\u7136\u540E",
     "\u5BC6\u7801 token\uFF1A[redacted]\uFF0C\u7136\u540E"},
    {"\u2014 password\u3000=\u3000S3cretPw9 \u2014",
     "\u2014 password\u3000=\u3000[redacted] \u2014"},
    // Folding characters far from any name.
    {"\u6D4B\u8BD5\u901A\u8FC7\uFF1A\u5171 128 \u9879\uFF0C\u8017\u65F6 3.2 \u79D2\u3002",
     "\u6D4B\u8BD5\u901A\u8FC7\uFF1A\u5171 128 \u9879\uFF0C\u8017\u65F6 3.2 \u79D2\u3002"},
    {"Compilation r\u00E9ussie en 12,4 s \u2014 0 erreur, 3 avertissements",
     "Compilation r\u00E9ussie en 12,4 s \u2014 0 erreur, 3 avertissements"},
};

} // namespace

TEST(FoldedText, FoldsAreReadWhereANameOrAnOptionCouldBeMadeOfThem) {
    for (const auto &c : kCases)
        EXPECT_EQ(SecretRedactor::redact(c.text), c.redacted) << c.text;
}
