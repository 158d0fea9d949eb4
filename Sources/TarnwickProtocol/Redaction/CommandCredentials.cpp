// Credentials on command lines, read word by word: an option whose name names a credential
// (--pass=S, -storepass S, -token=S), the options of programs that take a password or a
// user:password pair (mysql -pS, ssh-keygen -N S, curl -U bob:S, lftp -u bob,S), operands that
// are the secret (vault login S, aws configure set aws_secret_access_key S, sqlplus scott/S@db),
// and a secret piped into a program that reads one (echo S | docker login --password-stdin).
// The same reader takes an argument vector, written out as a command line.

#include "TarnwickProtocol/Redaction/NamedSecrets.h"
#include "TarnwickProtocol/Redaction/SecretRedactionDetail.h"

#include "TarnwickProtocol/Core/UnicodeText.h"
#include "TarnwickProtocol/Redaction/LiteralScan.h"
#include "TarnwickProtocol/Redaction/SecretRedaction.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>

namespace tarnwick::redaction {

namespace {

constexpr std::size_t npos = std::string_view::npos;

bool endsCommand(char c) {
    return c == '\n' || c == '\r' || c == ';' || c == '&' || c == '|' || c == '(' || c == ')' ||
           c == '`';
}

bool isQuote(char c) {
    return c == '"' || c == '\'';
}

// Offsets in 32 bits: a long command line holds a word every few bytes, and half the size
// keeps its words in the processor's caches. Longer texts are read in windows (below).
struct Word {
    std::uint32_t start, end;
};
constexpr std::size_t kWindow = std::size_t(1) << 31;

struct Command {
    std::vector<Word> words;
    bool piped = false; // a single "|" follows it
    int depth = 0;      // how many quoted strings it stands in
};

// Splits text into simple commands of words. A quoted string on one line groups blanks into
// its word when it begins the word, follows "=" or stands in an option; a quoted string that
// holds blanks is read again as a command of its own (shell code given to "bash -c",
// "ssh host", "watch").
class Tokeniser {
public:
    explicit Tokeniser(std::string_view text) : u_(text) {}

    // The commands from `from` on, up to the end of the one that holds `through` (or `to`).
    std::size_t run(std::size_t from, std::size_t through, std::size_t to, int depth,
                    std::vector<Command> &out) {
        Command current;
        current.depth = depth;
        std::size_t i = from;
        const auto flush = [&](bool piped) {
            if (!current.words.empty()) {
                current.piped = piped;
                out.push_back(std::move(current));
            }
            current = Command{};
            current.depth = depth;
        };
        while (i < to) {
            const char c = u_[i];
            if (isBlank(c)) {
                ++i;
                continue;
            }
            if (c == '\\' && i + 1 < to && (u_[i + 1] == '\n' || u_[i + 1] == '\r')) {
                i += u_[i + 1] == '\r' && i + 2 < to && u_[i + 2] == '\n' ? 3 : 2;
                continue;
            }
            if (endsCommand(c) || (c == '$' && i + 1 < to && u_[i + 1] == '(')) {
                const bool piped = c == '|' && !(i + 1 < to && u_[i + 1] == '|') &&
                                   !(i > from && u_[i - 1] == '|');
                flush(piped);
                i += c == '$' ? 2 : 1;
                if (i > through && (c == '\n' || c == '\r' || c == ';' || c == '&'))
                    return i;
                continue;
            }
            const std::size_t start = i;
            while (i < to) {
                const char d = u_[i];
                if (isBlank(d) || endsCommand(d) || (d == '$' && i + 1 < to && u_[i + 1] == '('))
                    break;
                if (d == '\\' && i + 1 < to) {
                    if (u_[i + 1] == '\n' || u_[i + 1] == '\r')
                        break;
                    i += 2;
                    continue;
                }
                // A quote groups at the start of a word, after "=" and "$", and in an option
                // whose value is attached (-b"two words").
                const bool groups =
                    isQuote(d) && (i == start || u_[i - 1] == '=' ||
                                   (u_[i - 1] == '$' && i - 1 == start) || u_[start] == '-');
                if (groups) {
                    const std::size_t close = closing(i, to);
                    if (close != npos) {
                        if (depth < 3 && holdsBlank(i + 1, close))
                            (void)run(i + 1, close, close, depth + 1, out);
                        i = close + 1;
                        continue;
                    }
                }
                ++i;
            }
            current.words.push_back(
                {static_cast<std::uint32_t>(start), static_cast<std::uint32_t>(i)});
        }
        flush(false);
        return to;
    }

private:
    bool holdsBlank(std::size_t from, std::size_t to) const {
        for (std::size_t k = from; k < to; ++k)
            if (isBlank(u_[k]))
                return true;
        return false;
    }

    // The quote that closes the one at `at` on its line, or npos: a string quoted over several
    // lines is read as words, so that what a line holds does not change how the lines after it
    // are cut.
    std::size_t closing(std::size_t at, std::size_t to) const {
        const char q = u_[at];
        for (std::size_t k = at + 1; k < to; ++k) {
            if (u_[k] == '\n' || u_[k] == '\r')
                return npos;
            if (u_[k] == '\\' && q == '"') {
                ++k;
                continue;
            }
            if (u_[k] == q)
                return k;
        }
        return npos;
    }

    std::string_view u_;
};

// ----- The programs whose options and operands the rules below read.

constexpr std::string_view kPrograms[] = {
    "mysql",         "mysqldump",    "mysqladmin",  "mysqlimport",
    "mysqlcheck",    "mysqlshow",    "mysqlslap",   "mysqlpump",
    "mysqlbinlog",   "mysqlsh",      "mariadb",     "mariadb-dump",
    "mariadb-admin", "sshpass",      "ssh-keygen",  "curl",
    "lftp",          "http",         "https",       "xh",
    "xhs",           "keytool",      "unrar",       "rar",
    "rdesktop",      "xfreerdp",     "xfreerdp3",   "wlfreerdp",
    "sdl-freerdp",   "ipmitool",     "snmpwalk",    "snmpget",
    "snmpset",       "snmpbulkwalk", "snmpbulkget", "snmpgetnext",
    "snmptable",     "snmptrap",     "snmpdelta",   "snmpstatus",
    "snmpinform",    "gh",           "az",          "aws",
    "kubectl",       "oc",           "vault",       "git",
    "npm",           "pnpm",         "yarn",        "poetry",
    "dotnet",        "fly",          "flyctl",      "doppler",
    "htpasswd",      "rabbitmqctl",  "redis-cli",   "wpa_passphrase",
    "nmcli",         "pdftk",        "net",         "sqlplus",
    "sqlldr",        "expdp",        "impdp",       "rman",
    "dgmgrl",        "chpasswd",     "passwd",      "sudo",
    "security",      "twine",        "helm",        "read",
    "wrangler",      "vercel",       "docker",      "podman",
};

constexpr auto kWordBytes = [] {
    std::array<bool, 256> table{};
    for (int c = 0; c < 256; ++c)
        table[static_cast<std::size_t>(c)] = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                                             (c >= '0' && c <= '9') || c == '_' || c == '-' ||
                                             c == '.';
    return table;
}();

bool isWordByte(char c) {
    return kWordBytes[static_cast<unsigned char>(c)];
}

// The programs' names, sorted for lookup.
struct ProgramIndex {
    std::vector<std::string_view> programs;
    ProgramIndex() {
        programs.assign(std::begin(kPrograms), std::end(kPrograms));
        std::sort(programs.begin(), programs.end());
    }
    bool contains(std::string_view name) const {
        if (name.ends_with(".exe"))
            name.remove_suffix(4);
        return std::binary_search(programs.begin(), programs.end(), name);
    }
};

const ProgramIndex &programIndex() {
    static const ProgramIndex index;
    return index;
}

// Whether an option's name holds a word that every credential name holds, compared without
// case in place.
bool mayNameCredential(std::string_view name) {
    const auto at = [&](std::size_t i, std::string_view word) {
        if (word.size() > name.size() - i)
            return false;
        for (std::size_t k = 1; k < word.size(); ++k)
            if (asciiLower(name[i + k]) != word[k])
                return false;
        return true;
    };
    for (std::size_t i = 0; i < name.size(); ++i) {
        switch (asciiLower(name[i])) {
        case 'p':
            if (at(i, "pass") || at(i, "pw"))
                return true;
            break;
        case 's':
            if (at(i, "secret") || at(i, "signature"))
                return true;
            break;
        case 't':
            if (at(i, "token"))
                return true;
            break;
        case 'k':
            if (at(i, "key"))
                return true;
            break;
        case 'a':
            if (at(i, "auth"))
                return true;
            break;
        case 'c':
            if (at(i, "cred") || at(i, "cookie") || at(i, "connection"))
                return true;
            break;
        default:
            break;
        }
    }
    return false;
}

// ----- Judging a value.

enum class Judge : std::uint8_t {
    named,   // after an option whose name says it holds a credential
    operand, // an operand in the place of a secret: written without quotes, it must look like one
};

bool acceptValue(std::string_view v, Judge judge, bool quoted) {
    if (v.empty() || v == "-" || isMasked(v) || isPlaceholder(v) || isNonSecretWord(v) ||
        patterns().variableReference.matches(v))
        return false;
    if (text::utf16Length(v) < 4)
        return false;
    // A path names a file that holds the secret.
    if (v.starts_with("/") || v.starts_with("~/") || v.starts_with("./") || v.starts_with("../"))
        return false;
    if (judge == Judge::operand && !quoted)
        return isSecretLeaf("token", v, false, false);
    return true;
}

enum class Take : std::uint8_t {
    whole,
    afterColon,
    afterComma,
    proxyUser,
    afterEquals,
    afterSlash
};

class Reader {
public:
    explicit Reader(std::string_view text) : u_(text) {}

    void command(const Command &c, const Command *next) {
        words_ = &c.words;
        for (std::size_t i = 0; i < c.words.size(); ++i) {
            if (u_[c.words[i].start] == '-') {
                option(i); // an option names no program
                continue;
            }
            const auto program = programName(c.words[i]);
            if (program.size() >= 2 && programIndex().contains(program))
                programRules(program, i);
        }
        if (c.piped && next)
            piped(c, *next);
        fedInput(c);
    }

    std::vector<Range> found() {
        std::sort(found_.begin(), found_.end());
        return std::move(found_);
    }

    // The command word that a word names: its last path component, after any quoting or
    // punctuation of the text around the command ({"command":"mysql).
    std::string_view programName(Word w) const {
        auto s = u_.substr(w.start, w.end - w.start);
        std::size_t cut = 0;
        for (std::size_t k = 0; k < s.size(); ++k) {
            switch (s[k]) {
            case '"':
            case '\'':
            case '`':
            case '=':
            case '(':
            case '{':
            case '[':
            case ':':
            case ';':
            case ',':
                cut = k + 1;
                break;
            case '\\':
                if (k + 1 < s.size()) {
                    cut = k + 2;
                    ++k;
                }
                break;
            default:
                break;
            }
        }
        s.remove_prefix(std::min(cut, s.size()));
        if (const auto slash = s.rfind('/'); slash != npos)
            s.remove_prefix(slash + 1);
        if (s.ends_with(".exe"))
            s.remove_suffix(4);
        return s;
    }

private:
    std::string_view text(Word w) const { return u_.substr(w.start, w.end - w.start); }
    std::string_view text(Range r) const { return u_.substr(r.first, r.second - r.first); }
    const std::vector<Word> &words() const { return *words_; }

    // The word without the quotes around it, when it is quoted as a whole.
    Range unquoted(Range r) const {
        if (r.second - r.first >= 2 && isQuote(u_[r.first]) && u_[r.second - 1] == u_[r.first])
            return {r.first + 1, r.second - 1};
        // A bare value ends where the text around the command goes on.
        std::size_t e = r.first;
        while (e < r.second) {
            const char c = u_[e];
            if (isQuote(c) || c == '`' ||
                (c == '\\' && e + 1 < r.second && std::strchr("ntr\"'", u_[e + 1]) != nullptr &&
                 u_[e + 1] != '\0'))
                break;
            ++e;
        }
        return {r.first, e};
    }

    bool isQuoted(Range r) const {
        return r.second - r.first >= 2 && isQuote(u_[r.first]) && u_[r.second - 1] == u_[r.first];
    }

    std::optional<Range> take(Range r, Take how) const {
        const auto s = text(r);
        const auto from = [&](std::size_t at) -> std::optional<Range> {
            if (at == npos || at + 1 >= s.size())
                return std::nullopt;
            return Range{r.first + at + 1, r.second};
        };
        switch (how) {
        case Take::whole:
            return r;
        case Take::afterColon:
            return from(s.find(':'));
        case Take::afterComma:
            return from(s.find(','));
        case Take::afterEquals:
            return from(s.find('='));
        case Take::proxyUser: {
            std::size_t begin = 0;
            if (const auto scheme = s.find("://"); scheme != npos)
                begin = scheme + 3;
            const auto at = s.rfind('@');
            if (at == npos || at < begin)
                return std::nullopt;
            const auto colon = s.find(':', begin);
            if (colon == npos || colon > at || colon + 1 == at)
                return std::nullopt;
            return Range{r.first + colon + 1, r.first + at};
        }
        case Take::afterSlash: {
            const auto slash = s.find('/');
            if (slash == npos || slash == 0 || slash + 1 >= s.size())
                return std::nullopt;
            for (std::size_t k = 0; k < slash; ++k)
                if (!isAlnumASCII(s[k]) && s[k] != '_' && s[k] != '$' && s[k] != '#' && s[k] != '.')
                    return std::nullopt;
            const auto at = s.find('@', slash);
            const std::size_t end = at == npos ? s.size() : at;
            if (end == slash + 1)
                return std::nullopt;
            return Range{r.first + slash + 1, r.first + end};
        }
        }
        return std::nullopt;
    }

    // A value (a word, or the part of one after an option) taken as the rule says and judged.
    void value(Range raw, Take how, Judge judge) {
        const bool quoted = isQuoted(raw);
        const Range r = unquoted(raw);
        if (r.first >= r.second)
            return;
        auto v = text(r);
        Range at = r;
        // The forms in which openssl and others take a pass phrase.
        if (v.starts_with("pass:")) {
            at.first += 5;
        } else if (v.starts_with("env:") || v.starts_with("file:") || v.starts_with("fd:") ||
                   v == "stdin") {
            return;
        }
        const auto part = take(at, how);
        if (!part || part->first >= part->second)
            return;
        // After "user:" a number is a port ("admin:8080"), not a password.
        const auto p = text(*part);
        if ((how == Take::afterColon || how == Take::proxyUser) &&
            std::all_of(p.begin(), p.end(), [](char c) { return c >= '0' && c <= '9'; }))
            return;
        if (acceptValue(text(*part), judge, quoted))
            found_.push_back(*part);
    }

    // The word after word i, as the value of an option.
    void nextValue(std::size_t i, Take how, Judge judge) {
        if (i + 1 >= words().size())
            return;
        const Word w = words()[i + 1];
        if (u_[w.start] == '-')
            return;
        value({w.start, w.end}, how, judge);
    }

    // ----- Options whose name names a credential, of any program.
    static bool credentialOption(std::string_view name, bool &weak) {
        weak = false;
        if (name.size() < 2 || name.size() > 60 || !isAlphaASCII(name[0]) ||
            !std::all_of(name.begin(), name.end(), [](char c) {
                return isAlnumASCII(c) || c == '-' || c == '_' || c == '.';
            }))
            return false;
        const auto lower = lowerASCII(name);
        if (lower.starts_with("no-") || lower.starts_with("no_") || lower.ends_with("-stdin") ||
            lower.ends_with("-file") || lower.ends_with("_file") || lower.ends_with("-env"))
            return false;
        if (lower == "pass" || lower == "passwd" || lower == "pw" || lower == "pwd" ||
            lower == "passin" || lower == "passout")
            return true;
        if (SecretRedactor::isSecretKeyName(name))
            return true;
        // keytool's -storepass and -keypass, and the like: a pass that is no by-pass.
        if (lower.ends_with("pass") && !lower.ends_with("bypass") && !lower.ends_with("compass")) {
            weak = true;
            return true;
        }
        return false;
    }

    void option(std::size_t i) {
        const Word w = words()[i];
        const auto s = text(w);
        if (s.size() < 3 || s[0] != '-')
            return;
        const std::size_t dashes = s[1] == '-' ? 2 : 1;
        const auto eq = s.find('=');
        const auto name = s.substr(dashes, (eq == npos ? s.size() : eq) - dashes);
        bool weak = false;
        if (!mayNameCredential(name) || !credentialOption(name, weak))
            return;
        // An option that takes its value after "=" or as the next word. A weak name's value
        // must be more than a small number (ffmpeg's "-pass 2").
        const auto start = eq == npos ? npos : w.start + eq + 1;
        Range raw{};
        if (start != npos) {
            raw = {start, w.end};
        } else if (i + 1 < words().size() && u_[words()[i + 1].start] != '-') {
            raw = {words()[i + 1].start, words()[i + 1].end};
        } else {
            return;
        }
        if (weak) {
            const auto v = text(unquoted(raw));
            if (v.size() < 4 &&
                std::all_of(v.begin(), v.end(), [](char c) { return c >= '0' && c <= '9'; }))
                return;
        }
        value(raw, Take::whole, Judge::named);
    }

    // ----- Options and operands of particular programs.

    enum class Form : std::uint8_t { separate, attached, either };
    struct ProgramOption {
        std::string_view option;
        Form form;
        Take take;
    };

    // Whether word i is the option as written, and its value: the next word, after "=", or
    // attached.
    void programOption(std::size_t i, const ProgramOption &o) {
        const Word w = words()[i];
        const auto s = text(w);
        if (!s.starts_with(o.option))
            return;
        if (s.size() == o.option.size()) {
            if (o.form != Form::attached)
                nextValue(i, o.take, Judge::named);
            return;
        }
        if (o.option.starts_with("--") && s[o.option.size()] == '=') {
            value({w.start + o.option.size() + 1, w.end}, o.take, Judge::named);
            return;
        }
        if (o.form != Form::separate && !o.option.starts_with("--"))
            value({w.start + o.option.size(), w.end}, o.take, Judge::named);
    }

    // The end of the words that a program's rules read: its options and operands stand within
    // the next few dozen words, and a long command line of names is not read again for each.
    static constexpr std::size_t kReach = 64;
    std::size_t reach(std::size_t program) const {
        return std::min(words().size(), program + 1 + kReach);
    }

    // Whether the words after the program hold these words, in order.
    bool follows(std::size_t program, std::initializer_list<std::string_view> after,
                 std::size_t *end = nullptr) const {
        std::size_t k = program + 1;
        const std::size_t last = reach(program);
        for (const auto word : after) {
            while (k < last && text(words()[k]) != word)
                ++k;
            if (k >= last)
                return false;
            ++k;
        }
        if (end)
            *end = k;
        return true;
    }

    void options(std::size_t program, std::initializer_list<ProgramOption> list,
                 std::size_t from = 0) {
        for (std::size_t k = std::max(program + 1, from); k < reach(program); ++k)
            for (const auto &o : list)
                programOption(k, o);
    }

    // The operands (words that are no option) after `from`, skipping the values of options
    // written as "--name value" when `longValues`.
    std::vector<std::size_t> operands(std::size_t from, bool longValues = false) const {
        std::vector<std::size_t> out;
        const std::size_t last = std::min(words().size(), from + kReach);
        for (std::size_t k = from; k < last; ++k) {
            const auto s = text(words()[k]);
            if (s.starts_with("-")) {
                if (longValues && s.starts_with("--") && s.find('=') == npos)
                    ++k;
                continue;
            }
            out.push_back(k);
        }
        return out;
    }

    Range range(std::size_t k) const { return {words()[k].start, words()[k].end}; }

    // A name that names a secret, as its last dotted part or as a whole.
    static bool secretSetting(std::string_view name) {
        if (SecretRedactor::isSecretKeyName(name))
            return true;
        const auto dot = name.rfind('.');
        return dot != npos && SecretRedactor::isSecretKeyName(name.substr(dot + 1));
    }

    void programRules(std::string_view p, std::size_t i) {
        static constexpr std::array<std::string_view, 13> kMySQL = {
            "mysql",     "mysqldump",    "mysqladmin",   "mysqlimport", "mysqlcheck",
            "mysqlshow", "mysqlslap",    "mysqlpump",    "mysqlbinlog", "mysqlsh",
            "mariadb",   "mariadb-dump", "mariadb-admin"};
        static constexpr std::array<std::string_view, 6> kOracle = {"sqlplus", "sqlldr", "expdp",
                                                                    "impdp",   "rman",   "dgmgrl"};
        static constexpr std::array<std::string_view, 11> kSNMP = {
            "snmpwalk",  "snmpget",  "snmpset",   "snmpbulkwalk", "snmpbulkget", "snmpgetnext",
            "snmptable", "snmptrap", "snmpdelta", "snmpstatus",   "snmpinform"};
        const auto in = [&](const auto &list) {
            return std::find(list.begin(), list.end(), p) != list.end();
        };
        using F = Form;
        using T = Take;
        if (in(kMySQL)) {
            options(i, {{"-p", F::attached, T::whole}});
        } else if (p == "sshpass") {
            options(i, {{"-p", F::either, T::whole}});
        } else if (p == "ssh-keygen") {
            options(i, {{"-N", F::either, T::whole}, {"-P", F::either, T::whole}});
        } else if (p == "curl") {
            options(i, {{"-u", F::either, T::afterColon},
                        {"--user", F::separate, T::afterColon},
                        {"-U", F::either, T::afterColon},
                        {"--proxy-user", F::separate, T::afterColon},
                        {"-x", F::either, T::proxyUser},
                        {"--proxy", F::separate, T::proxyUser},
                        {"--preproxy", F::separate, T::proxyUser},
                        {"-E", F::either, T::afterColon},
                        {"--cert", F::separate, T::afterColon}});
        } else if (p == "lftp") {
            options(i, {{"-u", F::separate, T::afterComma}});
        } else if (p == "http" || p == "https" || p == "xh" || p == "xhs") {
            options(i, {{"-a", F::either, T::afterColon}, {"--auth", F::separate, T::afterColon}});
        } else if (p == "keytool") {
            options(i, {{"-new", F::separate, T::whole}});
        } else if (p == "unrar" || p == "rar") {
            // -hp also encrypts the names in the archive.
            options(i, {{"-p", F::attached, T::whole}, {"-hp", F::attached, T::whole}});
        } else if (p == "rdesktop") {
            options(i, {{"-p", F::separate, T::whole}});
        } else if (p == "xfreerdp" || p == "xfreerdp3" || p == "wlfreerdp" || p == "sdl-freerdp") {
            options(i, {{"/p:", F::attached, T::whole}, {"/password:", F::attached, T::whole}});
        } else if (p == "ipmitool") {
            options(i, {{"-P", F::separate, T::whole}});
        } else if (in(kSNMP)) {
            options(i, {{"-c", F::either, T::whole},
                        {"-A", F::either, T::whole},
                        {"-X", F::either, T::whole}});
        } else if (p == "gh") {
            if (std::size_t from = 0; follows(i, {"secret", "set"}, &from))
                options(i, {{"--body", F::separate, T::whole}, {"-b", F::either, T::whole}}, from);
        } else if (p == "az") {
            if (std::size_t from = 0; follows(i, {"secret", "set"}, &from))
                options(i, {{"--value", F::separate, T::whole}}, from);
        } else if (p == "aws") {
            awsRules(i);
        } else if (p == "kubectl" || p == "oc") {
            if (std::size_t from = 0; follows(i, {"secret"}, &from))
                options(i, {{"--from-literal", F::separate, T::afterEquals}}, from);
        } else if (p == "vault") {
            vaultRules(i);
        } else if (p == "git") {
            if (std::size_t from = 0; follows(i, {"config"}, &from))
                settingRules(from, false);
        } else if (p == "npm" || p == "pnpm" || p == "yarn") {
            if (std::size_t from = 0; follows(i, {"config", "set"}, &from))
                settingRules(from, false);
        } else if (p == "poetry") {
            if (std::size_t from = 0; follows(i, {"config"}, &from))
                poetryRules(from);
        } else if (p == "dotnet") {
            if (std::size_t from = 0; follows(i, {"user-secrets", "set"}, &from))
                settingRules(from, true);
        } else if (p == "fly" || p == "flyctl") {
            if (std::size_t from = 0; follows(i, {"secrets", "set"}, &from))
                pairOperands(from, false);
        } else if (p == "doppler") {
            if (std::size_t from = 0; follows(i, {"secrets", "set"}, &from))
                pairOperands(from, true);
        } else if (p == "htpasswd") {
            htpasswdRules(i);
        } else if (p == "security") {
            // macOS's keychain tool: add-generic-password and add-internet-password take the
            // password after -w.
            if (std::size_t from = 0; follows(i, {"add-generic-password"}, &from) ||
                                      follows(i, {"add-internet-password"}, &from))
                options(i, {{"-w", F::separate, T::whole}}, from);
        } else if (p == "twine") {
            options(i, {{"-p", F::either, T::whole}});
        } else if (p == "helm") {
            helmRules(i);
        } else if (p == "rabbitmqctl") {
            std::size_t from = 0;
            if (follows(i, {"add_user"}, &from) || follows(i, {"change_password"}, &from)) {
                const auto ops = operands(from);
                if (ops.size() >= 2)
                    value(range(ops[1]), T::whole, Judge::named);
            }
        } else if (p == "redis-cli") {
            for (std::size_t k = i + 1; k < reach(i); ++k)
                if (lowerASCII(text(words()[k])) == "auth") {
                    const auto ops = operands(k + 1);
                    if (!ops.empty())
                        value(range(ops.back()), T::whole, Judge::named);
                    break;
                }
        } else if (p == "wpa_passphrase") {
            const auto ops = operands(i + 1);
            if (ops.size() >= 2)
                value(range(ops[1]), T::whole, Judge::named);
        } else if (p == "nmcli" || p == "pdftk") {
            for (std::size_t k = i + 1; k + 1 < reach(i); ++k) {
                const auto w = text(words()[k]);
                if (w == "password" || w == "user_pw" || w == "owner_pw")
                    value(range(k + 1), T::whole, Judge::named);
            }
        } else if (p == "net") {
            if (std::size_t from = 0; follows(i, {"user"}, &from)) {
                const auto ops = operands(from);
                // In prose ("net user count went up") the words only look like one.
                if (ops.size() >= 2 && !text(words()[ops[1]]).starts_with("/") &&
                    text(words()[ops[1]]) != "*")
                    value(range(ops[1]), T::whole, Judge::operand);
            }
        } else if (in(kOracle)) {
            // user/password[@database]: the first operand, or one that names its database.
            const auto ops = operands(i + 1);
            for (std::size_t n = 0; n < ops.size(); ++n) {
                Range r = range(ops[n]);
                auto s = text(r);
                if (s.starts_with("userid=")) {
                    r.first += 7;
                    s.remove_prefix(7);
                } else if (n > 0 && s.find('@') == npos) {
                    continue;
                }
                const auto at = s.find('@');
                const auto account = s.substr(0, at);
                if (std::count(account.begin(), account.end(), '/') == 1)
                    value(r, T::afterSlash, Judge::named);
            }
        }
    }

    void awsRules(std::size_t i) {
        std::size_t from = 0;
        if (follows(i, {"configure", "set"}, &from)) {
            settingRules(from, false, true);
        } else if (follows(i, {"secretsmanager"}, &from)) {
            options(i, {{"--secret-string", Form::separate, Take::whole}}, from);
        } else if (follows(i, {"ssm", "put-parameter"}, &from) && follows(i, {"SecureString"})) {
            options(i, {{"--value", Form::separate, Take::whole}}, from);
        }
    }

    void vaultRules(std::size_t i) {
        std::size_t from = 0;
        if (follows(i, {"login"}, &from)) {
            // Its flags come first; the token is the operand that is no "name=value" pair.
            std::optional<std::size_t> token;
            for (std::size_t k = from; k < reach(i); ++k) {
                const auto s = text(words()[k]);
                if (!s.starts_with("-") && s.find('=') == npos)
                    token = k;
            }
            if (token)
                value(range(*token), Take::whole, Judge::operand);
            return;
        }
        // vault kv put PATH k=v...: every value written there is a secret.
        if (follows(i, {"kv", "put"}, &from) || follows(i, {"kv", "patch"}, &from) ||
            follows(i, {"write"}, &from)) {
            const auto ops = operands(from);
            for (std::size_t k = 1; k < ops.size(); ++k)
                if (text(words()[ops[k]]).find('=') != npos)
                    value(range(ops[k]), Take::afterEquals, Judge::named);
        }
    }

    // "config set NAME VALUE": the value when the name names a secret (or always, for a store
    // of secrets). `longValues`: the program's long options take a value as the next word.
    void settingRules(std::size_t from, bool always, bool longValues = false) {
        // The name is the first operand, the value the one after it.
        const auto ops = operands(from, longValues);
        if (ops.size() < 2)
            return;
        const auto name = text(unquoted(range(ops[0])));
        if (name.find('=') == npos && (always || secretSetting(name)))
            value(range(ops[1]), Take::whole, Judge::named);
    }

    void poetryRules(std::size_t from) {
        const auto ops = operands(from);
        if (ops.empty())
            return;
        const auto name = text(words()[ops[0]]);
        if (name.starts_with("http-basic.") && ops.size() >= 3)
            value(range(ops[2]), Take::whole, Judge::named);
        else if (name.starts_with("pypi-token.") && ops.size() >= 2)
            value(range(ops[1]), Take::whole, Judge::named);
    }

    // Operands of a store of secrets: "NAME=VALUE", or (`pairs`) "NAME VALUE".
    void pairOperands(std::size_t from, bool pairs) {
        const auto ops = operands(from, true);
        for (std::size_t k = 0; k < ops.size(); ++k) {
            const auto s = text(words()[ops[k]]);
            if (s.find('=') != npos)
                value(range(ops[k]), Take::afterEquals, Judge::named);
            else if (pairs && k + 1 < ops.size())
                value(range(ops[++k]), Take::whole, Judge::named);
        }
    }

    void htpasswdRules(std::size_t i) {
        bool batch = false;
        for (std::size_t k = i + 1; k < reach(i); ++k) {
            const auto s = text(words()[k]);
            if (s.size() >= 2 && s[0] == '-' && s[1] != '-' && s.find('b') != npos)
                batch = true;
        }
        const auto ops = operands(i + 1);
        if (batch && ops.size() >= 2)
            value(range(ops.back()), Take::whole, Judge::named);
    }

    // helm's --set a=b,users[0].password=S: each value whose key's last part names a secret.
    void helmRules(std::size_t i) {
        for (std::size_t k = i + 1; k < reach(i); ++k) {
            const auto s = text(words()[k]);
            std::size_t from = npos;
            for (const std::string_view o : {"--set", "--set-string", "--set-literal"}) {
                if (s == o && k + 1 < words().size())
                    from = words()[k + 1].start;
                else if (s.size() > o.size() && s.starts_with(o) && s[o.size()] == '=')
                    from = words()[k].start + o.size() + 1;
            }
            if (from == npos)
                continue;
            const Word w = from >= words()[k].end ? words()[k + 1] : words()[k];
            const Range r = unquoted({from, w.end});
            // Pairs split at commas that no backslash escapes.
            std::size_t pair = r.first;
            for (std::size_t e = r.first; e <= r.second; ++e) {
                if (e < r.second && (u_[e] != ',' || (e > r.first && u_[e - 1] == '\\')))
                    continue;
                const auto piece = u_.substr(pair, e - pair);
                const auto eq = piece.find('=');
                if (eq != npos && eq + 1 < piece.size()) {
                    auto name = piece.substr(0, eq);
                    if (const auto dot = name.find_last_of(".["); dot != npos)
                        name.remove_prefix(dot + 1);
                    while (!name.empty() && name.back() == ']')
                        name.remove_suffix(1);
                    if (SecretRedactor::isSecretKeyName(name) || lowerASCII(name) == "pass")
                        value({pair + eq + 1, e}, Take::whole, Judge::named);
                }
                pair = e + 1;
            }
        }
    }

    // Whether the command reads a secret from its input, and how the secret stands in what it
    // reads (chpasswd reads "user:password").
    bool readsSecret(const Command &c, Take &how) const {
        how = Take::whole;
        const auto &w = c.words;
        const auto at = [&](std::size_t k) { return u_.substr(w[k].start, w[k].end - w[k].start); };
        for (std::size_t k = 0; k < w.size(); ++k) {
            const auto s = at(k);
            if (s == "--password-stdin" || s == "--with-token" || s == "--token-stdin")
                return true;
            const auto name = programName(w[k]);
            if (name == "chpasswd") {
                how = Take::afterColon;
                return true;
            }
            const std::size_t last = std::min(w.size(), k + 1 + kReach);
            const auto later = [&](std::string_view word) {
                for (std::size_t j = k + 1; j < last; ++j)
                    if (at(j) == word)
                        return true;
                return false;
            };
            if ((name == "passwd" && later("--stdin")) || (name == "sudo" && later("-S")) ||
                (name == "htpasswd" && later("-i")))
                return true;
            if (name == "vault" && k + 2 < w.size() && at(k + 1) == "login" &&
                at(w.size() - 1) == "-")
                return true;
            // bash's read into a variable that names a secret.
            if (name == "read")
                for (std::size_t j = k + 1; j < last; ++j) {
                    const auto v = at(j);
                    if (!v.starts_with("-") && SecretRedactor::isSecretKeyName(v))
                        return true;
                    if (v.starts_with("<"))
                        break;
                }
            // Stores of secrets that take the value from their input: "gh secret set NAME" without
            // a body, "wrangler secret put NAME", "vercel env add NAME".
            if ((name == "gh" && k + 2 < last && at(k + 1) == "secret" && at(k + 2) == "set" &&
                 !later("--body") && !later("-b") && !later("--env-file") && !later("-f")) ||
                (name == "wrangler" && k + 2 < last && at(k + 1) == "secret" &&
                 at(k + 2) == "put") ||
                (name == "vercel" && k + 2 < last && at(k + 1) == "env" && at(k + 2) == "add"))
                return true;
        }
        return false;
    }

    // The words after the last echo or printf of a command: what it writes.
    std::vector<std::size_t> echoed(const Command &c) const {
        std::vector<std::size_t> args;
        std::optional<std::size_t> writer;
        for (std::size_t k = 0; k < c.words.size(); ++k) {
            const auto name = programName(c.words[k]);
            if (name == "echo" || name == "printf")
                writer = k;
        }
        if (!writer)
            return args;
        const bool echo = programName(c.words[*writer]) == "echo";
        for (std::size_t k = *writer + 1; k < c.words.size(); ++k) {
            const auto s = u_.substr(c.words[k].start, c.words[k].end - c.words[k].start);
            if (echo && s.starts_with("-") && args.empty())
                continue;
            args.push_back(k);
        }
        // printf's first operand is its format; with further operands they are the text.
        if (!echo && args.size() >= 2)
            args.erase(args.begin());
        return args;
    }

    // A secret written to a program that reads one from its input.
    void piped(const Command &left, const Command &right) {
        if (left.words.empty() || right.words.empty())
            return;
        Take how = Take::whole;
        if (!readsSecret(right, how))
            return;
        for (const auto k : echoed(left))
            value(Range{left.words[k].start, left.words[k].end}, how, Judge::named);
    }

    // A secret given to such a program as a here-string ("<<< S") or as the first line of a
    // here-document.
    void fedInput(const Command &c) {
        Take how = Take::whole;
        bool reads = false, known = false;
        for (std::size_t k = 0; k < c.words.size(); ++k) {
            const Word w = c.words[k];
            const auto s = u_.substr(w.start, w.end - w.start);
            if (!s.starts_with("<<"))
                continue;
            if (!known) {
                reads = readsSecret(c, how);
                known = true;
            }
            if (!reads)
                return;
            if (s.starts_with("<<<")) {
                if (s.size() > 3)
                    value(Range{w.start + 3, w.end}, how, Judge::named);
                else if (k + 1 < c.words.size())
                    value(Range{c.words[k + 1].start, c.words[k + 1].end}, how, Judge::named);
                continue;
            }
            // The body begins on the next line; its first line holds the secret. The line
            // feed found for one here-document serves the others on its line.
            if (feed_ == npos || feed_ < w.end) {
                const auto *feed = static_cast<const char *>(
                    std::memchr(u_.data() + w.end, '\n', u_.size() - w.end));
                feed_ = feed ? static_cast<std::size_t>(feed - u_.data()) : u_.size();
            }
            if (feed_ >= u_.size())
                continue;
            const std::size_t start = feed_ + 1;
            std::size_t end = start;
            while (end < u_.size() && u_[end] != '\n' && u_[end] != '\r')
                ++end;
            auto delimiter = s.substr(s.starts_with("<<-") ? 3 : 2);
            if (delimiter.empty() && k + 1 < c.words.size())
                delimiter =
                    u_.substr(c.words[k + 1].start, c.words[k + 1].end - c.words[k + 1].start);
            while (!delimiter.empty() && isQuote(delimiter.front()))
                delimiter.remove_prefix(1);
            while (!delimiter.empty() && isQuote(delimiter.back()))
                delimiter.remove_suffix(1);
            Range line{start, end};
            while (line.first < line.second && isBlank(u_[line.first]))
                ++line.first;
            if (line.first < line.second &&
                u_.substr(line.first, line.second - line.first) != delimiter)
                value(line, how, Judge::named);
        }
    }

    std::string_view u_;
    const std::vector<Word> *words_ = nullptr;
    std::vector<Range> found_;
    std::size_t feed_ = npos; // the first line feed after the last here-document's word
};

class Anchors {
public:
    explicit Anchors(std::string_view text) : u_(text) {}

    // Positions, ascending, inside the commands worth reading: the options that a rule reads
    // (a credential option of any program, the options of the programs above), the names of
    // the programs and subcommands that the rules without an option need ("vault", "config",
    // "sqlplus", ...) and the "@" of a user/password@database. One sweep finds the rare bytes
    // that these hold; the reader finds the program of each command itself.
    std::vector<std::size_t> find() const {
        std::vector<std::size_t> out;
        const std::size_t n = u_.size();
        const char *d = u_.data();
        std::size_t p = 0;
#ifdef TARNWICK_WIDE_SWEEPS
        if (hasAVX2())
            p = sweep32(out);
#endif
        for (; p + 17 <= n; p += 16) {
            const Bytes16 v = load16(d + p);
            const Bytes16 w = load16(d + p + 1);
            const Bytes16 hits = (v == '-') | (v == 'q') | (v == '@') | ((v == 'v') & (w == 'a')) |
                                 ((v == 'w') & ((w == 'd') | (w == 'p'))) |
                                 ((v == 'n') & ((w == 'f') | (w == 'm'))) |
                                 ((v == 'x') & (w == 'f')) | ((v == 'c') & (w == 'r')) |
                                 ((v == 'p') & (w == 'd')) | ((v == '<') & (w == '<'));
            for (unsigned bits = bitsOf(static_cast<Bytes16>(hits)); bits; bits &= bits - 1)
                at(p + static_cast<std::size_t>(__builtin_ctz(bits)), out);
        }
        for (; p < n; ++p)
            at(p, out);
        // A word found by a byte inside it comes a few bytes early; most sweeps find none.
        if (!std::is_sorted(out.begin(), out.end()))
            std::sort(out.begin(), out.end());
        out.erase(std::unique(out.begin(), out.end()), out.end());
        return out;
    }

private:
#ifdef TARNWICK_WIDE_SWEEPS
    // The same sweep, thirty-two bytes at a time; where it stopped.
    [[gnu::target("avx2")]] std::size_t sweep32(std::vector<std::size_t> &out) const {
        const std::size_t n = u_.size();
        const char *d = u_.data();
        std::size_t p = 0;
        for (; p + 33 <= n; p += 32) {
            Bytes32 v, w;
            std::memcpy(&v, d + p, sizeof v);
            std::memcpy(&w, d + p + 1, sizeof w);
            const Signed32 hits = (v == '-') | (v == 'q') | (v == '@') | ((v == 'v') & (w == 'a')) |
                                  ((v == 'w') & ((w == 'd') | (w == 'p'))) |
                                  ((v == 'n') & ((w == 'f') | (w == 'm'))) |
                                  ((v == 'x') & (w == 'f')) | ((v == 'c') & (w == 'r')) |
                                  ((v == 'p') & (w == 'd')) | ((v == '<') & (w == '<'));
            for (auto bits = static_cast<unsigned>(__builtin_ia32_pmovmskb256(hits)); bits;
                 bits &= bits - 1)
                at(p + static_cast<std::size_t>(__builtin_ctz(bits)), out);
        }
        return p;
    }
#endif

    // Whether the whole word `word` stands with its byte at `offset` at q; a byte that the
    // sweep did not match is compared first, so that most hits cost one comparison.
    [[gnu::always_inline]] bool wordAround(std::size_t q, std::size_t offset,
                                           std::string_view word) const {
        const std::size_t n = u_.size();
        if (q < offset || q - offset + word.size() > n)
            return false;
        const std::size_t start = q - offset, end = start + word.size();
        const char *d = u_.data();
        const std::size_t probe = offset + 2 < word.size()   ? offset + 2
                                  : offset + 1 < word.size() ? offset + 1
                                                             : offset - 1;
        if (d[start + probe] != word[probe])
            return false;
        if (std::memcmp(d + start, word.data(), word.size()) != 0)
            return false;
        const auto inWord = [&](std::size_t k) { return isAlnumASCII(d[k]) || d[k] == '_'; };
        return (start == 0 || !inWord(start - 1)) && (end >= n || !inWord(end));
    }

    // The byte or pair of bytes at q that the sweep stopped at, and the words it may begin or
    // stand in.
    [[gnu::always_inline]] void at(std::size_t q, std::vector<std::size_t> &out) const {
        const auto found = [&](std::size_t offset, std::string_view word) {
            if (!wordAround(q, offset, word))
                return false;
            out.push_back(q - offset);
            return true;
        };
        const char next = q + 1 < u_.size() ? u_[q + 1] : '\0';
        switch (u_[q]) {
        case '-':
            if (q > 0 && isWordByte(u_[q - 1]))
                (void)((next == 'c' && found(5, "redis-cli")) ||
                       (next == 's' && found(4, "user-secrets")));
            else if ((isAlphaASCII(next) || next == '-') && isOption(q))
                out.push_back(q);
            break;
        case 'q':
            (void)(found(2, "sqlplus") || found(2, "sqlldr") || found(7, "rabbitmqctl"));
            break;
        case '@':
            out.push_back(q); // user/password@database
            break;
        case 'n':
            (void)((next == 'f' && (found(2, "config") || found(2, "configure"))) ||
                   (next == 'm' && found(0, "nmcli")));
            break;
        case 'x':
            (void)(next == 'f' && (found(0, "xfreerdp") || found(0, "xfreerdp3")));
            break;
        case 'p':
            (void)(next == 'd' && found(0, "pdftk"));
            break;
        case '<':
            // A here-string or here-document: what it feeds a program that reads a secret.
            if (q == 0 || u_[q - 1] != '<')
                out.push_back(q);
            break;
        case 'c':
            (void)(next == 'r' && (found(2, "secrets") || found(2, "secret")));
            break;
        case 'w':
            (void)((next == 'd' && (found(6, "chpasswd") || found(6, "htpasswd"))) ||
                   (next == 'p' && found(0, "wpa_passphrase")));
            break;
        case 'v':
            (void)(next == 'a' && found(0, "vault"));
            break;
        default:
            break;
        }
    }

    std::size_t wordEnd(std::size_t p) const {
        std::size_t e = p;
        while (e < u_.size() && e - p <= 64 && isWordByte(u_[e]))
            ++e;
        return e;
    }

    // An option that some rule reads: a name that may name a credential, or one of the options
    // of the programs above, written alone or with its value attached.
    [[gnu::always_inline]] bool isOption(std::size_t p) const {
        const std::size_t n = u_.size();
        if (p + 1 >= n)
            return false;
        std::size_t s = p + 1;
        const bool longOption = u_[s] == '-';
        if (longOption && ++s >= n)
            return false;
        const char c = u_[s];
        if (!isAlphaASCII(c))
            return false;
        if (!longOption) {
            if (std::string_view("pPNuUxEacAXbSkw").find(c) != npos)
                return true;
            if (s + 1 >= n || !isWordByte(u_[s + 1]))
                return false; // a one-letter option of no program above
        }
        const auto name = u_.substr(s, wordEnd(s) - s);
        // keytool's -new, rar's -hpPASSWORD.
        if (!longOption && (name == "new" || (c == 'h' && name.size() > 2 && name[1] == 'p')))
            return true;
        // The long options that the programs' rules read, by their first letter.
        if (longOption) {
            const auto any = [&](std::initializer_list<std::string_view> names) {
                return std::find(names.begin(), names.end(), name) != names.end();
            };
            switch (c) {
            case 'u':
                if (name == "user")
                    return true;
                break;
            case 'p':
                if (any({"proxy-user", "proxy", "preproxy", "password-stdin"}))
                    return true;
                break;
            case 'c':
                if (name == "cert")
                    return true;
                break;
            case 'a':
                if (name == "auth")
                    return true;
                break;
            case 'b':
                if (name == "body")
                    return true;
                break;
            case 'v':
                if (name == "value")
                    return true;
                break;
            case 's':
                if (any({"secret-string", "stdin", "set", "set-string", "set-literal"}))
                    return true;
                break;
            case 'f':
                if (name == "from-literal")
                    return true;
                break;
            case 'w':
                if (name == "with-token")
                    return true;
                break;
            case 't':
                if (name == "token-stdin")
                    return true;
                break;
            default:
                break;
            }
        }
        return name.size() >= 2 && mayNameCredential(name);
    }

    std::string_view u_;
};

// The start of the command that holds `at`: after the last byte before it that ends a command,
// looking no further back than `floor`; a command that a single "|" joins to the one before
// takes that one along, for the piped rules.
std::size_t commandStart(std::string_view u, std::size_t at, std::size_t floor) {
    const std::size_t limit = at > floor + 4096 ? at - 4096 : floor;
    std::size_t s = at;
    int pipes = 0;
    while (s > limit) {
        const char c = u[s - 1];
        if (endsCommand(c)) {
            const bool pipe =
                c == '|' && !(s >= 2 && u[s - 2] == '|') && !(s < u.size() && u[s] == '|');
            if (!pipe || ++pipes > 1)
                break;
        }
        --s;
    }
    return s;
}

} // namespace

Edit redactCommandCredentials(std::string_view text) {
    if (text.size() > std::numeric_limits<std::uint32_t>::max()) {
        // Windows of up to 2 GiB that end after a line break, where a command ends.
        Edit out{{}, SecretRedactor::marker};
        for (std::size_t from = 0; from < text.size();) {
            std::size_t to = std::min(text.size(), from + kWindow);
            if (to < text.size()) {
                const std::size_t brk = text.rfind('\n', to - 1);
                if (brk != npos && brk >= from + kWindow / 2)
                    to = brk + 1;
            }
            for (const auto &[first, second] :
                 redactCommandCredentials(text.substr(from, to - from)).ranges)
                out.ranges.push_back({from + first, from + second});
            from = to;
        }
        return out;
    }
    const auto anchors = Anchors(text).find();
    Reader reader(text);
    Tokeniser tokeniser(text);
    std::size_t done = 0;
    std::vector<Command> commands;
    for (const std::size_t at : anchors) {
        if (at < done)
            continue;
        commands.clear();
        done = tokeniser.run(commandStart(text, at, done), at, text.size(), 0, commands);
        for (std::size_t k = 0; k < commands.size(); ++k) {
            // A pipe's other side: the next command in the same quoted string; the commands of
            // strings quoted inside it come before it.
            const Command *next = nullptr;
            for (std::size_t j = k + 1; j < commands.size() && !next; ++j)
                if (commands[j].depth == commands[k].depth)
                    next = &commands[j];
            reader.command(commands[k], next);
        }
    }
    return {reader.found(), SecretRedactor::marker};
}

std::vector<std::vector<Range>> argumentCredentials(const std::vector<std::string_view> &words) {
    // The words written out as a command line: each as it stands, or quoted when it holds a
    // blank; a word that quoting cannot carry stands as an empty word.
    std::string line;
    std::vector<Range> placed;
    for (const auto w : words) {
        if (!line.empty())
            line += ' ';
        const bool plain = std::none_of(w.begin(), w.end(), [](char c) {
            return isBlank(c) || endsCommand(c) || isQuote(c) || c == '\\' || c == '$';
        });
        const bool carried = plain || std::none_of(w.begin(), w.end(), [](char c) {
                                 return c == '\'' || c == '\n' || c == '\r' || c == '\\';
                             });
        if (plain) {
            placed.push_back({line.size(), line.size() + w.size()});
            line.append(w);
        } else if (carried && !w.empty()) {
            line += '\'';
            placed.push_back({line.size(), line.size() + w.size()});
            line.append(w);
            line += '\'';
        } else {
            placed.push_back({line.size(), line.size()});
            line += "''";
        }
    }
    std::vector<std::vector<Range>> out(words.size());
    const auto mapBack = [&](const Edit &edit) {
        for (const auto &[first, second] : edit.ranges) {
            // The word that starts last at or before the range.
            const auto after =
                std::upper_bound(placed.begin(), placed.end(), first,
                                 [](std::size_t at, const Range &word) { return at < word.first; });
            if (after == placed.begin())
                continue;
            const auto k = static_cast<std::size_t>(after - placed.begin()) - 1;
            if (second <= placed[k].second && placed[k].first < placed[k].second)
                out[k].push_back({first - placed[k].first, second - placed[k].first});
        }
    };
    mapBack(redactCommandCredentials(line));
    mapBack(redactClientPasswords(line));
    for (auto &ranges : out)
        std::sort(ranges.begin(), ranges.end());
    return out;
}

} // namespace tarnwick::redaction
