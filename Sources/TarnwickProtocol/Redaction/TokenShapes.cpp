// Vendor tokens known by their shape: a whole run of token characters of the vendor's alphabet
// and length, found by one sweep over the text for runs of at least sixteen such characters.
// A shape either holds a fixed infix or suffix of its own, or is taken for a token only where
// the vendor's name stands before it on its line.

#include "TarnwickProtocol/Redaction/TokenFormats.h"

#include "TarnwickProtocol/Redaction/LiteralScan.h"
#include "TarnwickProtocol/Redaction/SecretRedaction.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace tarnwick::redaction {

namespace {

// `pattern` must match the whole run (its look-behind may see the text before it); `infix`,
// when set, is a literal every such token holds; `near`: the words of which one must stand
// before it (see wordStandsBefore); `after`: the bytes of which one must stand right before
// it. A shape without an infix needs one of the others, and then its run must hold a digit and
// a letter; `mixed`: also letters of both cases, as a random token of that alphabet and length
// does.
struct Shape {
    std::string_view pattern;
    std::uint16_t minLength, maxLength;
    std::string_view infix = {}, near = {};
    bool mixed = false;
    std::string_view after = {};
};

#define UUID_RE "[0-9a-fA-F]{8}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{12}"

constexpr Shape kShapes[] = {
    // Shapes of their own.
    {R"re([A-Za-z0-9]{76}AZDO[A-Za-z0-9]{4})re", 84, 84, "AZDO"},             // Azure DevOps
    {R"re([A-Za-z0-9_~.]{3}[0-9]Q~[A-Za-z0-9_~.\-]{31,34})re", 37, 40, "Q~"}, // Entra ID secret
    {R"re([A-Za-z0-9+/]{42}\+ACR[A-Za-z0-9]{6})re", 52, 52, "+ACR"},          // Container Registry
    {R"re([0-9a-f]{32}-us[0-9]{1,3})re", 35, 38, "-us"},                      // Mailchimp
    {R"re((?:[a-f0-9]{32}FFFF|eu01xx[a-f0-9]{26}FFFF|[A-Za-z0-9]{6}[a-f0-9]{30})NRAL)re", 40, 40,
     "NRAL"},                                                               // New Relic licence key
    {R"re((?:AA[a-f0-9]{40}|eu01xx[a-f0-9]{36})-NRMA)re", 47, 47, "-NRMA"}, // New Relic mobile
    {R"re([A-Za-z0-9]{14}\.atlasv1\.[A-Za-z0-9_=\-]{60,70})re", 83, 93, ".atlasv1."}, // Terraform
    {R"re([A-Za-z0-9]{6}_[A-Za-z0-9]{29}_mmk)re", 40, 40, "_mmk"},                    // MaxMind
    {R"re([MNO][A-Za-z0-9_\-]{23,25}\.[A-Za-z0-9_\-]{6}\.[A-Za-z0-9_\-]{27,38})re", 59, 72,
     "."},                                                             // Discord bot
    {R"re([A-Za-z0-9]{64}_[A-Za-z0-9]{4}_)re" UUID_RE, 106, 106, "_"}, // Webex bot
    {R"re([A-Za-z0-9]{11}AAAAAAAAAA[A-Za-z0-9_=\-]{43})re", 64, 64, "AAAAAAAAAA",
     "dropbox"},                                          // Dropbox long-lived token
    {R"re(1//0[A-Za-z0-9_\-]{64,})re", 68, 2048, "1//0"}, // Google refresh token
    {R"re([01]\.A[A-Za-z0-9_\-]{50,}(?:\.[0-9])?\.Ag[A-Za-z0-9_\-]{250,}(?:\.A[A-Za-z0-9_\-]{200,})?)re",
     305, 4096, ".Ag"},                                              // Entra refresh token
    {R"re(4b1d[A-Za-z0-9]{38})re", 42, 42, "4b1d"},                  // ClickHouse Cloud
    {R"re(5AEP861[A-Za-z0-9._]{80,}={0,2})re", 87, 1024, "5AEP861"}, // Salesforce refresh
    // The secret after the organisation's id and "!" (Salesforce), after an app's id and "|"
    // (Facebook), and the value of GitLab's session cookie.
    {R"re((?<=00[A-Za-z0-9]{13}!)[A-Za-z0-9._]{96,})re", 96, 1024, {}, {}, false, "!"},
    {R"re((?<=[0-9]{15}\|)[A-Za-z0-9_\-]{27,40}|(?<=[0-9]{15}%)7C[A-Za-z0-9_\-]{27,40})re",
     27,
     42,
     {},
     "facebook|fb_",
     false,
     "|%"},
    {R"re((?<=_gitlab_session=)[0-9a-z]{32})re", 32, 32, {}, {}, false, "="},

    // Runs that only the vendor's name tells from other hexadecimal, base64 or random text.
    {R"re(00[A-Za-z0-9_\-]{40})re", 42, 42, {}, "okta|ssws"},
    {R"re(6L[A-Za-z0-9_\-]{38})re", 40, 40, {}, "secret|private"}, // reCAPTCHA secret
    {R"re((?<=[0-9]{16}:)[A-Za-z0-9]{32,64})re", 32, 64, {}, "asana", false, ":"},
    {R"re([a-f0-9]{40})re",
     40,
     40,
     {},
     "github_token|github-token|githubtoken|gh_token|gh-token|x-oauth-basic|github_oauth|"
     "github_pat|github_secret|github_client_secret"},
    {R"re([A-Za-z0-9]{24})re", 24, 24, {}, "atlassian|jira|confluence", true},
    {R"re([a-z0-9]{52})re", 52, 52, {}, "azure|devops|ado|azdo|visualstudio"},
    {R"re([A-Za-z0-9/+]{40})re", 40, 40, {}, "aws|amazonaws|akia|asia", true},
    {R"re([A-Za-z0-9/+]{100,4094}={0,2})re", 100, 4096, {}, "aws|amz|session", true},
    {R"re([A-Za-z0-9_\-]{24})re", 24, 24, {}, "client_secret|googleusercontent|google", true},
    {R"re([A-Za-z0-9+/]{86}==)re", 88, 88, {}, "azure|accountkey|cosmos|storage|windows"},
    {R"re([A-Za-z0-9+/_\-]{54}(?:==)?)re",
     54,
     56,
     {},
     "azurewebsites|functions|x-functions-key|azure",
     true},
    {R"re([a-f0-9]{32})re", 32, 32, {}, "openai.azure|azure_openai|azure-openai|azureopenai"},
    {R"re([A-Za-z0-9]{52})re", 52, 52, {}, "azure|search.windows|cognitive", true},
    {R"re([A-Za-z0-9]{30})re", 30, 30, {}, "alibaba|aliyun|alicloud|ltai", true},
    {R"re([A-Za-z0-9]{32})re", 32, 32, {}, "tencent|qcloud|akid", true},
    {R"re([A-Za-z0-9_\-]{40})re", 40, 40, {}, "cloudflare", true},
    {R"re([a-f0-9]{37,45})re", 37, 45, {}, "cloudflare"},
    {R"re([A-Za-z0-9_\-]{44})re", 44, 44, {}, "ibm|bluemix", true},
    {UUID_RE, 36, 36, {}, "scaleway|scw"},
    {R"re([a-f0-9]{64})re", 64, 64, {}, "linode|akamai"},
    {R"re([A-Z0-9]{36})re", 36, 36, {}, "vultr"},
    {UUID_RE, 36, 36, {}, "heroku"},
    {R"re([A-Za-z0-9]{24})re", 24, 24, {}, "vercel", true},
    {R"re([A-Za-z0-9_\-]{40,46})re", 40, 46, {}, "netlify", true},
    {UUID_RE, 36, 36, {}, "atlas|mongodb"},
    {R"re([A-Za-z0-9]{16})re", 16, 16, {}, "confluent", true},
    {R"re([A-Za-z0-9+/]{64})re", 64, 64, {}, "confluent", true},
    {R"re([A-Za-z0-9/+=]{372})re", 372, 372, {}, "aiven"},
    {R"re([A-Za-z0-9]{8,}\.v1\.[A-Za-z0-9_\-]{16,}\.[a-f0-9]{16,})re", 45, 1024, ".v1.",
     "airtable"},
    {R"re(key[A-Za-z0-9_]{14})re", 17, 17, {}, "airtable"},
    {R"re(secret_[A-Za-z0-9]{43})re", 50, 50, {}, "notion"},
    {R"re([A-Za-z0-9]{32})re", 32, 32, {}, "algolia"},
    {UUID_RE, 36, 36, {}, "authtoken|npm_token|npm_auth|npmrc"},
    {R"re([A-Za-z0-9]{40})re", 40, 40, {}, "cohere|co_api_key", true},
    {R"re([a-f0-9]{40})re", 40, 40, {}, "wandb"},
    {R"re([a-z0-9]{32})re", 32, 32, {}, "assemblyai|assembly_ai"},
    {R"re([a-z0-9]{40})re", 40, 40, {}, "deepgram"},
    {R"re([A-Za-z0-9_.\-]{44,80})re", 44, 80, {}, "paypal", true},
    {R"re([a-f0-9]{32}|[a-z0-9]{16})re", 16, 32, {}, "braintree"},
    {R"re([A-Za-z0-9]{24})re", 24, 24, {}, "razorpay|rzp_", true},
    {R"re([a-f0-9]{30}|[a-f0-9]{24})re", 24, 30, {}, "plaid"},
    {R"re([A-Za-z0-9_\-]{32})re", 32, 32, {}, "discord"},
    {R"re([A-Za-z0-9]{32})re", 32, 32, {}, "twilio"},
    {R"re([A-Za-z0-9_\-]{16})re", 16, 16, {}, "vonage|nexmo"},
    {R"re([A-Za-z0-9_\-]{25})re", 25, 25, {}, "messagebird"},
    {R"re([a-f0-9]{40})re", 40, 40, {}, "sendbird"},
    {R"re([a-z0-9]{26})re", 26, 26, {}, "mattermost"},
    {R"re([A-Za-z0-9+/]{171,172}={0,1})re",
     171,
     173,
     {},
     "line_channel|linebot|line-bot|line_bot|channel_access|line.me",
     true},
    {R"re([A-Za-z0-9]{32})re", 32, 32, {}, "zulip", true},
    {R"re([a-z0-9]{20})re", 20, 20, {}, "pusher"},
    {R"re([A-Za-z0-9+/=_\-]{59,61})re", 59, 61, {}, "intercom"},
    {R"re([a-f0-9]{32}-[a-f0-9]{8}-[a-f0-9]{8})re", 50, 50, {}, "mailgun"},
    {R"re([A-Za-z0-9_\-]{20,24})re", 20, 24, {}, "mandrill"},
    {UUID_RE, 36, 36, {}, "postmark"},
    {R"re([A-Za-z0-9]{40})re", 40, 40, {}, "sparkpost"},
    {R"re([A-Za-z0-9_\-]{40})re", 40, 40, {}, "plivo"},
    {R"re([a-z0-9]{32})re", 32, 32, {}, "sinch"},
    {R"re([A-Za-z0-9+/]{87}=)re", 88, 88, {}, "mailjet"},
    {R"re([A-Za-z0-9_\-]{96})re", 96, 96, {}, "elasticemail|elastic_email|elastic-email"},
    {R"re([a-z0-9]{32})re", 32, 32, {}, "datadog|dd_api|dd-api|ddog"},
    {R"re([a-z0-9]{40})re", 40, 40, {}, "datadog|dd_app|dd-app|ddog"},
    {R"re([a-f0-9]{64})re", 64, 64, {}, "sentry"},
    {R"re([a-f0-9]{32}|[A-Za-z0-9]{22})re", 22, 32, {}, "honeycomb"},
    {R"re(u\+[A-Za-z0-9_+\-]{18})re", 20, 20, {}, "pagerduty"},
    {UUID_RE, 36, 36, {}, "opsgenie"},
    {UUID_RE, 36, 36, {}, "splunk|hec"},
    {R"re([A-Za-z0-9]{22})re", 22, 22, {}, "signalfx|sfx|splunk", true},
    {R"re([A-Za-z0-9]{64})re", 64, 64, {}, "sumo", true},
    {R"re([a-f0-9]{40})re", 40, 40, {}, "circleci|circle_token|circle-token"},
    {R"re([A-Za-z0-9_]{22})re", 22, 22, {}, "travis", true},
    {R"re([A-Za-z0-9]{32})re", 32, 32, {}, "drone"},
    {R"re([a-z0-9]{32})re", 32, 32, {}, "codecov"},
    {R"re([0-9a-f]{32,36}|)re" UUID_RE, 32, 36, {}, "jenkins"},
    {R"re([sbr]\.[A-Za-z0-9_\-]{24,})re", 26, 520, {}, "vault"},
    {R"re([A-Za-z0-9+/]{43}=|[A-Za-z0-9+/]{44})re", 44, 44, {}, "unseal"},
    {R"re([a-f0-9]{40})re", 40, 40, {}, "sonar"},
    {UUID_RE, 36, 36, {}, "snyk"},
    {R"re([A-Za-z0-9_\-]{32,128})re", 32, 128, {}, "auth0", true},
    {R"re([A-Za-z0-9_\-]{40})re", 40, 40, {}, "zendesk", true},
    {R"re([a-z0-9]{30})re", 30, 30, {}, "twitch"},
    {R"re([0-9]{15,25}-[A-Za-z0-9]{20,40}|[A-Za-z0-9]{25}|[A-Za-z0-9]{45}|[A-Za-z0-9]{50})re",
     25,
     66,
     {},
     "twitter"},
    {R"re([a-f0-9]{32})re", 32, 32, {}, "facebook|fb_"},
    {R"re(2[A-Za-z0-9]{26}_[0-9][A-Za-z0-9]{20})re", 49, 49, {}, "ngrok"},
    {R"re([a-z0-9]{6}\.[a-z0-9]{16})re", 23, 23, {}, "kubeadm|bootstrap"},
    {UUID_RE, 36, 36, {}, "hubspot|hapikey"},
};

#undef UUID_RE

constexpr std::size_t kShapeCount = std::size(kShapes);
constexpr std::size_t kShortestRun = 16;

constexpr bool shapesAreAnchored() {
    for (const auto &s : kShapes)
        if ((s.infix.empty() && s.near.empty() && s.after.empty()) || s.minLength < kShortestRun ||
            s.minLength > s.maxLength)
            return false;
    return true;
}
static_assert(shapesAreAnchored());

// A byte of a run: an ASCII letter or digit, "_", "-", "+", "/", "." or "~".
constexpr auto kRunBytes = [] {
    std::array<bool, 256> table{};
    for (int c = 0; c < 256; ++c)
        table[static_cast<std::size_t>(c)] = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                                             (c >= '0' && c <= '9') || c == '_' || c == '-' ||
                                             c == '+' || c == '/' || c == '.' || c == '~';
    return table;
}();

bool isRunByte(char c) {
    return kRunBytes[static_cast<unsigned char>(c)];
}

// One bit per byte of the 64 from `p` that is a run byte, and one per byte that is a digit.
struct BlockBits {
    std::uint64_t run = 0, digit = 0;
};

BlockBits runBits64(const char *p) {
    BlockBits bits;
    for (int k = 0; k < 4; ++k) {
        const Bytes16 c = load16(p + 16 * k);
        const auto letter = static_cast<Bytes16>(static_cast<Bytes16>((c | 0x20) - 'a') < 26);
        // "-", ".", "/" and the digits stand together.
        const auto dashToDigit = static_cast<Bytes16>(static_cast<Bytes16>(c - '-') < 13);
        const auto digit = static_cast<Bytes16>(static_cast<Bytes16>(c - '0') < 10);
        const auto other = static_cast<Bytes16>((c == '_') | (c == '+') | (c == '~'));
        bits.run |= static_cast<std::uint64_t>(bitsOf(letter | dashToDigit | other)) << (16 * k);
        bits.digit |= static_cast<std::uint64_t>(bitsOf(digit)) << (16 * k);
    }
    return bits;
}

#ifdef TARNWICK_WIDE_SWEEPS
[[gnu::target("avx2")]] BlockBits runBits64Wide(const char *p) {
    BlockBits bits;
    for (int k = 0; k < 2; ++k) {
        Bytes32 c;
        std::memcpy(&c, p + 32 * k, sizeof c);
        const Signed32 letter = static_cast<Bytes32>((c | 0x20) - 'a') < 26;
        const Signed32 dashToDigit = static_cast<Bytes32>(c - '-') < 13;
        const Signed32 digit = static_cast<Bytes32>(c - '0') < 10;
        const Signed32 other = (c == '_') | (c == '+') | (c == '~');
        bits.run |= static_cast<std::uint64_t>(static_cast<unsigned>(
                        __builtin_ia32_pmovmskb256(letter | dashToDigit | other)))
                    << (32 * k);
        bits.digit |=
            static_cast<std::uint64_t>(static_cast<unsigned>(__builtin_ia32_pmovmskb256(digit)))
            << (32 * k);
    }
    return bits;
}
#endif

// The shapes a run of each length may have; runs longer than the table share its last row.
struct ShapeIndex {
    static constexpr std::size_t kRows = 513;
    std::vector<std::vector<std::uint16_t>> byLength =
        std::vector<std::vector<std::uint16_t>>(kRows);
    std::size_t longest = 0;
    ShapeIndex() {
        for (std::size_t s = 0; s < kShapeCount; ++s) {
            const auto &shape = kShapes[s];
            longest = std::max<std::size_t>(longest, shape.maxLength);
            for (std::size_t l = shape.minLength; l <= shape.maxLength && l < kRows; ++l)
                byLength[l].push_back(static_cast<std::uint16_t>(s));
        }
    }
    const std::vector<std::uint16_t> &of(std::size_t length) const {
        return byLength[std::min(length, kRows - 1)];
    }
};

const ShapeIndex &shapeIndex() {
    static const ShapeIndex index;
    return index;
}

// Each shape's pattern, anchored at both ends, compiled the first time a run may have it.
const Pattern &shapePattern(std::size_t s) {
    static LazyPatterns<kShapeCount> patterns;
    return patterns.at(s,
                       [s] { return "(?:" + std::string(kShapes[s].pattern) + ")(?![\\s\\S])"; });
}

// What a run holds: bit 0 a digit, bit 1 a lower-case letter, bit 2 an upper-case one.
constexpr auto kClassBits = [] {
    std::array<std::uint8_t, 256> table{};
    for (int c = '0'; c <= '9'; ++c)
        table[static_cast<std::size_t>(c)] = 1;
    for (int c = 'a'; c <= 'z'; ++c)
        table[static_cast<std::size_t>(c)] = 2;
    for (int c = 'A'; c <= 'Z'; ++c)
        table[static_cast<std::size_t>(c)] = 4;
    return table;
}();

unsigned classesOf(std::string_view run) {
    unsigned classes = 0;
    for (const char b : run)
        classes |= kClassBits[static_cast<unsigned char>(b)];
    return classes;
}

// Whether the run [s, e) has a shape; `digit`: whether it holds a digit, when known.
bool matchesShape(std::string_view text, std::size_t s, std::size_t e, std::optional<bool> digit,
                  Match &m) {
    const auto &candidates = shapeIndex().of(e - s);
    if (candidates.empty())
        return false;
    const auto run = text.substr(s, e - s);
    // Letters are in nearly every run; what lacks a digit (a path, a word, an identifier) needs
    // no more reading for most shapes.
    unsigned classes = digit == false ? 0 : 8;
    const auto classesOfRun = [&] {
        if (classes == 8 || classes == 0)
            classes = classesOf(run);
        return classes;
    };
    const std::string_view upToRun = text.substr(0, e);
    for (const auto index : candidates) {
        const Shape &shape = kShapes[index];
        if (e - s < shape.minLength || e - s > shape.maxLength)
            continue;
        if (!shape.infix.empty() && run.find(shape.infix) == std::string_view::npos)
            continue;
        if (shape.infix.empty() && (digit == false || !((classesOfRun() & 1) && (classes & 6))))
            continue;
        if (shape.mixed && classesOfRun() != 7)
            continue;
        if (!shape.after.empty() &&
            (s == 0 || shape.after.find(text[s - 1]) == std::string_view::npos))
            continue;
        if (!shape.near.empty() && !wordStandsBefore(text, s, shape.near))
            continue;
        if (shapePattern(index).find(upToRun, s, m, true))
            return true;
    }
    return false;
}

} // namespace

Edit redactTokenShapes(std::string_view text) {
    std::vector<Range> tokens;
    const std::size_t n = text.size();
    auto sweep = &runBits64;
#ifdef TARNWICK_WIDE_SWEEPS
    if (hasAVX2())
        sweep = &runBits64Wide;
#endif
    using Bits = unsigned __int128;
    // The run bytes and digits of the 64 bytes from `at`, none past the end.
    const auto bitsAt = [&](std::size_t at) -> BlockBits {
        if (at >= n)
            return {};
        if (n - at >= 64)
            return sweep(text.data() + at);
        char block[64] = {};
        std::memcpy(block, text.data() + at, n - at);
        return sweep(block);
    };
    const auto load = [&](Bits &run, Bits &digits, std::size_t at) {
        const auto low = bitsAt(at), high = bitsAt(at + 64);
        run = low.run | Bits{high.run} << 64;
        digits = low.digit | Bits{high.digit} << 64;
    };
    Match m(4);
    std::size_t done = 0; // runs before this were judged
    std::size_t pos = 0;
    // The run bytes and digits of the 128 bytes from `pos`; those of runs already judged are
    // cleared.
    Bits window, digits;
    load(window, digits, 0);
    while (pos < n) {
        // A bit stays where the sixteen bytes from it are all run bytes; the window's first
        // half is judged, the second only completes it.
        auto starts = window & window >> 1;
        starts &= starts >> 2;
        starts &= starts >> 4;
        starts &= starts >> 8;
        const auto here = static_cast<std::uint64_t>(starts);
        if (here == 0) {
            pos += 64;
            const auto high = bitsAt(pos + 64);
            window = window >> 64 | Bits{high.run} << 64;
            digits = digits >> 64 | Bits{high.digit} << 64;
            continue;
        }
        const auto first = static_cast<unsigned>(__builtin_ctzll(here));
        std::size_t s = pos + first;
        while (s > done && isRunByte(text[s - 1]))
            --s;
        // The run ends at the window's first byte after it that is not a run byte, or beyond.
        const Bits rest = ~window >> first;
        std::size_t e;
        if (rest != 0) {
            const auto low = static_cast<std::uint64_t>(rest);
            e = pos + first +
                (low ? __builtin_ctzll(low)
                     : 64 + __builtin_ctzll(static_cast<std::uint64_t>(rest >> 64)));
        } else {
            e = pos + 128;
            while (e < n && isRunByte(text[e]))
                ++e;
        }
        e = std::min(e, n);
        done = e;
        std::optional<bool> digit;
        if (e - pos < 128) {
            if (s >= pos)
                digit = (digits & ((Bits{1} << (e - pos)) - 1)) >> (s - pos) != 0;
            const Bits judged = ~((Bits{1} << (e - pos)) - 1);
            window &= judged;
            digits &= judged;
        } else {
            pos = e;
            load(window, digits, pos);
        }
        // The run after an escaped line break or tab inside a quoted string starts after it.
        if (s >= 1 && text[s - 1] == '\\' && (text[s] == 'n' || text[s] == 'r' || text[s] == 't'))
            ++s;
        std::size_t end = e;
        while (end > s && text[end - 1] == '.')
            --end;
        // Padding, unless the "=" joins the run to a value after it.
        std::size_t padded = end;
        if (end == e) {
            while (padded < n && padded - end < 2 && text[padded] == '=')
                ++padded;
            if (padded < n && (text[padded] == '=' || isRunByte(text[padded])))
                padded = end;
        }
        if (padded - s < kShortestRun || padded - s > shapeIndex().longest)
            continue;
        if (matchesShape(text, s, padded, digit, m))
            tokens.emplace_back(s, padded);
    }
    return {std::move(tokens), SecretRedactor::marker};
}

} // namespace tarnwick::redaction
