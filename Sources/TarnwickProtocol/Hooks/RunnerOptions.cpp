/*
 * Reads the arguments of pytest, unittest, go test and swift test, and gathers in a RunnerEffects
 * what they make the runner do beyond running the project's tests: files written, folders whose
 * code runs, other programs run, data sent away. Each runner has a table that says for an option
 * whether it takes a value and what it does. A reading loop turns words into Read records, apply()
 * adds their effect, and options marked special are then looked at by the runner's own function.
 * An option missing from its table counts as running a program, so the tables decide what passes
 * as harmless.
 */
#include "TarnwickProtocol/Hooks/RunnerOptions.h"

#include "TarnwickProtocol/Hooks/CommandOptions.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string_view>

namespace tarnwick::ActionClassifier {

namespace {

// One kind per option, which apply() turns into an effect. A new kind needs its own case there,
// and an option with two effects has to be special and be handled by its runner.
enum class Does : unsigned char {
    nothing,
    writes,    // its value is a file or folder written
    loadsFrom, // its value is a folder (or a file in one) whose code runs
    runs,      // it runs or loads code that is not the project's tests
    leaves,    // it sends something off the machine
    special,   // read by the runner's own code below
};

// A row of a runner's table. The name must match what that runner's loop looks up: the pytest,
// unittest and swift tables keep the dashes, while the go table leaves them out, because
// goTestEffects strips one or two dashes before the lookup. An alias such as "--junit-xml" beside
// "--junitxml" needs a row of its own.
struct RunnerOption {
    std::string_view name; // as written, dashes included
    OptionValue value;     // optional: the next word when it is no option (argparse's "?")
    Does does;
};

// Short names that keep the table rows on one line. The standard library's optional is therefore
// written with its std:: prefix throughout.
constexpr OptionValue none = OptionValue::none;
constexpr OptionValue required = OptionValue::required;
constexpr OptionValue optional = OptionValue::optional;

// Compares whole names, so an abbreviation such as "--verb" is not found. Null means the table
// does not know the option. The pointer leads into the table itself, which the callers keep as a
// constant for the whole run, so a Read may hold on to it.
const RunnerOption *find(std::span<const RunnerOption> table, std::string_view name) {
    const auto found = std::find_if(table.begin(), table.end(),
                                    [&](const RunnerOption &o) { return o.name == name; });
    return found == table.end() ? nullptr : &*found;
}

// One option as read, with its value.
struct Read {
    // Null for an option that is not in the table.
    const RunnerOption *option;
    // Empty when the option takes no value, or when its value is missing because the arguments
    // end. An empty string, as from "--log-file=", is a value.
    std::optional<std::string> value;
};

// Adds one option's effect to what has been gathered so far. Flags are set and lists are appended
// to, and nothing is taken back, so the order of the options does not change which effects are
// found.
void apply(const Read &read, RunnerEffects &effects) {
    if (!read.option) {
        effects.runsProgram = true; // an option the table does not know
        return;
    }
    switch (read.option->does) {
    case Does::writes:
        // Without a value there is no path to report, so the option adds nothing.
        if (read.value) {
            effects.writes.push_back(*read.value);
        }
        break;
    case Does::loadsFrom:
        if (read.value) {
            effects.runsCodeFrom.push_back(*read.value);
        }
        break;
    case Does::runs:
        effects.runsProgram = true;
        break;
    case Does::leaves:
        effects.leavesMac = true;
        break;
    case Does::nothing:
    // Special options leave no trace here. The caller has to read them after this call, as
    // pytestEffects and goTestEffects do; a special row in another runner's table would have no
    // effect.
    case Does::special:
        break;
    }
}

// A null word, meaning there is no next argument, is no option. Neither is a single "-", which by
// custom stands for standard input or output, so an optional value may be "-".
bool looksLikeOption(const std::string *word) {
    return word && word->size() > 1 && (*word)[0] == '-';
}

// Arguments as Python's argparse reads them (with abbreviations turned off, as pytest has
// them): "--name", "--name=value" or "--name value", short letters bundled ("-xvs", "-kexpr"),
// operands anywhere, "--" ending the options.
template <typename Visit>
void readArgparse(std::span<const std::string> args, std::span<const RunnerOption> table,
                  std::vector<std::string> &operands, Visit visit) {
    // Walks the words by index, because an option may use up the word after it. Operands are
    // collected in the order they come, and visit is called for options as they are met, so by the
    // time the function returns the options have been handled and the operands are complete.
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string &a = args[i];
        const std::string *next = i + 1 < args.size() ? &args[i + 1] : nullptr;
        // The words after "--" are operands even if they start with a dash, so they are copied
        // without being looked at.
        if (a == "--") {
            operands.insert(operands.end(), args.begin() + static_cast<std::ptrdiff_t>(i + 1),
                            args.end());
            return;
        }
        // An empty word and a single "-" are operands. The size test also makes sure that a[1]
        // exists below.
        if (a.size() < 2 || a[0] != '-') {
            operands.push_back(a);
            continue;
        }
        if (a[1] == '-') {
            const std::size_t equals = a.find('=');
            // Without "=" the position is npos and the whole word is the name. With it,
            // "--tb=short" is looked up as "--tb" and gets the value "short".
            Read read{find(table, std::string_view(a).substr(0, equals)), std::nullopt};
            if (equals != std::string::npos) {
                // An attached value is kept whatever the table says about the option, and the next
                // word is then left alone. The first "=" splits, so "--override-ini=log_cli=1" has
                // the value "log_cli=1".
                read.value = a.substr(equals + 1);
            } else if (read.option && next &&
                       (read.option->value == required ||
                        (read.option->value == optional && !looksLikeOption(next)))) {
                // A required value is the next word whatever it looks like, so "--deselect -x"
                // takes "-x" as the value. An optional one is taken if it does not look like an
                // option: "--cov src" uses up "src", while "--cov -x" leaves "-x" to be read as an
                // option. A name the table does not know takes nothing, and the word after it is
                // read on its own.
                read.value = *next;
                ++i;
            }
            visit(read);
            continue;
        }
        // A single dash starts a bundle of letters, and each is looked up as an option of its own:
        // "-xvs" is read as "-x", "-v" and "-s". The first letter that takes a value ends the
        // bundle, because what follows it is that value.
        for (std::size_t k = 1; k < a.size(); ++k) {
            Read read{find(table, std::string("-") + a[k]), std::nullopt};
            if (read.option && read.option->value != none) {
                // In "-kexpr" the letter is at 1 and the value is "expr". In "-xk expr" nothing
                // follows the "k", so the next word is the value and `i` steps over it. The rule
                // for the next word is the same as for long options.
                if (k + 1 < a.size()) {
                    read.value = a.substr(k + 1);
                } else if (next && (read.option->value == required || !looksLikeOption(next))) {
                    read.value = *next;
                    ++i;
                }
                visit(read);
                // The letters left belong to the value, so reading them as options would report
                // options that were never given.
                break;
            }
            // A letter without a value, or one the table does not know; the letters after it are
            // still read.
            visit(read);
        }
    }
}

// ----- pytest, from its own options and those of the plugins most projects use

constexpr std::array pytestOptions{
    // Selecting, stopping and reporting.
    RunnerOption{"-x", none, Does::nothing},
    RunnerOption{"--exitfirst", none, Does::nothing},
    RunnerOption{"-k", required, Does::nothing},
    RunnerOption{"-m", required, Does::nothing},
    RunnerOption{"--maxfail", required, Does::nothing},
    RunnerOption{"--fixtures", none, Does::nothing},
    RunnerOption{"--funcargs", none, Does::nothing},
    RunnerOption{"--fixtures-per-test", none, Does::nothing},
    RunnerOption{"--markers", none, Does::nothing},
    RunnerOption{"--pdb", none, Does::nothing},
    RunnerOption{"--trace", none, Does::nothing},
    RunnerOption{"--capture", required, Does::nothing},
    RunnerOption{"-s", none, Does::nothing},
    RunnerOption{"--runxfail", none, Does::nothing},
    RunnerOption{"--lf", none, Does::nothing},
    RunnerOption{"--last-failed", none, Does::nothing},
    RunnerOption{"--ff", none, Does::nothing},
    RunnerOption{"--failed-first", none, Does::nothing},
    RunnerOption{"--nf", none, Does::nothing},
    RunnerOption{"--new-first", none, Does::nothing},
    RunnerOption{"--cache-show", optional, Does::nothing},
    RunnerOption{"--cache-clear", none, Does::nothing},
    RunnerOption{"--lfnf", required, Does::nothing},
    RunnerOption{"--last-failed-no-failures", required, Does::nothing},
    RunnerOption{"--sw", none, Does::nothing},
    RunnerOption{"--stepwise", none, Does::nothing},
    RunnerOption{"--sw-skip", none, Does::nothing},
    RunnerOption{"--stepwise-skip", none, Does::nothing},
    RunnerOption{"--sw-reset", none, Does::nothing},
    RunnerOption{"--stepwise-reset", none, Does::nothing},
    RunnerOption{"--durations", required, Does::nothing},
    RunnerOption{"--durations-min", required, Does::nothing},
    RunnerOption{"-v", none, Does::nothing},
    RunnerOption{"--verbose", none, Does::nothing},
    RunnerOption{"-q", none, Does::nothing},
    RunnerOption{"--quiet", none, Does::nothing},
    RunnerOption{"--verbosity", required, Does::nothing},
    RunnerOption{"--no-header", none, Does::nothing},
    RunnerOption{"--no-summary", none, Does::nothing},
    RunnerOption{"--no-fold-skipped", none, Does::nothing},
    RunnerOption{"-r", required, Does::nothing},
    RunnerOption{"--disable-warnings", none, Does::nothing},
    RunnerOption{"--disable-pytest-warnings", none, Does::nothing},
    RunnerOption{"-l", none, Does::nothing},
    RunnerOption{"--showlocals", none, Does::nothing},
    RunnerOption{"--no-showlocals", none, Does::nothing},
    RunnerOption{"--tb", required, Does::nothing},
    RunnerOption{"--xfail-tb", none, Does::nothing},
    RunnerOption{"--show-capture", required, Does::nothing},
    RunnerOption{"--full-trace", none, Does::nothing},
    RunnerOption{"--color", required, Does::nothing},
    RunnerOption{"--code-highlight", required, Does::nothing},
    RunnerOption{"--junit-prefix", required, Does::nothing},
    // Collecting.
    RunnerOption{"--co", none, Does::nothing},
    RunnerOption{"--collect-only", none, Does::nothing},
    RunnerOption{"--ignore", required, Does::nothing},
    RunnerOption{"--ignore-glob", required, Does::nothing},
    RunnerOption{"--deselect", required, Does::nothing},
    RunnerOption{"--noconftest", none, Does::nothing},
    RunnerOption{"--keep-duplicates", none, Does::nothing},
    RunnerOption{"--collect-in-virtualenv", none, Does::nothing},
    RunnerOption{"--continue-on-collection-errors", none, Does::nothing},
    RunnerOption{"--import-mode", required, Does::nothing},
    RunnerOption{"--doctest-modules", none, Does::nothing},
    RunnerOption{"--doctest-report", required, Does::nothing},
    RunnerOption{"--doctest-glob", required, Does::nothing},
    RunnerOption{"--doctest-ignore-import-errors", none, Does::nothing},
    RunnerOption{"--doctest-continue-on-collection-errors", none, Does::nothing},
    RunnerOption{"--strict-config", none, Does::nothing},
    RunnerOption{"--strict-markers", none, Does::nothing},
    RunnerOption{"--strict", none, Does::nothing},
    RunnerOption{"--assert", required, Does::nothing},
    RunnerOption{"--setup-only", none, Does::nothing},
    RunnerOption{"--setup-show", none, Does::nothing},
    RunnerOption{"--setup-plan", none, Does::nothing},
    RunnerOption{"--trace-config", none, Does::nothing},
    RunnerOption{"-V", none, Does::nothing},
    RunnerOption{"--version", none, Does::nothing},
    RunnerOption{"-h", none, Does::nothing},
    RunnerOption{"--help", none, Does::nothing},
    // Logging.
    RunnerOption{"--log-level", required, Does::nothing},
    RunnerOption{"--log-format", required, Does::nothing},
    RunnerOption{"--log-date-format", required, Does::nothing},
    RunnerOption{"--log-cli-level", required, Does::nothing},
    RunnerOption{"--log-cli-format", required, Does::nothing},
    RunnerOption{"--log-cli-date-format", required, Does::nothing},
    RunnerOption{"--log-file-mode", required, Does::nothing},
    RunnerOption{"--log-file-level", required, Does::nothing},
    RunnerOption{"--log-file-format", required, Does::nothing},
    RunnerOption{"--log-file-date-format", required, Does::nothing},
    RunnerOption{"--log-auto-indent", required, Does::nothing},
    RunnerOption{"--log-disable", required, Does::nothing},
    // Files written.
    RunnerOption{"--junitxml", required, Does::writes},
    RunnerOption{"--junit-xml", required, Does::writes},
    RunnerOption{"--log-file", required, Does::writes},
    RunnerOption{"--debug", optional, Does::writes},
    // Where settings and tests are read from.
    RunnerOption{"--rootdir", required, Does::loadsFrom},
    RunnerOption{"-c", required, Does::loadsFrom},
    RunnerOption{"--config-file", required, Does::loadsFrom},
    RunnerOption{"--confcutdir", required, Does::loadsFrom},
    // Code that is not the tests: a debugger class, packages found on the import path, a
    // temporary folder removed first.
    RunnerOption{"--pdbcls", required, Does::runs},
    RunnerOption{"--pyargs", none, Does::runs},
    RunnerOption{"--basetemp", required, Does::runs},
    RunnerOption{"--pastebin", required, Does::leaves},
    RunnerOption{"-p", required, Does::special},
    RunnerOption{"-o", required, Does::special},
    RunnerOption{"--override-ini", required, Does::special},
    RunnerOption{"-W", required, Does::special},
    RunnerOption{"--pythonwarnings", required, Does::special},
    // pytest-xdist: workers on this machine; "--tx" and "--rsyncdir" start them elsewhere.
    RunnerOption{"-n", required, Does::nothing},
    RunnerOption{"--numprocesses", required, Does::nothing},
    RunnerOption{"--maxprocesses", required, Does::nothing},
    RunnerOption{"--max-worker-restart", required, Does::nothing},
    RunnerOption{"--dist", required, Does::nothing},
    RunnerOption{"-f", none, Does::nothing},
    RunnerOption{"--looponfail", none, Does::nothing},
    RunnerOption{"--tx", required, Does::runs},
    RunnerOption{"--rsyncdir", required, Does::runs},
    // pytest-cov: a settings file may name plugins.
    RunnerOption{"--cov", optional, Does::nothing},
    RunnerOption{"--cov-report", required, Does::special},
    RunnerOption{"--cov-config", required, Does::runs},
    RunnerOption{"--no-cov", none, Does::nothing},
    RunnerOption{"--no-cov-on-fail", none, Does::nothing},
    RunnerOption{"--cov-append", none, Does::nothing},
    RunnerOption{"--cov-branch", none, Does::nothing},
    RunnerOption{"--cov-fail-under", required, Does::nothing},
    RunnerOption{"--cov-context", required, Does::nothing},
    // pytest-timeout, pytest-rerunfailures, pytest-randomly, pytest-asyncio, pytest-repeat.
    RunnerOption{"--timeout", required, Does::nothing},
    RunnerOption{"--timeout-method", required, Does::nothing},
    RunnerOption{"--reruns", required, Does::nothing},
    RunnerOption{"--reruns-delay", required, Does::nothing},
    RunnerOption{"--only-rerun", required, Does::nothing},
    RunnerOption{"--randomly-seed", required, Does::nothing},
    RunnerOption{"--randomly-dont-reorganize", none, Does::nothing},
    RunnerOption{"--asyncio-mode", required, Does::nothing},
    RunnerOption{"--count", required, Does::nothing},
};

// The settings that only select, shape or report tests; any other may point pytest at code
// (an import path, test paths, plugins, more options) or name a file it writes.
constexpr std::array<std::string_view, 40> harmlessIniKeys{
    "console_output_style",
    "consider_namespace_packages",
    "doctest_encoding",
    "doctest_optionflags",
    "empty_parameter_set_mark",
    "faulthandler_timeout",
    "junit_duration_report",
    "junit_family",
    "junit_log_passing_tests",
    "junit_logging",
    "junit_suite_name",
    "log_auto_indent",
    "log_cli",
    "log_cli_date_format",
    "log_cli_format",
    "log_cli_level",
    "log_date_format",
    "log_file_date_format",
    "log_file_format",
    "log_file_level",
    "log_file_mode",
    "log_format",
    "log_level",
    "markers",
    "minversion",
    "norecursedirs",
    "python_classes",
    "python_files",
    "python_functions",
    "required_plugins",
    "strict",
    "strict_markers",
    "tmp_path_retention_count",
    "tmp_path_retention_policy",
    "usefixtures",
    "verbosity_assertions",
    "verbosity_test_cases",
    "xfail_strict",
    "asyncio_mode",
    "timeout",
};

// Splits at blanks, tabs and commas and drops the empty pieces between them, so "a, b" gives "a"
// and "b" and an empty text gives nothing. Used for folder lists in pytest settings and for flag
// lists of go's tools.
std::vector<std::string> blankSeparated(std::string_view text) {
    std::vector<std::string> items;
    std::size_t start = 0;
    while (start < text.size()) {
        // min() turns npos, when no separator is left, into the end of the text, so the last item
        // is cut like the others and the loop then ends.
        const std::size_t end = std::min(text.find_first_of(" \t,", start), text.size());
        if (end > start) {
            items.emplace_back(text.substr(start, end - start));
        }
        start = end + 1;
    }
    return items;
}

// A warning filter "action:message:category:module:line" imports the module of a category
// named with a dot.
bool filterImports(std::string_view filter) {
    // Steps over two colons to reach the third field. For "error::pkg.mod.Warn" the message is
    // empty, the category is "pkg.mod.Warn", and its dot means an import.
    // "ignore::DeprecationWarning" has a category without a dot and imports nothing. A filter with
    // fewer than two colons names no category.
    std::size_t field = 0;
    std::size_t start = 0;
    while (field < 2) {
        const std::size_t colon = filter.find(':', start);
        if (colon == std::string_view::npos) {
            return false;
        }
        start = colon + 1;
        ++field;
    }
    // When no colon follows, find gives npos, and the length is still larger than what is left, so
    // substr takes the rest of the filter.
    const std::string_view category = filter.substr(start, filter.find(':', start) - start);
    return category.find('.') != std::string_view::npos;
}

// "-o name=value": what setting it is decides what it does.
void iniOverride(std::string_view setting, RunnerEffects &effects) {
    // Splits at the first "=", so a value may hold more of them. A setting without "=" has the
    // whole text as its key and an empty value.
    const std::size_t equals = setting.find('=');
    const std::string_view key = setting.substr(0, equals);
    const std::string_view value =
        equals == std::string_view::npos ? std::string_view() : setting.substr(equals + 1);
    if (key == "pythonpath" || key == "testpaths") {
        // Both settings hold a list, and each folder in it is reported by itself: "pythonpath=src
        // lib" adds "src" and "lib".
        for (auto &folder : blankSeparated(value)) {
            effects.runsCodeFrom.push_back(std::move(folder));
        }
    } else if (key == "cache_dir" || key == "log_file") {
        effects.writes.emplace_back(value);
    } else if (key == "filterwarnings") {
        // Keeps an earlier true: a filter that imports nothing must not undo what another option
        // has set.
        effects.runsProgram = effects.runsProgram || filterImports(value);
    } else if (std::find(harmlessIniKeys.begin(), harmlessIniKeys.end(), key) ==
               harmlessIniKeys.end()) {
        // A key that is not on the list is taken to reach code or files. "addopts", for one, can
        // carry any other option, so it is not listed and ends here. A listed key falls through
        // with no effect.
        effects.runsProgram = true;
    }
}

// A path among the operands or values: a test file ("a/test_x.py::test_y") or a folder.
std::string pathOf(const std::string &operand) {
    // "tests/test_a.py::TestB::test_c" gives "tests/test_a.py". A path without "::" is returned
    // whole, since find then gives npos.
    return operand.substr(0, operand.find("::"));
}

// ----- python -m unittest

constexpr std::array unittestOptions{
    RunnerOption{"-v", none, Does::nothing},
    RunnerOption{"--verbose", none, Does::nothing},
    RunnerOption{"-q", none, Does::nothing},
    RunnerOption{"--quiet", none, Does::nothing},
    RunnerOption{"--locals", none, Does::nothing},
    RunnerOption{"-f", none, Does::nothing},
    RunnerOption{"--failfast", none, Does::nothing},
    RunnerOption{"-c", none, Does::nothing},
    RunnerOption{"--catch", none, Does::nothing},
    RunnerOption{"-b", none, Does::nothing},
    RunnerOption{"--buffer", none, Does::nothing},
    RunnerOption{"-k", required, Does::nothing},
    RunnerOption{"--durations", required, Does::nothing},
    RunnerOption{"-h", none, Does::nothing},
    RunnerOption{"--help", none, Does::nothing},
    // discover
    RunnerOption{"-s", required, Does::loadsFrom},
    RunnerOption{"--start-directory", required, Does::loadsFrom},
    RunnerOption{"-t", required, Does::loadsFrom},
    RunnerOption{"--top-level-directory", required, Does::loadsFrom},
    RunnerOption{"-p", required, Does::nothing},
    RunnerOption{"--pattern", required, Does::nothing},
};

// ----- go test, from `go help build` and `go help testflag`

constexpr std::array goTestFlags{
    RunnerOption{"a", none, Does::nothing},
    RunnerOption{"n", none, Does::nothing},
    RunnerOption{"race", none, Does::nothing},
    RunnerOption{"msan", none, Does::nothing},
    RunnerOption{"asan", none, Does::nothing},
    RunnerOption{"v", none, Does::nothing},
    RunnerOption{"work", none, Does::nothing},
    RunnerOption{"x", none, Does::nothing},
    RunnerOption{"linkshared", none, Does::nothing},
    RunnerOption{"trimpath", none, Does::nothing},
    RunnerOption{"modcacherw", none, Does::nothing},
    RunnerOption{"cover", none, Does::nothing},
    RunnerOption{"failfast", none, Does::nothing},
    RunnerOption{"fullpath", none, Does::nothing},
    RunnerOption{"short", none, Does::nothing},
    RunnerOption{"benchmem", none, Does::nothing},
    RunnerOption{"json", none, Does::nothing},
    RunnerOption{"buildvcs", optional, Does::nothing},
    RunnerOption{"p", required, Does::nothing},
    RunnerOption{"buildmode", required, Does::nothing},
    RunnerOption{"installsuffix", required, Does::nothing},
    RunnerOption{"mod", required, Does::nothing},
    RunnerOption{"tags", required, Does::nothing},
    RunnerOption{"pgo", required, Does::nothing},
    RunnerOption{"covermode", required, Does::nothing},
    RunnerOption{"coverpkg", required, Does::nothing},
    RunnerOption{"run", required, Does::nothing},
    RunnerOption{"bench", required, Does::nothing},
    RunnerOption{"benchtime", required, Does::nothing},
    RunnerOption{"count", required, Does::nothing},
    RunnerOption{"cpu", required, Does::nothing},
    RunnerOption{"parallel", required, Does::nothing},
    RunnerOption{"timeout", required, Does::nothing},
    RunnerOption{"list", required, Does::nothing},
    RunnerOption{"skip", required, Does::nothing},
    RunnerOption{"shuffle", required, Does::nothing},
    RunnerOption{"fuzz", required, Does::nothing},
    RunnerOption{"fuzztime", required, Does::nothing},
    RunnerOption{"fuzzminimizetime", required, Does::nothing},
    RunnerOption{"vet", required, Does::nothing},
    RunnerOption{"memprofilerate", required, Does::nothing},
    RunnerOption{"blockprofilerate", required, Does::nothing},
    RunnerOption{"mutexprofilefraction", required, Does::nothing},
    RunnerOption{"o", required, Does::writes},
    RunnerOption{"coverprofile", required, Does::writes},
    RunnerOption{"cpuprofile", required, Does::writes},
    RunnerOption{"memprofile", required, Does::writes},
    RunnerOption{"blockprofile", required, Does::writes},
    RunnerOption{"mutexprofile", required, Does::writes},
    RunnerOption{"trace", required, Does::writes},
    RunnerOption{"outputdir", required, Does::writes},
    RunnerOption{"pkgdir", required, Does::writes},
    RunnerOption{"gocoverdir", required, Does::writes},
    RunnerOption{"testlogfile", required, Does::writes},
    RunnerOption{"C", required, Does::loadsFrom},
    // Another go.mod may replace any module with code from anywhere.
    RunnerOption{"modfile", required, Does::loadsFrom},
    RunnerOption{"exec", required, Does::runs},
    RunnerOption{"toolexec", required, Does::runs},
    RunnerOption{"overlay", required, Does::runs},
    RunnerOption{"gccgoflags", required, Does::runs},
    RunnerOption{"compiler", required, Does::special},
    RunnerOption{"ldflags", required, Does::special},
    RunnerOption{"gcflags", required, Does::special},
    RunnerOption{"asmflags", required, Does::special},
};

// The flags of the linker, the compiler and the assembler that only shape what they make;
// others name a program (-extld), a library or import folder (-L, -I, -importcfg), an
// interpreter (-I of the linker) or a file they write.
bool toolFlagsOnlyShape(std::string_view flag, std::string_view flags) {
    // Each tool has its own list because one spelling can differ in meaning between tools: "-D" is
    // on the assembler's list alone. Names are compared with case, so "-s" and "-S" are different
    // flags. The count in the type must grow with the list, or the extra name does not compile.
    static constexpr std::array<std::string_view, 11> linker{
        "-s",       "-w",          "-X", "-buildid", "-v", "-c", "-compressdwarf",
        "-dumpdep", "-strictdups", "-a", "-n"};
    static constexpr std::array<std::string_view, 22> compiler{"-N",
                                                               "-l",
                                                               "-m",
                                                               "-S",
                                                               "-B",
                                                               "-C",
                                                               "-e",
                                                               "-h",
                                                               "-j",
                                                               "-live",
                                                               "-race",
                                                               "-wb",
                                                               "-complete",
                                                               "-std",
                                                               "-lang",
                                                               "-spectre",
                                                               "-trimpath",
                                                               "-dwarf",
                                                               "-dwarflocationlists",
                                                               "-smallframes",
                                                               "-shared",
                                                               "-dynlink"};
    static constexpr std::array<std::string_view, 7> assembler{
        "-S", "-shared", "-dynlink", "-trimpath", "-spectre", "-D", "-e"};
    // The assembler's list is the default, so a flag name other than "ldflags" and "gcflags" is
    // checked against it. goTestEffects handles "compiler" itself and passes "asmflags" here.
    std::span<const std::string_view> allowed = assembler;
    if (flag == "ldflags") {
        allowed = linker;
    } else if (flag == "gcflags") {
        allowed = compiler;
    }
    // "[pattern=]arg list"
    const std::size_t firstDash = flags.find('-');
    const std::size_t equals = flags.find('=');
    // A pattern is there when "=" comes before the first dash. In "all=-N -l" they are at 3 and 4,
    // and "all=" is removed. In "-lang=go1.21" the dash comes first and nothing is removed. A
    // pattern that holds a dash itself is left in place, and its word then fails the check below
    // for not starting with a dash.
    if (equals != std::string_view::npos &&
        (firstDash == std::string_view::npos || equals < firstDash)) {
        flags.remove_prefix(equals + 1);
    }
    // True when the last flag still waits for its value. It is carried from word to word, since
    // the list is split without regard to which words belong together.
    bool valueNext = false;
    // Every word has to pass, and the first that does not decides the answer. An empty list has no
    // word to fail and gives true.
    for (auto word : blankSeparated(flags)) {
        // Quotes group words; what they hold is checked like the rest.
        std::erase_if(word, [](char c) { return c == '\'' || c == '"'; });
        // The value of a listed flag is passed over unread. In "-X main.v=1 -s" the middle word is
        // skipped this way; otherwise it would fail for having no dash.
        if (valueNext) {
            valueNext = false;
            continue;
        }
        // A word that is neither a flag nor the value of one. A quoted value with a blank in it
        // comes here too: of "-X 'main.v=a b'" the part "main.v=a" is skipped as the value, "b" is
        // left over, and the answer is false.
        if (!word.starts_with("-")) {
            return false;
        }
        // The name without an attached value, so "-lang=go1.21" is looked up as "-lang", and
        // "-extld=cc" as "-extld", which is on none of the lists.
        const std::string name = word.substr(0, word.find('='));
        if (std::find(allowed.begin(), allowed.end(), name) == allowed.end()) {
            return false;
        }
        // "-X importpath.name=value", "-buildid id", "-lang go1.21", "-c 4", "-trimpath p".
        valueNext = word.find('=') == std::string::npos &&
                    (name == "-X" || name == "-buildid" || name == "-lang" || name == "-c" ||
                     name == "-trimpath" || name == "-D" || name == "-m");
        if (name == "-m") {
            valueNext = false; // "-m" takes its level attached, if at all
        }
    }
    return true;
}

// ----- swift test

constexpr std::array swiftTestOptions{
    RunnerOption{"--filter", required, Does::nothing},
    RunnerOption{"--skip", required, Does::nothing},
    RunnerOption{"--parallel", none, Does::nothing},
    RunnerOption{"--no-parallel", none, Does::nothing},
    RunnerOption{"--num-workers", required, Does::nothing},
    RunnerOption{"--list-tests", none, Does::nothing},
    RunnerOption{"-l", none, Does::nothing},
    RunnerOption{"-j", required, Does::nothing},
    RunnerOption{"--jobs", required, Does::nothing},
    RunnerOption{"-c", required, Does::nothing},
    RunnerOption{"--configuration", required, Does::nothing},
    RunnerOption{"-v", none, Does::nothing},
    RunnerOption{"--verbose", none, Does::nothing},
    RunnerOption{"--very-verbose", none, Does::nothing},
    RunnerOption{"--vv", none, Does::nothing},
    RunnerOption{"-q", none, Does::nothing},
    RunnerOption{"--quiet", none, Does::nothing},
    RunnerOption{"--enable-code-coverage", none, Does::nothing},
    RunnerOption{"--disable-code-coverage", none, Does::nothing},
    RunnerOption{"--show-codecov-path", none, Does::nothing},
    RunnerOption{"--show-code-coverage-path", none, Does::nothing},
    RunnerOption{"--show-coverage-path", none, Does::nothing},
    RunnerOption{"--skip-build", none, Does::nothing},
    RunnerOption{"--enable-testable-imports", none, Does::nothing},
    RunnerOption{"--disable-testable-imports", none, Does::nothing},
    RunnerOption{"--enable-swift-testing", none, Does::nothing},
    RunnerOption{"--disable-swift-testing", none, Does::nothing},
    RunnerOption{"--enable-xctest", none, Does::nothing},
    RunnerOption{"--disable-xctest", none, Does::nothing},
    RunnerOption{"--static-swift-stdlib", none, Does::nothing},
    RunnerOption{"--no-static-swift-stdlib", none, Does::nothing},
    RunnerOption{"--color-diagnostics", none, Does::nothing},
    RunnerOption{"--no-color-diagnostics", none, Does::nothing},
    RunnerOption{"--enable-dependency-cache", none, Does::nothing},
    RunnerOption{"--disable-dependency-cache", none, Does::nothing},
    RunnerOption{"--enable-build-manifest-caching", none, Does::nothing},
    RunnerOption{"--disable-build-manifest-caching", none, Does::nothing},
    RunnerOption{"--disable-automatic-resolution", none, Does::nothing},
    RunnerOption{"--only-use-versions-from-resolved-file", none, Does::nothing},
    RunnerOption{"--force-resolved-versions", none, Does::nothing},
    RunnerOption{"--enable-prefetching", none, Does::nothing},
    RunnerOption{"--disable-prefetching", none, Does::nothing},
    RunnerOption{"--skip-update", none, Does::nothing},
    RunnerOption{"--enable-index-store", none, Does::nothing},
    RunnerOption{"--disable-index-store", none, Does::nothing},
    RunnerOption{"--enable-dead-strip", none, Does::nothing},
    RunnerOption{"--disable-dead-strip", none, Does::nothing},
    RunnerOption{"--experimental-xunit-message-failure", none, Does::nothing},
    RunnerOption{"--sanitize", required, Does::nothing},
    RunnerOption{"--build-system", required, Does::nothing},
    RunnerOption{"--triple", required, Does::nothing},
    RunnerOption{"--arch", required, Does::nothing},
    RunnerOption{"--manifest-cache", required, Does::nothing},
    RunnerOption{"--explicit-target-dependency-import-check", required, Does::nothing},
    RunnerOption{"--experimental-event-stream-version", required, Does::nothing},
    RunnerOption{"--traits", required, Does::nothing},
    RunnerOption{"-h", none, Does::nothing},
    RunnerOption{"--help", none, Does::nothing},
    RunnerOption{"--version", none, Does::nothing},
    RunnerOption{"--xunit-output", required, Does::writes},
    RunnerOption{"--scratch-path", required, Does::writes},
    RunnerOption{"--build-path", required, Does::writes},
    RunnerOption{"--cache-path", required, Does::writes},
    RunnerOption{"--config-path", required, Does::writes},
    RunnerOption{"--security-path", required, Does::writes},
    RunnerOption{"--attachments-path", required, Does::writes},
    RunnerOption{"--experimental-event-stream-output", required, Does::writes},
    RunnerOption{"--package-path", required, Does::loadsFrom},
    RunnerOption{"--chdir", required, Does::loadsFrom},
    RunnerOption{"-C", required, Does::loadsFrom},
    // A toolset, a pkg-config folder, a toolchain or an SDK names the programs and flags the
    // build runs; without the sandbox, plugins run unconfined.
    RunnerOption{"--toolset", required, Does::runs},
    RunnerOption{"--pkg-config-path", required, Does::runs},
    RunnerOption{"--toolchain", required, Does::runs},
    RunnerOption{"--sdk", required, Does::runs},
    RunnerOption{"--swift-sdk", required, Does::runs},
    RunnerOption{"--swift-sdks-path", required, Does::runs},
    RunnerOption{"--destination", required, Does::runs},
    RunnerOption{"--disable-sandbox", none, Does::runs},
};

} // namespace

// Passes the arguments through readArgparse with pytest's table and adds what the options do as
// they are met. The few options whose effect depends on their value are marked special and taken
// apart here. Operands are handled last, so folders named by options come before them in
// runsCodeFrom.
RunnerEffects pytestEffects(std::span<const std::string> args) {
    RunnerEffects effects;
    std::vector<std::string> operands;
    readArgparse(args, pytestOptions, operands, [&](const Read &read) {
        apply(read, effects);
        // An unknown option has already been counted by apply(), and its null pointer must not be
        // used below.
        if (!read.option || read.option->does != Does::special) {
            return;
        }
        const std::string_view name = read.option->name;
        // A special option whose value is missing is read as if it were empty. For "-p" that
        // counts as naming a plugin, since an empty text does not start with "no:".
        const std::string value = read.value.value_or("");
        if (name == "-p") {
            // "-p no:name" only turns a plugin off; any other name is imported and run.
            effects.runsProgram = effects.runsProgram || !value.starts_with("no:");
        } else if (name == "-o" || name == "--override-ini") {
            // "-o" and "--override-ini" are the same option, and its effect depends on the setting
            // inside the value.
            iniOverride(value, effects);
        } else if (name == "-W" || name == "--pythonwarnings") {
            // "-W error::pkg.Warn" makes Python import "pkg" to find the class, which runs that
            // package's code. A filter with a built-in category changes nothing here.
            effects.runsProgram = effects.runsProgram || filterImports(value);
        } else if (name == "--cov-report") {
            // "type:path" writes the report to the path.
            if (const std::size_t colon = value.find(':'); colon != std::string::npos) {
                // "html:out/cov" adds "out/cov". A value without a colon, such as "term-missing",
                // names no path and adds nothing.
                effects.writes.push_back(value.substr(colon + 1));
            }
        }
    });
    // Test files and folders are code that pytest imports, so operands go with the folders. The
    // part from "::" on picks a test inside the file and is cut off, leaving a path.
    for (const auto &operand : operands) {
        effects.runsCodeFrom.push_back(pathOf(operand));
    }
    return effects;
}

// Shares the reading of arguments with pytest but has its own table, because the same letters mean
// other things: "-c" names a settings file for pytest and takes no value here, and "-s" takes a
// start folder here and no value there. The table has no special rows, so apply() is all that
// options need.
RunnerEffects unittestEffects(std::span<const std::string> args) {
    RunnerEffects effects;
    std::vector<std::string> operands;
    readArgparse(args, unittestOptions, operands, [&](const Read &read) { apply(read, effects); });
    // "discover [start [pattern [top]]]"; otherwise the names of tests, or their files.
    const bool discover = !operands.empty() && operands[0] == "discover";
    // In "discover tests test_*.py ." index 0 is the word discover, 1 the start folder, 2 the
    // pattern and 3 the top folder. The pattern is no place that code is loaded from, so it is
    // skipped, and "tests" and "." are added. Without discover, the operand at 2 is a test like
    // the others and is kept.
    for (std::size_t i = discover ? 1 : 0; i < operands.size(); ++i) {
        if (!(discover && i == 2)) {
            // Added as written: a dotted name such as "pkg.test_mod" is not turned into a path.
            effects.runsCodeFrom.push_back(operands[i]);
        }
    }
    return effects;
}

// Reads the words itself instead of through readArgparse, because go's flags follow other rules:
// one dash and two mean the same, letters are not bundled, so "-race" is a single name, and the
// test binary's flags may appear with a "test." prefix. Flags and packages may be mixed up to
// "-args", which ends the reading.
RunnerEffects goTestEffects(std::span<const std::string> args) {
    RunnerEffects effects;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string &a = args[i];
        if (a == "-args" || a == "--args") {
            // The rest goes to the test binary, whose own flags may write files.
            for (std::size_t k = i + 1; k < args.size(); ++k) {
                std::string_view flag = args[k];
                // Words without this prefix are arguments for the project's own tests, and the
                // table says nothing about them.
                if (!flag.starts_with("-test.")) {
                    continue;
                }
                flag.remove_prefix(6);
                const std::size_t equals = flag.find('=');
                const RunnerOption *option = find(goTestFlags, flag.substr(0, equals));
                // Just the flags that write files matter here. "-test.coverprofile=c.out" loses
                // its first 6 characters, is found as "coverprofile", and adds "c.out". Other
                // flags, known or not, are passed over.
                if (option && option->does == Does::writes) {
                    if (equals != std::string_view::npos) {
                        effects.writes.emplace_back(flag.substr(equals + 1));
                    } else if (k + 1 < args.size()) {
                        // The value is the next word, and stepping over it keeps it from being
                        // read as a flag in turn.
                        effects.writes.push_back(args[++k]);
                    }
                }
            }
            return effects;
        }
        if (a.size() < 2 || a[0] != '-') {
            // A package named by its folder runs that folder's tests.
            if (a.starts_with("/") || a.starts_with("~") || a.starts_with(".")) {
                // Kept as written, so "./..." stays in that form. A package given by its import
                // path, such as "fmt", does not start like a path and adds no folder.
                effects.runsCodeFrom.push_back(a);
            }
            continue;
        }
        // Brings "-run" and "--run" to the same name, which is how the table spells it.
        std::string_view flag = std::string_view(a).substr(a.starts_with("--") ? 2 : 1);
        if (flag.starts_with("test.")) {
            flag.remove_prefix(5); // the test binary's own spelling, which go test passes on
        }
        const std::size_t equals = flag.find('=');
        // The null from find is carried along in the Read, so that apply() can count the unknown
        // flag. Without "=" the whole word is the name.
        Read read{find(goTestFlags, flag.substr(0, equals)), std::nullopt};
        if (equals != std::string_view::npos) {
            // An attached value is taken for any flag, since go allows "-race=false" as well. For
            // a flag that takes none, the value is not used further.
            read.value = std::string(flag.substr(equals + 1));
        } else if (read.option && read.option->value == required && i + 1 < args.size()) {
            // A required value alone may use up the next word. The one optional flag, "buildvcs",
            // gets its value through "=", so in "-buildvcs ./pkg" the folder is still read as a
            // package.
            read.value = args[++i];
        }
        apply(read, effects);
        if (!read.option || read.option->does != Does::special) {
            continue;
        }
        // A missing value reads as empty. For "compiler" that differs from "gc" and counts as
        // running a program; for the tool flags it is an empty list, which adds nothing.
        const std::string value = read.value.value_or("");
        if (read.option->name == "compiler") {
            // "gc" is go's own compiler; any other value means that a different program does the
            // building.
            effects.runsProgram = effects.runsProgram || value != "gc";
        } else if (!toolFlagsOnlyShape(read.option->name, value)) {
            // One word that is not on the tool's list is enough, since such a flag may name a
            // linker to run or a file to write.
            effects.runsProgram = true;
        }
    }
    return effects;
}

// Has its own loop because swift test takes no operands and its short options are not bundled. Its
// table has no special rows, so after the checks at the top of the loop apply() does the rest.
RunnerEffects swiftTestEffects(std::span<const std::string> args) {
    RunnerEffects effects;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string &a = args[i];
        if (a == "--") {
            // What follows "--" is not read and adds no effect.
            break;
        }
        if (a.size() < 2 || a[0] != '-') {
            // Also reached by the word after an option the table does not know, since such an
            // option takes no value with it.
            effects.runsProgram = true; // swift test takes no operand
            continue;
        }
        // "-Xswiftc", "-Xlinker", "-Xcc", ...: flags handed to the compiler and the linker.
        if (a.starts_with("-X")) {
            // The flag that is handed on follows as the next word and is not stepped over. It goes
            // through the loop as a word of its own, which cannot lessen the result, since
            // runsProgram stays set.
            effects.runsProgram = true;
            continue;
        }
        // Only names with two dashes are split at "=". A word with one dash is looked up whole, so
        // "-j 8" is known, while "-j8" is not in the table and counts as running a program.
        const std::size_t equals = a.starts_with("--") ? a.find('=') : std::string::npos;
        Read read{find(swiftTestOptions, std::string_view(a).substr(0, equals)), std::nullopt};
        if (equals != std::string::npos) {
            read.value = a.substr(equals + 1);
        } else if (read.option && read.option->value == required && i + 1 < args.size()) {
            // Taken whatever it looks like, and stepped over, so the value is not then read as an
            // operand. If the arguments end first, the Read keeps no value and apply() reports no
            // path.
            read.value = args[++i];
        }
        apply(read, effects);
    }
    return effects;
}

} // namespace tarnwick::ActionClassifier
