// Vendors' token formats: a made-up token of each documented shape is replaced, in text and in
// a JSON string; a near miss of the shape stays; a token that only its vendor's name tells from
// other text stays where the name is missing. Look-alikes (hashes, UUIDs, identifiers, public
// keys and public identifiers) and a few thousand ordinary texts stay as written.

#include "TarnwickProtocol/Core/CanonicalJSON.h"
#include "TarnwickProtocol/Redaction/SecretRedaction.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

using namespace tarnwick;

namespace {

constexpr std::string_view kAlnum =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
constexpr std::string_view kLowerAlnum = "abcdefghijklmnopqrstuvwxyz0123456789";
constexpr std::string_view kUpperAlnum = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
constexpr std::string_view kHex = "0123456789abcdef";
constexpr std::string_view kBothHex = "0123456789abcdefABCDEF";
constexpr std::string_view kWord =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789_";
constexpr std::string_view kURL =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789_-";
constexpr std::string_view kBase64 =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr std::string_view kLetters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
constexpr std::string_view kDigits = "0123456789";

// Deterministic random text over an alphabet. Like a random token of some length, it holds a
// digit and letters of each case that the alphabet has, none of them first.
class Draw {
public:
    std::string operator()(std::string_view alphabet, std::size_t n) {
        std::string s;
        for (std::size_t i = 0; i < n; ++i)
            s += alphabet[next() % alphabet.size()];
        std::size_t slot = 1;
        for (const auto &[from, to] : {std::pair{'0', '9'}, {'a', 'z'}, {'A', 'Z'}}) {
            const auto has = [&](std::string_view t) {
                for (const char c : t)
                    if (c >= from && c <= to)
                        return true;
                return false;
            };
            if (n > 3 && has(alphabet) && !has(s)) {
                std::string inRange;
                for (const char c : alphabet)
                    if (c >= from && c <= to)
                        inRange += c;
                s[slot] = inRange[next() % inRange.size()];
            }
            ++slot;
        }
        return s;
    }
    std::string uuid(char version = '4') {
        auto u = (*this)(kHex, 8) + "-" + (*this)(kHex, 4) + "-" + version + (*this)(kHex, 3) +
                 "-" + (*this)(kHex, 4) + "-" + (*this)(kHex, 12);
        return u;
    }

private:
    std::uint32_t next() {
        state_ ^= state_ << 13;
        state_ ^= state_ >> 7;
        state_ ^= state_ << 17;
        return static_cast<std::uint32_t>(state_ >> 11);
    }
    std::uint64_t state_ = 0x9E3779B97F4A7C15ull;
};

struct Family {
    std::string name;
    std::string token;     // replaced, at least in part, so that it does not survive whole
    std::string miss;      // stays as written
    std::string near = {}; // the vendor's name, when only it tells the token from other text
};

std::vector<Family> families() {
    Draw d;
    const auto A = [&](std::size_t n) { return d(kAlnum, n); };
    const auto a = [&](std::size_t n) { return d(kLowerAlnum, n); };
    const auto U = [&](std::size_t n) { return d(kUpperAlnum, n); };
    const auto h = [&](std::size_t n) { return d(kHex, n); };
    const auto H = [&](std::size_t n) { return d(kBothHex, n); };
    const auto W = [&](std::size_t n) { return d(kWord, n); };
    const auto u = [&](std::size_t n) { return d(kURL, n); };
    const auto b = [&](std::size_t n) { return d(kBase64, n); };
    const auto L = [&](std::size_t n) { return d(kLetters, n); };
    const auto D = [&](std::size_t n) { return d(kDigits, n); };
    const auto id = [&]() { return d.uuid(); };
    const std::string sq = "AAAAAAAAAAAAAAAAAAAAAA";
    return {
        // GitHub.
        {"githubClassic", "ghp_" + A(36), "ghp_" + A(3)},
        {"githubOAuth", "gho_" + A(36), "gho_" + A(3)},
        {"githubUserToServer", "ghu_" + A(36), "ghu_" + A(3)},
        {"githubServerToServer", "ghs_" + A(36), "ghs_" + A(3)},
        {"githubInstallationNew", "ghs_" + D(7) + "_" + u(120) + "." + u(200) + "." + u(180),
         "ghx_" + D(7) + "_" + u(120) + "." + u(200) + "." + u(180)},
        {"githubRefresh", "ghr_" + A(76), "ghr_" + A(3)},
        {"githubFineGrained", "github_pat_" + A(22) + "_" + A(59), "github_pat_" + A(2)},
        {"githubLegacy", h(40), h(39), "gh_token"},
        // GitLab.
        {"gitlabPersonal", "glpat-" + u(20), "glpat-" + u(3)},
        {"gitlabRoutable", "glpat-" + u(32) + ".01." + a(9), "glpak-" + u(32) + ".01." + a(9)},
        {"gitlabOAuth", "gloas-" + u(64), "gloas-" + u(15)},
        {"gitlabDeploy", "gldt-" + u(20), "gldt-" + u(15)},
        {"gitlabRunner", "glrt-" + u(20), "glrt-" + u(15)},
        {"gitlabRunnerRoutable", "glrt-t1_" + u(30) + "." + a(9), "glrt-t1_" + u(10)},
        {"gitlabJob", "glcbt-" + a(2) + "_" + u(20), "glcbt-" + u(10)},
        {"gitlabTrigger", "glptt-" + h(40), "glptt-" + h(15)},
        {"gitlabFeed", "glft-" + u(20), "glft-" + u(15)},
        {"gitlabMail", "glimt-" + u(25), "glimt-" + u(15)},
        {"gitlabAgent", "glagent-" + u(50), "glagent-" + u(15)},
        {"gitlabSCIM", "glsoat-" + u(20), "glsoat-" + u(15)},
        {"gitlabFeatureFlags", "glffct-" + u(20), "glffct-" + u(19)},
        {"gitlabRunnerRegistration", "GR1348941" + u(20), "GR1348941" + u(19)},
        {"gitlabSession", "_gitlab_session=" + a(32), "_gitlab_session=" + a(31)},
        // Atlassian.
        {"bitbucketAppPassword", "ATBB" + A(32), "ATBB" + A(31)},
        {"bitbucketAccessToken", "ATCTT3xFfGN0" + u(170) + "=" + U(8), "ATCTT3xFfGN0" + u(19)},
        {"atlassianAPIToken", "ATATT3xFfGF0" + u(180) + "=" + U(8), "ATATT3xFfGF0" + u(10)},
        {"atlassianLegacy", A(24), A(23), "jira"},
        // Azure DevOps.
        {"azureDevOps", A(76) + "AZDO" + A(4), A(76) + "AZDP" + A(4)},
        {"azureDevOpsLegacy", a(52), a(51), "azure devops"},
        // AWS.
        {"awsAccessKey", "AKIA" + U(16), "AKIA" + L(11)},
        {"awsTemporaryKey", "ASIA" + U(16), "ASIA" + L(11)},
        {"awsBearerKey", "ABIA" + U(16), "ABIA" + U(15)},
        {"awsContextKey", "ACCA" + U(16), "ACCA" + U(15)},
        {"awsA3TKey", "A3T" + U(17), "A3T" + U(16)},
        {"awsSecretKey", b(40), b(39), "aws"},
        {"awsSessionToken", b(300), b(99), "aws"},
        {"bedrockLongTerm", "ABSK" + b(140) + "==", "ABSK" + b(100)},
        {"bedrockShortTerm", "bedrock-api-key-YmVkcm9jay5hbWF6b25hd3MuY29t" + b(200),
         "bedrock-api-key-Zm9vLmJhcg" + b(20)},
        {"amazonMWS", "amzn.mws." + id(), "amzn.mws." + id().substr(0, 35)},
        {"appSync", "da2-" + a(26), "da2-" + a(25)},
        // Google.
        {"googleAPIKey", "AIza" + u(35), "AIza" + u(3)},
        {"googleClientSecret", "GOCSPX-" + u(28), "GOCSPX-" + u(15)},
        {"googleLegacyClientSecret", u(24), u(23), "googleusercontent client"},
        {"googleAccessToken", "ya29." + u(150), "ya29." + u(15)},
        {"googleRefreshToken", "1//0" + u(99), "1//0" + u(63)},
        {"firebaseServerKey", u(11) + ":APA91b" + u(134), u(11) + ":APA91b" + u(133)},
        {"recaptchaSecret", "6L" + u(38), "6L" + u(37), "private"},
        // Microsoft.
        {"entraSecret", W(3) + D(1) + "Q~" + u(34), W(3) + D(1) + "Q_" + u(34)},
        {"entraRefresh", "0.A" + u(60) + ".Ag" + u(300), "0.A" + u(60) + ".Ag" + u(100)},
        {"azureStorageKey", b(86) + "==", b(85) + "==", "azure storage"},
        {"cosmosKey", b(86) + "==", b(84) + "==", "cosmos"},
        {"serviceBusSecret", "SharedSecretIssuer=owner;SharedSecretValue=" + b(43) + "=",
         "SharedSecretValue=" + b(6)},
        {"containerRegistry", b(42) + "+ACR" + A(6), b(42) + "+ACX" + A(6)},
        {"azureFunctionKey", u(54) + "==", u(52), "azure functions"},
        {"azureOpenAI", h(32), h(31), "azure_openai"},
        {"azureSearch", A(52), A(51), "azure search"},
        {"apiManagement",
         "git&" + D(12) + "&" + b(86) + "==", "git&" + D(11) + "&" + b(86) + "==", "apim"},
        // Other clouds and hosts.
        {"alibabaKeyId", "LTAI" + A(20), "LTAI" + A(11)},
        {"alibabaSecret", A(30), A(29), "aliyun"},
        {"tencentSecretId", "AKID" + A(32), "AKID" + A(31)},
        {"tencentSecretKey", A(32), A(31), "tencent"},
        {"digitalOceanPersonal", "dop_v1_" + h(64), "dop_v1_" + h(39)},
        {"digitalOceanOAuth", "doo_v1_" + h(64), "doo_v1_" + h(39)},
        {"digitalOceanRefresh", "dor_v1_" + h(64), "dor_v1_" + h(39)},
        {"cloudflareUser", "cfut_" + A(40) + h(8), "cfut_" + A(40) + h(7)},
        {"cloudflareAccount", "cfat_" + A(40) + h(8), "cfat_" + A(39) + h(8)},
        {"cloudflareGlobal", "cfk_" + A(40) + h(8), "cfk_" + A(40) + h(7)},
        {"cloudflareLegacyToken", u(40), u(39), "cloudflare"},
        {"cloudflareLegacyGlobal", h(37), h(36), "cloudflare"},
        {"cloudflareOriginCA", "v1.0-" + h(24) + "-" + h(146), "v1.0-" + h(24) + "-" + h(145)},
        {"ibmCloud", u(44), u(43), "ibm"},
        {"scalewayAccess", "SCW" + U(17), "SCW" + U(16)},
        {"scalewaySecret", id(), id().substr(0, 35), "scaleway"},
        {"linode", h(64), h(63), "linode"},
        {"vultr", U(36), U(35), "vultr"},
        {"yandexAPIKey", "AQVN" + u(36), "AQVN" + u(34), "yandex"},
        {"yandexIAM", "t1." + u(20) + "." + u(86), "t1." + u(20) + "." + u(85)},
        {"yandexAccessKey", "YC" + u(38), "YC" + u(37), "yandex"},
        {"yandexOAuth", "y0_" + u(55), "y0_" + u(54)},
        {"herokuNew", "HRKU-AA" + u(58), "HRKU-" + u(19)},
        {"herokuLegacy", id(), id().substr(0, 35), "heroku"},
        {"flyMacaroon", "FlyV1 fm2_" + b(120), "fm2_" + b(99)},
        {"flyToken", "fo1_" + u(43), "fo1_" + u(42)},
        {"vercelPersonal", "vcp_" + A(24), "vcp_" + A(19)},
        {"vercelIntegration", "vci_" + A(24), "vci_" + A(19)},
        {"vercelApp", "vca_" + A(40), "vcr_" + A(19)},
        {"vercelGateway", "vck_" + A(60), "vck_" + A(19)},
        {"vercelLegacy", A(24), A(23), "vercel"},
        {"netlifyPersonal", "nfp_" + W(36), "nfp_" + L(35)},
        {"netlifyLegacy", u(43), u(39), "netlify"},
        {"denoDeploy", "ddp_" + A(36), "ddw_" + A(35)},
        // Databases and data platforms.
        {"supabasePersonal", "sbp_" + a(40), "sbp_" + L(39)},
        {"supabaseSecret", "sb_secret_" + u(40), "sb_secret_" + u(15)},
        {"planetScaleService", "pscale_tkn_" + W(43), "pscale_tkn_" + W(31)},
        {"planetScalePassword", "pscale_pw_" + W(43), "pscale_pw_" + W(31)},
        {"planetScaleOAuth", "pscale_oauth_" + W(40), "pscale_oauth_" + W(31)},
        {"mongoServiceAccount", "mdb_sa_sk_" + u(40), "mdb_sa_sk_" + u(39)},
        {"mongoAtlasKey", id(), id().substr(0, 35), "mongodb atlas"},
        {"databricks", "dapi" + h(32), "dapi" + h(31)},
        {"confluentKey", A(16), A(15), "confluent"},
        {"confluentSecret", b(64), b(63), "confluent"},
        {"clickhouse", "4b1d" + A(38), "4b1d" + A(37)},
        {"aiven", b(372), b(371), "aiven"},
        {"airtablePersonal", "pat" + A(14) + "." + h(64), "pat" + A(13) + "." + h(64)},
        {"airtableOAuth", A(12) + ".v1." + u(20) + "." + h(20),
         A(12) + ".v2." + u(20) + "." + h(20), "airtable"},
        {"airtableLegacy", "key" + W(14), "key" + W(13), "airtable"},
        {"notion", "ntn_" + D(11) + A(35), "ntn_" + A(39)},
        {"notionLegacy", "secret_" + A(43), "secret_" + A(42), "notion"},
        {"contentful", "CFPAT-" + u(43), "CFPAT-" + u(42)},
        {"algolia", A(32), A(31), "algolia"},
        // Package registries.
        {"npm", "npm_" + A(36), "npm_" + A(19)},
        {"npmLegacy", id(), id().substr(0, 35), "NPM_TOKEN"},
        {"pypi", "pypi-AgEIcHlwaS5vcmc" + u(150), "pypi-" + u(31)},
        {"testPypi", "pypi-AgENdGVzdC5weXBpLm9yZw" + u(100), "pypi-" + u(31)},
        {"rubygems", "rubygems_" + h(48), "rubygems_" + h(47)},
        {"nuget", "oy2" + a(43), "oy2" + a(42)},
        {"crates", "cio" + A(32), "cio" + A(31)},
        {"clojars", "CLOJARS_" + a(60), "CLOJARS_" + a(59)},
        {"dockerPersonal", "dckr_pat_" + u(27), "dckr_pat_" + u(19)},
        {"dockerOrganisation", "dckr_oat_" + u(32), "dckr_oat_" + u(19)},
        {"jfrogAPIKey", "AKCp" + A(69), "AKCp" + A(63)},
        {"jfrogReference", "cmVmdGtu" + A(56), "cmVmdGtu" + A(55)},
        {"jfrogAccessToken",
         "eyJ2ZXIiOiIyIiwidHlwIjoiSldUIiwiYWxnIjoiUlMyNTYiLCJraWQiOiJ" + u(20) + "." + u(80) + "." +
             u(40),
         "eyJ2ZXIiOiIyIiwidHlwIjoiSldUIiwiYWxnIjoiUlMyNTYiLCJraWQiOiJ" + u(20)},
        {"jfrogEncrypted", "AP7" + A(20), "AQ7" + A(20), "artifactory"},
        // Model vendors.
        {"openaiLegacy", "sk-" + A(20) + "T3BlbkFJ" + A(20), "sk-" + A(15)},
        {"openaiProject", "sk-proj-" + u(74) + "T3BlbkFJ" + u(74), "sk-proj-" + u(7)},
        {"openaiService", "sk-svcacct-" + u(58) + "T3BlbkFJ" + u(58), "sk-svcacct-" + u(4)},
        {"openaiAdmin", "sk-admin-" + u(58) + "T3BlbkFJ" + u(58), "sk-admin-" + u(6)},
        {"anthropic", "sk-ant-api03-" + u(93) + "AA", "sk-ant-" + u(3)},
        {"anthropicAdmin", "sk-ant-admin01-" + u(93) + "AA", "sk-ant-" + u(3)},
        {"huggingFace", "hf_" + L(34), "hf_" + L(23)},
        {"huggingFaceOrganisation", "api_org_" + L(34), "api_org_" + L(33)},
        {"groq", "gsk_" + A(52), "gsk_" + A(23)},
        {"xai", "xai-" + W(80), "xai-" + A(23)},
        {"perplexity", "pplx-" + A(48), "pplx-" + A(23)},
        {"openRouter", "sk-or-v1-" + h(64), "sk-or-v1-" + h(6)},
        {"replicate", "r8_" + u(37), "r8_" + A(23)},
        {"deepseek", "sk-" + a(32), "sk-" + a(15)},
        {"nvidia", "nvapi-" + u(64), "nvapi-" + u(63)},
        {"pinecone", "pcsk_" + A(6) + "_" + A(63), "pcsk_" + A(30)},
        {"langsmith", "lsv2_pt_" + h(32) + "_" + h(10), "lsv2_pt_" + h(32) + "_" + h(9)},
        {"langfuse", "sk-lf-" + id(), "sk-lf-" + h(9)},
        {"elevenLabs", "sk_" + h(48), "sk_" + h(47), "elevenlabs"},
        {"cohere", A(40), A(39), "cohere"},
        {"tavily", "tvly-" + A(32), "tvly-" + A(31)},
        {"jina", "jina_" + A(60), "jina_" + A(59)},
        {"firecrawl", "fc-" + h(32), "fc-" + h(31)},
        {"weightsAndBiases", h(40), h(39), "wandb"},
        {"assemblyAI", a(32), a(31), "assemblyai"},
        {"deepgram", a(40), a(39), "deepgram"},
        // Payments.
        {"stripeLiveSecret", "sk_live_" + A(24), "sk_live_" + A(7)},
        {"stripeTestSecret", "sk_test_" + A(24), "sk_test_" + A(7)},
        {"stripeLiveRestricted", "rk_live_" + A(24), "rk_live_" + A(7)},
        {"stripeTestRestricted", "rk_test_" + A(24), "rk_test_" + A(7)},
        {"stripeWebhook", "whsec_" + A(32), "whsec_" + A(15)},
        {"stripeClientSecret", "pi_" + A(24) + "_secret_" + A(25),
         "pi_" + A(24) + "_secret_" + A(24)},
        {"squareProduction", "EAAA" + u(60), "EAAA" + u(21)},
        {"squareLegacy", "sq0atp-" + u(22), "sq0atp-" + u(21)},
        {"squareSecret", "sq0csp-" + u(43), "sq0csp-" + u(21)},
        {"squareSandboxSecret", "sandbox-sq0csp-" + u(43), "sandbox-sq0csp-" + u(21)},
        {"paypal", "A" + u(6) + "-" + u(72), u(43), "paypal"},
        {"braintreeKey", h(32), h(31), "braintree"},
        {"razorpayKey", "rzp_live_" + A(14), "rzp_live_" + A(13)},
        {"razorpaySecret", A(24), A(23), "razorpay"},
        {"paystack", "sk_live_" + A(40), "sk_live_" + A(7)},
        {"flutterwaveLive", "FLWSECK-" + a(32) + "-X", "FLWSECK-" + a(31) + "-X"},
        {"flutterwaveTest", "FLWSECK_TEST-" + d("abcdefgh0123456789", 32) + "-X",
         "FLWSECK_TEST-" + d("abcdefgh0123456789", 31) + "-X"},
        {"flutterwaveEncryption", "FLWSECK_TEST-" + d("abcdefgh0123456789", 12),
         "FLWSECK_TEST-" + d("abcdefgh0123456789", 11)},
        {"shopifyAdmin", "shpat_" + H(32), "shpat_" + H(31)},
        {"shopifyCustom", "shpca_" + H(32), "shpca_" + H(31)},
        {"shopifyPrivate", "shppa_" + H(32), "shppa_" + H(31)},
        {"shopifySecret", "shpss_" + H(32), "shpss_" + H(31)},
        {"shopifyCLI", "atkn_" + h(64), "atkn_" + h(63)},
        {"shopifyPartner", "prtapi_" + h(32), "prtapi_" + h(31)},
        {"plaidAccess", "access-sandbox-" + id(), "access-sandbox-" + id().substr(0, 35), "plaid"},
        {"plaidSecret", h(30), h(29), "plaid"},
        {"gocardless", "live_" + u(40), "live_" + u(39), "gocardless"},
        {"duffel", "duffel_live_" + u(43), "duffel_live_" + u(42)},
        {"easyPostProduction", "EZAK" + A(54), "EZAK" + A(53)},
        {"easyPostTest", "EZTK" + A(54), "EZTK" + A(53)},
        {"shippo", "shippo_live_" + h(40), "shippo_live_" + h(39)},
        {"lemonSqueezy", "eyJ0eXAiOiJKV1QiLCJhbGciOiJSUzI1NiJ9." + u(314) + "." + u(512),
         "eyJ0eXAiOiJKV1QiLCJhbGciOiJSUzI1NiJ9"},
        {"rampId", "ramp_id_" + A(40), "ramp_id_" + A(39)},
        {"rampSecret", "ramp_sec_" + A(48), "ramp_sec_" + A(47)},
        {"checkout", "sk_" + id(), "sk_" + id().substr(0, 35), "checkout"},
        {"lob", "live_" + h(35), "live_" + h(34), "lob"},
        // Chat and messaging.
        {"slackBot", "xoxb-" + D(12) + "-" + D(13) + "-" + A(24), "xoxb-" + A(3)},
        {"slackUser", "xoxp-" + D(12) + "-" + D(12) + "-" + D(12) + "-" + h(32), "xoxp-" + A(3)},
        {"slackApp", "xapp-1-A" + U(10) + "-" + D(13) + "-" + h(64), "xapp-" + A(15)},
        {"slackConfiguration", "xoxe.xoxp-1-" + U(166), "xoxe.xoxq-1-" + U(166)},
        {"slackRefresh", "xoxe-1-" + U(146), "xoxe-" + U(3)},
        {"slackLegacy", "xoxs-" + D(10) + "-" + D(10) + "-" + D(10) + "-" + h(64), "xoxs-" + D(3)},
        {"slackSession", "xoxc-" + D(12) + "-" + D(12) + "-" + h(64), "xoxc-" + h(19)},
        {"slackCookie", "xoxd-" + A(40) + "%2F" + A(40), "xoxd-" + A(19)},
        {"slackWebhook", "https://hooks.slack.com/services/T" + U(10) + "/B" + U(10) + "/" + A(24),
         "https://hooks.slack.com/services/"},
        {"discordBot", "M" + u(23) + "." + u(6) + "." + u(27),
         "A" + u(23) + "." + u(6) + "." + u(27)},
        {"discordBotNewer", "N" + u(25) + "." + u(6) + "." + u(38),
         "N" + u(25) + "." + u(5) + "." + u(38)},
        {"discordWebhook", "https://discord.com/api/webhooks/" + D(18) + "/" + u(68),
         "https://discord.com/api/webhooks/"},
        {"discordClientSecret", a(32), a(31), "discord"},
        {"telegramBot", D(10) + ":AA" + u(33), D(7) + ":AA" + u(33)},
        {"teamsWebhook",
         "https://contoso.webhook.office.com/webhookb2/" + id() + "@" + id() + "/IncomingWebhook/" +
             h(32) + "/" + id(),
         "https://contoso.webhook.office.com/"},
        {"teamsOldWebhook",
         "https://outlook.office.com/webhook/" + id() + "@" + id() + "/IncomingWebhook/" + h(32) +
             "/" + id(),
         "https://outlook.office.com/"},
        {"powerAutomate",
         "https://prod-1.westus.logic.azure.com/workflows/" + h(32) +
             "/triggers/manual/paths/invoke?api-version=2016-06-01&sig=" + u(43),
         "https://prod-1.westus.logic.azure.com/workflows/" + h(32)},
        {"twilioKey", "SK" + h(32), "SK" + h(31)},
        {"twilioAuth", h(32), h(31), "twilio"},
        {"vonage", u(16), u(15), "nexmo"},
        {"messageBird", u(25), u(24), "messagebird"},
        {"sendbird", h(40), h(39), "sendbird"},
        {"mattermost", a(26), a(25), "mattermost"},
        {"lineChannel", b(172), b(170), "line_channel"},
        {"webex", A(64) + "_" + A(4) + "_" + id(), A(63) + "_" + A(4) + "_" + id()},
        {"zulip", A(32), A(31), "zulip"},
        {"pusher", a(20), a(19), "pusher"},
        {"intercom", b(59) + "=", b(57), "intercom"},
        {"zapier", "https://hooks.zapier.com/hooks/catch/" + D(7) + "/" + a(7),
         "https://hooks.zapier.com/hooks/"},
        // Mail.
        {"sendgrid", "SG." + u(22) + "." + u(43), "SG." + u(22)},
        {"mailgun", "key-" + h(32), "key-" + h(31)},
        {"mailgunPublic", "pubkey-" + h(32), "pubkey-" + h(31), "mailgun"},
        {"mailgunHex", h(32) + "-" + h(8) + "-" + h(8), h(32) + "-" + h(8) + "-" + h(7), "mailgun"},
        {"mailchimp", h(32) + "-us21", h(32) + "-uk21"},
        {"mandrill", u(22), u(19), "mandrill"},
        {"brevo", "xkeysib-" + h(64) + "-" + A(16), "xkeysib-" + h(64) + "-" + A(15)},
        {"postmark", id(), id().substr(0, 35), "postmark"},
        {"sparkpost", A(40), A(39), "sparkpost"},
        {"resend", "re_" + A(8) + "_" + A(24), "re_" + A(8) + "_" + A(23)},
        {"plivo", u(40), u(39), "plivo"},
        {"telnyx", "KEY" + u(55), "KEY" + u(54), "telnyx"},
        {"sinch", a(32), a(31), "sinch"},
        {"mailjet", b(87) + "=", b(86) + "=", "mailjet"},
        {"elasticEmail", u(96), u(95), "elasticemail"},
        // Observability.
        {"datadogAPI", a(32), a(31), "datadog"},
        {"datadogApplication", a(40), a(39), "datadog"},
        {"newRelicUser", "NRAK-" + U(27), "NRAK-" + U(18)},
        {"newRelicInsert", "NRII-" + u(32), "NRII-" + u(18)},
        {"newRelicQuery", "NRIQ-" + u(32), "NRIQ-" + u(18)},
        {"newRelicREST", "NRRA-" + h(42), "NRRA-" + h(18)},
        {"newRelicAdmin", "NRAA-" + h(27), "NRAA-" + h(18)},
        {"newRelicBrowser", "NRJS-" + h(19), "NRBR-" + h(18)},
        {"newRelicLicence", h(32) + "FFFFNRAL", h(32) + "FFFFNRAX"},
        {"newRelicMobile", "AA" + h(40) + "-NRMA", "AA" + h(39) + "-NRMA"},
        {"pixie", "px-api-" + id(), "px-api-" + id().substr(0, 35)},
        {"dynatrace", "dt0c01." + U(24) + "." + U(64), "dt0c01." + U(24) + "." + U(63)},
        {"grafanaCloud", "glc_eyJ" + b(60), "glc_" + b(31)},
        {"grafanaServiceAccount", "glsa_" + A(32) + "_" + h(8), "glsa_" + A(32) + "_" + h(7)},
        {"grafanaLegacy", "eyJrIjoi" + b(70), "eyJrIjoi" + b(47)},
        {"sentryUser", "sntryu_" + h(64), "sntryu_" + h(39)},
        {"sentryOrganisation", "sntrys_eyJ" + b(100) + "_" + u(43), "sntrys_" + b(30)},
        {"sentryLegacy", h(64), h(63), "sentry"},
        {"honeycomb", h(32), h(31), "honeycomb"},
        {"pagerduty", "u+" + u(18), "u+" + u(17), "pagerduty"},
        {"opsgenie", id(), id().substr(0, 35), "opsgenie"},
        {"splunkCollector", id(), id().substr(0, 35), "splunk"},
        {"splunkObservability", A(22), A(21), "signalfx"},
        {"sumoLogic", A(64), A(63), "sumo"},
        {"posthog", "phx_" + W(43), "phx_" + W(42)},
        {"segment", "sgp_" + A(64), "sgp_" + A(39)},
        {"launchDarkly", "api-" + id(), "api-" + d.uuid('3')},
        {"launchDarklySDK", "sdk-" + id(), "sdk-" + d.uuid('5')},
        {"rootly", "rootly_" + h(64), "rootly_" + h(63)},
        // CI, infrastructure and developer tools.
        {"circleCI", "CCIPAT_" + A(22) + "_" + h(40), "CCIPAT_" + A(20)},
        {"circleCILegacy", h(40), h(39), "circleci"},
        {"buildkite", "bkua_" + a(40), "bkua_" + a(39)},
        {"travis", W(22), W(21), "travis"},
        {"drone", A(32), A(31), "drone"},
        {"codecov", a(32), a(31), "codecov"},
        {"jenkins", h(34), h(31), "jenkins"},
        {"teamCity", "eyJ0eXAiOiAiVENWMiJ9." + u(36) + "." + u(48), "eyJ0eXAiOiAiVENWMiJ9"},
        {"harnessPersonal", "pat." + u(22) + "." + A(24) + "." + A(20),
         "pat." + u(22) + "." + A(24) + "." + A(19)},
        {"harnessService", "sat." + u(22) + "." + A(24) + "." + A(20),
         "sat." + u(22) + "." + A(23) + "." + A(20)},
        {"octopus", "API-" + U(26), "API-" + U(25)},
        {"pulumi", "pul-" + h(40), "pul-" + h(39)},
        {"terraform", A(14) + ".atlasv1." + A(67), A(14) + ".atlasv2." + A(67)},
        {"vaultService", "hvs." + u(95), "hvs." + u(23)},
        {"vaultBatch", "hvb." + u(140), "hvb." + u(23)},
        {"vaultRecovery", "hvr." + u(95), "hvr." + u(23)},
        {"vaultLegacy", "s." + u(24), "s." + u(23), "vault"},
        {"vaultUnseal", b(43) + "=", b(42) + "=", "unseal"},
        {"dopplerCLI", "dp.ct." + A(43), "dp.ct." + A(39)},
        {"dopplerPersonal", "dp.pt." + A(43), "dp.pt." + A(39)},
        {"dopplerService", "dp.st.dev." + A(43), "dp.st.dev." + A(39)},
        {"dopplerServiceAccount", "dp.sa." + A(43), "dp.sa." + A(39)},
        {"dopplerIdentity", "dp.said." + A(43), "dp.said." + A(39)},
        {"dopplerSCIM", "dp.scim." + A(43), "dp.scim." + A(39)},
        {"dopplerAudit", "dp.audit." + A(43), "dp.audit." + A(39)},
        {"onePasswordService", "ops_eyJ" + b(250), "ops_eyJ" + b(39)},
        {"onePasswordSecretKey", "A3-" + U(6) + "-" + U(11) + "-" + U(5) + "-" + U(5) + "-" + U(5),
         "A3-" + U(6) + "-" + U(10) + "-" + U(5) + "-" + U(5) + "-" + U(5)},
        {"sourcegraph", "sgp_" + h(16) + "_" + h(40), "sgp_" + h(16) + "_" + h(20)},
        {"sourcegraphCody", "slk_" + h(64), "slk_" + h(63)},
        {"sonarqube", "squ_" + h(40), "squ_" + h(39)},
        {"sonarqubeCloud", "sqco_" + A(59), "sqco_" + A(58)},
        {"sonarqubeLegacy", h(40), h(39), "sonar"},
        {"snyk", id(), id().substr(0, 35), "snyk"},
        {"postman", "PMAK-" + h(24) + "-" + h(34), "PMAK-" + h(24) + "-" + h(33)},
        {"infracost", "ico-" + A(32), "ico-" + A(31)},
        {"linear", "lin_api_" + A(40), "lin_api_" + A(23)},
        {"figma", "figd_" + u(40), "figd_" + u(31)},
        {"asana", "1/" + D(16) + ":" + A(32), "1/" + D(15) + ":" + A(32), "asana"},
        {"clickup", "pk_" + D(8) + "_" + U(32), "pk_" + D(8) + "_" + U(31)},
        {"hubspot", "pat-na1-" + id(), "pat-na1-" + id().substr(0, 35)},
        {"hubspotLegacy", id(), id().substr(0, 35), "hapikey"},
        {"salesforceAccess", "00D" + A(12) + "!" + W(96), "00D" + A(12) + "!" + W(95)},
        {"salesforceRefresh", "5AEP861" + A(80), "5AEP861" + A(79)},
        {"okta", "00" + u(40), "00" + u(39), "okta"},
        {"auth0", u(64), u(31), "auth0"},
        {"zendesk", u(40), u(39), "zendesk"},
        {"typeform", "tfp_" + W(44) + "_" + W(14), "tfp_" + W(39)},
        {"frameio", "fio-u-" + u(64), "fio-u-" + u(63)},
        {"readme", "rdme_" + a(70), "rdme_" + a(69)},
        {"prefect", "pnu_" + A(36), "pnu_" + A(35)},
        {"adafruit", "aio_" + A(28), "aio_" + A(27)},
        {"dropboxShortLived", "sl.u." + u(140), "sl." + u(129)},
        {"dropboxLongLived", A(11) + "AAAAAAAAAA" + u(43), A(11) + "AAAAAAAAAA" + u(42), "dropbox"},
        {"mapboxSecret", "sk.eyJ1" + u(40) + "." + u(22), "sk.eyJ1" + u(40)},
        {"twitchToken", a(30), a(29), "twitch"},
        {"twitchStreamKey", "live_" + D(10) + "_" + A(32), "live_" + D(10) + "_" + A(29)},
        {"twitterBearer", sq + A(90), sq + A(79), "twitter"},
        {"twitterAccessToken", D(18) + "-" + A(30), D(18) + "-" + A(19), "twitter"},
        {"twitterAPISecret", A(50), A(49), "twitter"},
        {"facebookUserToken", "EAAC" + A(120), "EAAC" + A(99)},
        {"facebookPageToken", "EAAM" + A(120), "EAAM" + A(99)},
        {"facebookAppToken", D(15) + "|" + u(30), D(15) + "|" + u(26), "facebook"},
        {"facebookSecret", h(32), h(31), "facebook"},
        {"tailscaleAuth", "tskey-auth-" + A(12) + "-" + A(30), "tskey-auth-" + A(12) + "-" + A(15)},
        {"tailscaleAPI", "tskey-api-" + A(12) + "-" + A(30), "tskey-api-" + A(12) + "-" + A(15)},
        {"tailscaleClient", "tskey-client-" + A(12) + "-" + A(30),
         "tskey-client-" + A(12) + "-" + A(15)},
        {"tailscaleWebhook", "tskey-webhook-" + A(12) + "-" + A(30),
         "tskey-webhook-" + A(12) + "-" + A(15)},
        {"ngrok", "2" + A(26) + "_" + D(1) + A(20), "2" + A(26) + "_" + D(1) + A(19), "ngrok"},
        {"kubernetesBootstrap", a(6) + "." + a(16), a(6) + "." + a(15), "kubeadm"},
        {"openshift", "sha256~" + u(43), "sha256~" + u(42)},
        {"dockerSwarm", "SWMTKN-1-" + a(50) + "-" + a(25), "SWMTKN-1-" + a(50) + "-" + a(24)},
        {"maxmind", A(6) + "_" + A(29) + "_mmk", A(6) + "_" + A(29) + "_mmx"},
        {"sidekiq", "BUNDLE_GEMS__CONTRIBSYS__COM=" + h(8) + ":" + h(8),
         "BUNDLE_GEMS__CONTRIBSYS__COM=" + h(8) + ":" + h(7)},
        {"wakatime", "waka_tok_" + A(80), "waka_tok_" + A(79)},
        {"infura", "https://mainnet.infura.io/v3/" + W(32),
         "https://mainnet.infura.io/v3/" + W(31)},
        {"django", "django-insecure-" + d("abcdefghijklmnopqrstuvwxyz0123456789!@#%^*-_=+", 50),
         "django-insecure-" + d("abcdefghijklmnopqrstuvwxyz0123456789!@#%^*-_=+", 49)},
        {"wireguard", "PresharedKey = " + b(43) + "=", "PresharedKey = " + b(42) + "="},
    };
}

void PrintTo(const Family &f, std::ostream *out) {
    *out << f.name;
}

class TokenFormats : public ::testing::TestWithParam<Family> {};

std::string inJSON(const std::string &text) {
    JSONObject object;
    object.set("output", JSONValue(text));
    return SecretRedactor::redactJSON(JSONValue(std::move(object))).canonical();
}

TEST_P(TokenFormats, ATokenOfTheShapeIsReplacedANearMissStays) {
    const auto &f = GetParam();
    const std::string lead = f.near.empty() ? "got" : f.near;
    const std::string text = lead + " " + f.token + " back";
    const auto out = SecretRedactor::redact(text);
    EXPECT_EQ(out.find(f.token), std::string::npos) << text << "\n -> " << out;
    EXPECT_NE(out.find(SecretRedactor::marker), std::string::npos) << out;
    EXPECT_EQ(inJSON(text).find(f.token), std::string::npos) << inJSON(text);
    const std::string miss = lead + " " + f.miss + " back";
    EXPECT_EQ(SecretRedactor::redact(miss), miss);
    // Without the vendor's name such a run is only text.
    if (!f.near.empty()) {
        const std::string alone = "got " + f.token + " back";
        EXPECT_EQ(SecretRedactor::redact(alone), alone);
    }
}

INSTANTIATE_TEST_SUITE_P(Vendors, TokenFormats, ::testing::ValuesIn(families()),
                         [](const auto &info) { return info.param.name; });

// Hashes, UUIDs, identifiers, public keys and the vendors' public identifiers.
const std::string_view kLookAlikes[] = {
    "md5 d41d8cd98f00b204e9800998ecf8427e  README.md",
    "commit 9fceb02d0ae598e95dc970b74767f19372d61af8\nAuthor: Dev <dev@example.com>",
    "GITHUB_SHA=9fceb02d0ae598e95dc970b74767f19372d61af8 GITHUB_REF=refs/heads/main",
    "sha256:e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855",
    "request 123e4567-e89b-12d3-a456-426614174000 took 12 ms",
    "TRACE 7F3A9C2E-4B1D-4E8A-9C3F-2D1E0B9A8C7D",
    "\"integrity\": \"sha512-9Ea2T3f8zUuHqYXcKvL1m0pQbRwS7nJ4aD6eF5gH2iK3lM8oP1qR0sT9uV7wX6yZ5a"
    "B4cD3eF2gH1iJ0kL9mN8oP7qR6sT5uV4wX==\"",
    "arn:aws:iam::123456789012:user/dev AIDAJQABLZS4A3QDU576Q AROADBQP57FF2AEXAMPLE",
    "client 123456789012-abcdefghijklmnopqrstuvwxyz012345.apps.googleusercontent.com",
    "account AC0123456789abcdef0123456789abcdef",
    "app sq0idp-wGVapF8sNt9PLrdj5znuKA",
    "Stripe.setPublishableKey(\"pk_live_51H8abcdEFGHijklMNOPqrstUVWX\")",
    "map style loaded with pk.eyJ1IjoiZXhhbXBsZSIsImEiOiJjbGV4YW1wbGUifQ.abcdefghij0123456789AB",
    "SUPABASE_PUBLIC=sb_publishable_abcDEF123ghiJKL456mnoPQR",
    "FLWPUBK_TEST-0123456789abcdef0123456789abcdef-X",
    "LANGFUSE_PUBLIC=pk-lf-123e4567-e89b-42d3-a456-426614174000",
    "client_id 3MVG9A2kN8Bl9vbb3SnwJkQ5g8wPqRstUvWxYz0123456789abcdefGHIJKLmnopQRSTuvwx",
    "ssh-ed25519 AAAAC3NzaC1lZDI1NTE5AAAAIOMqqnkVzrm0SdG6UOoqKLsabgH5C9okWi0dh2l9GKJl dev@host",
    "age1ql3z7hjy54pw3hyww5ayyfg7zqgvc7w3j2elw8zmrj2kg5sfn9aqmcac8p",
    "API_TOKEN=${API_TOKEN}",
    "max_tokens: 4096",
    "passwordless: true",
    "Use a key-value store; pass the api-key header; see key-derivation-function-overview.",
    "test_parse_function_with_a_very_long_name_0123 and getAccessTokenFromRefreshToken2()",
    "/home/dev/src/project/Sources/Core/Parser0123456789abcdef.cpp",
    "aGVsbG8gd29ybGQsIHRoaXMgaXMganVzdCBhIG5vdGUgd2l0aG91dCBzZWNyZXRz",
    "v1.2.3-rc.4+build.5678 at 2024-05-01T10:22:31.123456789Z",
};

TEST(TokenFormats, LookAlikesStay) {
    for (const auto text : kLookAlikes)
        EXPECT_EQ(SecretRedactor::redact(text), text);
}

// Texts as agents print them: prose in several languages, code, paths, numbers, hashes, UUIDs
// and base64, in random order. None holds a secret, so none may change.
TEST(TokenFormats, OrdinaryTextsStay) {
    Draw d;
    const std::vector<std::string> words = {
        "the",
        "cache",
        "keeps",
        "entries",
        "Refactor",
        "parser",
        "tokenize()",
        "scan",
        "build",
        "passed",
        "warning:",
        "unused",
        "variable",
        "line",
        "column",
        "déjà",
        "évincées",
        "résumé",
        "解析器",
        "测试通过",
        "下一步",
        "🎉",
        "✅",
        "—",
        "：",
        "，",
        "for",
        "(auto& e : index)",
        "{",
        "}",
        "=>",
        "->",
        "::",
        "return",
        "null;",
        "if",
        "git",
        "status",
        "make",
        "-j8",
        "cmake",
        "--build",
        "npm",
        "install",
        "cargo",
        "test",
        "pytest",
        "-q",
        "docker",
        "run",
        "--rm",
        "kubectl",
        "get",
        "pods",
        "INFO",
        "DEBUG",
        "ERROR",
        "main.rs:42:7",
        "\"tool\":\"Edit\"",
        "[-Wunused]",
        "https://docs.example.com/guide?section=install&lang=en"};
    const auto number = [&] { return d(kDigits, 1 + (d(kDigits, 1)[0] - '0') % 6); };
    for (int round = 0; round < 3000; ++round) {
        std::string text;
        const int pieces = 6 + round % 14;
        for (int k = 0; k < pieces; ++k) {
            const int kind = (round * 7 + k * 13) % 17;
            switch (kind) {
            case 0:
                text += d(kHex, 40);
                break;
            case 1:
                text += d(kHex, 64);
                break;
            case 2:
                text += d.uuid();
                break;
            case 3:
                text += "/home/dev/src/" + d(kLetters, 6) + "/" + d(kLetters, 9) + ".cpp";
                break;
            case 4:
                text += d(kBase64, 20 + static_cast<std::size_t>(round % 61));
                break;
            case 5:
                text += number() + "." + number();
                break;
            case 6:
                text += d(kHex, 32);
                break;
            case 7:
                text += "v" + number() + "." + number() + "." + number();
                break;
            default:
                text += words[static_cast<std::size_t>(round * 31 + k * 17) % words.size()];
            }
            text += (k % 5 == 4) ? "\n" : " ";
        }
        ASSERT_EQ(SecretRedactor::redact(text), text) << "round " << round;
    }
}

} // namespace
