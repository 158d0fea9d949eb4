/*
 * Adds and removes the hook entries in an agent's JSON settings file and keeps the shell script
 * those entries run. The edits work on the text through spans instead of writing the parsed
 * document out again, so other entries are carried over as text. `install` and `uninstall` read
 * the file, let `withEntries` or `withoutEntries` compute the new text, and write it only when it
 * differs, after keeping a copy of any old bytes. The command string built from the agent and the
 * script path identifies our entries in both directions.
 */
#include "Overbrow/Intake/HookInstallWriter.h"

#include "Overbrow/Agents/AgentSettingsFile.h"
#include "Overbrow/Foundation/FileMoves.h"
#include "Overbrow/Intake/HookSink.h"
#include "Overbrow/Intake/JSONSpans.h"
#include "Overbrow/Platform/ApplicationPackage.h"
#include "Overbrow/Platform/FileReads.h"

#include <QDateTime>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <optional>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace overbrow {

// `groupText` writes this timeout into the permission entry, as the time the agent gives the hook.
// It has to exceed the server's default wait, or the agent would give up on the hook while the
// request is still held.
static_assert(HookInstallWriter::permissionRequestTimeout > HookSink::defaultWaitSeconds);

namespace fs = std::filesystem;
using JSONSpans::Container;

std::string HookInstallReport::text() const {
    std::string out;
    for (const std::string &line : lines) {
        if (!out.empty())
            out += '\n';
        out += line;
    }
    return out;
}

namespace HookInstallCopy {

namespace {
std::string label(HookAgentKind kind) {
    return HookAgentKinds::label(kind);
}
std::string events(std::size_t count) {
    return std::to_string(count) + (count == 1 ? " hook event" : " hook events");
}
} // namespace

std::string installed(HookAgentKind kind) {
    return "Installed the hooks for " + label(kind) + ".";
}
std::string alreadyInstalled(HookAgentKind kind) {
    return "The hooks for " + label(kind) + " are already installed: nothing was changed.";
}
std::string removed(HookAgentKind kind) {
    return "Removed the hooks for " + label(kind) + ".";
}
std::string nothingToRemove(HookAgentKind kind) {
    return "No hooks of ours are installed for " + label(kind) + ": nothing was changed.";
}
std::string wroteScript(const std::string &script, const std::string &program) {
    return "Wrote the hook script " + script + ", which runs " + program + ".";
}
std::string removedScript(const std::string &script) {
    return "Removed the hook script " + script + ".";
}
std::string keptScript(const std::string &script, HookAgentKind user) {
    return "Kept the hook script " + script + ": the hooks for " + label(user) + " still run it.";
}
std::string keptScriptUnread(const std::string &script, HookAgentKind other,
                             const std::string &otherSettings) {
    return "Kept the hook script " + script + ": " + otherSettings +
           " could not be read to tell whether the hooks for " + label(other) + " still run it.";
}
std::string createdSettings(const std::string &settings, std::size_t count) {
    return "Created " + settings + " with our entries for " + events(count) + ".";
}
std::string addedEntries(const std::string &settings, std::size_t count) {
    return "Added our entries for " + events(count) + " to " + settings +
           "; every other entry stays as it was.";
}
std::string removedEntries(const std::string &settings) {
    return "Took our entries out of " + settings + "; every other entry stays as it was.";
}
std::string keptCopy(const std::string &copy) {
    return "The previous file is kept as " + copy + ".";
}
std::string codexTrust() {
    return "Codex runs new hooks only once you trust them: open /hooks in Codex and trust the "
           "entries that run vantrel-notch-hook.sh.";
}
std::string hookProgramMissing(const std::string &program) {
    return "Cannot install the hooks: overbrow-hook is not beside this overbrow (nothing that "
           "can run at " +
           program +
           "). Build or install it together with overbrow, then try again. Nothing "
           "was changed.";
}
// `why` continues the sentence that begins with the path, which is why `readSettings`,
// `withEntries` and `withoutEntries` return errors without a subject: `is a folder, not a file`
// becomes `/x/settings.json is a folder, not a file. It was left untouched.`
std::string settingsUnusable(bool installing, HookAgentKind kind, const std::string &settings,
                             const std::string &why) {
    return std::string(installing ? "Cannot install" : "Cannot remove") + " the hooks for " +
           label(kind) + ": " + settings + " " + why + ". It was left untouched.";
}
std::string writeFailed(const std::string &path, int error) {
    if (error == ESTALE)
        return path + " changed while the hooks were being written, so it was left as it is "
                      "now. Try again.";
    return "Could not write " + path + " (" + std::strerror(error) + "); it was left as it was.";
}

} // namespace HookInstallCopy

namespace {

// ----- reading the agent's settings

struct SettingsFile {
    std::string path;                 // the name the agent reads
    std::string target;               // what is written: the link's target, or the path
    std::optional<std::string> bytes; // none: there is no file yet
};

// Reads and checks the settings before anything is written. A missing file is a success with no
// `bytes`, which later leads to a new file; a file that exists but cannot be read, parsed or taken
// as an object is an error, so its content is not edited.
std::expected<SettingsFile, std::string> readSettings(const std::string &path) {
    SettingsFile file{path, path, std::nullopt};
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) {
        if (errno == ENOENT)
            return file;
        return std::unexpected("could not be examined (" + std::string(std::strerror(errno)) + ")");
    }
    if (S_ISLNK(st.st_mode)) {
        std::error_code error;
        // Writing goes to the resolved target, so a settings file that is linked from elsewhere
        // stays a link. A link to nothing is refused instead of having its target created.
        const fs::path target = fs::canonical(path, error);
        if (error) {
            std::error_code ignored;
            const std::string named = fs::read_symlink(path, ignored).string();
            if (error == std::errc::no_such_file_or_directory)
                return std::unexpected("is a link to " + named + ", which does not exist");
            return std::unexpected("is a link that cannot be followed (" + error.message() + ")");
        }
        file.target = target.string();
    }
    const auto bytes = FileReads::readWhole(file.target, FileReads::Links::follow,
                                            NotchHookInstaller::maxConfigBytes);
    if (!bytes) {
        switch (bytes.error()) {
        case EISDIR:
            return std::unexpected(std::string("is a folder, not a file"));
        case EINVAL:
            return std::unexpected(std::string("is not a regular file"));
        case EFBIG:
            return std::unexpected("is too large for a settings file (over " +
                                   std::to_string(NotchHookInstaller::maxConfigBytes / 1024) +
                                   " KiB)");
        default:
            return std::unexpected("could not be read (" +
                                   FileReads::reason(bytes.error(), FileReads::Links::follow) +
                                   ")");
        }
    }
    const auto parsed = tarnwick::JSONValue::parseBytes(*bytes);
    if (!parsed)
        return std::unexpected("is not valid JSON (" + parsed.error().reason + ")");
    if (!parsed->objectValue())
        return std::unexpected(std::string("does not hold a JSON object"));
    file.bytes = *bytes;
    return file;
}

// ----- our entries, laid out as the file lays out its own

std::string jsonString(std::string_view name) {
    return tarnwick::JSONValue::escapedString(name);
}

std::string memberText(std::string_view name, const std::string &value,
                       const JSONSpans::Layout &layout) {
    return jsonString(name) + (layout.lines || layout.spaced ? ": " : ":") + value;
}

// Lines of a container that starts at `indent`: each at one unit deeper, the closing bracket
// back at `indent`.
std::string block(char open, const std::vector<std::string> &lines, const std::string &indent,
                  const JSONSpans::Layout &layout) {
    // With a layout of several lines, an indent of two blanks and a unit of two, the items `a` and
    // `b` of a list give `[`, then both items four blanks in, then `]` two blanks in. On one line
    // the separator is a comma, with a blank after it when the layout is spaced. Item texts are
    // inserted as they are, so a nested block must already be built with its own deeper indent.
    const char close = open == '{' ? '}' : ']';
    std::string out(1, open);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i > 0)
            out += layout.lines || !layout.spaced ? "," : ", ";
        if (layout.lines)
            out += "\n" + indent + layout.unit;
        out += lines[i];
    }
    if (layout.lines)
        out += "\n" + indent;
    return out + close;
}

// Builds one element of an event's list from the inside out. `indent` is where the element itself
// stands: its `hooks` member lies one unit deeper and the command item two. In a layout with
// lines, an indent of 6 and a unit of 2, the closing brackets of the element, the list and the
// item stand at 6, 8 and 10.
std::string groupText(const std::string &event, const std::string &command,
                      const std::string &indent, const JSONSpans::Layout &layout) {
    const std::string inner = indent + layout.unit;
    std::vector<std::string> fields{memberText("type", jsonString("command"), layout),
                                    memberText("command", jsonString(command), layout)};
    if (event == "PermissionRequest")
        fields.push_back(memberText(
            "timeout", std::to_string(HookInstallWriter::permissionRequestTimeout), layout));
    const std::string item = block('{', fields, inner + layout.unit, layout);
    return block('{', {memberText("hooks", block('[', {item}, inner, layout), layout)}, indent,
                 layout);
}

std::string eventText(const std::string &event, const std::string &command,
                      const std::string &indent, const JSONSpans::Layout &layout) {
    return memberText(
        event,
        block('[', {groupText(event, command, indent + layout.unit, layout)}, indent, layout),
        layout);
}

// One entry per item, in order. Resetting an entry drops that item when `JSONSpans::rebuilt` puts
// the container together, and replacing it changes the item's text.
std::vector<std::optional<std::string>> itemsOf(std::string_view text, const Container &c) {
    std::vector<std::optional<std::string>> items;
    for (const JSONSpans::Span &span : c.items)
        items.emplace_back(std::string(span.of(text)));
    return items;
}

// `member` must point into this container's own `members`, because the index is a pointer
// difference. `withValue` uses the same index for `items` and `members`, which run in parallel for
// an object.
std::size_t indexOf(const Container &c, const JSONSpans::Member *member) {
    return std::size_t(member - c.members.data());
}

// The member's text with its value replaced.
std::string withValue(std::string_view text, const Container &c, std::size_t index,
                      const std::string &value) {
    // Keeps the name, the colon and the blanks around it as the file has them. For `"Stop" : [1]`
    // starting at 0 the value starts at 9, so the first nine characters stay and only `[1]` is
    // replaced.
    const std::size_t begin = c.items[index].begin;
    return std::string(text.substr(begin, c.members[index].value.begin - begin)) + value;
}

// The offsets belong to the original text, so they no longer fit once one splice has changed its
// length. The edits below therefore collect their changes and splice once, at the `hooks` object
// or at the top object.
std::string spliced(std::string_view text, JSONSpans::Span span, const std::string &with) {
    return std::string(text.substr(0, span.begin)) + with + std::string(text.substr(span.end));
}

std::optional<tarnwick::JSONValue> parsedSpan(std::string_view text, JSONSpans::Span span) {
    auto value = tarnwick::JSONValue::parseBytes(span.of(text));
    if (!value)
        return std::nullopt;
    return std::move(*value);
}

std::string named(std::string_view event) {
    return "\"hooks\" \u2192 \"" + std::string(event) + "\"";
}

// The text of the element of an event's list with our items taken out: nothing when the
// element goes whole, the same text when it holds none of ours.
std::optional<std::string> elementWithout(std::string_view text, JSONSpans::Span span,
                                          const std::string &command,
                                          const JSONSpans::Layout &layout) {
    const auto element = parsedSpan(text, span);
    if (!element)
        return std::string(span.of(text));
    if (HookAgentKinds::hasCommand(*element, command))
        return std::nullopt;
    const auto group = JSONSpans::read(text, span.begin);
    const JSONSpans::Member *hooks = group ? group->member("hooks") : nullptr;
    const auto list = hooks ? JSONSpans::read(text, hooks->value.begin) : std::nullopt;
    if (!list || list->object)
        return std::string(span.of(text));
    std::vector<std::optional<std::string>> items = itemsOf(text, *list);
    std::size_t taken = 0;
    for (std::size_t i = 0; i < list->items.size(); ++i) {
        const auto item = parsedSpan(text, list->items[i]);
        if (item && HookAgentKinds::hasCommand(*item, command)) {
            items[i].reset();
            ++taken;
        }
    }
    if (taken == 0)
        return std::string(span.of(text));
    // A group with nothing left to run goes as a whole, including members beside `hooks`. With one
    // foreign command left, the group stays and just our items leave its list.
    if (taken == list->items.size())
        return std::nullopt;
    const std::string inner = JSONSpans::rebuilt(text, *list, items, {}, layout,
                                                 JSONSpans::itemIndent(text, *list, layout));
    const std::string whole(span.of(text));
    // The member's offsets count from the start of the document, those of `whole` from the start
    // of the element. With the element at 40 and the list from 52 to 90, the first 12 characters
    // and the text from 50 on are kept around the new list.
    return whole.substr(0, hooks->value.begin - span.begin) + inner +
           whole.substr(hooks->value.end - span.begin);
}

// ----- files

// A copy of the bytes beside the settings file, under a name that was free.
std::expected<std::string, int> keepCopy(const std::string &path, const std::string &bytes) {
    // The bytes go to a temporary file first and are moved to the backup name once complete, so a
    // name with `.overbrow-backup-` does not hold half a copy.
    const std::string stamp =
        QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddHHmmss")).toStdString();
    const std::string base = path + ".overbrow-backup-" + stamp;
    std::string pattern = path + ".overbrow-copy-XXXXXX";
    const int fd = ::mkstemp(pattern.data());
    if (fd < 0)
        return std::unexpected(errno);
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            const int error = errno;
            ::close(fd);
            ::unlink(pattern.c_str());
            return std::unexpected(error);
        }
        done += std::size_t(n);
    }
    if (::fsync(fd) != 0 || ::close(fd) != 0) {
        const int error = errno;
        ::unlink(pattern.c_str());
        return std::unexpected(error);
    }
    // Copies made within the same second share the stamp: the first takes the plain name, the
    // second ends in `-2`, and so on up to `-99`. Moving without replacing is what keeps an
    // earlier copy from being overwritten; an error other than a taken name ends the search.
    for (int n = 1; n < 100; ++n) {
        const std::string name = n == 1 ? base : base + "-" + std::to_string(n);
        const int moved = FileMoves::moveWithoutReplacing(pattern, name);
        if (moved == 0)
            return name;
        if (moved != EEXIST) {
            ::unlink(pattern.c_str());
            return std::unexpected(moved);
        }
    }
    ::unlink(pattern.c_str());
    return std::unexpected(EEXIST);
}

// The agents folder, made private as the socket server makes it.
int prepareAgentsFolder(const std::string &folder) {
    std::error_code error;
    fs::create_directories(fs::path(folder).parent_path(), error);
    if (error)
        return error.value();
    if (::mkdir(folder.c_str(), 0700) == 0)
        return 0;
    if (errno != EEXIST)
        return errno;
    struct stat st {};
    if (::stat(folder.c_str(), &st) != 0)
        return errno;
    if (!S_ISDIR(st.st_mode))
        return ENOTDIR;
    // Tightens an existing folder of our own that lets others in: mode 0755 has the bits 055 under
    // the mask 077, so it becomes 0700. A folder owned by someone else is left alone.
    if (st.st_uid == ::geteuid() && (st.st_mode & 077) != 0)
        ::chmod(folder.c_str(), 0700);
    return 0;
}

// True only for a regular file, not a link, that its owner may execute and whose bytes equal
// `text`. A script written for another program path therefore counts as different and gets
// rewritten by `install`. The read is capped one byte above the expected length, as a longer file
// cannot be equal.
bool isOurScript(const std::string &path, const std::string &text) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || (st.st_mode & S_IXUSR) == 0)
        return false;
    const auto bytes = FileReads::readWhole(path, FileReads::Links::refuse, text.size() + 1);
    return bytes && *bytes == text;
}

// The document's top-level object, its layout and its one "hooks" member, if any.
struct TopLevel {
    std::optional<Container> top;
    JSONSpans::Layout layout;
    std::optional<std::size_t> hooks; // its place among the members

    const JSONSpans::Member *hooksMember() const { return hooks ? &top->members[*hooks] : nullptr; }
};

std::expected<TopLevel, std::string> topLevel(std::string_view text) {
    TopLevel found{JSONSpans::read(text), {}, std::nullopt};
    if (!found.top || !found.top->object)
        return std::unexpected(std::string("does not hold a JSON object"));
    found.layout = JSONSpans::layoutOf(text, *found.top);
    int count = 0;
    if (const JSONSpans::Member *hooks = found.top->member("hooks", &count))
        found.hooks = std::size_t(hooks - found.top->members.data());
    // JSON parsers differ on which of two equal names counts, so there is no telling which member
    // the agent reads; the file is refused instead of edited.
    if (count > 1)
        return std::unexpected(std::string("names \"hooks\" more than once"));
    return found;
}

// The settings file, or the refusal that names it.
std::expected<SettingsFile, HookInstallError> usableSettings(const std::string &path,
                                                             bool installing, HookAgentKind kind) {
    auto settings = readSettings(path);
    if (!settings)
        return std::unexpected(HookInstallError{
            HookInstallError::Kind::settingsUnusable,
            HookInstallCopy::settingsUnusable(installing, kind, path, settings.error())});
    return std::move(*settings);
}

HookInstallError writeError(const std::string &path, int error) {
    return {HookInstallError::Kind::writeFailed, HookInstallCopy::writeFailed(path, error)};
}

// Writes the new text of the settings file, after a copy of the old one when there was one:
// the copy's name, or none for a file made new. A write that fails leaves no copy behind.
std::expected<std::optional<std::string>, HookInstallError>
writeSettings(const SettingsFile &settings, const std::string &after) {
    std::optional<std::string> copy;
    if (settings.bytes) {
        const auto kept = keepCopy(settings.path, *settings.bytes);
        if (!kept)
            return std::unexpected(writeError(settings.path, kept.error()));
        copy = *kept;
    } else {
        std::error_code error;
        fs::create_directories(fs::path(settings.path).parent_path(), error);
        if (error)
            return std::unexpected(writeError(settings.path, error.value()));
    }
    // Passes the bytes the edit was based on, or for a missing file the demand that it still be
    // missing, so that a change made by another program in the meantime can be noticed.
    const int error = AgentSettingsFile::replaceBytes(
        settings.target, after,
        {.unchangedFrom = settings.bytes ? &*settings.bytes : nullptr,
         .mustBeNew = !settings.bytes,
         .mode = std::nullopt});
    if (error != 0) {
        if (copy)
            ::unlink(copy->c_str());
        return std::unexpected(writeError(settings.path, error));
    }
    return copy;
}

} // namespace

// ----- the text edits

std::vector<std::string> HookInstallWriter::eventNames() {
    std::vector<std::string> names;
    for (const tarnwick::HookEventKind event : tarnwick::hookEvents())
        names.push_back(HookAgentKinds::pascalName(event));
    return names;
}

// Handles three cases: no `hooks` member, where one holding the entries is appended to the top
// object; an event without a member, which is added to `hooks`; and an event with a list, which
// gets our group appended. An event that already runs the command is skipped, so a second run
// returns the text unchanged, which is how `install` learns that there is nothing to write. A
// shape that does not fit gives an error and no partial edit.
std::expected<std::string, std::string> HookInstallWriter::withEntries(std::string_view text,
                                                                       const std::string &command) {
    const auto found = topLevel(text);
    if (!found)
        return std::unexpected(found.error());
    const std::optional<Container> &top = found->top;
    const JSONSpans::Layout &layout = found->layout;
    const JSONSpans::Member *hooks = found->hooksMember();
    int count = 0;
    if (!hooks) {
        const std::string indent = JSONSpans::itemIndent(text, *top, layout);
        std::vector<std::string> events;
        for (const std::string &event : eventNames())
            events.push_back(eventText(event, command, indent + layout.unit, layout));
        const std::string member = memberText("hooks", block('{', events, indent, layout), layout);
        return spliced(
            text, top->whole,
            JSONSpans::rebuilt(text, *top, itemsOf(text, *top), {member}, layout, indent));
    }

    const auto list = JSONSpans::read(text, hooks->value.begin);
    if (!list || !list->object)
        return std::unexpected(std::string("has a \"hooks\" member that is not an object"));
    const std::string indent = JSONSpans::itemIndent(text, *list, layout);
    std::vector<std::optional<std::string>> members = itemsOf(text, *list);
    std::vector<std::string> added;
    bool changed = false;
    for (const std::string &event : eventNames()) {
        const JSONSpans::Member *member = list->member(event, &count);
        // Checked before `member` is used, since with a name given twice the edit could land in
        // the list the agent ignores.
        if (count > 1)
            return std::unexpected("names " + named(event) + " more than once");
        if (!member) {
            added.push_back(eventText(event, command, indent, layout));
            continue;
        }
        const auto groups = JSONSpans::read(text, member->value.begin);
        if (!groups || groups->object)
            return std::unexpected("has a " + named(event) + " member that is not a list");
        bool ours = false;
        for (const JSONSpans::Span &span : groups->items)
            if (const auto element = parsedSpan(text, span);
                element && HookAgentKinds::runsCommand(*element, command))
                ours = true;
        if (ours)
            continue;
        // A list written on one line gets its new group on that line too, even when the rest of
        // the file spreads over several lines.
        const JSONSpans::Layout here =
            JSONSpans::onOneLine(text, *groups) ? layout.oneLine() : layout;
        const std::string groupIndent = JSONSpans::itemIndent(text, *groups, here);
        const std::size_t index = indexOf(*list, member);
        members[index] = withValue(
            text, *list, index,
            JSONSpans::rebuilt(text, *groups, itemsOf(text, *groups),
                               {groupText(event, command, groupIndent, here)}, here, groupIndent));
        changed = true;
    }
    if (!changed && added.empty())
        return std::string(text);
    return spliced(text, list->whole,
                   JSONSpans::rebuilt(text, *list, members, added, layout, indent));
}

// Walks the same events as `withEntries`, lets `elementWithout` clean each list element and then
// removes what has become empty, from the inside out: a group, an event's member, and finally
// `hooks`. Shapes in which our entries cannot stand, such as a `hooks` that is not an object or an
// event that is not a list, are passed over rather than refused, but a doubled event name is an
// error.
std::expected<std::string, std::string>
HookInstallWriter::withoutEntries(std::string_view text, const std::string &command) {
    const auto found = topLevel(text);
    if (!found)
        return std::unexpected(found.error());
    const std::optional<Container> &top = found->top;
    const JSONSpans::Layout &layout = found->layout;
    const JSONSpans::Member *hooks = found->hooksMember();
    int count = 0;
    const auto list = hooks ? JSONSpans::read(text, hooks->value.begin) : std::nullopt;
    if (!list || !list->object)
        return std::string(text); // nothing that an agent runs
    std::vector<std::optional<std::string>> members = itemsOf(text, *list);
    std::size_t gone = 0;
    bool changed = false;
    for (const std::string &event : eventNames()) {
        const JSONSpans::Member *member = list->member(event, &count);
        if (count > 1)
            return std::unexpected("names " + named(event) + " more than once");
        const auto groups = member ? JSONSpans::read(text, member->value.begin) : std::nullopt;
        if (!groups || groups->object)
            continue;
        std::vector<std::optional<std::string>> elements;
        std::size_t taken = 0;
        bool touched = false;
        for (const JSONSpans::Span &span : groups->items) {
            elements.push_back(elementWithout(text, span, command, layout));
            if (!elements.back())
                ++taken;
            else if (*elements.back() != span.of(text))
                touched = true;
        }
        // A list that was empty before has nothing taken or touched, so `"Stop": []` ends here and
        // stays in the file.
        if (taken == 0 && !touched)
            continue;
        changed = true;
        const std::size_t index = indexOf(*list, member);
        if (taken == groups->items.size()) {
            members[index].reset();
            ++gone;
            continue;
        }
        members[index] =
            withValue(text, *list, index,
                      JSONSpans::rebuilt(text, *groups, elements, {}, layout,
                                         JSONSpans::itemIndent(text, *groups, layout)));
    }
    // Has to come before the comparison below: an empty `hooks` object has no items and `gone` is
    // 0, so it would otherwise count as emptied by us and be removed.
    if (!changed)
        return std::string(text);
    // True when our entries were the whole content of `hooks`. With five events in the object and
    // four of them gone, the member stays and the fifth event with it.
    if (gone == list->items.size()) {
        std::vector<std::optional<std::string>> topMembers = itemsOf(text, *top);
        topMembers[indexOf(*top, hooks)].reset();
        return spliced(text, top->whole,
                       JSONSpans::rebuilt(text, *top, topMembers, {}, layout,
                                          JSONSpans::itemIndent(text, *top, layout)));
    }
    return spliced(text, list->whole,
                   JSONSpans::rebuilt(text, *list, members, {}, layout,
                                      JSONSpans::itemIndent(text, *list, layout)));
}

// ----- installing and removing

HookInstallWriter::HookInstallWriter(const NotchHookInstaller &installer, std::string hookProgram)
    : installer_(installer), hookProgram_(std::move(hookProgram)) {}

std::string HookInstallWriter::hookProgramBesideThisProgram() {
    return (fs::path(ApplicationPackage::executableFolder()) / hookProgramName).string();
}

// `isOurScript` compares the file with this whole text, so a change here makes the next install
// rewrite the script. `exec` lets the program take over the shell's input and exit status. If the
// program is gone, `cat` still reads the event to its end, so the agent's write does not hit a
// closed pipe, and status 0 lets the agent carry on.
std::string HookInstallWriter::scriptText() const {
    return "#!/bin/sh\n"
           "# Hands an agent's hook event to Overbrow. Written by Overbrow's hook installer,\n"
           "# which removes it again; the agent's hook entries run it with the agent's word.\n"
           "hook=" +
           shellQuoted(hookProgram_) +
           "\n"
           "if [ -x \"$hook\" ]; then\n"
           "    exec \"$hook\" \"$@\"\n"
           "fi\n"
           "# Overbrow was moved or removed: the agent carries on as without the hook.\n"
           "cat >/dev/null\n"
           "echo \"vantrel-notch-hook.sh: $hook is gone; run overbrow --install-hooks again\" "
           ">&2\n"
           "exit 0\n";
}

// Checks the program, reads the settings and computes the new text before the first write, so a
// refusal on those grounds leaves the disk as it was. The script is written before the settings,
// so that new entries do not name a script that is not there yet. It is also rewritten when the
// entries are already present but its text differs, as after the program has moved.
std::expected<HookInstallReport, HookInstallError>
HookInstallWriter::install(HookAgentKind kind) const {
    using Kind = HookInstallError::Kind;
    struct stat program {};
    // The path must be absolute because the script runs from whatever folder the agent uses.
    // `stat` follows links, so a link to a program is accepted, while a folder is turned away
    // although it can pass the X_OK test.
    if (!fs::path(hookProgram_).is_absolute() || ::stat(hookProgram_.c_str(), &program) != 0 ||
        !S_ISREG(program.st_mode) || ::access(hookProgram_.c_str(), X_OK) != 0)
        return std::unexpected(HookInstallError{Kind::hookProgramMissing,
                                                HookInstallCopy::hookProgramMissing(hookProgram_)});

    const std::string settingsPath = HookAgentKinds::configPath(kind, installer_.home());
    const auto settings = usableSettings(settingsPath, true, kind);
    if (!settings)
        return std::unexpected(settings.error());
    // A missing file is edited as an empty object, so one path serves both cases; the closing line
    // feed ends up in the file that is created.
    const std::string before = settings->bytes.value_or("{}\n");
    const std::string command = HookAgentKinds::expectedCommand(kind, installer_.scriptPath());
    const auto after = withEntries(before, command);
    if (!after)
        return std::unexpected(HookInstallError{
            Kind::settingsUnusable,
            HookInstallCopy::settingsUnusable(true, kind, settingsPath, after.error())});

    HookInstallReport report;
    const std::string &script = installer_.scriptPath();
    const std::string scriptBody = scriptText();
    if (!isOurScript(script, scriptBody)) {
        struct stat st {};
        // A link or folder under the script's name was not put there by this writer, so it is
        // reported as taken instead of being replaced.
        if (::lstat(script.c_str(), &st) == 0 && !S_ISREG(st.st_mode))
            return std::unexpected(writeError(script, EEXIST));
        int error = prepareAgentsFolder(installer_.agentsDirectory());
        if (error == 0)
            error = AgentSettingsFile::replaceBytes(
                script, scriptBody, {.unchangedFrom = nullptr, .mustBeNew = false, .mode = 0700});
        if (error != 0)
            return std::unexpected(writeError(script, error));
        report.changed = true;
        report.lines.push_back(HookInstallCopy::wroteScript(script, hookProgram_));
    }

    if (*after != before) {
        const auto copy = writeSettings(*settings, *after);
        if (!copy)
            return std::unexpected(copy.error());
        report.changed = true;
        const std::size_t events = eventNames().size();
        report.lines.push_back(settings->bytes
                                   ? HookInstallCopy::addedEntries(settingsPath, events)
                                   : HookInstallCopy::createdSettings(settingsPath, events));
        if (*copy)
            report.lines.push_back(HookInstallCopy::keptCopy(**copy));
    }

    if (!report.changed) {
        report.lines.push_back(HookInstallCopy::alreadyInstalled(kind));
        return report;
    }
    report.lines.insert(report.lines.begin(), HookInstallCopy::installed(kind));
    // Depends on the entries having changed: when just the script was rewritten, Codex has no new
    // entries to trust.
    if (kind == HookAgentKind::codex && *after != before)
        report.lines.push_back(HookInstallCopy::codexTrust());
    return report;
}

// Does not look for the hook program, so the hooks can be removed after it has gone. The entries
// leave the settings before the script is touched; in the other order a failed settings write
// would leave the agent running a script that no longer exists.
std::expected<HookInstallReport, HookInstallError>
HookInstallWriter::uninstall(HookAgentKind kind) const {
    using Kind = HookInstallError::Kind;
    const std::string settingsPath = HookAgentKinds::configPath(kind, installer_.home());
    const auto settings = usableSettings(settingsPath, false, kind);
    if (!settings)
        return std::unexpected(settings.error());

    HookInstallReport report;
    if (settings->bytes) {
        const std::string command = HookAgentKinds::expectedCommand(kind, installer_.scriptPath());
        const auto after = withoutEntries(*settings->bytes, command);
        if (!after)
            return std::unexpected(HookInstallError{
                Kind::settingsUnusable,
                HookInstallCopy::settingsUnusable(false, kind, settingsPath, after.error())});
        if (*after != *settings->bytes) {
            const auto copy = writeSettings(*settings, *after);
            if (!copy)
                return std::unexpected(copy.error());
            report.changed = true;
            report.lines.push_back(HookInstallCopy::removedEntries(settingsPath));
            report.lines.push_back(HookInstallCopy::keptCopy(**copy));
        }
    }

    // One script serves both agents: it goes with the last agent that runs it.
    const std::string &script = installer_.scriptPath();
    struct stat st {};
    // Runs even when this agent had no entries, so a script left behind by itself is removed too.
    // `lstat` also finds a link whose target is missing.
    if (::lstat(script.c_str(), &st) == 0) {
        const HookAgentKind other =
            kind == HookAgentKind::claudeCode ? HookAgentKind::codex : HookAgentKind::claudeCode;
        const HookInstallStatus otherStatus = installer_.readStatus(other);
        if (otherStatus.entriesPresent) {
            report.lines.push_back(HookInstallCopy::keptScript(script, other));
        } else if (otherStatus.configPresent && !otherStatus.configReadable) {
            // Not knowing counts as still in use: deleting the script could break the other
            // agent's hooks, while keeping it costs little.
            report.lines.push_back(HookInstallCopy::keptScriptUnread(
                script, other, HookAgentKinds::configPath(other, installer_.home())));
        } else if (::unlink(script.c_str()) != 0) {
            return std::unexpected(writeError(script, errno));
        } else {
            report.changed = true;
            report.lines.push_back(HookInstallCopy::removedScript(script));
        }
    }

    if (!report.changed)
        return HookInstallReport{false, {HookInstallCopy::nothingToRemove(kind)}};
    report.lines.insert(report.lines.begin(), HookInstallCopy::removed(kind));
    return report;
}

// Turns the outcome into output text, error text and exit status: 2 for an unknown agent word, 1
// for a refused or failed operation, 0 otherwise, which includes finding nothing to change.
HookCommandOutcome runHookCommand(bool install, std::string_view agentWord) {
    std::optional<HookAgentKind> kind;
    for (HookAgentKind each : HookAgentKinds::allCases)
        if (HookAgentKinds::agentWord(each) == agentWord)
            kind = each;
    if (!kind)
        return {
            {}, "Unknown agent \"" + std::string(agentWord) + "\": use claude-code or codex.\n", 2};
    const NotchHookInstaller installer;
    const HookInstallWriter writer(installer, HookInstallWriter::hookProgramBesideThisProgram());
    const auto outcome = install ? writer.install(*kind) : writer.uninstall(*kind);
    if (!outcome)
        return {{}, outcome.error().message + "\n", 1};
    return {outcome->text() + "\n", {}, 0};
}

} // namespace overbrow
