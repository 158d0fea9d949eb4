// What the guard costs on inputs shaped to make it slow: every function a held request or a
// shown text passes (the classifier, evaluation against the starter policy and against the
// organisation's starter rules, `redact`, `redactSecrets` and `redactJSON`), each on its
// hostile shapes at 128 KiB and at 1 MiB (a hook frame reaches 1 MiB).
//
// One benchmark per function and shape handles both sizes in each iteration and keeps the
// least processor time per byte of each, which other work on a busy machine disturbs least.
// At the end one table holds, per function and shape, nanoseconds per byte at both sizes, the
// ratio of 1 MiB to 128 KiB (1.0 is linear), and the bounds the guard keeps: at most 1000 ns
// per byte at either size, and 1 MiB within 1.5 times the cost per byte of 128 KiB. "over"
// marks a figure past its bound.
//
// A shape is a generator of a text of about the given size. To add one, append a row to the
// shape table of its function (`shellShapes` feeds the classifier and both evaluations,
// `textShapes` feeds `redact` and `redactSecrets`, `jsonShapes` feeds `redactJSON` with the
// parsed value). `--benchmark_filter=redact/` runs one function.

#include "TarnwickProtocol/Core/CanonicalJSON.h"
#include "TarnwickProtocol/Core/Crypto.h"
#include "TarnwickProtocol/Hooks/ActionClassifier.h"
#include "TarnwickProtocol/Hooks/HookProtocol.h"
#include "TarnwickProtocol/Policy/Policy.h"
#include "TarnwickProtocol/Policy/PolicyEvaluation.h"
#include "TarnwickProtocol/Redaction/SecretRedaction.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>
#include <map>
#include <string>
#include <vector>

using namespace tarnwick;

namespace {

constexpr double boundNanosecondsPerByte = 1000;
constexpr double boundRatio = 1.5;
constexpr std::size_t smallSize = std::size_t(128) << 10;
constexpr std::size_t largeSize = std::size_t(1) << 20;

using Generator = std::function<std::string(std::size_t)>;

struct Shape {
    std::string name;
    Generator make;
};

// `unit` repeated after `head` until the text reaches `size`, then `tail`.
std::string repeated(std::string_view head, std::string_view unit, std::size_t size,
                     std::string_view tail = {}) {
    std::string out(head);
    out.reserve(size + unit.size() + tail.size());
    while (out.size() + tail.size() < size) {
        out += unit;
    }
    out += tail;
    return out;
}

// Like `repeated`, with each unit numbered ("a1", "a2", ...) so that no two are the same.
std::string numbered(std::string_view head, std::string_view unit, std::size_t size,
                     std::string_view tail = {}) {
    std::string out(head);
    out.reserve(size + unit.size() + tail.size() + 16);
    for (std::size_t n = 0; out.size() + tail.size() < size; ++n) {
        out += unit;
        out += std::to_string(n);
    }
    out += tail;
    return out;
}

std::string escapedForBackticks(const std::string &text) {
    std::string out;
    for (const char c : text) {
        if (c == '\\' || c == '`') {
            out += '\\';
        }
        out += c;
    }
    return out;
}

std::string nestedArithmetic(std::size_t size) {
    std::string inner(size, 'a');
    for (int level = 0; level < 8; ++level) {
        inner = "$(( `" + escapedForBackticks(inner) + "` ))";
    }
    return "echo " + inner;
}

// `bash -c` around `bash -c`, each level quoting the one inside it in single quotes, as deep
// as the size allows, then blanks.
std::string nestedShells(std::size_t size) {
    std::string inner = "git push --force";
    for (;;) {
        std::string quoted = "bash -c '";
        for (const char c : inner) {
            quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
        }
        quoted += "'";
        if (quoted.size() > size) {
            break;
        }
        inner = std::move(quoted);
    }
    return inner + std::string(size - inner.size(), ' ');
}

std::string gitAliasChain(std::size_t size) {
    std::string line = "git";
    int n = 0;
    while (line.size() < size) {
        line += " -c alias.a" + std::to_string(n) + "=a" + std::to_string(n + 1);
        ++n;
    }
    return line + " a0 origin main";
}

// base64 of a key store's dump whose key header lies deep in the one run.
std::string base64OfKeyDump(std::size_t size) {
    const std::string dump = repeated("", "Bag Attributes: x\n", size / 2) +
                             "-----BEGIN PRIVATE KEY-----\nMIIEvQIBADANBgkqhkiG9w0BAQEFAASC\n"
                             "-----END PRIVATE KEY-----\n";
    return crypto::base64Encode(dump).substr(0, size);
}

// JSON text held as a string in JSON text, level after level, around a plain payload.
std::string nestedJSONText(std::size_t size) {
    std::string inner = "{\"a\":\"" + std::string(size / 2, 'x') + "\"}";
    for (int level = 0; level < 40 && inner.size() < size; ++level) {
        inner = JSONValue(JSONObject{{"a", JSONValue(inner)}}).canonical();
    }
    return inner;
}

// Functions defined and called one after another, each with a name of its own.
std::string definedFunctions(std::size_t size) {
    std::string line;
    for (int n = 0; line.size() < size; ++n) {
        const std::string name = "f" + std::to_string(n);
        line += name + "() { git push \"$@\"; }; " + name + " a; ";
    }
    return line;
}

const std::vector<Shape> &shellShapes() {
    static const std::vector<Shape> shapes = {
        {"rm a a a", [](std::size_t n) { return repeated("rm", " a", n); }},
        {"touch a a a", [](std::size_t n) { return repeated("touch", " a", n); }},
        {"cp a a a b", [](std::size_t n) { return repeated("cp", " a", n, " b"); }},
        {"echo >a >a", [](std::size_t n) { return repeated("echo", " >a", n); }},
        {"sed -i a a", [](std::size_t n) { return repeated("sed -i s/a/b/", " a", n); }},
        {"tee a a a", [](std::size_t n) { return repeated("echo x | tee", " a", n); }},
        {"rm -rf a; rm -rf a", [](std::size_t n) { return repeated("", "rm -rf a; ", n); }},
        {"wrappers", [](std::size_t n) { return repeated("", "nice ", n, "git push -f"); }},
        {"unknown program words",
         [](std::size_t n) { return repeated("tool", " git push", n, " --force"); }},
        {"eval eval", [](std::size_t n) { return repeated("", "eval ", n, "git push -f"); }},
        {"nested bash -c", nestedShells},
        {"interpreter strings",
         [](std::size_t n) {
             return repeated("python3 -c 'import os\n", "os.system(\"rm -rf a\")\n", n, "'");
         }},
        {"git alias chain", gitAliasChain},
        {"brace words", [](std::size_t n) { return repeated("git push", " {a,b}", n); }},
        {"unclosed braces", [](std::size_t n) { return repeated("git push ", "{", n); }},
        {"pipes into sh", [](std::size_t n) { return repeated("echo 'git push -f'", " | sh", n); }},
        {"cd a; cd a", [](std::size_t n) { return repeated("", "cd a; ", n, "git push -f"); }},
        {"assignments", [](std::size_t n) { return repeated("", "A=1 ", n, "git push -f"); }},
        {"distinct assignments",
         [](std::size_t n) {
             std::string line;
             for (int i = 0; line.size() < n; ++i) {
                 line += "A=" + std::to_string(i) + " ";
             }
             return line + "git push -f";
         }},
        {"variable references",
         [](std::size_t n) {
             return repeated("x=" + std::string(n / 4, 'a') + "; echo ", "$x", n);
         }},
        {"echo substitutions", [](std::size_t n) { return repeated("git push", " $(echo a)", n); }},
        {"here-document of backslashes",
         [](std::size_t n) { return repeated("cat <<EOF\n", "\\\\\\\n", n, "EOF\n"); }},
        {"nested arithmetic", nestedArithmetic},
        {"rm -r a1 a2", [](std::size_t n) { return numbered("rm -r", " a", n); }},
        {"cp -r a1 a2 b", [](std::size_t n) { return numbered("cp -r", " a", n, " b"); }},
        {"echo >a1* >a2*", [](std::size_t n) { return numbered("echo", " >*", n); }},
        {"echo >{a,b}", [](std::size_t n) { return repeated("echo", " >{a,b}", n); }},
        {"tar -x a1 a2", [](std::size_t n) { return numbered("tar -xf x.tar", " a", n); }},
        {"find -name -delete",
         [](std::size_t n) { return numbered("true", "; find . -delete -name a", n); }},
        {"xargs rm a1 a2", [](std::size_t n) { return numbered("xargs rm", " a", n); }},
        {"CDPATH cd a1", [](std::size_t n) { return numbered("CDPATH=/tmp:a", "; cd a", n); }},
        {"NUL bytes",
         [](std::size_t n) { return repeated("echo", std::string_view(" \\\0'", 4), n); }},
        {"pytest -o", [](std::size_t n) { return numbered("pytest", " -o a=", n); }},
        {"set -- a b",
         [](std::size_t n) { return repeated("", "set -- a b; ", n, "git push \"$@\""); }},
        {"shift",
         [](std::size_t n) {
             return repeated("set --", " a", n / 2,
                             repeated("", "; shift", n / 2) + "; git push \"$@\"");
         }},
        {"defined functions", definedFunctions},
        {"function calls",
         [](std::size_t n) { return repeated("f() { git push \"$@\"; }; ", "f a; ", n); }},
        {"xargs feed", [](std::size_t n) { return repeated("echo", " a", n, " | xargs rm"); }},
        {"xargs -n1 feed",
         [](std::size_t n) {
             return repeated("printf '%s\\n'", " a", n, " | xargs -n1 git push");
         }},
        {"xargs -I feed",
         [](std::size_t n) {
             return repeated("cat <<EOF | xargs -I{} touch {}\n", "a\n", n, "EOF\n");
         }},
        {"unknown words", [](std::size_t n) { return repeated("git push", " $x", n); }},
        {"array items",
         [](std::size_t n) { return repeated("a=(", " a", n, "); git push \"${a[@]}\""); }},
        {"loop words",
         [](std::size_t n) { return repeated("for o in", " a", n, "; do git push $o; done"); }},
        {"parameter operators",
         [](std::size_t n) { return repeated("o=--FORCE; git push", " ${o,,}${o#--}", n); }},
        {"read words",
         [](std::size_t n) { return repeated("", "read a b <<< 'x y'; ", n, "git push $a"); }},
        {"make recipes",
         [](std::size_t n) {
             return repeated("make -f - <<'EOF'\nall:\n", "\ttouch a\n", n, "EOF\n");
         }},
        {"interpreter writes",
         [](std::size_t n) { return repeated("python3 -c '", "open(\"a\",\"w\"); ", n, "'"); }},
        {"named interpreter writes",
         [](std::size_t n) {
             return repeated("python3 -c 'p = \"a\"; ", "open(p, \"w\"); p = \"b\"; ", n, "'");
         }},
        {"m4 syscmd left open",
         [](std::size_t n) { return repeated("m4 <<'EOF'\n", "syscmd(esyscmd(`", n, "\nEOF\n"); }},
        {"dc escapes", [](std::size_t n) { return repeated("dc <<'EOF'\n", "!ls\n", n, "EOF\n"); }},
        {"tcl exec nested",
         [](std::size_t n) { return repeated("tclsh <<'EOF'\n", "[exec ls {", n, "\nEOF\n"); }},
        {"expect spawn",
         [](std::size_t n) { return repeated("expect -c '", "spawn ls; ", n, "'"); }},
    };
    return shapes;
}

const std::vector<Shape> &textShapes() {
    static const std::vector<Shape> shapes = {
        {"base64 of -----BEGIN", [](std::size_t n) { return repeated("", "LS0tLS1CRUdJTi", n); }},
        {"key headers without end",
         [](std::size_t n) { return repeated("", "-----BEGIN PRIVATE KEY-----\n", n); }},
        {"password= password=", [](std::size_t n) { return repeated("", "password=x ", n); }},
        {"one word", [](std::size_t n) { return std::string(n, 'a'); }},
        {"url credentials", [](std::size_t n) { return repeated("", "https://u:p@h/ ", n); }},
        {"export X=", [](std::size_t n) { return repeated("", "export A=\n", n); }},
        {"json text",
         [](std::size_t n) { return repeated("[", "{\"password\":\"x\"},", n, "{}]"); }},
        {"base64 of a key dump", base64OfKeyDump},
        {"wrapped base64 of -----BEGIN",
         [](std::size_t n) { return repeated("", repeated("", "LS0tLS1CRUdJTi", 76) + "\n", n); }},
        {"base64 of a secret, run by run",
         [](std::size_t n) { return repeated("", "cGFzc3dvcmQ9aHVudGVyMg ", n); }},
        {"base64 of plain words, run by run",
         [](std::size_t n) { return repeated("", crypto::base64Encode("plain words.") + " ", n); }},
        {"base64 of base64",
         [](std::size_t n) {
             return crypto::base64Encode(crypto::base64Encode(repeated("", "note: plain text ", n)))
                 .substr(0, n);
         }},
        {"key headers with bodies",
         [](std::size_t n) {
             return repeated("", "-----BEGIN PRIVATE KEY-----\nMIIEvQIBADANBgkqhkiG9w0BAQEFAASC\n",
                             n);
         }},
        {"SSH2 key headers",
         [](std::size_t n) {
             return repeated("", "---- BEGIN SSH2 ENCRYPTED PRIVATE KEY ----\n", n);
         }},
        {"PuTTY private lines",
         [](std::size_t n) { return repeated("", "Private-Lines: 9\n", n); }},
        {"web key members",
         [](std::size_t n) { return repeated("", "{\"kty\":\"RSA\",\"d\":\"", n); }},
        {"token prefixes",
         [](std::size_t n) {
             return repeated("", " ghp_ sk- AKIA eyJ xoxb- glpat- dckr_pat_ hvs. AGE-SECRET-KEY-1 ",
                             n);
         }},
        {"vendor names before hex runs",
         [](std::size_t n) {
             return repeated(
                 "", "aws datadog sonar wandb 0123456789abcdef0123456789abcdef01234567 ", n);
         }},
        {"token shapes on one line",
         [](std::size_t n) {
             return repeated("", "abc1Q~x.atlasv1.0123456789abcdef-us21+ACR_mmk.Ag1//0 ", n);
         }},
        {"vendor leads that want a name",
         [](std::size_t n) {
             return repeated("", "lob live_0123456789abcdef0123456789abcdef012 test_ AP1abcdefgh ",
                             n);
         }},
        {"token: token:", [](std::size_t n) { return repeated("", "token:", n); }},
        {"quoted keys", [](std::size_t n) { return repeated("", "\"a\":", n); }},
        {"backslashes", [](std::size_t n) { return std::string(n, '\\'); }},
        {"unicode escapes", [](std::size_t n) { return repeated("", "\\u0070", n); }},
        {"percent escapes twice", [](std::size_t n) { return repeated("", "%253D", n); }},
        {"escaped json", [](std::size_t n) { return repeated("", "{\\\"password\\\":\\\"", n); }},
        {"url-encoded key headers",
         [](std::size_t n) { return repeated("", "-----BEGIN%20PRIVATE%20KEY-----%0A", n); }},
        {"character references", [](std::size_t n) { return repeated("", "&amp;#10;", n); }},
        {"markup", [](std::size_t n) { return repeated("", "<password><a b=\"", n); }},
        {"client options", [](std::size_t n) { return repeated("mongosh", " -p", n); }},
        {"secret options", [](std::size_t n) { return repeated("", "--password ", n); }},
        {"escaped schemes", [](std::size_t n) { return repeated("", "https:\\/\\/a:", n); }},
        {"Authorization: Bearer",
         [](std::size_t n) { return repeated("", "Authorization: Bearer ", n); }},
        {"line breaks", [](std::size_t n) { return repeated("", "a\n", n); }},
        {"structures left open", [](std::size_t n) { return repeated("", "password: [", n); }},
        {"name/value lists",
         [](std::size_t n) { return repeated("", "- name: DB_PASSWORD\n  value: x\n", n); }},
        {"block scalars", [](std::size_t n) { return repeated("", "password: |\n", n); }},
        {"named objects as text",
         [](std::size_t n) { return repeated("", "{\"name\":\"password\",\"type\":", n); }},
        {"fullwidth keys", [](std::size_t n) { return repeated("", "ｐａｓｓｗｏｒｄ＝", n); }},
        {"triple quotes", [](std::size_t n) { return repeated("", "password = \"\"\"", n); }},
        {"line continuations", [](std::size_t n) { return repeated("", "TOKEN=\\\n", n); }},
        {"program operands",
         [](std::size_t n) { return repeated("", "git config a.token x ", n); }},
        {"piped logins",
         [](std::size_t n) {
             return repeated("", "echo x | docker login --password-stdin | ", n);
         }},
        {"quoted option values", [](std::size_t n) { return repeated("", "-b\"a ", n); }},
        {"one long block scalar",
         [](std::size_t n) { return repeated("password: |\n", "  a line of the block\n", n); }},
        {"deep json text under password",
         [](std::size_t n) { return repeated("{\"password\":", "[", n); }},
        {"long json text under password",
         [](std::size_t n) { return repeated("{\"password\":[", "{\"value\":\"x\"},", n, "]}"); }},
        {"--pass= options", [](std::size_t n) { return repeated("tool", " --pass=x", n); }},
        {"zero-width characters",
         [](std::size_t n) { return repeated("", "pass\u200bword\u200d\u00ad", n); }},
        {"fullwidth letters", [](std::size_t n) { return repeated("", "ｐａｓｓ", n); }},
        {"no-break spaces around =",
         [](std::size_t n) { return repeated("", "password\u00a0=\u3000x ", n); }},
        {"command line of credentials",
         [](std::size_t n) {
             return repeated("curl",
                             " -u bob:S -x u:S@h --proxy-user a:S -pS -storepass S -N S"
                             " | sshpass -p S lftp -u bob,S vault login S",
                             n);
         }},
        {"next-line values", [](std::size_t n) { return repeated("", "password:\n  ", n); }},
        {"markup entries",
         [](std::size_t n) { return repeated("", "<entry key=\"db.password\">", n); }},
        // Values a name marks in code, SQL and configuration syntaxes.
        {"subscripts", [](std::size_t n) { return repeated("", "cfg[\"password\"] = ", n); }},
        {"name pairs in calls", [](std::size_t n) { return repeated("", "f(\"password\", ", n); }},
        {"setter calls", [](std::size_t n) { return repeated("", "x.setPassword(", n); }},
        {"column list left open",
         [](std::size_t n) { return repeated("INSERT INTO t (", "password, ", n); }},
        {"rows of secret columns",
         [](std::size_t n) {
             return repeated("INSERT INTO t (password, token, api_key) VALUES ", "('a', 'b', 'c'), ",
                             n, "('a', 'b', 'c');");
         }},
        {"objects left open",
         [](std::size_t n) { return repeated("", "{\"k\":\"password\",\"v\":[", n); }},
        {"one object of name pairs",
         [](std::size_t n) { return repeated("{", "\"k\":\"password\",", n, "\"v\":1}"); }},
        {"variable blocks left open",
         [](std::size_t n) { return repeated("", "variable \"password\" {\n", n); }},
        {"heredocs left open", [](std::size_t n) { return repeated("", "password = <<EOT\n", n); }},
        {"Secret kinds", [](std::size_t n) { return repeated("", "kind: Secret\ndata:\n", n); }},
        {"names on one line", [](std::size_t n) { return repeated("", "token value ", n); }},
        {"SQL passwords on one line",
         [](std::size_t n) { return repeated("CREATE ", "PASSWORD 'x' ", n); }},
        {"SMTP logins", [](std::size_t n) { return repeated("", "AUTH LOGIN\n334 x\n", n); }},
        {"explicit keys", [](std::size_t n) { return repeated("", "? password\n", n); }},
        {"key END lines",
         [](std::size_t n) {
             return repeated("", "MIIEvQIBADANBgkqhkiG9w0BAQEFAASC\n-----END PRIVATE KEY-----\n", n);
         }},
        {"key lines behind a prefix",
         [](std::size_t n) {
             return repeated("app-1  | -----BEGIN PRIVATE KEY-----\n",
                             "app-1  | MIIEvQIBADANBgkqhkiG9w0BAQEFAASC\n", n);
         }},
        {"key lines joined by breaks",
         [](std::size_t n) {
             return repeated("-----BEGIN PRIVATE KEY-----", "<br>MIIEvQIBADANBgkqhkiG9w0BAQEFAASC",
                             n);
         }},
        {"commands behind a prompt",
         [](std::size_t n) { return repeated("", "$ docker login -u me -p x ", n); }},
        {"here-documents on one line",
         [](std::size_t n) { return repeated("docker login --password-stdin", " <<A", n); }},
        {"here-strings", [](std::size_t n) { return repeated("read -r TOKEN", " <<< x", n); }},
    };
    return shapes;
}

// JSON texts; the benchmark parses each before timing.
const std::vector<Shape> &jsonShapes() {
    static const std::vector<Shape> shapes = {
        {"secret members",
         [](std::size_t n) { return repeated("{\"a\":[", "{\"password\":\"x\"},", n, "{}]}"); }},
        {"argument vector",
         [](std::size_t n) { return repeated("{\"argv\":[\"mysql\"", ",\"-p\"", n, "]}"); }},
        {"string of base64 of -----BEGIN",
         [](std::size_t n) { return repeated("{\"text\":\"", "LS0tLS1CRUdJTi", n, "\"}"); }},
        {"string holding json",
         [](std::size_t n) {
             return repeated("{\"text\":\"[", "{\\\"token\\\":\\\"x\\\"},", n, "{}]\"}");
         }},
        {"keys that redact alike",
         [](std::size_t n) {
             std::string text = "{";
             for (std::size_t i = 0; text.size() < n; ++i)
                 text += (i ? ",\"ghp_aaaa" : "\"ghp_aaaa") + std::to_string(100000 + i) + "\":1";
             return text + "}";
         }},
        {"named values",
         [](std::size_t n) {
             return repeated("{\"a\":[", "{\"name\":\"password\",\"value\":\"v\"},", n, "{}]}");
         }},
        {"web keys",
         [](std::size_t n) {
             return repeated("{\"keys\":[", "{\"kty\":\"EC\",\"d\":\"x\",\"x\":\"y\"},", n, "{}]}");
         }},
        {"json text in json text", nestedJSONText},
        {"string of base64 of a key dump",
         [](std::size_t n) {
             return JSONValue(JSONObject{{"text", JSONValue(base64OfKeyDump(n))}}).canonical();
         }},
        {"string of percent escapes twice",
         [](std::size_t n) { return repeated("{\"text\":\"", "%253D", n, "\"}"); }},
        {"argument vector of programs",
         [](std::size_t n) { return repeated("[\"git\"", ",\"config\",\"a.token\"", n, "]"); }},
        {"password fields",
         [](std::size_t n) {
             return repeated("{\"a\":[", "{\"type\":\"password\",\"value\":\"v\"},", n, "{}]}");
         }},
        {"argument vector of credentials",
         [](std::size_t n) {
             return repeated("[\"curl\"", ",\"-u\",\"bob:S\",\"-pS\",\"--pass=S\",\"-N\",\"S\"", n,
                             "]");
         }},
        {"maps of secrets",
         [](std::size_t n) {
             return repeated("{\"a\":[", "{\"secrets\":{\"db\":\"S\"},\"n\":1},", n, "{}]}");
         }},
        {"string of yaml under a secret key",
         [](std::size_t n) {
             return repeated("{\"text\":\"password: |\\n", "  a line of the block\\n", n, "\"}");
         }},
    };
    return shapes;
}

PolicyRequest shellRequest(const std::string &line) {
    PolicyRequest request;
    request.agent = "claude-code";
    request.tool = "Bash";
    request.action = LedgerActionKind::command;
    request.command = line;
    request.risk =
        ActionClassifier::classify(std::string("Bash"), std::nullopt, line, std::string("/r"));
    request.categories = {ToolCategory::shell};
    return request;
}

// The least nanoseconds per byte seen at each size, by "function/shape".
std::map<std::string, std::map<std::size_t, double>> &figures() {
    static std::map<std::string, std::map<std::size_t, double>> table;
    return table;
}

// The processor time of this thread, so that other work on a busy machine does not count.
double threadSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// One input of each size, prepared once; `run(i)` handles input i.
struct Inputs {
    std::size_t bytes[2] = {0, 0};
    std::function<void(int)> run;
};

// Each iteration handles the 128 KiB input, then the 1 MiB one; the least time per byte of
// each size over the iterations is kept, which a busy machine disturbs least.
void timed(benchmark::State &state, const std::string &key, const Inputs &inputs) {
    double least[2] = {0, 0};
    for (auto _ : state) {
        for (int i = 0; i < 2; ++i) {
            const double start = threadSeconds();
            inputs.run(i);
            const double perByte =
                (threadSeconds() - start) * 1e9 / static_cast<double>(inputs.bytes[i]);
            least[i] = least[i] == 0 ? perByte : std::min(least[i], perByte);
        }
    }
    state.SetBytesProcessed(
        static_cast<std::int64_t>(state.iterations() * (inputs.bytes[0] + inputs.bytes[1])));
    state.counters["ns_per_byte_128K"] = least[0];
    state.counters["ns_per_byte_1M"] = least[1];
    state.counters["ratio"] = least[0] > 0 ? least[1] / least[0] : 0;
    state.counters["bound_ns_per_byte"] = boundNanosecondsPerByte;
    figures()[key][smallSize] = least[0];
    figures()[key][largeSize] = least[1];
}

template <typename Prepare, typename Run>
void registerShape(const std::string &key, const Shape &shape, Prepare prepare, Run run) {
    benchmark::RegisterBenchmark(key.c_str(), [key, &shape, prepare, run](benchmark::State &state) {
        using Prepared = decltype(prepare(std::string()));
        std::vector<Prepared> prepared;
        Inputs inputs;
        for (const std::size_t size : {smallSize, largeSize}) {
            const std::string text = shape.make(size);
            inputs.bytes[prepared.size()] = text.size();
            prepared.push_back(prepare(text));
        }
        inputs.run = [&](int i) { run(prepared[static_cast<std::size_t>(i)]); };
        timed(state, key, inputs);
    })->Unit(benchmark::kMillisecond);
}

void registerAll() {
    static const PolicyDocument orgRules = PolicyDocument::starterOrgRules({"github"});
    for (const auto &shape : shellShapes()) {
        registerShape(
            "classify/" + shape.name, shape, [](const std::string &line) { return line; },
            [](const std::string &line) {
                benchmark::DoNotOptimize(ActionClassifier::classify(
                    std::string("Bash"), std::nullopt, line, std::string("/r")));
            });
        registerShape("evaluate starter/" + shape.name, shape, shellRequest,
                      [](const PolicyRequest &request) {
                          benchmark::DoNotOptimize(evaluate(PolicyDocument::starter(), request));
                      });
        registerShape("evaluate org/" + shape.name, shape, shellRequest,
                      [](const PolicyRequest &request) {
                          benchmark::DoNotOptimize(evaluate(orgRules, request));
                      });
    }
    for (const auto &shape : textShapes()) {
        registerShape(
            "redact/" + shape.name, shape, [](const std::string &text) { return text; },
            [](const std::string &text) {
                benchmark::DoNotOptimize(SecretRedactor::redact(text));
            });
        registerShape(
            "redactSecrets/" + shape.name, shape, [](const std::string &text) { return text; },
            [](const std::string &text) { benchmark::DoNotOptimize(redactSecrets(text)); });
    }
    for (const auto &shape : jsonShapes()) {
        // A shape that is no JSON is redacted as null, which shows as a figure near zero.
        registerShape(
            "redactJSON/" + shape.name, shape,
            [](const std::string &text) { return JSONValue::parse(text).value_or(JSONValue()); },
            [](const JSONValue &value) {
                benchmark::DoNotOptimize(SecretRedactor::redactJSON(value));
            });
    }
}

void printTable() {
    if (figures().empty()) {
        return;
    }
    std::printf("\n%-52s %12s %12s %8s   bounds: %.0f ns/byte, ratio %.1f\n", "function/shape",
                "128K ns/B", "1M ns/B", "ratio", boundNanosecondsPerByte, boundRatio);
    const auto cell = [](double value) {
        if (value <= 0) {
            return std::string("-");
        }
        char out[32];
        std::snprintf(out, sizeof out, "%.2f", value);
        return std::string(out);
    };
    for (const auto &[key, bySize] : figures()) {
        const auto small = bySize.find(smallSize);
        const auto large = bySize.find(largeSize);
        const double s = small == bySize.end() ? 0 : small->second;
        const double l = large == bySize.end() ? 0 : large->second;
        const double ratio = s > 0 && l > 0 ? l / s : 0;
        const bool over =
            s > boundNanosecondsPerByte || l > boundNanosecondsPerByte || ratio > boundRatio;
        std::printf("%-52s %12s %12s %8s   %s\n", key.c_str(), cell(s).c_str(), cell(l).c_str(),
                    cell(ratio).c_str(), over ? "over" : "within");
    }
}

} // namespace

int main(int argc, char **argv) {
    registerAll();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    printTable();
    return 0;
}
