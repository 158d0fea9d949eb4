/*
 * Redacts text and JSON before they are kept or shown. Plain text goes through text, which scans,
 * cuts to a limit and scans again until nothing changes. Tool input and output go through
 * toolFields: Touch reads paths and commands from the parsed input, scrubInput replaces secret
 * members with notes, and field cleans, cuts and prints what remains. Touch has to run on the
 * input before any cutting, because it needs whole paths and commands. Raw events and legacy rows
 * share the same Touch and cleaning steps. The state shared between threads is a locked cache of
 * short texts that a scan left unchanged.
 */
#include "Overbrow/Stores/HistoryRedaction.h"

#include "Overbrow/Stores/ReplaySteps.h"

#include "TarnwickProtocol/Core/UnicodeText.h"
#include "TarnwickProtocol/Hooks/HookProtocol.h"
#include "TarnwickProtocol/Redaction/SecretRedaction.h"

#include <QRegularExpression>
#include <QString>

#include <array>
#include <deque>
#include <mutex>
#include <unordered_set>

namespace overbrow::HistoryRedaction {

namespace {

using tarnwick::JSONArray;
using tarnwick::JSONObject;
using tarnwick::JSONValue;
using tarnwick::SecretRedactor;

// Bytes allowed per string, tried by field from largest to smallest. A smaller budget is used when
// the larger one gives a result that is too big or does not settle.
constexpr std::array<std::size_t, 3> stringBudgets{4096, 1024, 256};
// These keys serve two purposes: Touch::of tests their values as paths, and scrubInput leaves them
// readable when the rest of the input is withheld. A key added here gets both effects.
constexpr std::array<std::string_view, 7> pathKeys{"file_path", "notebook_path", "path", "file",
                                                   "filename",  "filepath",      "files"};

bool isPathKey(std::string_view key) {
    return std::find(pathKeys.begin(), pathKeys.end(), key) != pathKeys.end();
}

// Short texts that a full scan left unchanged; evicted oldest first beyond the capacity.
class UnchangedTexts {
public:
    bool contains(const std::string &text) {
        std::lock_guard lock(mutex_);
        return set_.contains(text);
    }
    void insert(const std::string &text) {
        std::lock_guard lock(mutex_);
        // set_ and order_ must hold the same texts. Queuing a duplicate would let its first
        // eviction drop the text from set_ while a second copy still sat in order_. A repeated
        // insert also does not renew a text's place in the queue.
        if (!set_.insert(text).second)
            return;
        order_.push_back(text);
        while (order_.size() > cacheCapacity) {
            set_.erase(order_.front());
            order_.pop_front();
        }
    }

private:
    std::mutex mutex_;
    std::unordered_set<std::string> set_;
    std::deque<std::string> order_;
};

UnchangedTexts &unchanged() {
    // Allocated once and not destroyed, so a thread still running at process exit cannot reach a
    // dead mutex or set.
    static UnchangedTexts *cache = new UnchangedTexts;
    return *cache;
}

// Keeps the stored field a JSON object even when its content is dropped, so a reader can parse it
// like other fields.
std::string omittedObject(std::string_view why) {
    return JSONValue::object({{"[omitted]", std::string(why)}}).canonical();
}

bool isBase64Byte(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' ||
           c == '/' || c == '=';
}

// Looks at what the redactor left behind. Two signs are needed: the end of a key boundary line and
// an unbroken run of 40 base64 bytes. Then the whole text is replaced, not just the run. Text that
// merely mentions such a boundary line is kept, since a space, hyphen or line break sets the run
// back to 0.
std::string withoutKeyMaterial(std::string text) {
    // The end of a private-key boundary line (RFC 7468): the label and the closing hyphens.
    if (text.find("PRIVATE KEY-----") == std::string::npos)
        return text;
    std::size_t run = 0;
    for (unsigned char c : text) {
        run = isBase64Byte(c) ? run + 1 : 0;
        if (run >= keyMaterialRun)
            return std::string(keyMaterialNote);
    }
    return text;
}

// Applies the string check to each string value separately, so one replaced member does not cost
// its neighbours their content. Numbers, booleans and null come back unchanged.
JSONValue withoutKeyMaterial(const JSONValue &value) {
    if (const std::string *s = value.stringValue())
        return JSONValue(withoutKeyMaterial(*s));
    if (const JSONArray *array = value.arrayValue()) {
        JSONArray out;
        out.reserve(array->size());
        for (const auto &element : *array)
            out.push_back(withoutKeyMaterial(element));
        return out;
    }
    if (const JSONObject *object = value.objectValue()) {
        JSONObject out;
        for (const auto &[key, member] : *object)
            out.set(key, withoutKeyMaterial(member));
        return out;
    }
    return value;
}

std::string onePass(std::string_view text, std::size_t limit) {
    return truncate(withoutKeyMaterial(SecretRedactor::redact(text)), limit);
}

std::string scanned(std::string_view text, std::size_t limit) {
    // The note gives the size, not a sample, because no part of an unscanned text may be kept.
    if (text.size() > textScanLimit)
        return truncate(tooLargeNote(text.size()), limit);
    const std::string first = withoutKeyMaterial(SecretRedactor::redact(text));
    std::string current = truncate(first, limit);
    // Nothing was cut, so the scan has already covered exactly the text being returned and no
    // further pass is needed.
    if (current == first)
        return first;
    // Cutting can expose the start of a secret as a new match; scan what is left again.
    for (int pass = 2; pass <= redactionPasses; ++pass) {
        std::string next = onePass(current, limit);
        if (next == current)
            return current;
        current = std::move(next);
    }
    // After four passes the text still changes, so it is given up entirely and a fixed note takes
    // its place.
    return truncate(unsettledNote, limit);
}

std::optional<JSONValue> parseBounded(const std::optional<std::string> &text) {
    // The size is checked before parsing, so a huge text costs no parse. Absent, oversized and
    // malformed text all give an empty result; toolFields tells the first from the others by
    // testing its own argument.
    if (!text || text->size() > largestParsedJSON)
        return std::nullopt;
    auto value = JSONValue::parse(*text);
    if (!value)
        return std::nullopt;
    return std::move(*value);
}

// One level of a container, capped to its first members.
JSONValue capped(const JSONValue &value) {
    // The limit is keptMembers + 1 because the marker takes a place itself. 201 members stay as
    // they are; 202 become 200 plus a marker saying 2 were omitted, which is 201 again. A second
    // pass therefore leaves the result alone, and the settling loop in field relies on that.
    if (const JSONObject *object = value.objectValue();
        object && object->size() > keptMembers + 1) {
        JSONObject out;
        std::size_t kept = 0;
        for (const auto &[key, member] : *object) {
            if (kept++ == keptMembers)
                break;
            out.set(key, member);
        }
        out.set("[truncated]",
                std::to_string(object->size() - keptMembers) + " more entries omitted");
        return out;
    }
    if (const JSONArray *array = value.arrayValue(); array && array->size() > keptMembers + 1) {
        JSONArray out(array->begin(), array->begin() + keptMembers);
        out.emplace_back("\u2026[truncated: " + std::to_string(array->size() - keptMembers) +
                         " more items omitted]");
        return out;
    }
    return value;
}

// Bounds the work before redaction. Depth starts at 0 for the root, and a value at depth 65
// becomes a note whatever its type, which also bounds the recursion of the steps that follow.
// Oversized strings are replaced whole instead of cut, so no unscanned piece of them remains.
JSONValue prepared(const JSONValue &value, std::size_t scanLimit, int depth) {
    if (depth > deepestLevel)
        return JSONValue(nestedNote);
    if (const std::string *s = value.stringValue()) {
        if (s->size() > scanLimit)
            return JSONValue(tooLargeNote(s->size()));
        return value;
    }
    const JSONValue shortened = capped(value);
    if (const JSONArray *array = shortened.arrayValue()) {
        JSONArray out;
        out.reserve(array->size());
        for (const auto &element : *array)
            out.push_back(prepared(element, scanLimit, depth + 1));
        return out;
    }
    if (const JSONObject *object = shortened.objectValue()) {
        JSONObject out;
        for (const auto &[key, member] : *object) {
            // Keys below 1025 bytes reach the redactor whole and are cut later by bounded. Longer
            // ones are cut here, before redaction, so the shortened form is what gets scanned.
            std::string name =
                key.size() >= keyShorteningFrom ? truncate(key, shortenedKeyBytes) : key;
            out.set(std::move(name), prepared(member, scanLimit, depth + 1));
        }
        return out;
    }
    return value;
}

// Cuts after redaction, unlike prepared. It has no depth check of its own: field passes it values
// that came through cleaned, where prepared has already limited the nesting.
JSONValue bounded(const JSONValue &value, std::size_t budget) {
    const JSONValue shortened = capped(value);
    if (const JSONObject *object = shortened.objectValue()) {
        JSONObject out;
        for (const auto &[key, member] : *object)
            out.set(truncate(key, shortenedKeyBytes), bounded(member, budget));
        return out;
    }
    if (const JSONArray *array = shortened.arrayValue()) {
        JSONArray out;
        out.reserve(array->size());
        for (const auto &element : *array)
            out.push_back(bounded(element, budget));
        return out;
    }
    if (const std::string *s = shortened.stringValue())
        return JSONValue(truncate(*s, budget));
    return shortened;
}

// The order matters: size and depth limits first, then the redactor, then the key-material check
// on what the redactor left.
JSONValue cleaned(const JSONValue &value, std::size_t scanLimit) {
    return withoutKeyMaterial(SecretRedactor::redactJSON(prepared(value, scanLimit, 0)));
}

// The size of the text once embedded in a JSON string.
std::size_t embeddedSize(std::string_view text) {
    // The printed JSON is stored as a string inside a row, where each quote and backslash gains an
    // escaping byte. For example, {"a":"b"} has 9 bytes and 4 quotes, so it counts as 13.
    std::size_t size = text.size();
    for (char c : text)
        if (c == '"' || c == '\\')
            ++size;
    return size;
}

std::string field(const JSONValue &value) {
    const JSONValue base = cleaned(value, textScanLimit);
    for (std::size_t budget : stringBudgets) {
        std::optional<JSONValue> result;
        JSONValue current = bounded(base, budget);
        // When bounding changed nothing, base is already clean and fits the budget. Otherwise a
        // cut may have altered what the redactor recognises, so the value is cleaned and bounded
        // again until two rounds agree.
        if (current == base) {
            result = std::move(current);
        } else {
            for (int pass = 2; pass <= redactionPasses; ++pass) {
                JSONValue next = bounded(cleaned(current, textScanLimit), budget);
                if (next == current) {
                    result = std::move(current);
                    break;
                }
                current = std::move(next);
            }
        }
        // Not settled within the allowed passes: try the next smaller budget instead of storing a
        // value that still changes.
        if (!result)
            continue;
        std::string printed = result->canonical();
        // Many members can exceed the total even when each string is within budget, so the size is
        // tested on the printed text. If the 256-byte budget also fails, only an omission note is
        // stored.
        if (embeddedSize(printed) <= largestStoredToolJSON)
            return printed;
    }
    return omittedObject("too large to store after redaction");
}

// Recognises text that redaction itself produced. scrubInput keeps such text, so passing a row
// through again does not replace a specific note, such as the one for a command that writes a
// secret file, with another.
bool isNote(std::string_view text) {
    return text == secretFileNote || text == secretWriteNote || text == SecretRedactor::marker ||
           text == SecretRedactor::privateKeyMarker || text == keyMaterialNote ||
           text == nestedNote || isTooLargeToScan(text);
}

QString qtext(std::string_view text) {
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

// One compiled copy per thread: the scrub rewrites rows on several threads at once.
const QRegularExpression &secretPrintingPattern() {
    // The first alternative needs the start of the text or a separator before the command, and env
    // and set must stand without arguments. So "env | sort" and "set | grep x" match, while "env
    // A=1 make" and "set -e" do not.
    thread_local const QRegularExpression pattern(QStringLiteral(
        R"((?:^|[;&|(\n])\s*(?:sudo\s+)?(?:printenv\b|env\s*(?:\z|[|>;&])|set\s*(?:\z|\|)|export\s+-p))"
        R"(|\bsecurity\s+(?:find-generic-password|find-internet-password))"
        R"(|\bgh\s+auth\s+(?:token|status\s+(?:-t|--show-token)))"
        R"(|\bgcloud\s+auth\s+(?:application-default\s+)?print-)"
        R"(|\baws\s+(?:configure\s+(?:get|export-credentials)|secretsmanager\s+get-secret-value)"
        R"(|ssm\s+get-parameter|sts\s+(?:get-session-token|assume-role)))"
        R"(|\bop\s+(?:read|item\s+get)\b)"
        R"(|\bpass\s+show\b)"
        R"(|\bvault\s+(?:read|kv\s+get)\b)"
        R"(|\bkubectl\s+(?:get|describe)\s+secrets?\b)"
        R"(|\baz\s+account\s+get-access-token)"
        R"(|\bheroku\s+(?:config|auth:token))"
        R"(|\bvercel\s+env\s+pull)"
        R"(|\bdoppler\s+secrets\b)"));
    return pattern;
}

const QRegularExpression &writeTargetPattern() {
    thread_local const QRegularExpression pattern(
        QStringLiteral(R"((?:>>?|\btee(?:\s+-a)?\s)\s*["']?[^\s"';|&<>()]+)"));
    return pattern;
}

bool writesIntoSecretFile(const QString &command) {
    auto matches = writeTargetPattern().globalMatch(command);
    while (matches.hasNext()) {
        // The match includes the operator, so the target is the last piece after splitting. For
        // example, "tee -a conf/.env" splits into tee, -a and conf/.env, and only the last is
        // tested.
        const QString match = matches.next().captured(0);
        thread_local const QRegularExpression separators(QStringLiteral("[ \t>\"']"));
        const QStringList pieces = match.split(separators, Qt::SkipEmptyParts);
        if (!pieces.isEmpty() && isSecretPath(pieces.last().toStdString()))
            return true;
    }
    return false;
}

bool isWordBreak(char c) {
    return std::string_view(" \t\n\"';|&<>()=`").find(c) != std::string_view::npos;
}

// Accepts a command as a string or as an argument list: ["cat", ".env"] becomes "cat .env".
// Elements that are not strings are skipped, and a value of another type gives no command at all.
std::optional<std::string> commandText(const JSONValue &value) {
    if (const std::string *s = value.stringValue())
        return *s;
    if (const JSONArray *array = value.arrayValue()) {
        std::string joined;
        bool first = true;
        for (const auto &element : *array) {
            const std::string *s = element.stringValue();
            if (!s)
                continue;
            if (!first)
                joined.push_back(' ');
            joined += *s;
            first = false;
        }
        return joined;
    }
    return std::nullopt;
}

std::string lastComponent(std::string_view path) {
    // Trailing slashes go first so that "conf/.env/" yields ".env" and not an empty name. A lone
    // "/" yields the empty name.
    while (path.size() > 1 && path.back() == '/')
        path.remove_suffix(1);
    const auto slash = path.rfind('/');
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

bool patchNamesSecretFile(const std::string &text) {
    std::size_t start = 0;
    // The test is <= so that an empty last line is still visited; start then becomes size + 1 and
    // ends the loop.
    while (start <= text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        const std::string_view line(text.data() + start, end - start);
        start = end + 1;
        if (!line.starts_with("*** "))
            continue;
        const auto file = line.find("File: ");
        // Reads patch headers such as "*** Update File: conf/.env"; the 6 skips "File: " and
        // leaves the path.
        if (file != std::string_view::npos && isSecretPath(line.substr(file + 6)))
            return true;
    }
    return false;
}

} // namespace

std::string tooLargeNote(std::size_t bytes) {
    return "[omitted: " + std::to_string(bytes) + " bytes, too large to scan]";
}

bool isTooLargeToScan(std::string_view text) {
    constexpr std::string_view head = "[omitted: ";
    constexpr std::string_view tail = " bytes, too large to scan]";
    // The <= demands at least one byte between head and tail, because all_of would accept an empty
    // digit run.
    if (text.size() <= head.size() + tail.size() || !text.starts_with(head) ||
        !text.ends_with(tail))
        return false;
    const std::string_view digits =
        text.substr(head.size(), text.size() - head.size() - tail.size());
    return std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::string truncate(std::string_view text, std::size_t cap) {
    if (text.size() <= cap)
        return std::string(text);
    // Reserves 48 bytes for the marker. A 5000-byte ASCII text with a cap of 4096 keeps 4048 bytes
    // and reports 952 omitted, for 4081 bytes in total. With a cap of 48 or less nothing is kept
    // but the marker.
    std::size_t keep = cap > markerReserve ? cap - markerReserve : 0;
    // Back off to the start of a scalar so that no character is split.
    while (keep > 0 && (static_cast<unsigned char>(text[keep]) & 0xC0) == 0x80)
        --keep;
    std::string out(text.substr(0, keep));
    out += "\u2026[truncated: " + std::to_string(text.size() - keep) + " bytes omitted]";
    return out;
}

std::string text(std::string_view input, std::size_t limit) {
    // The cache key does not include the limit. That works because a text longer than its limit
    // bypasses the cache: a 200-byte text with limit 128 is scanned every time, so a cached entry
    // cannot skip a needed cut.
    if (input.size() > std::min(limit, cacheThreshold))
        return scanned(input, limit);
    const std::string owned(input);
    if (unchanged().contains(owned))
        return owned;
    std::string result = scanned(input, limit);
    // Only texts the scan returned unchanged are remembered, so a hit can hand back the input
    // itself, and text that was redacted does not stay in the cache.
    if (result == owned)
        unchanged().insert(owned);
    return result;
}

Touch Touch::of(const JSONValue *input) {
    Touch touch;
    const JSONObject *object = input ? input->objectValue() : nullptr;
    if (!object)
        return touch;
    for (std::string_view key : pathKeys) {
        const JSONValue *member = object->find(key);
        if (!member)
            continue;
        const auto check = [&](const JSONValue &item) {
            if (const std::string *s = item.stringValue(); s && isSecretPath(*s))
                touch.namesSecretFile = true;
        };
        // A path member may be one string or a list; a single secret path in the list marks the
        // whole call.
        if (const JSONArray *items = member->arrayValue())
            for (const auto &item : *items)
                check(item);
        else
            check(*member);
    }
    bool commandNamesSecret = false;
    bool printsSecrets = false;
    for (std::string_view key : {std::string_view("command"), std::string_view("cmd")}) {
        const JSONValue *member = object->find(key);
        if (!member)
            continue;
        const auto command = commandText(*member);
        if (!command)
            continue;
        std::size_t i = 0;
        while (i < command->size()) {
            while (i < command->size() && isWordBreak((*command)[i]))
                ++i;
            std::size_t end = i;
            while (end < command->size() && !isWordBreak((*command)[end]))
                ++end;
            // Words also break at "=", quotes and redirections, so "--env-file=.env" yields the
            // word ".env".
            if (end > i && isSecretPath(std::string_view(*command).substr(i, end - i))) {
                commandNamesSecret = true;
                // Decides between reading and writing for the whole command, so the first secret
                // word is enough and the loop can stop. A here-document counts as writing because
                // its body may hold the file's content. "cat .env" only withholds output, while
                // "echo A=1 > .env" also hides the command.
                if (command->find("<<") != std::string::npos ||
                    writesIntoSecretFile(qtext(*command)))
                    touch.writesSecretFile = true;
                break;
            }
            i = end;
        }
        if (secretPrintingPattern().match(qtext(*command)).hasMatch())
            printsSecrets = true;
    }
    touch.withholdsOutput = touch.namesSecretFile || commandNamesSecret || printsSecrets;
    return touch;
}

// The order of the tests decides which note is used. Existing notes stay first. For {"file_path":
// ".env", "content": "A=1", "offset": 3} only content is replaced: the path key and the number
// stay, so the same file is recognised when the result is processed again. Withheld commands come
// next, then patch text naming a secret file in its headers.
JSONValue Touch::scrubInput(const JSONValue &input) const {
    const JSONObject *object = input.objectValue();
    if (!object)
        return input;
    JSONObject out;
    for (const auto &[key, value] : *object) {
        const std::string *s = value.stringValue();
        if (s && isNote(*s)) {
            out.set(key, value);
        } else if (namesSecretFile && !isPathKey(key) &&
                   (s || value.arrayValue() || value.objectValue())) {
            out.set(key, JSONValue(secretFileNote));
        } else if (writesSecretFile && (key == "command" || key == "cmd")) {
            out.set(key, JSONValue(secretWriteNote));
        } else if (s && s->find("*** ") != std::string::npos && patchNamesSecretFile(*s)) {
            out.set(key, JSONValue(secretFileNote));
        } else {
            out.set(key, value);
        }
    }
    return out;
}

std::pair<std::optional<std::string>, std::optional<std::string>>
toolFields(const std::optional<std::string> &input, const std::optional<std::string> &output) {
    const std::optional<JSONValue> parsedInput = parseBounded(input);
    // Taken from the input as parsed, before field can cut the path or command it depends on.
    const Touch touch = Touch::of(parsedInput ? &*parsedInput : nullptr);
    std::optional<std::string> storedInput;
    if (input)
        storedInput = parsedInput ? field(touch.scrubInput(*parsedInput))
                                  : omittedObject("unreadable content was not stored");
    std::optional<std::string> storedOutput;
    if (output) {
        // Comes before any parsing of the output, so withheld output is dropped whatever its form.
        if (touch.withholdsOutput) {
            storedOutput =
                omittedObject("output of a secret file or secret-printing command was not stored");
        } else if (const auto parsedOutput = parseBounded(output)) {
            storedOutput = field(*parsedOutput);
        } else {
            storedOutput = omittedObject("unreadable content was not stored");
        }
    }
    return {std::move(storedInput), std::move(storedOutput)};
}

std::optional<std::string> redactedEvent(std::string_view raw) {
    if (raw.size() > largestParsedJSON)
        return std::nullopt;
    auto parsed = JSONValue::parse(raw);
    if (!parsed || !parsed->objectValue())
        return std::nullopt;
    JSONObject event = *parsed->objectValue();
    const JSONValue *input = event.find("tool_input");
    const Touch touch = Touch::of(input);
    // input points into event. scrubInput builds its result before set replaces that member, and
    // input must not be read after this line.
    if (input)
        event.set("tool_input", touch.scrubInput(*input));
    if (touch.withholdsOutput && event.contains("tool_response"))
        event.set("tool_response", JSONValue(secretFileNote));
    // Strings above 16384 bytes become size notes here. Nothing is cut after the redactor has run,
    // so one pass is enough, unlike in field.
    return cleaned(JSONValue(std::move(event)), eventScanLimit).canonical();
}

std::optional<std::string> legacyDetail(const std::optional<std::string> &detail) {
    if (!detail)
        return std::nullopt;
    // These fixed texts are results of an earlier cleaning and are returned as they are, so
    // cleaning a cleaned row does not change them.
    if (*detail == ReplaySteps::secretRedactedDetail || *detail == ReplaySteps::unparsableDetail)
        return detail;
    const auto event = redactedEvent(*detail);
    if (!event)
        return std::string(ReplaySteps::unparsableDetail);
    if (ReplaySteps::containsSecretMarker(*event))
        return std::string(ReplaySteps::secretRedactedDetail);
    // Redaction runs before the cut to 500 characters, so the cut cannot split a secret before it
    // has been looked for.
    std::string out = tarnwick::truncateChars(tarnwick::redactSecrets(*event), legacyDetailScalars);
    if (out.empty())
        return std::nullopt;
    return out;
}

// Summaries are "key: value" parts joined by "; ", but a value may contain "; " itself. If token
// is a secret key name, "token: a; b; path: x" keeps token with the marker, drops "b" and keeps
// "path: x".
std::string legacySummary(std::string_view summary) {
    constexpr std::string_view separator = "; ";
    std::vector<std::string_view> parts;
    for (std::size_t start = 0;;) {
        const auto at = summary.find(separator, start);
        parts.push_back(summary.substr(start, at == std::string_view::npos ? std::string_view::npos
                                                                           : at - start));
        if (at == std::string_view::npos)
            break;
        start = at + separator.size();
    }
    std::string out;
    bool first = true;
    bool inSecret = false;
    for (std::string_view part : parts) {
        std::optional<std::string_view> key;
        if (const auto colon = part.find(": "); colon != std::string_view::npos && colon > 0) {
            const std::string_view candidate = part.substr(0, colon);
            const bool keyLike = std::all_of(candidate.begin(), candidate.end(), [](char c) {
                return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                       c == '_' || c == '-' || c == '.';
            });
            // A part whose text before the colon holds a space or other character outside this set
            // is not a new key. It is treated as a continuation of the value before it, and so is
            // dropped when that value is secret.
            if (keyLike)
                key = candidate;
        }
        std::string kept;
        if (key) {
            inSecret = SecretRedactor::isSecretKeyName(*key);
            kept = inSecret ? std::string(*key) + ": " + std::string(SecretRedactor::marker)
                            : std::string(part);
        } else if (inSecret) {
            continue; // the rest of a secret value that itself held "; "
        } else {
            kept = std::string(part);
        }
        if (!first)
            out += separator;
        out += kept;
        first = false;
    }
    return out;
}

bool isSecretPath(std::string_view path) {
    // Lowercasing makes the lists below match in any case, so new entries must be written in lower
    // case.
    const std::string lowered = tarnwick::text::lowercased(tarnwick::text::trimmedWhitespace(path));
    const std::string name = lastComponent(lowered);
    const auto endsWith = [&](std::string_view s) { return name.ends_with(s); };
    // The exceptions come before every positive rule and win over them: ".env.example" and
    // "~/.ssh/id_rsa.pub" are not secret, though later rules would match both.
    if (endsWith(".pub"))
        return false;
    if (name == "known_hosts" || name == "process.env" || name == "import.meta.env")
        return false;
    if (endsWith(".example") || endsWith(".sample") || endsWith(".template") || endsWith(".dist"))
        return false;
    if (name.starts_with(".env.") || endsWith(".env"))
        return true;
    // A dot at position 0 starts a hidden name and is not an extension, so "server.key" is matched
    // here but ".key" is not.
    if (const auto dot = name.rfind('.'); dot != std::string::npos && dot > 0) {
        static const std::unordered_set<std::string_view> extensions = {
            "pem", "key", "p12", "pfx", "jks", "keystore", "ppk", "tfstate", "tfvars"};
        if (extensions.contains(std::string_view(name).substr(dot + 1)))
            return true;
    }
    static const std::unordered_set<std::string_view> names = {
        "id_rsa",           "id_dsa",
        "id_ecdsa",         "id_ed25519",
        ".netrc",           ".npmrc",
        ".pypirc",          ".pgpass",
        ".git-credentials", ".htpasswd",
        ".envrc",           ".dev.vars",
        "credentials",      "credentials.json",
        "secrets.json",     "secrets.yml",
        "secrets.yaml",     "secrets.toml",
        "auth.json",        "kubeconfig",
        "intent-token",     "handoff-signing-key"};
    if (names.contains(name))
        return true;
    if (name.starts_with("service-account") && endsWith(".json"))
        return true;
    // The added slash lets a relative path such as ".ssh/config" match a folder written with
    // slashes on both sides. The whole path is searched, so files at any depth below the folder
    // count.
    const std::string rooted = "/" + lowered;
    for (std::string_view folder :
         {"/.ssh/", "/.aws/", "/.gnupg/", "/.kube/", "/.docker/config.json"})
        if (rooted.find(folder) != std::string::npos)
            return true;
    return false;
}

} // namespace overbrow::HistoryRedaction
