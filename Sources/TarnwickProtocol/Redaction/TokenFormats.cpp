// Vendor tokens that begin with a literal: each format names the beginnings its tokens can have,
// and is tried only where one of them starts a token. At a position the formats are tried in
// table order and the first that matches wins, so a longer or stricter form of a prefix comes
// before the general one it overlaps.

#include "TarnwickProtocol/Redaction/TokenFormats.h"

#include "TarnwickProtocol/Redaction/LiteralScan.h"
#include "TarnwickProtocol/Redaction/SecretRedaction.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <vector>

namespace tarnwick::redaction {

namespace {

// `leads`: the beginnings of the format's tokens, "|"-separated, each beginning with two ASCII
// letters or a letter and a literal; in them "?" stands for any byte and "#" for an ASCII digit.
// `pattern` is matched where a lead starts a token; its group 1, when it has one, is what is
// replaced, else the whole match. `near`: when set, one of these words must stand before the token
// on its line (a format whose tokens look like other things without it).
struct LeadFormat {
    std::string_view leads, pattern, near = {};
};

constexpr LeadFormat kLeadFormats[] = {
    // GitHub: installation tokens of the newer form, then the classic and fine-grained ones.
    {"ghs_", R"re(ghs_[0-9]+_[A-Za-z0-9_\-]+\.[A-Za-z0-9_\-]+\.[A-Za-z0-9_\-]+)re"},
    {"ghp_|gho_|ghu_|ghs_|ghr_", R"re(gh[pousr]_[A-Za-z0-9]{4,})re"},
    {"github_pat_", R"re(github_pat_[A-Za-z0-9_]{3,})re"},
    // GitLab: the routable forms carry a version and a suffix after dots.
    {"glpat-", R"re(glpat-[A-Za-z0-9_\-]{27,300}(?:\.[0-9a-z]{2})?\.[0-9a-z]{9}(?![0-9a-z]))re"},
    {"glpat-", R"re(glpat-[A-Za-z0-9_\-]{4,})re"},
    {"glrt-", R"re(glrt-t[0-9]_[A-Za-z0-9_\-]{27,300}\.[0-9a-z]{9}(?![0-9a-z]))re"},
    {"gldt-|glrt-|gloas-|glsoat-|glcbt-|glptt-|glft-|glimt-|glagent-",
     R"re(gl(?:dt|rt|oas|soat|cbt|ptt|ft|imt|agent)-[A-Za-z0-9_\-]{16,})re"},
    {"glffct-", R"re(glffct-[A-Za-z0-9_\-]{20,})re"},
    {"GR1348941", R"re(GR1348941[A-Za-z0-9_\-]{20,})re"},
    // Anthropic, then every "sk-" key of the model vendors (OpenAI's project, service and admin
    // keys, OpenRouter, DeepSeek, Langfuse).
    {"sk-", R"re(sk-ant-[A-Za-z0-9_\-]{4,})re"},
    {"sk-", R"re(sk-[A-Za-z0-9_\-]{16,})re"},
    // "sk_": Checkout.com's keys hold a UUID, ElevenLabs' hex; Stripe's (and Paystack's) name
    // their mode.
    {"sk_",
     R"re(sk_(?:test_|sbox_)?[0-9a-fA-F]{8}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{12}(?![A-Za-z0-9]))re",
     "checkout|cko"},
    {"sk_|rk_", R"re([sr]k_(?:live|test)_[A-Za-z0-9]{8,})re"},
    {"sk_prod_|rk_prod_", R"re([sr]k_prod_[A-Za-z0-9]{10,})re"},
    {"sk_", R"re(sk_[a-f0-9]{48}(?![A-Za-z0-9]))re",
     "elevenlabs|eleven_labs|xi-api-key|xi_api_key"},
    {"whsec_", R"re(whsec_[A-Za-z0-9+/]{16,})re"},
    {"pi_", R"re(pi_[A-Za-z0-9]{24}_secret_[A-Za-z0-9]{25}(?![A-Za-z0-9]))re"},
    // AWS access-key identifiers, the other credential identifiers and Bedrock keys.
    {"AKIA|ASIA", R"re((?:AKIA|ASIA)(?:[A-Z0-9]{12,}|(?=[A-Z0-9]{7})[A-Z]*[0-9][A-Z0-9]*))re"},
    {"ABIA|ACCA", R"re((?:ABIA|ACCA)(?=[A-Z]*[0-9])[A-Z0-9]{16}(?![A-Za-z0-9]))re"},
    {"A3T", R"re(A3T[A-Z0-9]{17}(?![A-Za-z0-9]))re"},
    {"ABSK", R"re(ABSK[A-Za-z0-9+/]{109,269}={0,2})re"},
    {"bedrock-api-key-", R"re(bedrock-api-key-YmVkcm9jay5hbWF6b25hd3MuY29t[A-Za-z0-9+/=_%\-]*)re"},
    {"amzn.mws.",
     R"re(amzn\.mws\.[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}(?![0-9a-f]))re"},
    {"da2-", R"re(da2-[a-z0-9]{26}(?![A-Za-z0-9]))re"},
    // Google: API keys, OAuth access and refresh tokens and client secrets, reCAPTCHA secrets,
    // Firebase server keys.
    {"AIza", R"re(AIza[A-Za-z0-9_\-]{4,})re"},
    {"ya29.", R"re(ya29\.[A-Za-z0-9_\-]{16,})re"},
    {"GOCSPX-", R"re(GOCSPX-[A-Za-z0-9_\-]{16,})re"},
    {"APA91b", R"re((?<=[A-Za-z0-9_\-]{11}:)APA91b[A-Za-z0-9_\-]{134})re"},
    // Microsoft: Entra refresh tokens, Service Bus and Event Hubs shared secrets, API
    // Management's repository password, Teams webhooks.
    {"SharedSecretValue", R"re(SharedSecretValue[ \t]{0,8}=[ \t]{0,8}([^;\s"']{8,}))re"},
    {"git&", R"re(git&[0-9]{12}&[A-Za-z0-9+/]{86}==)re", "azure-api|apim"},
    {"webhook.office.com/", R"re(webhook\.office\.com/webhookb2/([A-Za-z0-9@/\-]{8,}))re"},
    {"outlook.office.com/", R"re(outlook\.office\.com/webhook/([A-Za-z0-9@/\-]{8,}))re"},
    // Slack: tokens, session tokens and cookies, app-level tokens.
    {"xox", R"re(xox[abeoprs]-[A-Za-z0-9\-]{4,})re"},
    {"xox", R"re(xox[cd]-[A-Za-z0-9%\-]{20,})re"},
    {"xapp-", R"re(xapp-[A-Za-z0-9\-]{16,})re"},
    // Package registries.
    {"npm_", R"re(npm_[A-Za-z0-9]{20,}(?![A-Za-z0-9_]))re"},
    {"pypi-", R"re(pypi-[A-Za-z0-9_\-]{32,})re"},
    {"oy2", R"re(oy2[a-z0-9]{43}(?![a-z0-9]))re"},
    {"cio", R"re(cio(?=[A-Za-z]*[0-9])[A-Za-z0-9]{32}(?![A-Za-z0-9]))re"},
    {"CLOJARS_", R"re(CLOJARS_[A-Za-z0-9]{60}(?![A-Za-z0-9]))re"},
    {"AKCp", R"re(AKCp[A-Za-z0-9_\-]{64,80}(?![A-Za-z0-9_\-]))re"},
    {"cmVmdGtu", R"re(cmVmdGtu[A-Za-z0-9]{56}(?![A-Za-z0-9]))re"},
    {"AP", R"re(AP[0-9A-F][A-Za-z0-9]{8,})re", "jfrog|artifactory"},
    // Model vendors.
    {"hf_", R"re(hf_[A-Za-z0-9]{24,})re"},
    {"xai", R"re(xai-[A-Za-z0-9_]{80}(?![A-Za-z0-9_]))re"},
    {"r8", R"re(r8_[A-Za-z0-9_\-]{37}(?![A-Za-z0-9_\-]))re"},
    {"gsk|lin_api|pplx|r8|xai", R"re((?:gsk|lin_api|pplx|r8|xai)[_\-][A-Za-z0-9]{24,})re"},
    {"nvapi-", R"re(nvapi-[A-Za-z0-9_\-]{64}(?![A-Za-z0-9_\-]))re"},
    {"tvly-", R"re(tvly-(?:[a-z]{3,4}-)?[A-Za-z0-9]{32,})re"},
    {"jina_", R"re(jina_[A-Za-z0-9]{60}(?![A-Za-z0-9]))re"},
    {"fc-", R"re(fc-[a-f0-9]{32}(?![A-Za-z0-9]))re"},
    {"SG.", R"re(SG\.[A-Za-z0-9_\-]{16,}\.[A-Za-z0-9_\-]{16,})re"},
    {"SK", R"re(SK[0-9a-f]{32})re"},
    // Clouds and hosts.
    {"dop_v1_|doo_v1_|dor_v1_", R"re(do[por]_v1_[0-9a-f]{40,})re"},
    {"LTAI", R"re(LTAI[A-Za-z0-9]{12,20}(?![A-Za-z0-9]))re"},
    {"AKID", R"re(AKID[A-Za-z0-9]{32}(?![A-Za-z0-9]))re"},
    {"cfut_|cfat_|cfk_", R"re(cf(?:ut|at|k)_[A-Za-z0-9]{40}[0-9a-f]{8}(?![A-Za-z0-9]))re"},
    {"v1.0-", R"re(v1\.0-(?:[a-f0-9]{24}-[a-f0-9]{146}|[A-Za-z0-9\-]{171})(?![A-Za-z0-9\-]))re"},
    {"SCW", R"re(SCW(?=[A-Z]*[0-9])[A-Z0-9]{17}(?![A-Za-z0-9]))re"},
    {"AQVN", R"re(AQVN[A-Za-z0-9_\-]{35,38}(?![A-Za-z0-9_\-]))re", "yandex"},
    {"t1.", R"re(t1\.[A-Za-z0-9_\-]{8,}={0,2}\.[A-Za-z0-9_\-]{86}={0,2})re"},
    {"YC", R"re(YC[A-Za-z0-9_\-]{38}(?![A-Za-z0-9_\-]))re", "yandex"},
    {"y0_|y1_|y2_|y3_", R"re(y[0-3]_[A-Za-z0-9_\-]{55}(?![A-Za-z0-9_\-]))re"},
    {"fm#", R"re(fm[0-9][a-z]?_[A-Za-z0-9+/=,_\-]{100,})re"},
    {"fo1_", R"re(fo1_[A-Za-z0-9_\-]{43}(?![A-Za-z0-9_\-]))re"},
    {"vcp_|vci_|vck_|vca_|vcr_", R"re(vc[pikar]_[A-Za-z0-9]{20,60}(?![A-Za-z0-9]))re"},
    {"ddp_|ddw_", R"re(dd[pw]_[A-Za-z0-9]{36}(?![A-Za-z0-9]))re"},
    {"shp", R"re(shp(?:at|ca|pa|ss)_[0-9A-Fa-f]{32,})re"},
    {"atkn_", R"re(atkn_[a-f0-9]{64}(?![A-Za-z0-9]))re"},
    {"prtapi_", R"re(prtapi_[a-f0-9]{32}(?![A-Za-z0-9]))re"},
    // Databases and data platforms.
    {"sbp_", R"re(sbp_[a-z0-9]{40}(?![a-z0-9]))re"},
    {"sbp_", R"re(sbp_[0-9a-f]{32,})re"},
    {"mdb_sa_sk_", R"re(mdb_sa_sk_[A-Za-z0-9_\-]{40}(?![A-Za-z0-9_\-]))re"},
    // Netlify's personal tokens, then the hexadecimal pair of the same stems.
    {"nfp_", R"re(nfp_[A-Za-z0-9_]{36,})re"},
    {"nfp_|nfc_", R"re(nf[pc]_[0-9A-Fa-f]{16,})re"},
    // JSON Web Tokens, also of pretty-printed JSON; Grafana's older keys are base64 JSON alone.
    {"eyJ", R"re(eyJ[A-Za-z0-9_\-]{4,}\.[A-Za-z0-9_\-]{2,}\.[A-Za-z0-9_\-]*)re"},
    {"ewog|ewoi", R"re(ewo[gi][A-Za-z0-9_\-]{4,}\.[A-Za-z0-9_\-]{2,}\.[A-Za-z0-9_\-]*)re"},
    {"eyJrIjoi", R"re(eyJrIjoi[A-Za-z0-9+/=]{48,})re"},
    // Further vendors' documented formats.
    {"dckr_pat_|dckr_oat_", R"re(dckr_(?:pat|oat)_[A-Za-z0-9_\-]{20,})re"},
    {"hvs.|hvb.|hvr.", R"re(hv[sbr]\.[A-Za-z0-9_\-]{24,})re"},
    {"AGE-SECRET-KEY-", R"re(AGE-SECRET-KEY-(?:PQ-)?1[QPZRY9X8GF2TVDW0S3JN54KHCE6MUA7L]{58,})re"},
    {"glsa_", R"re(glsa_[A-Za-z0-9]{32}_[A-Fa-f0-9]{8})re"},
    {"glc_", R"re(glc_[A-Za-z0-9+/]{32,}={0,2})re"},
    {"NRAK-|NRAA-|NRII-|NRJS-|NRIQ-|NRRA-|NRBR-",
     R"re(NR(?:AK|AA|II|JS|IQ|RA|BR)-[A-Za-z0-9_\-]{19,})re"},
    {"PMAK-", R"re(PMAK-[A-Za-z0-9]{24}-[A-Za-z0-9]{34})re"},
    {"dp.",
     R"re(dp\.(?:pt|st(?:\.[A-Za-z0-9_\-]{1,40})?|sa|said|ct|scim|audit)\.[A-Za-z0-9]{40,})re"},
    {"pul-", R"re(pul-[a-f0-9]{40})re"},
    {"sntryu_|sntrys_", R"re(sntry[us]_[A-Za-z0-9+/=_\-]{40,})re"},
    {"dapi", R"re(dapi[a-f0-9]{32}(?:-[0-9]+)?)re"},
    {"sq0atp-|sq0csp-", R"re(sq0(?:atp|csp)-[A-Za-z0-9_\-]{22,})re"},
    {"sandbox-sq0csp-", R"re(sandbox-sq0csp-[A-Za-z0-9_\-]{22,})re"},
    {"EAAA", R"re(EAAA(?=[A-Za-z_+=\-]*[0-9])[A-Za-z0-9_+=\-]{22,60}(?![A-Za-z0-9_+=\-]))re"},
    {"figd_", R"re(figd_[A-Za-z0-9_\-]{32,})re"},
    {"CFPAT-", R"re(CFPAT-[A-Za-z0-9_\-]{43})re"},
    {"dt0", R"re(dt0[a-z][0-9]{2}\.[A-Z0-9]{24}\.[A-Z0-9]{64})re"},
    {"pat??????????????.", R"re(pat[A-Za-z0-9]{14}\.[a-f0-9]{64})re"},
    {"tskey-", R"re(tskey-[a-z]+-[A-Za-z0-9]+-[A-Za-z0-9]{16,})re"},
    {"sb_secret_", R"re(sb_secret_[A-Za-z0-9_\-]{16,})re"},
    {"ops_", R"re(ops_eyJ[A-Za-z0-9+/=_\-]{40,})re"},
    {"rubygems_", R"re(rubygems_[a-f0-9]{48})re"},
    {"api_org_", R"re(api_org_[A-Za-z0-9]{34})re"},
    {"lsv2_", R"re(lsv2_(?:pt|sk)_[a-f0-9]{32}_[a-f0-9]{10})re"},
    {"shippo_", R"re(shippo_(?:live|test)_[a-f0-9]{40})re"},
    {"pscale_", R"re(pscale_(?:tkn|pw|oauth)_[A-Za-z0-9_.=\-]{32,})re"},
    {"squ_|sqp_|sqa_", R"re(sq[upa]_[a-f0-9]{40})re"},
    {"sqco_", R"re(sqco_[A-Za-z0-9]{59}(?![A-Za-z0-9]))re"},
    {"bkua_", R"re(bkua_[a-z0-9]{40})re"},
    {"sk.", R"re(sk\.eyJ[A-Za-z0-9_\-]{20,}\.[A-Za-z0-9_\-]{20,})re"},
    {"xoxe.", R"re(xoxe\.xox[bp]-[A-Za-z0-9\-]{16,})re"},
    {"pcsk_", R"re(pcsk_[A-Za-z0-9_]{40,})re"},
    {"ATATT3", R"re(ATATT3[A-Za-z0-9_\-=]{32,})re"},
    {"ATCTT3xFfG", R"re(ATCTT3xFfG[A-Za-z0-9+/=_\-]{32,})re"},
    {"ATBB", R"re(ATBB[A-Za-z0-9_=\-]{32,})re"},
    {"ntn_", R"re(ntn_[A-Za-z0-9]{40,})re"},
    {"HRKU-", R"re(HRKU-[A-Za-z0-9_\-]{20,})re"},
    {"CCIPAT_|CCIPRJ_", R"re(CCIP(?:AT|RJ)_[A-Za-z0-9_]{30,})re"},
    {"access_token$", R"re(access_token\$(?:production|sandbox)\$[a-z0-9]{16}\$[a-f0-9]{32})re"},
    {"access-",
     R"re(access-(?:sandbox|development|production)-[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12})re",
     "plaid"},
    {"rzp_", R"re(rzp_(?:live|test)_[A-Za-z0-9]{14}(?![A-Za-z0-9]))re"},
    {"FLWSECK_TEST-", R"re(FLWSECK_TEST-[a-hA-H0-9]{32}-X)re"},
    {"FLWSECK_TEST-", R"re(FLWSECK_TEST-[a-hA-H0-9]{12}(?![A-Za-z0-9]))re"},
    {"FLWSECK-", R"re(FLWSECK-[0-9a-z]{32}-X)re"},
    {"live_", R"re(live_[0-9]{8,12}_[A-Za-z0-9]{30,36}(?![A-Za-z0-9]))re"},
    {"live_", R"re(live_[A-Za-z0-9_=\-]{40}(?![A-Za-z0-9_=\-]))re", "gocardless"},
    {"live_|test_", R"re((?:live|test)_[a-f0-9]{35}(?![A-Za-z0-9]))re", "lob"},
    {"duffel_", R"re(duffel_(?:live|test)_[A-Za-z0-9_=\-]{43})re"},
    {"EZAK|EZTK", R"re(EZ[AT]K[A-Za-z0-9]{54}(?![A-Za-z0-9]))re"},
    {"ramp_", R"re(ramp_(?:id_[A-Za-z0-9]{40}|sec_[A-Za-z0-9]{48})(?![A-Za-z0-9]))re"},
    // Mail and messaging.
    {"key-", R"re(key-(?=[a-z]*[0-9])[a-z0-9]{32}(?![A-Za-z0-9]))re"},
    {"pubkey-", R"re(pubkey-[a-f0-9]{32}(?![A-Za-z0-9]))re", "mailgun"},
    {"xkeysib-", R"re(xkeysib-[a-f0-9]{64}-[A-Za-z0-9]{16}(?![A-Za-z0-9]))re"},
    {"re_", R"re(re_(?=[A-Za-z_]*[0-9])[A-Za-z0-9]{8}_[A-Za-z0-9]{24}(?![A-Za-z0-9_]))re"},
    {"KEY", R"re(KEY[A-Za-z0-9_\-]{55}(?![A-Za-z0-9_\-]))re", "telnyx"},
    {"hooks.zapier.com/", R"re(hooks\.zapier\.com/hooks/catch/([0-9]+/[A-Za-z0-9]+))re"},
    // Observability, CI and developer tools.
    {"px-", R"re(px-(?:api|dep)-[a-f0-9]{8}-[a-f0-9]{4}-[a-f0-9]{4}-[a-f0-9]{4}-[a-f0-9]{12})re"},
    {"phx_", R"re(phx_[A-Za-z0-9_]{43,48}(?![A-Za-z0-9_]))re"},
    {"sgp_", R"re(sgp_(?:[a-fA-F0-9]{16}_|local_)?[A-Za-z0-9]{40,64}(?![A-Za-z0-9]))re"},
    {"api-|sdk-",
     R"re((?:api|sdk)-[a-z0-9]{8}-[a-z0-9]{4}-4[a-z0-9]{3}-[a-z0-9]{4}-[a-z0-9]{12}(?![A-Za-z0-9]))re"},
    {"rootly_", R"re(rootly_[a-f0-9]{64}(?![A-Za-z0-9]))re"},
    {"pat.|sat.",
     R"re((?:pat|sat)\.[A-Za-z0-9_\-]{22}\.[A-Za-z0-9]{24}\.[A-Za-z0-9]{20}(?![A-Za-z0-9]))re"},
    {"API-", R"re(API-(?=[A-Z]*[0-9])[A-Z0-9]{26,34}(?![A-Za-z0-9]))re"},
    {"A3-",
     R"re(A3-[A-Z0-9]{6}-(?:[A-Z0-9]{11}|[A-Z0-9]{6}-[A-Z0-9]{5})-[A-Z0-9]{5}-[A-Z0-9]{5}-[A-Z0-9]{5})re"},
    {"slk_", R"re(slk_[a-f0-9]{64}(?![A-Za-z0-9]))re"},
    {"ico-", R"re(ico-(?=[A-Za-z]*[0-9])[A-Za-z0-9]{32}(?![A-Za-z0-9]))re"},
    {"pk_", R"re(pk_[0-9]{7,9}_[0-9A-Z]{32}(?![A-Za-z0-9]))re"},
    {"pat-na|pat-eu",
     R"re(pat-(?:na|eu)[0-9]-[A-Za-z0-9]{8}-[A-Za-z0-9]{4}-[A-Za-z0-9]{4}-[A-Za-z0-9]{4}-[A-Za-z0-9]{12})re"},
    {"tfp_", R"re(tfp_[A-Za-z0-9_=\-]{40,59}(?![A-Za-z0-9_=\-]))re"},
    {"fio-u-", R"re(fio-u-[A-Za-z0-9_=\-]{64}(?![A-Za-z0-9_=\-]))re"},
    {"rdme_", R"re(rdme_[a-z0-9]{70}(?![A-Za-z0-9]))re"},
    {"pnu_", R"re(pnu_[A-Za-z0-9]{36}(?![A-Za-z0-9]))re"},
    {"aio_", R"re(aio_[A-Za-z0-9]{28}(?![A-Za-z0-9]))re"},
    {"sl.", R"re(sl\.(?:u\.)?[A-Za-z0-9_\-]{130,})re"},
    // Social networks.
    {"AAAAAAAAAAAAAAAAAAAAAA", R"re(A{22}[A-Za-z0-9%]{80,100})re", "twitter|bearer"},
    {"EAAC|EAAM", R"re(EAA[CM][A-Za-z0-9]{100,})re"},
    // Infrastructure.
    {"sha256~", R"re(sha256~[A-Za-z0-9_\-]{43}(?![A-Za-z0-9_\-]))re"},
    {"SWMTKN-", R"re(SWMTKN-[0-9]-[0-9a-z]{50}-[0-9a-z]{25}(?![0-9a-z]))re"},
    {"BUNDLE_",
     R"re(BUNDLE_(?:GEMS|ENTERPRISE)__CONTRIBSYS__COM["']?[ \t]{0,8}[:=][ \t]{0,8}["']?([a-f0-9]{8}:[a-f0-9]{8}))re"},
    {"waka_", R"re(waka_(?:tok|ref|sec)_[A-Za-z0-9]{80}(?![A-Za-z0-9]))re"},
    {"infura.io/v3/", R"re(infura\.io/v3/([A-Za-z0-9_]{32})(?![A-Za-z0-9_]))re"},
    {"django-insecure-", R"re(django-insecure-[a-z0-9!@#$%^&*()_=+\-]{50})re"},
    {"PrivateKey|PresharedKey",
     R"re((?:PrivateKey|PresharedKey)[ \t]{0,8}=[ \t]{0,8}([A-Za-z0-9+/]{43}=))re"},
};

constexpr std::size_t kFormatCount = std::size(kLeadFormats);

constexpr bool leadsBeginWithLetters() {
    for (const auto &format : kLeadFormats) {
        std::string_view rest = format.leads;
        while (true) {
            const auto lead = rest.substr(0, rest.find('|'));
            const char c = lead.empty() ? '\0' : lead[0];
            if (lead.size() < 2 || !((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) ||
                lead[1] == '?' || lead[1] == '#')
                return false;
            if (lead.size() == rest.size())
                break;
            rest.remove_prefix(lead.size() + 1);
        }
    }
    return true;
}
static_assert(leadsBeginWithLetters());

// Calls `each` with every "|"-separated part of `list`.
template <typename Each> void eachPart(std::string_view list, Each &&each) {
    while (!list.empty()) {
        const auto bar = list.find('|');
        each(list.substr(0, bar));
        if (bar == std::string_view::npos)
            break;
        list.remove_prefix(bar + 1);
    }
}

bool leadByteMatches(char lead, char c) {
    if (lead == '?')
        return true;
    if (lead == '#')
        return c >= '0' && c <= '9';
    return lead == c;
}

bool startsWithLead(std::string_view text, std::string_view lead) {
    if (text.size() < lead.size())
        return false;
    for (std::size_t k = 0; k < lead.size(); ++k)
        if (!leadByteMatches(lead[k], text[k]))
            return false;
    return true;
}

// The leads bucketed by their first two bytes, so that one sweep over the text finds every
// candidate without a separate search for each; within a bucket in table order.
struct LeadIndex {
    struct Entry {
        std::uint16_t format;
        std::string_view lead;
        // The literal bytes among the lead's first four, to compare at once: most words that
        // begin like a lead part from it within them.
        std::uint32_t head = 0, headMask = 0;
        bool startsText(std::string_view text) const {
            if (text.size() >= 4) {
                std::uint32_t four;
                std::memcpy(&four, text.data(), 4);
                if ((four & headMask) != head)
                    return false;
            }
            return startsWithLead(text, lead);
        }
    };
    std::array<std::uint64_t, 65536 / 64> pairs{}; // which first two bytes begin a lead
    // Which first and third bytes do, and which first two bytes begin a lead of two bytes (to
    // which any third byte belongs): most words that begin like a lead part from it there.
    std::array<std::uint64_t, 65536 / 64> thirds{}, shortPairs{};
    std::array<std::uint32_t, 65536> first{}; // the bucket's first entry
    std::array<std::uint16_t, 65536> count{};
    std::vector<Entry> entries;

    static unsigned key(char a, char b) {
        return static_cast<unsigned>(static_cast<unsigned char>(a)) << 8 |
               static_cast<unsigned char>(b);
    }
    LeadIndex() {
        std::vector<std::vector<Entry>> buckets(65536);
        for (std::size_t f = 0; f < kFormatCount; ++f)
            eachPart(kLeadFormats[f].leads, [&](std::string_view lead) {
                Entry entry{static_cast<std::uint16_t>(f), lead};
                std::array<unsigned char, 4> head{}, mask{};
                for (std::size_t k = 0; k < 4 && k < lead.size(); ++k)
                    if (lead[k] != '?' && lead[k] != '#') {
                        head[k] = static_cast<unsigned char>(lead[k]);
                        mask[k] = 0xFF;
                    }
                std::memcpy(&entry.head, head.data(), 4);
                std::memcpy(&entry.headMask, mask.data(), 4);
                buckets[key(lead[0], lead[1])].push_back(entry);
                if (lead.size() == 2 || lead[2] == '?')
                    set(shortPairs, key(lead[0], lead[1]));
                else if (lead[2] == '#')
                    for (char d = '0'; d <= '9'; ++d)
                        set(thirds, key(lead[0], d));
                else
                    set(thirds, key(lead[0], lead[2]));
            });
        for (unsigned k = 0; k < buckets.size(); ++k) {
            if (buckets[k].empty())
                continue;
            first[k] = static_cast<std::uint32_t>(entries.size());
            count[k] = static_cast<std::uint16_t>(buckets[k].size());
            set(pairs, k);
            entries.insert(entries.end(), buckets[k].begin(), buckets[k].end());
        }
    }
    static void set(std::array<std::uint64_t, 65536 / 64> &bits, unsigned k) {
        bits[k / 64] |= std::uint64_t{1} << (k % 64);
    }
    static bool test(const std::array<std::uint64_t, 65536 / 64> &bits, unsigned k) {
        return (bits[k / 64] >> (k % 64)) & 1;
    }
    // Whether a lead may begin with the bytes at `p`.
    bool mayBegin(std::string_view text, std::size_t p) const {
        const auto k = key(text[p], text[p + 1]);
        if (!test(pairs, k))
            return false;
        return p + 2 >= text.size() || test(shortPairs, k) ||
               test(thirds, key(text[p], text[p + 2]));
    }
};

const LeadIndex &leadIndex() {
    static const LeadIndex index;
    return index;
}

// Each format's pattern, compiled the first time a lead of it stands in a text.
const Pattern &formatPattern(std::size_t f) {
    static LazyPatterns<kFormatCount> patterns;
    return patterns.at(f, [f] { return kLeadFormats[f].pattern; });
}

bool isASCIIWordByte(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// Whether a word may begin after this byte: not inside a run of letters and digits (where a
// vendor's short name would be a chance part of a hash or of base64).
bool startsWord(char before) {
    return !isASCIIWordByte(before) || before == '_';
}

#ifdef TARNWICK_WIDE_SWEEPS
// The vector test of redactProviderTokens below, thirty-two bytes at a time from `p` (at least
// 2); where it stopped.
// One bit for each of thirty-two bytes that may stand in a token's first eight: a letter, a
// digit or one of "_.-~&$%+/=".
[[gnu::target("avx2")]] std::uint64_t tokenBytes32(const char *at) {
    Bytes32 c;
    std::memcpy(&c, at, sizeof c);
    const Signed32 letter = static_cast<Bytes32>((c | 0x20) - 'a') < 26;
    // "$%&" and "+", "-./" with the digits, and "=" and "~" and "_".
    const Signed32 signs = (static_cast<Bytes32>(c - '$') < 3) | (c == '+') |
                           (static_cast<Bytes32>(c - '-') < 13) | (c == '=') | (c == '_') |
                           (c == '~');
    return static_cast<unsigned>(__builtin_ia32_pmovmskb256(letter | signs));
}

template <typename Consider>
[[gnu::target("avx2")]] std::size_t wordStarts32(std::string_view text, std::size_t p,
                                                 Consider &consider) {
    const std::size_t n = text.size();
    // Every token's first eight bytes are token bytes: most words are shorter, and are passed.
    std::uint64_t tokenHere = p + 32 <= n ? tokenBytes32(text.data() + p) : 0;
    for (; p + 32 <= n; p += 32) {
        Bytes32 cur, prev, prev2;
        std::memcpy(&cur, text.data() + p, sizeof cur);
        std::memcpy(&prev, text.data() + p - 1, sizeof prev);
        std::memcpy(&prev2, text.data() + p - 2, sizeof prev2);
        const Bytes32 prevLower = prev | 0x20;
        const Signed32 word = (static_cast<Bytes32>(prevLower - 'a') < 26) |
                              (static_cast<Bytes32>(prev - '0') < 10) | (prev == '_') |
                              (prev == '-');
        const Signed32 escaped = (prev2 == '\\') & ((prev == 'n') | (prev == 'r') | (prev == 't'));
        const Signed32 letter = static_cast<Bytes32>((cur | 0x20) - 'a') < 26;
        const Signed32 starts = (~word | escaped) & letter;
        // Bit k: the eight bytes from p + k on are token bytes (past the text: none are).
        const std::uint64_t tokenNext = p + 64 <= n ? tokenBytes32(text.data() + p + 32) : 0;
        std::uint64_t eight = tokenHere | tokenNext << 32;
        eight &= eight >> 1;
        eight &= eight >> 2;
        eight &= eight >> 4;
        tokenHere = tokenNext;
        for (auto bits = static_cast<unsigned>(__builtin_ia32_pmovmskb256(starts)) &
                         static_cast<unsigned>(eight);
             bits; bits &= bits - 1)
            consider(p + static_cast<std::size_t>(__builtin_ctz(bits)));
    }
    return p;
}
#endif

} // namespace

bool isTokenStart(std::string_view text, std::size_t p) {
    if (p == 0)
        return true;
    const char before = text[p - 1];
    if (!isASCIIWordByte(before) && before != '-')
        return true;
    return p >= 2 && text[p - 2] == '\\' && (before == 'n' || before == 'r' || before == 't');
}

bool wordStandsBefore(std::string_view text, std::size_t at, std::string_view words) {
    std::size_t from = at > 128 ? at - 128 : 0;
    if (const auto *feed = static_cast<const char *>(memrchr(text.data() + from, '\n', at - from)))
        from = static_cast<std::size_t>(feed - text.data()) + 1;
    // The window in lower case, then each word searched in it.
    char lower[128];
    const std::size_t length = at - from;
    for (std::size_t k = 0; k < length; ++k)
        lower[k] = asciiLower(text[from + k]);
    const std::string_view window(lower, length);
    bool found = false;
    eachPart(words, [&](std::string_view word) {
        for (auto i = window.find(word); !found && i != std::string_view::npos;
             i = window.find(word, i + 1))
            found = from + i == 0 || startsWord(text[from + i - 1]);
    });
    return found;
}

Edit redactProviderTokens(std::string_view text) {
    const auto &index = leadIndex();
    std::vector<std::size_t> candidates;
    const std::size_t n = text.size();
    const auto consider = [&](std::size_t p) {
        if (p + 1 >= n)
            return;
        if (!index.mayBegin(text, p))
            return;
        const auto k = LeadIndex::key(text[p], text[p + 1]);
        const auto rest = text.substr(p);
        for (std::uint32_t i = index.first[k]; i < index.first[k] + index.count[k]; ++i)
            if (index.entries[i].startsText(rest)) {
                if (isTokenStart(text, p))
                    candidates.push_back(p);
                return;
            }
    };
    // Every lead begins with a letter, and a token starts only where isTokenStart allows: the
    // vector test marks exactly the bytes that stand there, and only those are looked up.
    std::size_t p = 0;
    for (; p < 2 && p < n; ++p)
        consider(p);
#ifdef TARNWICK_WIDE_SWEEPS
    if (hasAVX2() && p == 2)
        p = wordStarts32(text, p, consider);
#endif
    for (; p + 16 <= n; p += 16) {
        const Bytes16 cur = load16(text.data() + p);
        const Bytes16 prev = load16(text.data() + p - 1);
        const Bytes16 prev2 = load16(text.data() + p - 2);
        const Bytes16 prevLower = prev | 0x20;
        const auto word = static_cast<Bytes16>((static_cast<Bytes16>(prevLower - 'a') < 26) |
                                               (static_cast<Bytes16>(prev - '0') < 10) |
                                               (prev == '_') | (prev == '-'));
        const auto escaped =
            static_cast<Bytes16>((prev2 == '\\') & ((prev == 'n') | (prev == 'r') | (prev == 't')));
        const auto letter = static_cast<Bytes16>(static_cast<Bytes16>((cur | 0x20) - 'a') < 26);
        const Bytes16 starts = (~word | escaped) & letter;
        for (unsigned bits = bitsOf(starts); bits; bits &= bits - 1)
            consider(p + static_cast<std::size_t>(__builtin_ctz(bits)));
    }
    for (; p < n; ++p)
        consider(p);

    std::vector<Range> tokens;
    std::size_t cursor = 0;
    Match m(8);
    for (const auto at : candidates) {
        if (at < cursor)
            continue;
        const auto k = LeadIndex::key(text[at], text[at + 1]);
        const auto rest = text.substr(at);
        std::size_t tried = kFormatCount;
        for (std::uint32_t i = index.first[k]; i < index.first[k] + index.count[k]; ++i) {
            const auto &entry = index.entries[i];
            if (entry.format == tried || !entry.startsText(rest))
                continue;
            tried = entry.format;
            const auto &format = kLeadFormats[entry.format];
            const Pattern &pattern = formatPattern(entry.format);
            if (!pattern.find(text, at, m, true))
                continue;
            if (!format.near.empty() && !wordStandsBefore(text, at, format.near))
                continue;
            const auto whole = *m.group(0);
            const auto secret = pattern.captureCount() > 0 ? m.group(1) : whole;
            if (secret && secret->first < secret->second)
                tokens.push_back(*secret);
            cursor = whole.second;
            break;
        }
    }
    return {std::move(tokens), SecretRedactor::marker};
}

} // namespace tarnwick::redaction
