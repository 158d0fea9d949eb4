/*
 * Reads makefiles, crontabs, scripts with shell escapes and sqlite3 input as plain text, and
 * returns the commands they would run or the files they would write, without running anything. The
 * makefile reader works in two passes: it goes through the joined lines storing variables and
 * rules, then expands the stored recipes with the variables as they stand at the end.
 * MakeExpansion holds those variables and writes into the caller's command list, so shell calls
 * met on the way and whole recipes end up in one vector. The sqlite reader takes names from dot
 * commands and from SQL through the same nextName.
 */
#include "TarnwickProtocol/Hooks/ProgramScripts.h"

#include <algorithm>
#include <map>

namespace tarnwick::ActionClassifier {

namespace {

// The result is a view into the caller's text and must not outlive it. A carriage return counts as
// blank, which lets files with CRLF line ends read like others; a newline does not and stays.
std::string_view trimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t' || text.front() == '\r')) {
        text.remove_prefix(1);
    }
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) {
        text.remove_suffix(1);
    }
    return text;
}

// The text's lines, a backslash at a line's end joining it to the next.
std::vector<std::string> joinedLines(std::string_view text) {
    std::vector<std::string> lines;
    std::string current;
    std::size_t start = 0;
    // The bound is "<=", so empty text still gives one empty line, and so does the end of a text
    // that closes with a newline.
    while (start <= text.size()) {
        std::size_t end = text.find('\n', start);
        end = end == std::string_view::npos ? text.size() : end;
        std::string_view line = text.substr(start, end - start);
        start = end + 1;
        if (line.ends_with("\\")) {
            // The backslash becomes one blank: "a\" followed by "b" is read as "a b". The parts
            // wait in current until a line without a backslash comes.
            current += line.substr(0, line.size() - 1);
            current += ' ';
            continue;
        }
        current += line;
        lines.push_back(std::move(current));
        // A moved-from string has no promised content, so it is emptied before the next line is
        // added to it.
        current.clear();
        if (end == text.size()) {
            break;
        }
    }
    // Text that ends on a continued line leaves its parts here, with no later line to push them.
    if (!current.empty()) {
        lines.push_back(std::move(current));
    }
    return lines;
}

// The word must end at a blank or at the end of the text: "define x" matches "define", "defined x"
// does not. The index is in range, since the prefix matched and the sizes differ.
bool startsWithWord(std::string_view text, std::string_view word) {
    return text.starts_with(word) &&
           (text.size() == word.size() || text[word.size()] == ' ' || text[word.size()] == '\t');
}

// make's expansion of "$(NAME)", "${NAME}", "$X" and "$$", its automatic variables read as the
// rule's names, and "$(shell ...)" noted as a command of its own.
class MakeExpansion {
public:
    // Takes the variables by value but keeps a reference to the commands, so that vector must
    // outlive this object.
    MakeExpansion(std::map<std::string, std::string> variables, std::vector<std::string> &commands)
        : variables_(std::move(variables)), commands_(commands) {}

    void define(std::string name, std::string value) {
        variables_[std::move(name)] = std::move(value);
    }
    bool defines(const std::string &name) const { return variables_.contains(name); }
    // Looks up with find, not [], so that asking for an unknown name does not define it; "?="
    // depends on that.
    std::string value(const std::string &name) const {
        const auto v = variables_.find(name);
        return v == variables_.end() ? std::string() : v->second;
    }

    // Copies the text and replaces the references in it, recursively, since a value may hold
    // references too. With CC as "cc" and OBJ as "a.o", "$(CC) $(OBJ)" gives "cc a.o". From depth
    // 8 on a reference gives nothing, which ends the recursion for a variable that names itself,
    // as in "A = $(A)".
    std::string expand(std::string_view text, int depth = 0) {
        std::string out;
        for (std::size_t i = 0; i < text.size(); ++i) {
            const char c = text[i];
            // A "$" at the very end has nothing to name and is copied as it is.
            if (c != '$' || i + 1 >= text.size()) {
                out += c;
                continue;
            }
            const char next = text[i + 1];
            // "$$HOME" becomes "$HOME", left for the shell. This is tested before the one-letter
            // names, or "$" itself would be looked up as a variable.
            if (next == '$') {
                out += '$';
                ++i;
                continue;
            }
            if (next != '(' && next != '{') {
                // The name is a single character, so "$CC" is the variable "C" followed by a plain
                // "C".
                out += depth < 8 ? expand(value(std::string(1, next)), depth + 1) : std::string();
                ++i;
                continue;
            }
            const char close = next == '(' ? ')' : '}';
            std::size_t end = i + 2;
            // In "$(A$(B))" the inner bracket raises the level to 2, so the first ")" brings it
            // back to 1 and the second ends the reference. Brackets of the other kind are not
            // counted. If none closes it, end stops at the text's size and the rest counts as
            // inside.
            for (int level = 1; end < text.size(); ++end) {
                if (text[end] == next) {
                    ++level;
                } else if (text[end] == close && --level == 0) {
                    break;
                }
            }
            const std::string_view inside = text.substr(i + 2, std::min(end, text.size()) - i - 2);
            // Set before any of the exits below, so each of them goes on after the closing
            // bracket.
            i = std::min(end, text.size());
            if (depth >= 8) {
                continue;
            }
            if (inside.starts_with("shell ")) {
                // What the call prints cannot be read from the text, so it adds nothing to the
                // result. The argument is expanded first, which puts inner calls ahead of outer
                // ones in the list.
                commands_.push_back(expand(inside.substr(6), depth + 1));
                continue;
            }
            const std::size_t blank = inside.find_first_of(" \t");
            if (blank == std::string_view::npos) {
                // The inner expansion builds the name, as in "$(FLAGS_$(CC))"; the outer one
                // resolves the references in the value found under it.
                out += expand(value(expand(inside, depth + 1)), depth + 1);
                continue;
            }
            // Another function: its arguments expanded, which is as much as the text shows.
            out += expand(inside.substr(blank + 1), depth + 1);
        }
        return out;
    }

private:
    std::map<std::string, std::string> variables_;
    std::vector<std::string> &commands_;
};

} // namespace

std::vector<std::string>
makefileCommands(std::string_view makefile,
                 const std::vector<std::pair<std::string, std::string>> &given) {
    std::vector<std::string> commands;
    std::map<std::string, std::string> builtIn{{"MAKE", "make"},      {"CC", "cc"}, {"CXX", "g++"},
                                               {"CPP", "cc -E"},      {"AR", "ar"}, {"RM", "rm -f"},
                                               {"SHELL", "/bin/sh"},  {"LD", "ld"}, {"AS", "as"},
                                               {"INSTALL", "install"}};
    // These replace built-in values of the same name before the makefile is read, so a "?=" line
    // finds them defined and leaves them.
    for (const auto &[name, value] : given) {
        builtIn[name] = value;
    }
    MakeExpansion make(std::move(builtIn), commands);
    // Recipes are expanded when they run, once every variable is read: first the variables,
    // then the rules. The lines of one rule's recipe are read as one script.
    struct Rule {
        // Targets and prerequisites are kept as written, references included; they are expanded
        // when the recipe uses them through "$@" and its kin.
        std::string targets;
        std::string prerequisites;
        std::string recipe;
    };
    std::vector<Rule> rules;
    const auto addRecipeLine = [&](std::string_view line) {
        if (rules.empty()) {
            return;
        }
        std::string_view text = trimmed(line);
        // "@" (not echoed), "-" (errors ignored) and "+" (run under -n too) lead a line.
        while (!text.empty() &&
               (text.front() == '@' || text.front() == '-' || text.front() == '+')) {
            text.remove_prefix(1);
        }
        if (!text.empty()) {
            rules.back().recipe += std::string(text) + "\n";
        }
    };
    std::string targets;
    std::string prerequisites;
    // Stays true across blank lines and comments, so a recipe goes on after them; an assignment
    // ends it.
    bool inRule = false;
    // The name of the define block being read, empty while none is open.
    std::string defining;
    std::string definition;
    for (const auto &line : joinedLines(makefile)) {
        if (!defining.empty()) {
            if (trimmed(line) == "endef") {
                make.define(defining, definition);
                defining.clear();
                definition.clear();
            } else {
                // Body lines are kept raw, tabs and "#" lines included, since the text may be used
                // as a recipe later.
                definition += (definition.empty() ? "" : "\n") + line;
            }
            continue;
        }
        // Tested before the line is trimmed, because the tab is what marks a recipe line. Outside
        // a rule a tabbed line is read like any other.
        if (line.starts_with("\t") && inRule) {
            addRecipeLine(std::string_view(line).substr(1));
            continue;
        }
        const std::string_view text = trimmed(line);
        if (text.empty() || text.starts_with("#")) {
            continue;
        }
        if (startsWithWord(text, "define")) {
            defining = trimmed(text.substr(6));
            for (const std::string_view op : {"=", ":=", "::=", "?=", "+="}) {
                if (std::string_view(defining).ends_with(op)) {
                    defining = std::string(
                        trimmed(std::string_view(defining).substr(0, defining.size() - op.size())));
                }
            }
            continue;
        }
        // "NAME = value" and its kin, before a rule's ":".
        const std::size_t equals = text.find('=');
        const std::size_t colon = text.find(':');
        // In "A := b" the colon is at 2 and "=" at 3, and 2 >= 2 makes it an assignment. In "all:
        // X=1" they are at 3 and 6, and 3 >= 5 fails, so it is a rule. A colon inside the value,
        // as in a URL, comes after "=" and does not matter.
        if (equals != std::string_view::npos &&
            (colon == std::string_view::npos || colon >= equals - 1)) {
            std::size_t nameEnd = equals;
            char kind = '=';
            if (nameEnd > 0 && (text[nameEnd - 1] == ':' || text[nameEnd - 1] == '?' ||
                                text[nameEnd - 1] == '+' || text[nameEnd - 1] == '!')) {
                // The character before "=" picks the operator and is cut from the name: "A += b"
                // gives the kind '+' and the name "A".
                kind = text[--nameEnd];
                while (nameEnd > 0 && text[nameEnd - 1] == ':') {
                    --nameEnd;
                }
            }
            std::string_view name = trimmed(text.substr(0, nameEnd));
            for (const std::string_view prefix : {"export ", "override ", "private "}) {
                if (name.starts_with(prefix)) {
                    name = trimmed(name.substr(prefix.size()));
                }
            }
            std::string value(trimmed(text.substr(equals + 1)));
            const std::string key(name);
            if (kind == '!') {
                commands.push_back(make.expand(value)); // "!=" runs its value in a shell
            } else if (kind == ':') {
                // ":=" takes the variables as they are at this line, and notes its shell calls
                // now. Plain "=" stores the raw text, so its references and shell calls are
                // resolved where the variable is used.
                make.define(key, make.expand(value));
            } else if (kind == '?') {
                if (!make.defines(key)) {
                    make.define(key, value);
                }
            } else if (kind == '+') {
                // The blank goes in between two values: "-O2" with "-g" added is "-O2 -g", while
                // an unset name gets just "-g".
                make.define(key, make.value(key) + (make.value(key).empty() ? "" : " ") + value);
            } else {
                make.define(key, value);
            }
            inRule = false;
            continue;
        }
        if (colon != std::string_view::npos && !text.starts_with("include") &&
            !text.starts_with("-include")) {
            targets = trimmed(text.substr(0, colon));
            std::string_view rest = text.substr(colon + 1);
            // A double-colon rule has a second ":" that is not part of its prerequisites.
            while (rest.starts_with(":")) {
                rest.remove_prefix(1);
            }
            const std::size_t semicolon = rest.find(';');
            prerequisites = trimmed(rest.substr(0, semicolon));
            inRule = true;
            // Pushed before the text after ";" is read, because addRecipeLine appends to the last
            // rule.
            rules.push_back({targets, prerequisites, {}});
            if (semicolon != std::string_view::npos) {
                addRecipeLine(rest.substr(semicolon + 1));
            }
            make.expand(text); // "$(shell ...)" in a rule's line
            continue;
        }
        // The expanded text is dropped; the call is made for the shell calls it notes. An include
        // line can come here too, and ends the recipe before it.
        make.expand(text);
        inRule = false;
    }
    for (const auto &rule : rules) {
        if (rule.recipe.empty()) {
            continue;
        }
        const std::string first = rule.targets.substr(0, rule.targets.find(' '));
        // For "out/app.o: app.c app.h" this makes "$@" "out/app.o", "$<" "app.c" and "$^" "app.c
        // app.h". The values are overwritten for the next rule, so they must be set before its
        // recipe is expanded.
        make.define("@", first);
        make.define("<", rule.prerequisites.substr(0, rule.prerequisites.find(' ')));
        make.define("^", rule.prerequisites);
        make.define("+", rule.prerequisites);
        make.define("?", rule.prerequisites);
        // The stem is the first target up to its last dot, "out/app" for "out/app.o"; without a
        // dot it is the whole target.
        make.define("*", first.substr(0, first.rfind('.')));
        // One entry for a whole recipe, its lines still separated by newlines, so that they are
        // read as one script.
        commands.push_back(make.expand(rule.recipe));
    }
    return commands;
}

std::vector<std::string> crontabCommands(std::string_view table) {
    std::vector<std::string> commands;
    for (const auto &line : joinedLines(table)) {
        std::string_view text = trimmed(line);
        if (text.empty() || text.starts_with("#")) {
            continue;
        }
        // "NAME=value" sets a variable for the entries below it.
        const std::size_t equals = text.find('=');
        const std::size_t blank = text.find_first_of(" \t");
        // The "=" must come before the first blank. In "0 5 * * * A=1 cmd" it comes later, so the
        // line is an entry.
        if (equals != std::string_view::npos &&
            (blank == std::string_view::npos || equals < blank)) {
            continue;
        }
        int fields = text.starts_with("@") ? 1 : 5;
        // Trimming after each field skips runs of blanks. "@daily cmd" loses one word and "0 5 * *
        // * cmd" five, both leaving "cmd"; a line with too few fields ends up empty and gives
        // nothing.
        while (fields-- > 0 && !text.empty()) {
            const std::size_t end = text.find_first_of(" \t");
            text = end == std::string_view::npos ? std::string_view() : trimmed(text.substr(end));
        }
        if (!text.empty()) {
            // A "%" ends the command; what follows is its input.
            commands.emplace_back(text.substr(0, text.find('%')));
        }
    }
    return commands;
}

std::vector<std::string> escapedCommands(std::string_view script, EscapeDialect dialect) {
    std::vector<std::string> commands;
    std::size_t start = 0;
    while (start < script.size()) {
        std::size_t end = script.find('\n', start);
        end = end == std::string_view::npos ? script.size() : end;
        std::string_view line = trimmed(script.substr(start, end - start));
        start = end + 1;
        // Copies the command out of the script and drops an escape with nothing after it.
        const auto take = [&](std::string_view command) {
            command = trimmed(command);
            if (!command.empty()) {
                commands.emplace_back(command);
            }
        };
        switch (dialect) {
        case EscapeDialect::ed: {
            // An address may come first ("1,$w !cmd").
            std::size_t i = 0;
            // For "1,$w !cmd" this stops at "w", since letters are not in the set. The rest, "w
            // !cmd", is a read, write or edit letter followed by "!", and gives "cmd".
            while (i < line.size() && std::string_view("0123456789,.$;+-'/ ").find(line[i]) !=
                                          std::string_view::npos) {
                ++i;
            }
            const std::string_view rest = line.substr(i);
            if (rest.starts_with("!")) {
                take(rest.substr(1));
            } else if (rest.size() > 1 &&
                       std::string_view("wreWRE").find(rest[0]) != std::string_view::npos &&
                       trimmed(rest.substr(1)).starts_with("!")) {
                take(trimmed(rest.substr(1)).substr(1));
            }
            break;
        }
        case EscapeDialect::ftp:
            if (line.starts_with("!")) {
                take(line.substr(1));
            }
            break;
        case EscapeDialect::gdb:
            if (startsWithWord(line, "shell")) {
                take(line.substr(5));
            } else if (line.starts_with("!")) {
                take(line.substr(1));
            } else if (startsWithWord(line, "pipe") || line.starts_with("|")) {
                // The last bar starts the shell's part: "pipe print x | wc" gives "wc". A bar at 0
                // is the short spelling of pipe itself, not the start of a command.
                const std::size_t bar = line.rfind('|');
                if (bar != std::string_view::npos && bar > 0) {
                    take(line.substr(bar + 1));
                }
            }
            break;
        case EscapeDialect::psql:
        case EscapeDialect::mysql: {
            // Each "\!" takes the rest of the line, so "\! a \! b" gives both "a \! b" and "b".
            for (std::size_t at = line.find("\\!"); at != std::string_view::npos;
                 at = line.find("\\!", at + 2)) {
                take(line.substr(at + 2));
            }
            if (dialect == EscapeDialect::mysql && startsWithWord(line, "system")) {
                take(line.substr(6));
            }
            if (dialect == EscapeDialect::psql) {
                // The bar must follow the name directly or after blanks, so for "\gx |cmd" the
                // entry "\g" finds "x |cmd" and fails, and "\gx" matches.
                for (const std::string_view meta : {"\\o", "\\g", "\\gx", "\\out"}) {
                    const std::size_t at = line.find(meta);
                    if (at != std::string_view::npos) {
                        const std::string_view rest = trimmed(line.substr(at + meta.size()));
                        if (rest.starts_with("|")) {
                            take(rest.substr(1));
                        }
                    }
                }
            }
            break;
        }
        case EscapeDialect::sqlite:
            if (startsWithWord(line, ".shell") || startsWithWord(line, ".system")) {
                take(line.substr(line.find_first_of(" \t")));
            } else if (startsWithWord(line, ".output") || startsWithWord(line, ".once")) {
                std::string_view rest = trimmed(line.substr(line.find_first_of(" \t")));
                // Takes the quotes off '|sort' so that the bar shows. The size test keeps a lone
                // quote from being read as both ends.
                if (rest.size() > 1 && (rest.front() == '\'' || rest.front() == '"') &&
                    rest.back() == rest.front()) {
                    rest = rest.substr(1, rest.size() - 2);
                }
                if (rest.starts_with("|")) {
                    take(rest.substr(1));
                }
            }
            break;
        }
    }
    return commands;
}

namespace {

// The next SQL literal or word from `i`: a quoted name with its quotes removed.
std::string nextName(std::string_view text, std::size_t &i) {
    // Moves `i` past what it reads, so repeated calls walk through the text. An empty result means
    // the end, a ";" at `i`, or an empty quoted name.
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\n')) {
        ++i;
    }
    if (i >= text.size()) {
        return {};
    }
    const char quote = text[i];
    if (quote == '\'' || quote == '"') {
        std::string out;
        for (++i; i < text.size(); ++i) {
            if (text[i] == quote) {
                // A doubled quote stands for one: 'it''s' gives it's. A quote that is never closed
                // runs to the end of the text.
                if (i + 1 < text.size() && text[i + 1] == quote) {
                    out += quote;
                    ++i;
                    continue;
                }
                ++i;
                break;
            }
            out += text[i];
        }
        return out;
    }
    const std::size_t start = i;
    while (i < text.size() && text[i] != ' ' && text[i] != '\t' && text[i] != '\n' &&
           text[i] != ';') {
        ++i;
    }
    return std::string(text.substr(start, i - start));
}

// Changes ASCII letters in place and keeps the length, so a position in the result is the same
// position in the original. sqliteWrites searches the one and reads names from the other.
std::string upper(std::string_view text) {
    std::string out(text);
    for (char &c : out) {
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 'a' + 'A');
        }
    }
    return out;
}

} // namespace

std::string sqliteFileName(std::string_view name, bool *readOnly) {
    if (!name.starts_with("file:")) {
        return std::string(name);
    }
    std::string_view rest = name.substr(5);
    if (rest.starts_with("//")) { // "file://localhost/path", "file:///path"
        rest.remove_prefix(2);
        const std::size_t slash = rest.find('/');
        rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash);
    }
    const std::size_t query = rest.find_first_of("?#");
    // The flag is set but never cleared, so a caller may pass the same one for several names. It
    // may also be null.
    if (readOnly && query != std::string_view::npos) {
        const std::string_view options = rest.substr(query);
        *readOnly = *readOnly || options.find("mode=ro") != std::string_view::npos;
    }
    // Cut before decoding, so an encoded "%3F" stays part of the path instead of starting the
    // options.
    rest = rest.substr(0, query);
    std::string out;
    const auto hex = [](char c) {
        return c >= '0' && c <= '9'   ? c - '0'
               : c >= 'a' && c <= 'f' ? c - 'a' + 10
               : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                      : -1;
    };
    for (std::size_t i = 0; i < rest.size(); ++i) {
        // Two hex digits must follow: "%2E" is 2 * 16 + 14 = 46, a dot. Any other "%" is copied as
        // it is.
        if (rest[i] == '%' && i + 2 < rest.size() && hex(rest[i + 1]) >= 0 &&
            hex(rest[i + 2]) >= 0) {
            out += static_cast<char>(hex(rest[i + 1]) * 16 + hex(rest[i + 2]));
            i += 2;
        } else {
            out += rest[i];
        }
    }
    return out;
}

std::vector<std::string> sqliteWrites(std::string_view script) {
    std::vector<std::string> files;
    std::size_t start = 0;
    while (start < script.size()) {
        std::size_t end = script.find('\n', start);
        end = end == std::string_view::npos ? script.size() : end;
        const std::string_view line = trimmed(script.substr(start, end - start));
        start = end + 1;
        for (const std::string_view command :
             {".output", ".once", ".save", ".log", ".open", ".clone"}) {
            if (startsWithWord(line, command)) {
                std::size_t i = command.size();
                std::string name = nextName(line, i);
                while (name.starts_with("-")) { // ".open --new F", ".once -x"
                    name = nextName(line, i);
                }
                // A name starting with "|" is a command, which escapedCommands reports; "stdout"
                // and "off" name no file.
                if (!name.empty() && !name.starts_with("|") && name != "stdout" && name != "off") {
                    files.push_back(sqliteFileName(name));
                }
            }
        }
        if (startsWithWord(line, ".backup")) {
            std::size_t i = 7;
            std::string first = nextName(line, i);
            while (first.starts_with("-")) {
                first = nextName(line, i);
            }
            // With two names the first is the database and the second the file; with one, it is
            // the file.
            const std::string second = nextName(line, i);
            files.push_back(sqliteFileName(second.empty() ? first : second));
        }
    }
    // SQL: "ATTACH [DATABASE] 'F'" and "VACUUM [schema] INTO 'F'", anywhere.
    const std::string sql = upper(script);
    for (std::size_t at = sql.find("ATTACH"); at != std::string::npos;
         at = sql.find("ATTACH", at + 6)) {
        std::size_t i = at + 6;
        // Looks ahead on a copy of the position, so that a word other than DATABASE is still there
        // to be read as the name.
        std::size_t probe = i;
        if (upper(nextName(script, probe)) == "DATABASE") {
            i = probe;
        }
        const std::string name = nextName(script, i);
        if (!name.empty() && name != ":memory:") {
            files.push_back(sqliteFileName(name));
        }
    }
    for (std::size_t at = sql.find("INTO"); at != std::string::npos;
         at = sql.find("INTO", at + 4)) {
        // "VACUUM INTO" or "VACUUM schema INTO".
        const std::size_t vacuum = sql.rfind("VACUUM", at);
        // At most one word may stand between the two: "VACUUM main INTO 'b.db'" leaves "main" and
        // gives "b.db". In "VACUUM; INSERT INTO t" the ";" rules it out.
        if (vacuum == std::string::npos ||
            trimmed(std::string_view(sql).substr(vacuum + 6, at - vacuum - 6))
                    .find_first_of(" \t\n;") != std::string_view::npos) {
            continue;
        }
        std::size_t i = at + 4;
        const std::string name = nextName(script, i);
        if (!name.empty()) {
            files.push_back(sqliteFileName(name));
        }
    }
    return files;
}

} // namespace tarnwick::ActionClassifier
