// The redactor's patterns, written in the ICU dialect; Pattern translates the constructs
// whose meaning differs in PCRE2.

#include "TarnwickProtocol/Redaction/SecretRedactionDetail.h"

#include <string>

namespace tarnwick::redaction {

// Builds the table of regular expressions that the redaction passes search with. The capture
// groups are a contract with those passes: a step masks either a fixed group or the first group
// that took part, so adding or reordering groups changes what gets replaced. In secretFlag, for
// instance, group 1 is the flag's name and groups 2 to 4 are the double-quoted, single-quoted and
// bare value, so --token='abc' masks group 3. Prefix lengths matter too: search windows open 6
// bytes before "authorization" for "proxy-", 4 before "cookie" for "set-", and 21 before a secret
// header's final "-key" or "-token", the length of "ocp-apim-subscription". A longer prefix needs
// a wider window.
Patterns::Patterns()
    // The BEGIN and END lines of a private key's armour: PEM's of any key kind (its words
    // joined by "+" where a form encoded its spaces), OpenVPN's static keys and SSH2's.
    : pemHeader(
          R"re(-----BEGIN[ +][A-Za-z0-9 _.+\-]{0,40}?(?:PRIVATE|SECRET)[ +]KEY(?:[ +]BLOCK)?-----|-----BEGIN OpenVPN [A-Za-z0-9 \-]{1,40}?-----|---- BEGIN SSH2 [A-Z0-9 ]{0,40}?PRIVATE KEY ----)re",
          false),
      pemFooter(
          R"re(-----END[ +][A-Za-z0-9 _.+\-]{0,40}?(?:PRIVATE|SECRET)[ +]KEY(?:[ +]BLOCK)?-----|-----END OpenVPN [A-Za-z0-9 \-]{1,40}?-----|---- END SSH2 [A-Z0-9 ]{0,40}?PRIVATE KEY ----)re",
          false),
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
          false, true),
      userFlag(
          R"re((?<![A-Za-z0-9_\-])(?:-u|--user|--proxy-user)(?:[ \t]{0,8}|=)["']?[^\s"':]{0,256}:([^\s"']{1,1024}))re",
          false, true),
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

// Gives every step the same compiled set, so a pass pays for searching and not for building some
// thirty expressions again. Callers keep the reference for a whole pass and hand single members to
// the mask helpers, which read groups by number. Unlike the review flag, which each thread has for
// itself, this object is shared between threads, so it is handed out as const and nothing about a
// single redaction may be stored in it.
const Patterns &patterns() {
    // A static inside the function is built on the first call, not at program start, so code that
    // runs during another file's static initialisation still finds it complete. The language makes
    // threads that arrive together wait until one of them has finished the constructor. Should the
    // constructor throw, the object counts as not built and the next call tries again.
    static const Patterns shared;
    // The reference stays valid until static objects are destroyed at exit, so callers need not
    // copy the set.
    return shared;
}

} // namespace tarnwick::redaction
