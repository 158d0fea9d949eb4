// Plants known secrets between pieces of fuzzer-made text and checks that none of them
// survives redaction, that redaction settles, and that nothing crashes on any input.

#include "TarnwickProtocol/Core/CanonicalJSON.h"
#include "TarnwickProtocol/Redaction/SecretRedaction.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

struct Plant {
    std::string_view before; // context that makes the secret recognisable
    std::string_view secret; // must not appear in the output
    std::string_view after;
};

constexpr Plant kPlants[] = {
    {"", "ghp_Q7mVx2LkP9sWd4Rt8Yh3Nc6Jb1Ze5Ug0Fa7i", ""},
    {"", "AKIAQ7MVX2LKP9SWD4RT", ""},
    {"", "sk-ant-api03-Q7mVx2LkP9sWd4Rt8Yh3Nc6Jb1", ""},
    {"", "xoxb-482910-Q7mVx2LkP9sWd4Rt", ""},
    {"", "glpat-Q7mVx2LkP9sWd4Rt8Yh3", ""},
    {"password=", "Zq8fLm2vR4tY", ""},
    {"Authorization: Bearer ", "a1b2c3d4e5f6g7h8", ""},
    {"https://deploy:", "S3cr3tPw9xQ", "@example.com/repo.git"},
    {"-----BEGIN RSA PRIVATE KEY-----\n",
     "MIIEowIBAAKCAQEAu1SU1LfVLPHCozMxH2Mo4lgOEePzNm0tRgeLezV6ffAt0gunVTLw7",
     "\n-----END RSA PRIVATE KEY-----"},
    // The same block commented out line by line.
    {"# -----BEGIN EC PRIVATE KEY-----\n# ",
     "MHcCAQEEIBkg4LVWM9nuwNSk3yByxZpYRTBnVJk5oO/GLQ9JrSgRoAoGCCqGSM49",
     "\n# -----END EC PRIVATE KEY-----"},
    // Other armours, escapes and encodings.
    {"---- BEGIN SSH2 PRIVATE KEY ----\nSubject: deploy\n",
     "P2/56wAAA+8AAAA3aWYtbW9kbntzaWdue3JzYS1wa2NzMS1zaGEx", "\n---- END SSH2 PRIVATE KEY ----"},
    {"Private-Lines: 1\n", "AAAAIHx0c2VjcmV0LWtleS1ieXRlcy0xMjM0", "\nPrivate-MAC: 00"},
    {"{\"kty\":\"EC\",\"d\":\"", "jpsQnnGQmLYBIffH1136cspYG60iY7X1fCE9", "\"}"},
    {"-----BEGIN PRIVATE KEY-----&#10;",
     "MIIEvQIBADANBgkqhkiG9w0BAQEFAASCBKcwggSjAgEAAoIBAQC7VJTUt9Us8cKj",
     "&#10;-----END PRIVATE KEY-----"},
    {"next=%2Fhome%3Faccess_token%3D", "dckr_pat_2Yb7Tq9XkLm4Np8Rs6Vw1Za3Ce5", "&x=1"},
    {"https:\\/\\/deploy:", "S3cr3tTok9q", "@host\\/x"},
    {"AUTH PLAIN ", "AGJvYgBacThmTG0ydlI0dFk=", ""},
    {"", "eyJwYXNzd29yZCI6ICJacThmTG0ydlI0dFkifQ==", ""},
    // Values a name marks by the structure around them.
    {"password: |\n  ", "Kq7wLm2xR9tZ", "\nuser: bob"},
    {"{\"password\":[\"", "Vb3nQx8cM1pL", "\"]}"},
    {"keytool -list -storepass ", "Hd5rTy2kW8sN", " -v"},
    // Commands behind a prompt, and names that mark a value in code, SQL and data.
    {"$ docker login -u me -p ", "Wq4rTz8mK2xP", " registry"},
    {"os.environ[\"DB_PASSWORD\"] = \"", "Pn6sVb3yH9cD", "\""},
    {"CREATE USER bob IDENTIFIED BY '", "Lc2gXw7rN5mB", "';"},
    {"{\"key\":\"password\",\"val\":\"", "Ty8kQm3vZ6pR", "\"}"},
    {"kind: Secret\ndata:\n  any: ", "Gd5hJw2sX8nC", "\n"},
    {"app-1  | -----BEGIN PRIVATE KEY-----\napp-1  | ",
     "MIIEvQIBADANBgkqhkiG9w0BAQEFAASCBKcwggSjAgEAAoIBAQC7VJTUt9Us8cKj",
     "\napp-1  | -----END PRIVATE KEY-----"},
    // "password" in fullwidth letters.
    {"\xEF\xBD\x90\xEF\xBD\x81\xEF\xBD\x93\xEF\xBD\x93\xEF\xBD\x97\xEF\xBD\x8F\xEF\xBD\x92"
     "\xEF\xBD\x84=",
     "Jm4fGh9pX2wQ", ""},
};

std::size_t count(std::string_view haystack, std::string_view needle) {
    std::size_t n = 0;
    for (auto at = haystack.find(needle); at != haystack.npos; at = haystack.find(needle, at + 1))
        ++n;
    return n;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char *>(data), size);

    // Any input: no crash, and the output is a fixed point.
    const auto plain = tarnwick::SecretRedactor::redact(input);
    if (tarnwick::SecretRedactor::redact(plain) != plain)
        std::abort();
    (void)tarnwick::SecretRedactor::maskForReview(input);
    if (auto json = tarnwick::JSONValue::parse(input))
        (void)tarnwick::SecretRedactor::redactJSON(*json);

    if (size < 2)
        return 0;
    // The first byte picks which secrets to plant; the rest is cut into pieces around them.
    const unsigned choice = data[0];
    const std::string_view text = input.substr(1);
    std::string planted;
    constexpr std::size_t kPlantCount = sizeof kPlants / sizeof kPlants[0];
    const std::size_t step = text.size() / kPlantCount + 1;
    for (std::size_t i = 0; i < kPlantCount; ++i) {
        const auto piece = text.substr(std::min(text.size(), i * step), step);
        planted += piece;
        if ((choice >> (i % 8)) & 1 || i == 8) {
            const auto &p = kPlants[(i + choice) % kPlantCount];
            planted += "\n\n";
            planted += p.before;
            planted += p.secret;
            planted += p.after;
            planted += "\n\n";
        }
    }
    const auto out = tarnwick::SecretRedactor::redact(planted);
    if (tarnwick::SecretRedactor::redact(out) != out)
        std::abort();
    for (const auto &p : kPlants) {
        if (count(out, p.secret) > count(text, p.secret)) {
            std::fprintf(stderr, "secret survived: %.*s\n", static_cast<int>(p.secret.size()),
                         p.secret.data());
            std::abort();
        }
    }
    return 0;
}
