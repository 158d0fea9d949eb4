/*
 * Works out which harnesses are present, which commands connect or disconnect them, and how their
 * settings text is classified and edited. Everything is computed from the arguments, and file and
 * program lookups come in as callbacks, so nothing is remembered between calls. Settings text
 * passes through readJSONDocument before it is classified or has its server entry removed, and the
 * edited tree goes back to text through prettyJSON. The marker cleanup is separate and works on
 * plain lines.
 */
#include "Overbrow/Agents/TarnwickAgents.h"

namespace overbrow::TarnwickAgents {

using tarnwick::JSONObject;
using tarnwick::JSONValue;

std::vector<TarnwickHarnessFact> installed(const QString &home,
                                           const std::function<bool(const QString &)> &fileExists,
                                           const std::function<bool(const QString &)> &executable) {
    // One trailing slash is dropped, so "/Users/a/" and "/Users/a" both probe "/Users/a/.codex". A
    // home of "/" becomes empty and still gives the absolute path "/.codex".
    QString base = home;
    if (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    struct Probe {
        TarnwickHarnessID harness;
        QStringList paths;
        QString program;
        TarnwickHarnessConnect connect;
    };
    // The order of this table is the order of the returned facts. Any one of a harness's paths is
    // enough to count it as found.
    const Probe probes[] = {
        {TarnwickHarnessID::codex, {".codex"}, "codex", TarnwickHarnessConnect::tarnwickConnect},
        {TarnwickHarnessID::claudeCode,
         {".claude.json", ".claude"},
         "claude",
         TarnwickHarnessConnect::claudeMCP},
        {TarnwickHarnessID::opencode,
         {".config/opencode"},
         "opencode",
         TarnwickHarnessConnect::tarnwickConnect},
        {TarnwickHarnessID::grok, {".grok"}, "grok", TarnwickHarnessConnect::grokMCP},
        {TarnwickHarnessID::pi, {".pi/agent"}, "pi", TarnwickHarnessConnect::piMCP},
    };
    std::vector<TarnwickHarnessFact> facts;
    for (const Probe &probe : probes) {
        bool found = false;
        for (const QString &relative : probe.paths) {
            if (fileExists(base + QLatin1Char('/') + relative)) {
                found = true;
                break;
            }
        }
        // The program is looked up only when none of the paths exist, so a settings folder alone
        // marks the harness as installed even if its program cannot be found.
        if (!found)
            found = executable(probe.program);
        // Harnesses that were not found are left out of the list, so a fact built here has its
        // installed flag set to true.
        if (found)
            facts.push_back({probe.harness, true, probe.connect});
    }
    return facts;
}

QStringList upArguments() {
    return {"up", "--no-open", "--output", "json"};
}

// Codex and OpenCode are connected by the tool's own connect command, which ignores
// tarnwickExecutable. The other three register that path as a server through their own program,
// and for them enroll has no effect.
std::optional<TarnwickAgentCommand> connectCommand(TarnwickHarnessID harness, bool installed,
                                                   const QString &tarnwickExecutable, bool enroll) {
    if (!installed)
        return std::nullopt;
    switch (harness) {
    case TarnwickHarnessID::codex:
    case TarnwickHarnessID::opencode: {
        QStringList arguments{"connect", "--harness", harness.rawValue(), "--output", "json"};
        if (enroll)
            arguments << "--enroll";
        return TarnwickAgentCommand{"tarnwick", arguments};
    }
    case TarnwickHarnessID::claudeCode:
        // The "--" ends the options of the add command, so the path and "mcp" after it are taken
        // as the server's command line. Arguments added for claude itself must go before it.
        return TarnwickAgentCommand{
            "claude",
            {"mcp", "add", "--scope", "user", "tarnwick", "--", tarnwickExecutable, "mcp"}};
    case TarnwickHarnessID::grok:
        return TarnwickAgentCommand{
            "grok", {"mcp", "add", "--scope", "user", "tarnwick", "--", tarnwickExecutable, "mcp"}};
    case TarnwickHarnessID::pi:
        return TarnwickAgentCommand{"pi",
                                    {"mcp", "add", "tarnwick", "--", tarnwickExecutable, "mcp"}};
    }
    return std::nullopt;
}

// Unlike connecting, removal goes through the harness's own program for Codex too. An empty result
// therefore has two meanings: the harness is not installed, or it has no command for this.
std::optional<TarnwickAgentCommand> disconnectCommand(TarnwickHarnessID harness, bool installed) {
    if (!installed)
        return std::nullopt;
    switch (harness) {
    case TarnwickHarnessID::codex:
        return TarnwickAgentCommand{"codex", {"mcp", "remove", "tarnwick"}};
    case TarnwickHarnessID::claudeCode:
        return TarnwickAgentCommand{"claude", {"mcp", "remove", "--scope", "user", "tarnwick"}};
    case TarnwickHarnessID::grok:
        return TarnwickAgentCommand{"grok", {"mcp", "remove", "--scope", "user", "tarnwick"}};
    case TarnwickHarnessID::pi:
        return TarnwickAgentCommand{"pi", {"mcp", "remove", "tarnwick"}};
    case TarnwickHarnessID::opencode:
        // OpenCode has no removal command; its entry is edited out of its settings file.
        return std::nullopt;
    }
    return std::nullopt;
}

bool needsEnrollment(const QString &text) {
    return text.contains(QStringLiteral("no enrolled recipient agent"), Qt::CaseInsensitive);
}

bool isConfigurationConflict(const QString &text) {
    const QString lower = text.toLower();
    return lower.contains(QStringLiteral("configuration conflict")) ||
           lower.contains(QStringLiteral("isolated harness config"));
}

bool reportsExistingListener(const QString &text) {
    const QString lower = text.toLower();
    return lower.contains(QStringLiteral("eaddrinuse")) ||
           lower.contains(QStringLiteral("address already in use")) ||
           lower.contains(QStringLiteral("already listening"));
}

// A null pointer, a value that is not a string and a blank string all give nothing, so callers
// need no checks of their own. A string such as " a " comes back as "a".
std::optional<QString> nonempty(const JSONValue *value) {
    if (!value || !value->stringValue())
        return std::nullopt;
    const QString trimmed = QString::fromStdString(*value->stringValue()).trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    return trimmed;
}

// Either sign is enough: a nonblank viewerUrl, or alreadyListening set to true, in which case the
// link may be missing. An empty result means that the object does not settle the question, not
// that startup failed.
std::optional<TarnwickUpOutcome> listeningOutcome(const JSONObject &object) {
    auto url = nonempty(object.find("viewerUrl"));
    const JSONValue *already = object.find("alreadyListening");
    // A missing or non-boolean member counts as false.
    const bool alreadyListening = already && already->boolValue().value_or(false);
    if (alreadyListening || url)
        return TarnwickUpOutcome::listening(url);
    return std::nullopt;
}

std::optional<JSONValue> readJSONDocument(const QByteArray &bytes) {
    auto parsed = JSONValue::parseBytes(std::string_view(bytes.constData(), bytes.size()));
    if (!parsed)
        return std::nullopt;
    // A bare scalar such as 42 is valid JSON but is refused here, so callers have only an object
    // or an array to deal with.
    if (parsed->kind() != JSONValue::Kind::object && parsed->kind() != JSONValue::Kind::array)
        return std::nullopt;
    return std::move(*parsed);
}

// Follows the keys one level at a time, and the value at each key, including the last, must be an
// object. The result points into the object passed in, so it must not outlive that object or a
// change to it. An empty path returns the object itself.
const JSONObject *jsonObject(const JSONObject &object, std::initializer_list<const char *> path) {
    const JSONObject *current = &object;
    for (const char *key : path) {
        const JSONValue *next = current->find(key);
        if (!next)
            return nullptr;
        current = next->objectValue();
        if (!current)
            return nullptr;
    }
    return current;
}

// Looks in the three places where the entry may sit. The entry itself must be an object; a string
// or null under the tarnwick key does not count. An array at the top level gives false.
bool configurationHasTarnwick(const QString &text) {
    auto document = readJSONDocument(text.toUtf8());
    if (!document)
        return false;
    const JSONObject *top = document->objectValue();
    if (!top)
        return false;
    return jsonObject(*top, {"mcpServers", "tarnwick"}) || jsonObject(*top, {"mcp", "tarnwick"}) ||
           jsonObject(*top, {"mcp", "servers", "tarnwick"});
}

// The parse check has to come before the lookup: configurationHasTarnwick also answers false for
// unreadable text, which would then be classed as other instead of unsafe. For example, "{}" is
// other, while a text cut off after "{" is unsafe.
TarnwickConfigText classifiedConfig(const std::optional<QString> &text) {
    if (!text)
        return TarnwickConfigText::absent;
    if (!readJSONDocument(text->toUtf8()))
        return TarnwickConfigText::unsafe;
    return configurationHasTarnwick(*text) ? TarnwickConfigText::tarnwick
                                           : TarnwickConfigText::other;
}

namespace {

// Spaces and tabs only: a carriage return stays, so a bare marker with a CRLF line end is not
// taken for a marker.
QString trimmedHorizontal(const QString &line) {
    qsizetype start = 0;
    qsizetype end = line.size();
    auto horizontal = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); };
    while (start < end && horizontal(line[start]))
        ++start;
    while (end > start && horizontal(line[end - 1]))
        --end;
    return line.mid(start, end - start);
}

// The marker may be followed by a colon and more text. "# BEGIN tarnwick-connect: x" is a marker,
// but "# BEGIN tarnwick-connector" is not.
bool isMarker(const QString &line, const QString &marker) {
    const QString t = trimmedHorizontal(line);
    return t == marker || t.startsWith(marker + QLatin1Char(':'));
}

} // namespace

QString removingUnbalancedTarnwickMarkers(const QString &text) {
    // Empty parts are kept so that joining restores blank lines and the final line feed: "a\n"
    // splits into "a" and "", which join to "a\n" again.
    const QStringList lines = text.split(QLatin1Char('\n'), Qt::KeepEmptyParts);
    const QString begin = QStringLiteral("# BEGIN tarnwick-connect");
    const QString end = QStringLiteral("# END tarnwick-connect");
    std::vector<qsizetype> begins;
    std::vector<qsizetype> ends;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (isMarker(lines[i], begin))
            begins.push_back(i);
        else if (isMarker(lines[i], end))
            ends.push_back(i);
    }
    if (begins.empty() && ends.empty())
        return text;
    // One begin before one end is the only balanced form, and such text is returned unchanged. Two
    // complete pairs, a lone marker or an end before its begin all lead to the removal below.
    if (begins.size() == 1 && ends.size() == 1 && begins[0] < ends[0])
        return text;
    QStringList kept;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (!isMarker(lines[i], begin) && !isMarker(lines[i], end))
            kept << lines[i];
    }
    return kept.join(QLatin1Char('\n'));
}

namespace {

// Writes the value at the current position, and the caller has already written the indentation
// before it. Members sit one level deeper than the closing bracket: at depth 1 they get four
// spaces and the bracket gets two.
void appendPretty(std::string &out, const JSONValue &value, int depth) {
    const std::string indent(static_cast<std::size_t>(depth + 1) * 2, ' ');
    const std::string closing(static_cast<std::size_t>(depth) * 2, ' ');
    if (const JSONObject *object = value.objectValue()) {
        if (object->empty()) {
            out += "{}";
            return;
        }
        out += "{\n";
        bool first = true;
        for (const auto &[key, member] : *object) {
            // The comma goes before every member but the first, so none trails after the last one,
            // which strict JSON readers would refuse.
            if (!first)
                out += ",\n";
            first = false;
            out += indent;
            JSONValue::appendEscapedString(out, key);
            out += ": ";
            appendPretty(out, member, depth + 1);
        }
        out += "\n" + closing + "}";
        return;
    }
    if (const tarnwick::JSONArray *array = value.arrayValue()) {
        if (array->empty()) {
            out += "[]";
            return;
        }
        out += "[\n";
        bool first = true;
        for (const JSONValue &item : *array) {
            if (!first)
                out += ",\n";
            first = false;
            out += indent;
            appendPretty(out, item, depth + 1);
        }
        out += "\n" + closing + "]";
        return;
    }
    // Only scalars get here, since objects and arrays have returned above.
    value.appendCanonical(out);
}

} // namespace

QString prettyJSON(const JSONValue &value) {
    std::string out;
    appendPretty(out, value, 0);
    return QString::fromStdString(out);
}

// Erases the entry from each place that configurationHasTarnwick searches, without stopping at the
// first, because one text can hold several. Here the key alone decides, whatever kind of value it
// has.
std::optional<QString> removingTarnwickServer(const QString &jsonText) {
    auto document = readJSONDocument(jsonText.toUtf8());
    if (!document)
        return std::nullopt;
    JSONObject *top = document->objectValue();
    if (!top)
        return std::nullopt;
    bool changed = false;
    if (JSONValue *mcp = top->find("mcp"); mcp && mcp->objectValue()) {
        JSONObject *mcpObject = mcp->objectValue();
        if (mcpObject->erase("tarnwick"))
            changed = true;
        // Looked up after the erase above, so the pointer is not held across a change to its
        // parent object.
        if (JSONValue *servers = mcpObject->find("servers"); servers && servers->objectValue()) {
            if (servers->objectValue()->erase("tarnwick"))
                changed = true;
        }
    }
    if (JSONValue *servers = top->find("mcpServers"); servers && servers->objectValue()) {
        if (servers->objectValue()->erase("tarnwick"))
            changed = true;
    }
    // Without this exit, a text with no entry would come back reformatted and look like an edit
    // that has to be written.
    if (!changed)
        return std::nullopt;
    // The whole document is written anew, so its original spacing is lost. Parents left empty stay
    // in place: {"mcpServers":{"tarnwick":{}}} becomes an object whose mcpServers member is {}.
    QString text = prettyJSON(*document);
    if (!text.endsWith(QLatin1Char('\n')))
        text += QLatin1Char('\n');
    return text;
}

} // namespace overbrow::TarnwickAgents
