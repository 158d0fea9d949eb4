/*
 * Reads the text of a script, without running it, for the names of the files its calls write,
 * remove or move. A CodeReader is built first and notes which names were given a plain string, so
 * that an argument such as p can later stand for that string. filesWrittenByCode then walks the
 * identifiers from left to right, looks each up in the writers table and has the reader split the
 * call's arguments. The table's Writes value decides which arguments are files, and the mode
 * helpers tell an opening that writes from one that reads. The reader, its keys and each
 * argument's source are views into the script's text, which must outlive them.
 */
#include "TarnwickProtocol/Hooks/CodeFileWrites.h"

#include "TarnwickProtocol/Hooks/ShellValues.h"

#include <algorithm>
#include <array>
#include <map>
#include <optional>

namespace tarnwick::ActionClassifier {

namespace {

// What a call's arguments mean, for the switch in filesWrittenByCode. There all and tree differ
// just in the reach noted with each name, and receiver adds nothing, because the path before the
// dot has been noted by then.
enum class Writes : unsigned char {
    first,    // the first argument is the file written
    all,      // every argument names a file written, removed or moved
    tree,     // every argument names a file or a folder removed, moved or copied whole
    withMode, // the first argument, when the call's mode writes
    receiver, // the path the method is called on: Path("x").write_text(...)
};

// One row of the lookup. The name is compared whole and with its case, and the first matching row
// wins, so a name listed twice would use its earlier row.
struct Writer {
    std::string_view name;
    Writes how;
};

// The file functions of Python, Node, Deno, Bun, Perl, Ruby, PHP and Lua, by their last name.
constexpr std::array writers{
    Writer{"writeFileSync", Writes::first},
    Writer{"writeFile", Writes::first},
    Writer{"appendFileSync", Writes::first},
    Writer{"appendFile", Writes::first},
    Writer{"createWriteStream", Writes::first},
    Writer{"truncateSync", Writes::first},
    Writer{"writeTextFile", Writes::first},
    Writer{"writeTextFileSync", Writes::first},
    Writer{"file_put_contents", Writes::first},
    Writer{"savetxt", Writes::first},
    Writer{"to_csv", Writes::first},
    Writer{"output", Writes::first},
    Writer{"unlinkSync", Writes::all},
    Writer{"unlink", Writes::all},
    Writer{"remove", Writes::all},
    Writer{"removeSync", Writes::tree},
    Writer{"rmSync", Writes::tree},
    Writer{"rmdirSync", Writes::all},
    Writer{"rmdir", Writes::all},
    Writer{"rmtree", Writes::tree},
    Writer{"removedirs", Writes::tree},
    Writer{"rename", Writes::tree},
    Writer{"renameSync", Writes::tree},
    Writer{"renames", Writes::tree},
    Writer{"replace", Writes::tree},
    Writer{"copy", Writes::all},
    Writer{"copy2", Writes::all},
    Writer{"copyfile", Writes::all},
    Writer{"copyFile", Writes::all},
    Writer{"copyFileSync", Writes::all},
    Writer{"copytree", Writes::tree},
    Writer{"cpSync", Writes::tree},
    Writer{"move", Writes::tree},
    Writer{"symlink", Writes::all},
    Writer{"symlinkSync", Writes::all},
    Writer{"link", Writes::all},
    Writer{"linkSync", Writes::all},
    Writer{"mkdir", Writes::all},
    Writer{"mkdirSync", Writes::all},
    Writer{"makedirs", Writes::all},
    Writer{"rm_rf", Writes::tree},
    Writer{"rm_r", Writes::tree},
    Writer{"rm_f", Writes::all},
    Writer{"mv", Writes::tree},
    Writer{"cp", Writes::all},
    Writer{"cp_r", Writes::tree},
    Writer{"touch", Writes::all},
    Writer{"delete", Writes::all},
    Writer{"write", Writes::first},
    Writer{"binwrite", Writes::first},
    Writer{"open", Writes::withMode},
    Writer{"fopen", Writes::withMode},
    Writer{"openSync", Writes::withMode},
    Writer{"sysopen", Writes::withMode},
    Writer{"new", Writes::withMode},
    Writer{"write_text", Writes::receiver},
    Writer{"write_bytes", Writes::receiver},
    Writer{"symlink_to", Writes::receiver},
    Writer{"hardlink_to", Writes::receiver},
};

// Methods called on a path that write it, besides the functions above.
constexpr std::array receiverMethods{"write_text", "write_bytes", "touch",  "unlink",
                                     "mkdir",      "rmdir",       "rename", "replace",
                                     "symlink_to", "hardlink_to", "open"};

// ASCII only, with neither "." nor "$": code that wants dotted names or Perl's sigils adds those
// bytes to its own test.
bool isIdentifierByte(char c) {
    return c == '_' || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// Stands for a whole argument that holds no literal, so that it still keeps its place in the list.
const std::string unknownPart(1, shell::unknownText);

// One argument of a call as the code spells it: the text of its string literals joined (by
// "+", "." or a path join), with `unknownText` for what the code computes; nothing when it
// holds no literal at all.
struct Argument {
    // Literal pieces and marks for computed parts, in the order the code has them.
    std::string text;
    bool literal = false; // it holds a string literal
    // The argument as written, blanks included. writesMode needs it because flags such as
    // os.O_WRONLY are names, which leave no trace in the text.
    std::string_view source;
};

// Holds a view of the code, not a copy. The constructor collects the assignments at once, so the
// lookups that follow can all be const.
class CodeReader {
public:
    explicit CodeReader(std::string_view code) : code_(code) { readAssignments(); }

    // The text a name was last given before `at` by an assignment of one literal ("p =
    // '.env'", "const p = ...", "my $p = ..."), if any.
    std::optional<std::string> assigned(std::string_view name, std::size_t at) const {
        // Order in the text stands for order of running. With p = 'a' at 0 and p = 'b' at 20, a
        // use at 10 gives 'a' and a use at 30 gives 'b'. The early break relies on the entries
        // being sorted by position.
        const auto given = assignments_.find(name);
        if (given == assignments_.end()) {
            return std::nullopt;
        }
        std::optional<std::string> value;
        for (const auto &a : given->second) {
            if (a.first >= at) {
                break;
            }
            value = a.second;
        }
        return value;
    }

    // The literal at `i` (a quote character or a prefix before one), and where it ends.
    std::optional<std::string> literalAt(std::size_t &i) const {
        // The caller's index moves only when a literal is found, so a caller can try this at any
        // byte and go on from the same place when it fails. At most two prefix letters are taken,
        // as in rb"...".
        std::size_t q = i;
        bool raw = false;
        bool formatted = false;
        while (q < code_.size() && q < i + 2 &&
               std::string_view("rRbBfF").find(code_[q]) != std::string_view::npos) {
            raw = raw || code_[q] == 'r' || code_[q] == 'R';
            formatted = formatted || code_[q] == 'f' || code_[q] == 'F';
            ++q;
        }
        if (q >= code_.size() || (code_[q] != '\'' && code_[q] != '"' && code_[q] != '`')) {
            return std::nullopt;
        }
        // Letters before the quote are a prefix only if no longer word runs into them: the f in
        // buf"x" is the end of a name.
        if (q > i && i > 0 && isIdentifierByte(code_[i - 1])) {
            return std::nullopt;
        }
        const char quote = code_[q];
        // An empty string is not mistaken for a triple quote, since three equal quotes are needed;
        // the substr is cut short at the end of the code and then simply differs.
        const bool triple = code_.substr(q, 3) == std::string(3, quote);
        std::size_t start = q + (triple ? 3 : 1);
        std::string body;
        std::size_t end = start;
        for (; end < code_.size(); ++end) {
            const char c = code_[end];
            // The backslash and the byte after it are copied together, so an escaped quote does
            // not end the literal. Raw strings keep the pair as it is; for other strings it goes
            // to appendEscaped.
            if (c == '\\' && end + 1 < code_.size()) {
                body += code_.substr(end, 2);
                ++end;
                continue;
            }
            if (c == quote && (!triple || code_.substr(end, 3) == std::string(3, quote))) {
                break;
            }
            body += c;
        }
        // A literal that is never closed runs to the end of the code, and the cap keeps the index
        // from passing it.
        i = std::min(code_.size(), end + (triple ? 3 : 1));
        std::string value;
        if (raw) {
            value = body;
        } else {
            shell::appendEscaped(body, value);
        }
        // Interpolated parts: "${x}" in template literals, "{x}" in f-strings, "$x" and "#{x}"
        // in Perl, Ruby and PHP double quotes.
        if (formatted || quote == '`' || quote == '"') {
            std::string out;
            for (std::size_t k = 0; k < value.size(); ++k) {
                const char c = value[k];
                // A "$" before a digit stays text, as does a "$" or "#" with no name or brace
                // after it. "/tmp/$user.txt" becomes "/tmp/", one mark and ".txt".
                const bool opens =
                    (formatted && c == '{' && (k + 1 >= value.size() || value[k + 1] != '{')) ||
                    ((quote == '`' || quote == '"') && (c == '$' || c == '#') &&
                     k + 1 < value.size() && value[k + 1] == '{') ||
                    (quote == '"' && !formatted && c == '$' && k + 1 < value.size() &&
                     (isIdentifierByte(value[k + 1]) &&
                      !(value[k + 1] >= '0' && value[k + 1] <= '9')));
                if (!opens) {
                    out += c;
                    continue;
                }
                if (c == '$' && value[k + 1] != '{') {
                    // Stops on the last byte of the name, because the loop's own step then moves
                    // to the byte after it.
                    ++k;
                    while (k + 1 < value.size() && isIdentifierByte(value[k + 1])) {
                        ++k;
                    }
                } else {
                    // The first "}" ends the part. With none, the rest of the text is taken as
                    // computed and one mark replaces it.
                    const std::size_t close = value.find('}', k);
                    k = close == std::string::npos ? value.size() : close;
                }
                out += shell::unknownText;
            }
            value = std::move(out);
        }
        return value;
    }

    // The arguments of a call whose list opens at `open` (just after "("), up to the ")"
    // that closes it; `end` is set past it.
    std::vector<Argument> arguments(std::size_t open, std::size_t &end, bool parenthesised) const {
        // Splits at commas outside nested brackets and builds each argument's text as it goes.
        // Brackets are counted without matching their kinds.
        std::vector<Argument> args;
        Argument current;
        std::size_t argStart = open;
        int depth = 0;
        std::size_t i = open;
        bool joinPath = false; // inside os.path.join(...) and kin: pieces join with "/"
        // Must run while i still stands on the byte that ends the argument, since the source is
        // cut there. Blank arguments are dropped, so "()" and a trailing comma add none, but an
        // empty string literal is kept.
        const auto finish = [&] {
            current.source = code_.substr(argStart, i - argStart);
            if (current.literal || !trimmedView(current.source).empty()) {
                if (!current.literal) {
                    current.text = unknownPart;
                }
                args.push_back(std::move(current));
            }
            // Moving from an argument leaves its literal flag set, so without this reset the next
            // argument would pass for a literal too.
            current = Argument();
        };
        while (i < code_.size()) {
            const char c = code_[i];
            // Tried before anything else, so that commas and brackets inside quotes are not
            // counted and a prefix letter is not read as a name.
            if (auto literal = literalAt(i)) {
                if (joinPath && !current.text.empty() && !current.text.ends_with("/")) {
                    current.text += '/';
                }
                current.text += *literal;
                current.literal = true;
                continue;
            }
            if (c == '(' || c == '[' || c == '{') {
                // A path join gives its pieces joined; any other call computes its value.
                const std::string_view before = code_.substr(argStart, i - argStart);
                // os.path.join("infra", "main.tf") turns joining on; its comma lies at depth 1 and
                // splits nothing, so the text becomes "infra/main.tf". Path( adds neither a mark
                // nor joining, while any other call at depth 0 puts a mark before whatever
                // literals it holds.
                if (c == '(' && (before.ends_with("join") || before.ends_with("resolve") ||
                                 before.ends_with("Path"))) {
                    joinPath = joinPath || !before.ends_with("Path");
                } else if (depth == 0 && c == '(') {
                    current.text += shell::unknownText;
                }
                ++depth;
                ++i;
                continue;
            }
            if (c == ')' || c == ']' || c == '}') {
                // This bracket belongs to the surrounding code. It also ends a call without
                // parentheses inside a block, as in { unlink $f }.
                if (depth == 0) {
                    break;
                }
                --depth;
                ++i;
                continue;
            }
            // Inside parentheses a list may span lines, so a newline ends only the bare form.
            if (!parenthesised && depth == 0 && (c == ';' || c == '\n')) {
                break;
            }
            if (c == ',' && depth == 0) {
                finish();
                ++i;
                argStart = i;
                joinPath = false;
                continue;
            }
            // Path("infra") / "main.tf" reads as "infra", then "infra/", then "infra/main.tf".
            // Before any literal the slash adds nothing.
            if (c == '/' && current.literal) {
                current.text += '/'; // pathlib's "Path(a) / b"
            } else if (isIdentifierByte(c) || c == '$' || c == '@') {
                // A name the code computes; "os.sep" and the like join paths too.
                const std::size_t start = i;
                while (i < code_.size() && (isIdentifierByte(code_[i]) || code_[i] == '.' ||
                                            code_[i] == '$' || code_[i] == '@')) {
                    ++i;
                }
                const std::string_view name = code_.substr(start, i - start);
                // The index now stands on "(", and the bracket branch looks back at the text
                // before it to tell a path join from another call.
                if (i < code_.size() && code_[i] == '(') {
                    continue; // a call: read by the "(" branch
                }
                // A name with a known value counts as if its literal stood here. The position
                // passed is that of the name itself, so only assignments before it are seen.
                if (const auto value = assigned(name, start)) {
                    if (joinPath && !current.text.empty() && !current.text.ends_with("/")) {
                        current.text += '/';
                    }
                    current.text += *value;
                    current.literal = true;
                } else if (!isOneOf(name, {"os.sep", "path.sep", "File::SEPARATOR",
                                           "DIRECTORY_SEPARATOR"}) &&
                           name != "my" && name != "local" && name != "our") {
                    current.text += shell::unknownText;
                } else if (name != "my" && name != "local" && name != "our") {
                    // Only the separator names get here. Perl's my, local and our pass both
                    // branches and add nothing, as they are not values.
                    current.text += '/';
                }
                continue;
            }
            ++i;
        }
        // The last argument has no comma after it, so it is closed here.
        finish();
        // The index of the byte that stopped the reading: the closing bracket itself, the end of a
        // bare statement, or the size of the code.
        end = i;
        return args;
    }

    std::string_view code() const { return code_; }

private:
    void readAssignments() {
        // The limit counts recorded values over all names together; the scan ends when it is
        // reached.
        std::size_t count = 0;
        for (std::size_t i = 0; i < code_.size() && count < 256; ++i) {
            const char c = code_[i];
            // A name starts here only if no name, dot or "$" precedes it. So "$p" is recorded with
            // its sigil and not again as "p", and obj.p = 'x' does not give p a value.
            if (!(isIdentifierByte(c) || c == '$') ||
                (i > 0 &&
                 (isIdentifierByte(code_[i - 1]) || code_[i - 1] == '.' || code_[i - 1] == '$'))) {
                continue;
            }
            std::size_t end = i + 1;
            while (end < code_.size() && isIdentifierByte(code_[end])) {
                ++end;
            }
            const std::string_view name = code_.substr(i, end - i);
            std::size_t k = end;
            while (k < code_.size() && (code_[k] == ' ' || code_[k] == '\t')) {
                ++k;
            }
            // Leaves out comparisons, Perl's and Ruby's "=~" and the "=>" of pairs and arrow
            // functions. In "+=" the byte at k is "+", so that is left out too.
            if (k + 1 >= code_.size() || code_[k] != '=' || code_[k + 1] == '=' ||
                code_[k + 1] == '~' || code_[k + 1] == '>') {
                i = end - 1;
                continue;
            }
            ++k;
            while (k < code_.size() && (code_[k] == ' ' || code_[k] == '\t')) {
                ++k;
            }
            std::size_t after = k;
            auto value = literalAt(after);
            while (after < code_.size() && (code_[after] == ' ' || code_[after] == '\t')) {
                ++after;
            }
            // Only a whole literal: "p = '.env' + x" computes its value.
            if (value && (after >= code_.size() ||
                          std::string_view(";\n,)").find(code_[after]) != std::string_view::npos)) {
                // The scan runs left to right, so each list grows in order of position, as
                // assigned() requires.
                assignments_[name].emplace_back(i, std::move(*value));
                ++count;
            }
            // Goes on right after the name, not after the value, so in a = b = 'x' the name b is
            // still met and recorded.
            i = end - 1;
        }
    }

    static std::string_view trimmedView(std::string_view text) {
        while (!text.empty() &&
               (text.front() == ' ' || text.front() == '\t' || text.front() == '\n')) {
            text.remove_prefix(1);
        }
        while (!text.empty() &&
               (text.back() == ' ' || text.back() == '\t' || text.back() == '\n')) {
            text.remove_suffix(1);
        }
        return text;
    }
    static bool isOneOf(std::string_view text, std::initializer_list<std::string_view> list) {
        return std::find(list.begin(), list.end(), text) != list.end();
    }
    // The keys of the map below are views into this same text.
    std::string_view code_;
    // Each name's literal values, in the order the code gives them (a few hundred at most).
    std::map<std::string_view, std::vector<std::pair<std::size_t, std::string>>> assignments_;
};

// Whether a literal is a mode or flags that write: Python's "w", "a", "x", "+"; C's and
// PHP's "w"; Perl's ">", ">>", "+<"; Node's "w", "a"; the O_ flags.
bool writesMode(const Argument &argument) {
    // Flags are searched in the source, so they count anywhere in an expression such as
    // os.O_WRONLY | os.O_CREAT.
    const std::string_view source = argument.source;
    if (source.find("O_WRONLY") != std::string_view::npos ||
        source.find("O_RDWR") != std::string_view::npos ||
        source.find("O_CREAT") != std::string_view::npos ||
        source.find("O_TRUNC") != std::string_view::npos ||
        source.find("O_APPEND") != std::string_view::npos ||
        source.find("File::WRONLY") != std::string_view::npos) {
        return true;
    }
    // Longer literals are taken for names or contents: "data.xml" holds an "a" and an "x" but is
    // no mode. An argument mode="w" reads as a mark and "w", two bytes, and still passes.
    if (!argument.literal || argument.text.size() > 4) {
        return false;
    }
    return argument.text.find_first_of("wax+>") != std::string::npos;
}

// Perl's modes of three-argument open: ">", ">>", "+<", with any layers (">:raw").
bool isPerlMode(const std::string &text) {
    // Tried in this order because the first prefix that fits decides: ">" before ">>" would leave
    // ">" over and answer no.
    for (const std::string_view mode : {">>", "+<", "+>", ">"}) {
        if (text.starts_with(mode)) {
            const std::string_view rest = std::string_view(text).substr(mode.size());
            return rest.empty() || rest.starts_with(":");
        }
    }
    return false;
}

// Perl's two-argument open: ">name", ">>name", "+<name".
std::optional<std::string> perlWriteTarget(const std::string &text) {
    for (const std::string_view mode : {">>", "+<", "+>", ">"}) {
        // ">" alone names no file and gives nothing here, so the caller can go on to ask
        // isPerlMode. ">&STDERR" is skipped because it duplicates an open handle.
        if (text.starts_with(mode) && text.size() > mode.size() && text[mode.size()] != '&') {
            std::string_view rest = std::string_view(text).substr(mode.size());
            while (!rest.empty() && rest.front() == ' ') {
                rest.remove_prefix(1);
            }
            return std::string(rest);
        }
    }
    return std::nullopt;
}

} // namespace

// Calls are known by their spelling alone, so one inside a string or a comment counts as well.
// Names come back in the order met, without repeats.
std::vector<WrittenName> filesWrittenByCode(std::string_view code) {
    std::vector<WrittenName> files;
    const CodeReader reader(code);
    // Wholly computed or empty names are dropped here, so callers need not test for them. A name
    // that is partly literal is kept with its marks.
    const auto note = [&](const Argument &argument, Reach reach = Reach::name) {
        WrittenName written{argument.text, reach, false};
        if (argument.literal && !argument.text.empty() &&
            std::find(files.begin(), files.end(), written) == files.end()) {
            files.push_back(std::move(written));
        }
    };
    for (std::size_t i = 0; i < code.size(); ++i) {
        // Only the start of an identifier is looked up, so "reopen" is not read as "open". A dot
        // ends an identifier, so fs.writeFileSync is met as two names, of which the second is in
        // the table.
        if (!isIdentifierByte(code[i]) || (i > 0 && isIdentifierByte(code[i - 1]))) {
            continue;
        }
        std::size_t end = i;
        while (end < code.size() && isIdentifierByte(code[end])) {
            ++end;
        }
        const std::string_view name = code.substr(i, end - i);
        const auto writer = std::find_if(writers.begin(), writers.end(),
                                         [&](const Writer &w) { return w.name == name; });
        // "write" alone is any stream's; the file functions are Ruby's and Bun's.
        const bool qualified =
            !(name == "write" || name == "binwrite") || code.substr(0, i).ends_with("File.") ||
            code.substr(0, i).ends_with("IO.") || code.substr(0, i).ends_with("Bun.");
        if (writer == writers.end() || !qualified) {
            i = end - 1;
            continue;
        }
        std::size_t open = end;
        while (open < code.size() && (code[open] == ' ' || code[open] == '\t')) {
            ++open;
        }
        const bool parenthesised = open < code.size() && code[open] == '(';
        // Without parentheses (Perl, Ruby) the arguments run to the end of the statement; a
        // word such as "open" alone names no call.
        if (!parenthesised && (open == end || open >= code.size() ||
                               (code[open] != '\'' && code[open] != '"' && code[open] != '$' &&
                                !isIdentifierByte(code[open])))) {
            i = end - 1;
            continue;
        }
        std::size_t after = 0;
        const auto args = reader.arguments(parenthesised ? open + 1 : open, after, parenthesised);
        // A method on a path (pathlib's Path("x").write_text("...")): the path is the file.
        const bool method = i > 0 && code[i - 1] == '.';
        // These methods write the path before the dot, and the switch below still handles their
        // arguments: Path("a").rename("b") gives both a and b.
        if (method && std::find(receiverMethods.begin(), receiverMethods.end(), name) !=
                          receiverMethods.end()) {
            std::size_t k = i - 1;
            if (k > 0 && code[k - 1] == ')') {
                int depth = 0;
                // Walks back from the ")" to the "(" that pairs with it. The test for zero must
                // come before the step, as the unsigned index would wrap.
                std::size_t j = k - 1;
                for (;; --j) {
                    depth += code[j] == ')' ? 1 : code[j] == '(' ? -1 : 0;
                    if (depth == 0 || j == 0) {
                        break;
                    }
                }
                if (code[j] == '(' && code.substr(0, j).ends_with("Path")) {
                    std::size_t unused = 0;
                    const auto receiver = reader.arguments(j + 1, unused, true);
                    // Here the path is outside the argument list, so the mode may be the very
                    // first argument, as in Path("x").open("w").
                    const bool opens =
                        name != "open" || std::any_of(args.begin(), args.end(), writesMode);
                    if (!receiver.empty() && opens) {
                        Argument joined = receiver[0];
                        // Path("infra", "main.tf") comes back as two arguments and is joined to
                        // "infra/main.tf". One literal piece is enough for the result to be noted.
                        for (std::size_t r = 1; r < receiver.size(); ++r) {
                            joined.text += "/" + receiver[r].text;
                            joined.literal = joined.literal || receiver[r].literal;
                        }
                        note(joined);
                    }
                }
            }
        }
        switch (writer->how) {
        case Writes::first:
            if (!args.empty()) {
                // The arguments after the first are contents or options, not files.
                note(args[0]);
            }
            break;
        case Writes::all:
        case Writes::tree:
            for (const auto &a : args) {
                note(a, writer->how == Writes::tree ? Reach::wholeFolder : Reach::name);
            }
            break;
        case Writes::withMode: {
            // Perl: open(FH, ">name"), open(FH, ">", "name"); others: open(name, "w").
            bool noted = false;
            // For open(FH, ">", "out.txt") the handle is no literal and is passed over, ">" is a
            // mode by itself, and the argument after it is noted.
            for (std::size_t k = 0; k < args.size(); ++k) {
                if (!args[k].literal) {
                    continue;
                }
                if (const auto target = perlWriteTarget(args[k].text)) {
                    // Rebuilt as a literal argument with the mode and leading blanks removed,
                    // since note() takes its name from the text.
                    note({*target, true, args[k].source});
                    noted = true;
                } else if (isPerlMode(args[k].text) && k + 1 < args.size()) {
                    note(args[k + 1]);
                    noted = true;
                }
            }
            // Starts at the second argument so that a file called "a" is not taken for its own
            // mode; a call with just a name therefore notes nothing. Once a Perl form has matched,
            // the first argument is a handle and must not be noted.
            if (!noted && !args.empty() && std::any_of(args.begin() + 1, args.end(), writesMode)) {
                note(args[0]);
            }
            break;
        }
        case Writes::receiver:
            break;
        }
        // Resumes after the function's name rather than after its arguments, so calls nested in
        // the arguments are found as well.
        i = end - 1;
    }
    return files;
}

} // namespace tarnwick::ActionClassifier
