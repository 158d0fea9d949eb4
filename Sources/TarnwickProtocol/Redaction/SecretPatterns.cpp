// The redactor's patterns, written in the ICU dialect; Pattern translates the constructs
// whose meaning differs in PCRE2.

#include "TarnwickProtocol/Redaction/SecretRedactionDetail.h"

#include <array>
#include <span>
#include <string>

namespace tarnwick::redaction {

namespace {

// Vendor token formats, tried in this order at each candidate position: the first that
// matches wins, so the longer-prefixed families come before the generic ones they overlap.
constexpr std::array<std::string_view, 25> kTokenFamilies = {
    R"re(gh[pousr]_[A-Za-z0-9]{4,})re",   // GitHub classic tokens
    R"re(github_pat_[A-Za-z0-9_]{3,})re", // GitHub fine-grained token
    R"re(glpat-[A-Za-z0-9_\-]{4,})re",    // GitLab personal token
    R"re(gl(?:dt|rt|oas|soat|cbt|ptt|ft|imt|agent)-[A-Za-z0-9_\-]{16,})re", // other GitLab
    R"re(sk-ant-[A-Za-z0-9_\-]{4,})re",                                     // Anthropic API key
    R"re(sk-[A-Za-z0-9_\-]{16,})re",              // generic model-vendor key
    R"re([sr]k_(?:live|test)_[A-Za-z0-9]{8,})re", // Stripe secret, restricted
    R"re(whsec_[A-Za-z0-9+/]{16,})re",            // Stripe webhook secret
    R"re((?:AKIA|ASIA)(?:[A-Z0-9]{12,}|(?=[A-Z0-9]{7})[A-Z]*[0-9][A-Z0-9]*))re", // AWS ids
    R"re(AIza[A-Za-z0-9_\-]{4,})re",                                             // Google API key
    R"re(ya29\.[A-Za-z0-9_\-]{16,})re",                        // Google OAuth access token
    R"re(GOCSPX-[A-Za-z0-9_\-]{16,})re",                       // Google OAuth client secret
    R"re(xox[abeoprs]-[A-Za-z0-9\-]{4,})re",                   // Slack tokens
    R"re(xapp-[A-Za-z0-9\-]{16,})re",                          // Slack app-level token
    R"re(npm_[A-Za-z0-9]{20,}(?![A-Za-z0-9_]))re",             // npm access token
    R"re(pypi-[A-Za-z0-9_\-]{32,})re",                         // PyPI API token
    R"re(hf_[A-Za-z0-9]{24,})re",                              // Hugging Face token
    R"re(SG\.[A-Za-z0-9_\-]{16,}\.[A-Za-z0-9_\-]{16,})re",     // SendGrid API key
    R"re(SK[0-9a-f]{32})re",                                   // Twilio API key id
    R"re(do[por]_v1_[0-9a-f]{40,})re",                         // DigitalOcean tokens
    R"re(shp(?:at|ca|pa|ss)_[0-9A-Fa-f]{32,})re",              // Shopify tokens
    R"re((?:gsk|lin_api|pplx|r8|xai)[_\-][A-Za-z0-9]{24,})re", // Groq, Linear, ..., xAI
    R"re(sbp_[0-9a-f]{32,})re",                                // Supabase access token
    R"re(nf[pc]_[0-9A-Fa-f]{16,})re",                          // a further vendor's pair
    R"re(eyJ[A-Za-z0-9_\-]{4,}\.[A-Za-z0-9_\-]{2,}\.[A-Za-z0-9_\-]*)re", // JSON Web Token
};

// Further vendors' documented token formats, tried after the families above.
constexpr std::array kMoreTokenFamilies = {
    R"re(dckr_(?:pat|oat)_[A-Za-z0-9_\-]{20,})re", // Docker access tokens
    R"re(hv[sbr]\.[A-Za-z0-9_\-]{24,})re",         // Vault tokens
    R"re(AGE-SECRET-KEY-(?:PQ-)?1[QPZRY9X8GF2TVDW0S3JN54KHCE6MUA7L]{58,})re", // age identity
    R"re(glsa_[A-Za-z0-9]{32}_[A-Fa-f0-9]{8})re",      // Grafana service account
    R"re(glc_[A-Za-z0-9+/]{32,}={0,2})re",             // Grafana Cloud token
    R"re(NR(?:AK|AA|II|JS|IQ)-[A-Za-z0-9_\-]{19,})re", // New Relic keys
    R"re(PMAK-[A-Fa-f0-9]{24}-[A-Fa-f0-9]{34})re",     // Postman API key
    R"re(dp\.(?:pt|st(?:\.[A-Za-z0-9_\-]{1,40})?|sa|ct|scim|audit)\.[A-Za-z0-9]{40,})re", // Doppler
    R"re(pul-[a-f0-9]{40})re",                                // Pulumi access token
    R"re(sntry[us]_[A-Za-z0-9+/=_\-]{40,})re",                // Sentry auth tokens
    R"re(dapi[a-f0-9]{32}(?:-[0-9]+)?)re",                    // Databricks token
    R"re(sq0(?:atp|csp)-[A-Za-z0-9_\-]{22,})re",              // Square tokens
    R"re(figd_[A-Za-z0-9_\-]{32,})re",                        // Figma token
    R"re(CFPAT-[A-Za-z0-9_\-]{43})re",                        // Contentful token
    R"re(dt0c01\.[A-Z0-9]{24}\.[A-Z0-9]{64})re",              // Dynatrace token
    R"re(pat[A-Za-z0-9]{14}\.[a-f0-9]{64})re",                // Airtable token
    R"re(tskey-[a-z]+-[A-Za-z0-9]+-[A-Za-z0-9]{16,})re",      // Tailscale keys
    R"re(sb_secret_[A-Za-z0-9_\-]{16,})re",                   // Supabase secret key
    R"re(ops_eyJ[A-Za-z0-9+/=_\-]{40,})re",                   // 1Password service account
    R"re(rubygems_[a-f0-9]{48})re",                           // RubyGems API key
    R"re(api_org_[A-Za-z0-9]{34})re",                         // Hugging Face org token
    R"re(lsv2_(?:pt|sk)_[a-f0-9]{32}_[a-f0-9]{10})re",        // LangSmith keys
    R"re(shippo_(?:live|test)_[a-f0-9]{40})re",               // Shippo token
    R"re(pscale_(?:tkn|pw|oauth)_[A-Za-z0-9_.\-]{32,})re",    // PlanetScale secrets
    R"re(sq[upa]_[a-f0-9]{40})re",                            // SonarQube tokens
    R"re(bkua_[a-f0-9]{40})re",                               // Buildkite token
    R"re(sk\.eyJ[A-Za-z0-9_\-]{20,}\.[A-Za-z0-9_\-]{20,})re", // Mapbox secret token
    R"re(xoxe\.xox[bp]-[A-Za-z0-9\-]{16,})re",                // Slack rotating token
    R"re(pcsk_[A-Za-z0-9_]{40,})re",                          // Pinecone API key
    R"re(ATATT3[A-Za-z0-9_\-=]{32,})re",                      // Atlassian API token
    R"re(ntn_[A-Za-z0-9]{40,})re",                            // Notion token
    R"re(HRKU-[A-Za-z0-9_\-]{20,})re",                        // Heroku API key
    R"re(CCIP(?:AT|RJ)_[A-Za-z0-9_]{30,})re",                 // CircleCI tokens
    R"re(access_token\$(?:production|sandbox)\$[a-z0-9]{16}\$[a-f0-9]{32})re", // Braintree
};

// The literal beginnings of every family, for the quick scan: one per kind that a family's
// pattern names. A "?" stands for any byte.
constexpr std::array<std::string_view, 45 + 46> kTokenPrefixes = {
    "ghp_", "gho_", "ghu_", "ghs_", "ghr_", "github_pat_", "glpat-", "gldt-", "glrt-", "gloas-",
    "glsoat-", "glcbt-", "glptt-", "glft-", "glimt-", "glagent-", "sk-", "sk_", "rk_", "whsec_",
    "AKIA", "ASIA", "AIza", "ya29.", "GOCSPX-", "xox", "xapp-", "npm_", "pypi-", "hf_", "SG.", "SK",
    "dop_v1_", "doo_v1_", "dor_v1_", "shp", "gsk", "lin_api", "pplx", "r8", "xai", "sbp_", "nfp_",
    "nfc_", "eyJ",
    // The further vendors'.
    "dckr_pat_", "dckr_oat_", "hvs.", "hvb.", "hvr.", "AGE-SECRET-KEY-", "glsa_", "glc_", "NRAK-",
    "NRAA-", "NRII-", "NRJS-", "NRIQ-", "PMAK-", "dp.", "pul-", "sntryu_", "sntrys_", "dapi",
    "sq0atp-", "sq0csp-", "figd_", "CFPAT-", "dt0c01.", "pat??????????????.", "tskey-",
    "sb_secret_", "ops_", "rubygems_", "api_org_", "lsv2_", "shippo_", "pscale_", "squ_", "sqp_",
    "sqa_", "bkua_", "sk.", "xoxe.", "pcsk_", "ATATT3", "ntn_", "HRKU-", "CCIPAT_", "CCIPRJ_",
    "access_token$"};

std::string providerTokenPattern() {
    std::string p = "(?:";
    for (std::size_t i = 0; i < kTokenFamilies.size(); ++i) {
        if (i)
            p += '|';
        p += kTokenFamilies[i];
    }
    for (const auto family : kMoreTokenFamilies) {
        p += '|';
        p += family;
    }
    p += ')';
    return p;
}

} // namespace

std::span<const std::string_view> tokenPrefixes() {
    return kTokenPrefixes;
}

Patterns::Patterns()
    // The BEGIN and END lines of a private key's armour: PEM's of any key kind (its words
    // joined by "+" where a form encoded its spaces), OpenVPN's static keys and SSH2's.
    : pemHeader(
          R"re(-----BEGIN[ +][A-Za-z0-9 _.+\-]{0,40}?(?:PRIVATE|SECRET)[ +]KEY(?:[ +]BLOCK)?-----|-----BEGIN OpenVPN [A-Za-z0-9 \-]{1,40}?-----|---- BEGIN SSH2 [A-Z0-9 ]{0,40}?PRIVATE KEY ----)re",
          false),
      pemFooter(
          R"re(-----END[ +][A-Za-z0-9 _.+\-]{0,40}?(?:PRIVATE|SECRET)[ +]KEY(?:[ +]BLOCK)?-----|-----END OpenVPN [A-Za-z0-9 \-]{1,40}?-----|---- END SSH2 [A-Z0-9 ]{0,40}?PRIVATE KEY ----)re",
          false),
      providerTokens(providerTokenPattern(), false),
      botToken(R"re([0-9]{8,10}:AA[A-Za-z0-9_\-]{33})re", false),
      webhooks(
          R"re((?:hooks\.slack\.com/(?:services|workflows|triggers)/|(?:discord|discordapp)\.com/api/webhooks/[0-9]{1,24}/)([A-Za-z0-9_/\-]{8,}))re",
          false),
      urlUserInfo(R"re(://([^\s/"'<>]{1,1024})@)re", false),
      authorization(
          R"re((?<![A-Za-z0-9_])(?:proxy-)?authorization(?:\\{0,3}["'])?\s{0,8}[:=]\s{0,8}(?:\\{0,3}["'])?(?:(bearer|basic|token|digest|apikey|api-key|bot|splunk|oauth)[ \t]{1,8})?([^\s"',;\\]{1,8192}))re",
          true, true),
      secretHeaders(
          R"re((?:x-api-key|api-key|x-auth-token|private-token|x-goog-api-key|x-amz-security-token|x-access-token|x-vault-token|ocp-apim-subscription-key|x-gitlab-token|x-csrf-token|x-xsrf-token)(?:\\{0,3}["'])?\s{0,8}:\s{0,8}(?:\\{0,3}["'])?([^\s"',;\\]{4,8192}))re",
          true, true),
      cookieHeader(
          R"re((?<![A-Za-z0-9_.])(?:set-cookie|cookie)(?:\\{0,3}["'])?\s{0,8}:[ \t]{0,8}(?:\\{0,3}["'])?([^\r\n"'\\]{1,8192}))re",
          true, true),
      curlCookie(
          R"re((?<![A-Za-z0-9_\-])(?:--cookie|-b)(?:[ \t]{1,8}|=)(?:"([^"\r\n]*=[^"\r\n]*)"|'([^'\r\n]*=[^'\r\n]*)'|([^\s"'=]{0,256}=[^\s"']*)))re",
          false),
      userFlag(
          R"re((?<![A-Za-z0-9_\-])(?:-u|--user|--proxy-user)(?:[ \t]{0,8}|=)["']?[^\s"':]{0,256}:([^\s"']{1,1024}))re",
          false),
      mysqlPassword(
          R"re((?:mysql|mysqldump|mysqladmin|mariadb)\b[^\n|;&]{0,500}?[ \t]-p(?:"([^"\r\n]+)"|'([^'\r\n]+)'|([^\s"';|&]+)))re",
          false),
      sshpassPassword(
          R"re(sshpass\b[^\n|;&]{0,200}?[ \t]-p[ \t]{0,8}(?:"([^"\r\n]+)"|'([^'\r\n]+)'|([^\s"';|&]+)))re",
          false),
      netrcPassword(R"re((?<![A-Za-z0-9_])password[ \t]{1,8}([^\s"']+))re", false),
      secretFlag(
          R"re((?<![A-Za-z0-9_\-])--([A-Za-z][A-Za-z0-9_\-]{0,60})(?:[ \t]{1,8}|=)(?:"([^"\r\n]*)"|'([^'\r\n]*)'|(?!-)([^\s"';|&<>()`]+)))re",
          false),
      signedQuery(
          R"re([?&](sig|signature|x-amz-signature|x-amz-credential|x-amz-security-token|x-goog-signature|x-goog-credential|jwt|code|key|auth|session|sid)=([^&#\s"'\\]{8,}))re",
          true),
      assignment(
          R"re((?<![A-Za-z0-9_.])((?:\\{0,3}["'])?)([A-Za-z_][A-Za-z0-9_.\-]{0,127}+)((?:\\{0,3}["'])?)([ \t]{0,8}(?:===|!==|==|!=|=>|:=|\?\?=|\|\|=|\+=|=|:(?![:/]))[ \t]{0,8}))re",
          false, true),
      bareBearer(R"re((?<![A-Za-z0-9_])bearer[ \t]{1,8}([A-Za-z0-9._~+/\-]{8,}=*))re", true),
      bareBasic(R"re((?<![A-Za-z0-9_])Basic[ \t]{1,8}([A-Za-z0-9+/]{8,8192}={0,2}))re", false),
      variableReference(R"re(^\$(?:\{[A-Za-z_][A-Za-z0-9_]*\}|[A-Za-z_][A-Za-z0-9_]*)$)re", false),
      identifierPath(R"re(^[A-Za-z_][A-Za-z0-9_]*(?:\.[A-Za-z_][A-Za-z0-9_]*)*[?!]?$)re", false),
      secretNameHint(R"re(secret|pass|pwd|pw|token|key|cred|cookie|auth|signature|connection)re",
                     true),
      codeCall(R"re(^[A-Za-z_][A-Za-z0-9_.]*[?!]?[(\[])re", false),
      typeName(R"re(^[A-Z][A-Za-z]*(?:<.*)?[?!]?$)re", false),
      escapedKey(
          R"re("((?:[^"\\\r\n]|\\[^\r\n])++)"[ \t]{0,8}:[ \t]{0,8}"((?:[^"\\\r\n]|\\[^\r\n])++)")re",
          false),
      encodedAuthorization(
          R"re((?<![A-Za-z0-9_])(?:proxy-)?authorization(?:%3a|%3d|=)(?:%20|%09|\+)*(?:(?:bearer|basic|token|digest|apikey|bot|oauth)(?:%20|%09|\+)+)?([A-Za-z0-9._~%\-+/=]{6,8192}))re",
          true),
      markupElement(
          R"re(<([A-Za-z_][A-Za-z0-9_.:\-]{0,127})(?:[ \t][^<>\r\n]{0,1024})?>[ \t]{0,64}([^<\r\n \t]{1,8192})[ \t]{0,64}</\1[ \t]{0,8}>)re",
          false),
      markupTag(R"re(<[A-Za-z][A-Za-z0-9_:\-]{0,63}([ \t][^<>\r\n]{1,4096})>)re", false),
      markupAttribute(
          R"re(([A-Za-z_][A-Za-z0-9_:\-]{0,63})[ \t]{0,8}=[ \t]{0,8}(?:"([^"\r\n]*)"|'([^'\r\n]*)'|([^\s"'<>=`]+)))re",
          false),
      nameThenValue(
          R"re("(?:name|key|parametername|parameterkey|variable|secretname|settingname)"[ \t]{0,8}:[ \t]{0,8}"((?:[^"\\\r\n]|\\[^\r\n])++)"[ \t]{0,8},[ \t]{0,8}"(?:value|parametervalue|secretvalue|settingvalue)"[ \t]{0,8}:[ \t]{0,8}("(?:[^"\\\r\n]|\\[^\r\n])*+"|[^\s,}\]"]{1,8192}))re",
          true),
      valueThenName(
          R"re("(?:value|parametervalue|secretvalue|settingvalue)"[ \t]{0,8}:[ \t]{0,8}("(?:[^"\\\r\n]|\\[^\r\n])*+"|[^\s,}\]"]{1,8192})[ \t]{0,8},[ \t]{0,8}"(?:name|key|parametername|parameterkey|variable|secretname|settingname)"[ \t]{0,8}:[ \t]{0,8}"((?:[^"\\\r\n]|\\[^\r\n])++)")re",
          true) {}

const Patterns &patterns() {
    static const Patterns shared;
    return shared;
}

} // namespace tarnwick::redaction
