// Secrets that arrive in a form the other steps do not read: a JSON key written with escapes
// ("\u0070assword"), a URL-encoded Authorization header, a password given to a client program
// as an option (redis-cli -a, mongosh -p, smbclient -U user%pw, docker login -p), a secret in
// markup (<password>, <input type="password"
// value=...>), and a secret named by a name/value pair of JSON text
// ({"Name":"ApiKey","Value":...}). Each step reads one line at a time.

#include "TarnwickProtocol/Redaction/LiteralScan.h"
#include "TarnwickProtocol/Redaction/SecretRedaction.h"
#include "TarnwickProtocol/Redaction/SecretRedactionDetail.h"

#include "TarnwickProtocol/Core/CanonicalJSON.h"
#include "TarnwickProtocol/Core/UnicodeText.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace tarnwick::redaction {

namespace {

// The text of a JSON string's contents with its escapes read, or nothing when they are not
// JSON's.
std::optional<std::string> jsonString(std::string_view contents) {
    std::string quoted = "\"";
    quoted.append(contents);
    quoted += '"';
    const auto value = JSONValue::parse(quoted);
    if (!value || !value->stringValue())
        return std::nullopt;
    return *value->stringValue();
}

bool isSecretValue(std::string_view value) {
    return !value.empty() && !isPlaceholder(value) && !isMasked(value) &&
           !patterns().variableReference.matches(value);
}

Edit ranges(std::vector<Range> found) {
    std::sort(found.begin(), found.end());
    return {std::move(found), SecretRedactor::marker};
}

// The percent-escapes of a URL read ("%2B" is "+"), and "+" as a blank.
std::string percentDecoded(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto hex = [](char c) {
            return c >= '0' && c <= '9'   ? c - '0'
                   : c >= 'a' && c <= 'f' ? c - 'a' + 10
                   : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                          : -1;
        };
        if (text[i] == '%' && i + 2 < text.size() && hex(text[i + 1]) >= 0 &&
            hex(text[i + 2]) >= 0) {
            out += static_cast<char>(hex(text[i + 1]) * 16 + hex(text[i + 2]));
            i += 2;
        } else {
            out += text[i] == '+' ? ' ' : text[i];
        }
    }
    return out;
}

// ----- The value a client program is given as a password, by the option its manual names.

enum class Given : std::uint8_t { separate, attached, afterPercent, afterPassPrefix };

struct ClientOption {
    std::string_view option;
    Given given;
};

struct Client {
    std::string_view program;
    std::array<ClientOption, 3> options;
    std::string_view needs = {}; // a word that must stand between the program and the option
};

constexpr std::array kClients{
    Client{"redis-cli", {{{"-a", Given::separate}, {"--pass", Given::separate}}}},
    Client{"redis-benchmark", {{{"-a", Given::separate}}}},
    Client{"mongosh", {{{"-p", Given::separate}}}},
    Client{"mongo", {{{"-p", Given::separate}}}},
    Client{"mongodump", {{{"-p", Given::separate}}}},
    Client{"mongorestore", {{{"-p", Given::separate}}}},
    Client{"mongoimport", {{{"-p", Given::separate}}}},
    Client{"mongoexport", {{{"-p", Given::separate}}}},
    Client{"cqlsh", {{{"-p", Given::separate}}}},
    Client{"az", {{{"-p", Given::separate}}}, "login"},
    Client{"docker", {{{"-p", Given::separate}}}, "login"},
    Client{"podman", {{{"-p", Given::separate}}}, "login"},
    Client{"nerdctl", {{{"-p", Given::separate}}}, "login"},
    Client{"helm", {{{"-p", Given::separate}}}, "login"},
    Client{"oras", {{{"-p", Given::separate}}}, "login"},
    Client{"buildah", {{{"-p", Given::separate}}}, "login"},
    Client{"skopeo", {{{"-p", Given::separate}}}, "login"},
    Client{"ldapsearch", {{{"-w", Given::separate}}}},
    Client{"ldapadd", {{{"-w", Given::separate}}}},
    Client{"ldapmodify", {{{"-w", Given::separate}}}},
    Client{"ldapdelete", {{{"-w", Given::separate}}}},
    Client{"ldapwhoami", {{{"-w", Given::separate}}}},
    Client{"ldappasswd", {{{"-w", Given::separate}}}},
    Client{"zip", {{{"-P", Given::separate}}}},
    Client{"unzip", {{{"-P", Given::separate}}}},
    Client{"zipcloak", {{{"-P", Given::separate}}}},
    Client{"7z", {{{"-p", Given::attached}}}},
    Client{"7za", {{{"-p", Given::attached}}}},
    Client{"7zr", {{{"-p", Given::attached}}}},
    Client{"sqlcmd", {{{"-P", Given::separate}, {"-P", Given::attached}}}},
    Client{"bcp", {{{"-P", Given::separate}, {"-P", Given::attached}}}},
    Client{"mosquitto_pub", {{{"-P", Given::separate}}}},
    Client{"mosquitto_sub", {{{"-P", Given::separate}}}},
    Client{"influx", {{{"-password", Given::separate}}}},
    Client{"smbclient", {{{"-U", Given::afterPercent}, {"--user", Given::afterPercent}}}},
    Client{"smbget", {{{"-U", Given::afterPercent}, {"--user", Given::afterPercent}}}},
    Client{"smbcacls", {{{"-U", Given::afterPercent}, {"--user", Given::afterPercent}}}},
    Client{"smbmap", {{{"-u", Given::afterPercent}}}},
    Client{"rpcclient", {{{"-U", Given::afterPercent}, {"--user", Given::afterPercent}}}},
    Client{"openssl",
           {{{"-k", Given::separate},
             {"-passin", Given::afterPassPrefix},
             {"-passout", Given::afterPassPrefix}}}},
};

bool isQuote(char c) {
    return c == '"' || c == '\'';
}

bool endsCommand(char c) {
    return c == '\n' || c == '\r' || c == ';' || c == '|' || c == '&' || c == '(' || c == '`' ||
           c == '{';
}

// The value that stands at `at` (quoted, or a bare word): its range, without the quotes.
std::optional<Range> valueAt(std::string_view text, std::size_t at) {
    if (at >= text.size())
        return std::nullopt;
    if (text[at] == '"' || text[at] == '\'') {
        const auto *close = static_cast<const char *>(
            std::memchr(text.data() + at + 1, text[at], text.size() - at - 1));
        if (!close)
            return std::nullopt;
        const auto end = static_cast<std::size_t>(close - text.data());
        if (std::memchr(text.data() + at, '\n', end - at))
            return std::nullopt;
        return Range{at + 1, end};
    }
    std::size_t end = at;
    while (end < text.size() && !isBlank(text[end]) && !endsCommand(text[end]) &&
           text[end] != '"' && text[end] != '\'')
        ++end;
    return end > at ? std::optional<Range>(Range{at, end}) : std::nullopt;
}

// The part of a value after "%" (user%password) or after "pass:" (openssl's pass:PASSWORD).
std::optional<Range> within(std::string_view text, Range value, Given given) {
    const auto v = slice(text, value);
    if (given == Given::afterPercent) {
        const auto percent = v.find('%');
        if (percent == std::string_view::npos || percent + 1 >= v.size())
            return std::nullopt;
        return Range{value.first + percent + 1, value.second};
    }
    if (given == Given::afterPassPrefix) {
        if (!v.starts_with("pass:") || v.size() == 5)
            return std::nullopt;
        return Range{value.first + 5, value.second};
    }
    return value;
}

// The bytes after which a word's program name begins: the quoting or punctuation of the text
// around a command ("command": "7z, ExecStart=/usr/bin/zip) and the path's slashes.
constexpr auto kNameCuts = [] {
    std::array<bool, 256> table{};
    for (const char c : std::string_view("\"'`=({[:;,/"))
        table[static_cast<unsigned char>(c)] = true;
    return table;
}();

// The clients by the first byte of their program's name, for the words of a command line.
struct ClientIndex {
    std::array<std::uint8_t, 256> first{}, count{};
    std::array<const Client *, kClients.size()> sorted{};
    ClientIndex() {
        for (std::size_t i = 0; i < kClients.size(); ++i)
            sorted[i] = &kClients[i];
        std::sort(sorted.begin(), sorted.end(),
                  [](const Client *a, const Client *b) { return a->program < b->program; });
        for (std::size_t i = 0; i < sorted.size(); ++i) {
            const auto c = static_cast<unsigned char>(sorted[i]->program[0]);
            if (count[c]++ == 0)
                first[c] = static_cast<std::uint8_t>(i);
        }
    }
    const Client *find(std::string_view name) const {
        if (name.ends_with(".exe"))
            name.remove_suffix(4);
        if (name.size() < 2)
            return nullptr;
        const auto c = static_cast<unsigned char>(name[0]);
        for (std::size_t i = first[c]; i < first[c] + count[c]; ++i)
            if (sorted[i]->program == name)
                return sorted[i];
        return nullptr;
    }
};

// The client whose word stands last before each option in the simple command that holds it,
// for options taken in text order: whatever stands before the client (a prompt, a timestamp,
// "sudo", "docker exec db", "ssh host") runs it or only shows where it ran. What was read for
// one option is kept for the next in the same command, so a long command is read once.
class CommandReader {
public:
    explicit CommandReader(std::string_view text) : text_(text) {}

    struct Found {
        const Client *client = nullptr;
        std::size_t at = 0; // where its word begins
    };

    Found before(std::size_t at) {
        static const ClientIndex index;
        // A client further back than this does not reach the option (so no byte further back
        // is read).
        const std::size_t floor = at > 500 ? at - 500 : 0;
        const std::size_t known = std::max(scanned_, floor);
        std::size_t k = at;
        while (k > known && !endsCommand(text_[k - 1]))
            --k;
        if (k > scanned_ || scanned_ < floor) {
            found_ = {}; // another command, or one begun too far back
        } else {
            k = scanned_; // the command read up to there
        }
        while (k < at) {
            const char c = text_[k];
            if (endsCommand(c)) {
                found_ = {};
                ++k;
                continue;
            }
            if (isBlank(c)) {
                ++k;
                continue;
            }
            // A word: up to the next blank or the end of its command; its name after the last
            // cut.
            std::size_t end = k, name = k;
            while (end < at && !isBlank(text_[end]) && !endsCommand(text_[end])) {
                if (kNameCuts[static_cast<unsigned char>(text_[end])])
                    name = end + 1;
                ++end;
            }
            if (const auto *client = index.find(text_.substr(name, end - name)))
                found_ = {client, k};
            k = end;
        }
        scanned_ = std::max(scanned_, at);
        return found_;
    }

    // Whether `word` stands between the command's start and the option.
    bool holdsBefore(std::size_t begin, std::size_t at, std::string_view word) {
        if (begin != wordsFrom_ || word != wordSought_) {
            wordsFrom_ = begin;
            wordSought_ = word;
            wordAt_ = text_.find(word, begin);
        }
        return wordAt_ != std::string_view::npos && wordAt_ + word.size() <= at;
    }

private:
    std::string_view text_;
    std::size_t scanned_ = 0;
    Found found_;
    std::size_t wordsFrom_ = std::string_view::npos, wordAt_ = std::string_view::npos;
    std::string_view wordSought_;
};

} // namespace

// Whether the option as written is one of a client's, with its value given as the client
// takes it: in the next word (or after "="), or attached.
bool takesOption(const ClientOption &o, std::string_view written) {
    if (o.option.empty() || !written.starts_with(o.option))
        return false;
    return o.given == Given::attached ? written.size() > o.option.size()
                                      : written.size() == o.option.size();
}

Edit redactClientPasswords(std::string_view text) {
    std::vector<Range> found;
    // Every option stands after a blank, quoted or not: the blanks followed by a hyphen or by a
    // quote and a hyphen are found sixteen at a time, and the command word is read back from
    // one only when it is an option that some client takes: one of these letters after its
    // hyphen, or after two hyphens.
    constexpr std::string_view optionLetters = "apwPUuk-";
    std::vector<std::size_t> options;
    const auto *bytes = reinterpret_cast<const unsigned char *>(text.data());
    const auto equal = [](Bytes16 v, char c) {
        return static_cast<Bytes16>(v == static_cast<unsigned char>(c));
    };
    const auto consider = [&](std::size_t p) {
        if (isQuote(text[p]) && p + 1 < text.size() && text[p + 1] == '-')
            ++p;
        if (p + 1 < text.size() && text[p] == '-' &&
            optionLetters.find(text[p + 1]) != std::string_view::npos)
            options.push_back(p);
    };
    std::size_t i = 0;
    for (; i + 17 <= text.size(); i += 16) {
        const Bytes16 here = load16(bytes + i);
        const Bytes16 next = load16(bytes + i + 1);
        const Bytes16 hit = (equal(here, ' ') | equal(here, '\t')) &
                            (equal(next, '-') | equal(next, '"') | equal(next, '\''));
        for (unsigned bits = bitsOf(hit); bits; bits &= bits - 1)
            consider(i + 1 + static_cast<std::size_t>(__builtin_ctz(bits)));
    }
    for (; i + 1 < text.size(); ++i)
        if (isBlank(text[i]))
            consider(i + 1);
    CommandReader commands(text);
    for (const std::size_t p : options) {
        // A quoted option ('-pSECRET') ends at its closing quote.
        const bool quotedOption = p > 0 && isQuote(text[p - 1]);
        std::size_t wordEnd = p;
        while (wordEnd < text.size() && !isBlank(text[wordEnd]) && text[wordEnd] != '=' &&
               !endsCommand(text[wordEnd]) && text[wordEnd] != '"' && text[wordEnd] != '\'')
            ++wordEnd;
        const auto written = text.substr(p, wordEnd - p);
        // Some client's option, its value attached ("-pSECRET") or in the next word.
        static constexpr std::array<std::string_view, 12> kSeparate = {
            "-a", "--pass", "-p", "-w", "-P",      "-password",
            "-U", "--user", "-u", "-k", "-passin", "-passout"};
        const bool attached = written.size() > 2 && (written[1] == 'p' || written[1] == 'P');
        if (!attached && std::find(kSeparate.begin(), kSeparate.end(), written) == kSeparate.end())
            continue;
        const auto [client, begin] = commands.before(p);
        if (!client || (!client->needs.empty() && !commands.holdsBefore(begin, p, client->needs)))
            continue;
        for (const auto &o : client->options) {
            if (!takesOption(o, written) &&
                !(o.given == Given::attached && written == o.option && wordEnd < text.size() &&
                  isQuote(text[wordEnd]) && !quotedOption))
                continue;
            std::optional<Range> value;
            if (o.given == Given::attached) {
                // Attached as written, or quoted after the option (-p'SECRET').
                value = written.size() > o.option.size()
                            ? std::optional<Range>(Range{p + o.option.size(), wordEnd})
                            : valueAt(text, wordEnd);
            } else {
                std::size_t v = wordEnd;
                if (quotedOption && v < text.size() && text[v] == text[p - 1])
                    ++v;
                if (v < text.size() && text[v] == '=')
                    ++v;
                for (int blanks = 0; blanks < 8 && v < text.size() && isBlank(text[v]); ++blanks)
                    ++v;
                value = valueAt(text, v);
            }
            if (value)
                value = within(text, *value, o.given);
            if (value && !slice(text, *value).starts_with("-") &&
                isSecretValue(slice(text, *value)))
                found.push_back(*value);
            break;
        }
    }
    return ranges(std::move(found));
}

Edit redactEscapedKeys(std::string_view text) {
    std::vector<Range> found;
    patterns().escapedKey.enumerate(text, [&](const Match &m) {
        const auto key = slice(text, *m.group(1));
        if (key.find("\\u") == std::string_view::npos)
            return true;
        const auto name = jsonString(key);
        const auto value = jsonString(slice(text, *m.group(2)));
        if (name && value && SecretRedactor::isSecretKeyName(*name) && isSecretValue(*value))
            found.push_back(*m.group(2));
        return true;
    });
    return ranges(std::move(found));
}

Edit redactEncodedAuthorization(std::string_view text) {
    std::vector<Range> found;
    patterns().encodedAuthorization.enumerate(text, [&](const Match &m) {
        // A blank in it is a scheme word the pattern did not take ("Bearer%20" before a
        // credential already masked).
        const auto credential = percentDecoded(slice(text, *m.group(1)));
        if (text::utf16Length(credential) > 5 && credential.find(' ') == std::string::npos &&
            isSecretValue(credential) && !isNonSecretWord(credential))
            found.push_back(*m.group(1));
        return true;
    });
    return ranges(std::move(found));
}

Edit redactMarkup(std::string_view text, bool elements, bool values) {
    std::vector<Range> found;
    const auto &pats = patterns();
    if (elements)
        pats.markupElement.enumerate(text, [&](const Match &m) {
            auto name = slice(text, *m.group(1));
            if (const auto colon = name.rfind(':'); colon != std::string_view::npos)
                name.remove_prefix(colon + 1); // a namespace prefix
            const auto value = slice(text, *m.group(2));
            if (SecretRedactor::isSecretKeyName(name) && isSecretValue(value))
                found.push_back(*m.group(2));
            return true;
        });
    // A tag whose value attribute holds a secret: a password field, or one named by a secret
    // name (<add key="ApiKey" value="...">).
    if (!values)
        return ranges(std::move(found));
    pats.markupTag.enumerate(text, [&](const Match &m) {
        const auto attributes = *m.group(1);
        std::optional<Range> value;
        bool secret = false;
        pats.markupAttribute.enumerate(slice(text, attributes), [&](const Match &a) {
            const auto name =
                text::lowercased(slice(text, {attributes.first + a.group(1)->first,
                                              attributes.first + a.group(1)->second}));
            const auto quotedValue = a.group(2) ? a.group(2) : a.group(3) ? a.group(3) : a.group(4);
            if (!quotedValue)
                return true;
            const Range range{attributes.first + quotedValue->first,
                              attributes.first + quotedValue->second};
            const auto content = slice(text, range);
            if (name == "value")
                value = range;
            else if (name == "type")
                secret = secret || text::lowercased(content) == "password";
            else if (name == "name" || name == "id" || name == "key" || name == "for")
                secret = secret || SecretRedactor::isSecretKeyName(content);
            return true;
        });
        if (secret && value && isSecretValue(slice(text, *value)))
            found.push_back(*value);
        return true;
    });
    return ranges(std::move(found));
}

Edit redactNameValuePairs(std::string_view text) {
    std::vector<Range> found;
    const auto take = [&](const Pattern &pattern, int nameGroup, int valueGroup) {
        pattern.enumerate(text, [&](const Match &m) {
            const auto name = jsonString(slice(text, *m.group(nameGroup)));
            Range value = *m.group(valueGroup);
            if (value.second - value.first >= 2 && text[value.first] == '"') {
                ++value.first;
                --value.second;
            }
            if (name && SecretRedactor::isSecretKeyName(*name) && isSecretValue(slice(text, value)))
                found.push_back(value);
            return true;
        });
    };
    take(patterns().nameThenValue, 1, 2);
    take(patterns().valueThenName, 2, 1);
    return ranges(std::move(found));
}

} // namespace tarnwick::redaction
