/*
 * Sorts the program's arguments into rows of one option table, options left to Qt, and errors, and
 * lays out the usage from the same table. read() walks the words once and stops at the first wrong
 * one; its result points into the table, which therefore has to outlive it. runAlone() then turns
 * that result into texts and an exit code for the caller to print, either by running the rows that
 * work alone or from the error. Rows that shape the application are only recorded, and has() tells
 * whether one was given.
 */
#include "Overbrow/Shell/CommandLine.h"

#include "Overbrow/Intake/HookInstallWriter.h"
#include "Overbrow/Shell/CommandLineCopy.h"
#include "Overbrow/Shell/NotchShell.h"
#include "Overbrow/Work/WorkUI.h"

#include <QRegularExpression>

#include <algorithm>
#include <array>

#ifndef OVERBROW_VERSION
#error "the build names the project's version"
#endif

namespace overbrow {

// Looks at the words of the matched row, not at the spelling typed: after "-h", has("--help") is
// true as well.
bool CommandLineReading::has(const QString &word) const {
    return std::ranges::any_of(
        given, [&](const CommandLineGiven &g) { return g.option->words.contains(word); });
}

// Options read before an error count too: "--help extra" leaves --help in `given` beside the
// error, so this is true although runAlone() will only report the error.
bool CommandLineReading::runsAlone() const {
    return std::ranges::any_of(given, [](const CommandLineGiven &g) {
        return g.option->role == CommandLineRole::runsAlone;
    });
}

// `run` has to hold a function, since runAlone() calls it without a check.
CommandLineOption CommandLineOption::alone(QStringList words, QString argument, QStringList choices,
                                           QString help,
                                           std::function<CommandLineOutcome(const QString &)> run) {
    CommandLineOption row;
    row.words = std::move(words);
    row.argument = std::move(argument);
    row.choices = std::move(choices);
    row.help = std::move(help);
    row.role = CommandLineRole::runsAlone;
    row.run = std::move(run);
    return row;
}

// `argument` stays empty, so read() refuses a value joined with "=". `run` stays empty too, so the
// row must not be called by runAlone().
CommandLineOption CommandLineOption::forApp(QStringList words, QString help,
                                            std::function<bool()> inEffect) {
    CommandLineOption row;
    row.words = std::move(words);
    row.help = std::move(help);
    row.role = CommandLineRole::appOption;
    row.inEffect = std::move(inEffect);
    return row;
}

namespace {

// Exit code 0 lets runAlone() go on to the next option given.
CommandLineOutcome printed(QString text) {
    return {std::move(text), {}, 0};
}

// The hook installer for the agent word given.
CommandLineOutcome hooks(bool install, const QString &agent) {
    // With the built-in table the word is one of the row's choices by now, because read() turns
    // others away.
    const HookCommandOutcome outcome = runHookCommand(install, agent.toStdString());
    return {QString::fromStdString(outcome.out), QString::fromStdString(outcome.err),
            outcome.exitCode};
}

// The lambdas run only after the table exists. That matters for --help: usage() needs options(),
// and calling it from here would enter the initialisation of the static table a second time.
std::vector<CommandLineOption> makeOptions() {
    return {
        CommandLineOption::forApp(
            {QStringLiteral("--sample")},
            QStringLiteral("run on built-in demonstration content with simulated outcomes"),
            [] { return WorkUI::processIsSample(); }),
        CommandLineOption::alone({QStringLiteral("-h"), QStringLiteral("--help")}, {}, {},
                                 QStringLiteral("print this usage and exit"),
                                 [](const QString &) { return printed(CommandLine::usage()); }),
        CommandLineOption::alone({QStringLiteral("-v"), QStringLiteral("--version")}, {}, {},
                                 QStringLiteral("print the version and exit"),
                                 [](const QString &) {
                                     // versionLine() has no line break at its end, whereas the
                                     // usage text brings its own.
                                     return printed(CommandLine::versionLine() + QLatin1Char('\n'));
                                 }),
        CommandLineOption::alone(
            {QStringLiteral("--install-hooks")}, QStringLiteral("claude-code|codex"),
            {QStringLiteral("claude-code"), QStringLiteral("codex")},
            QStringLiteral("connect the agent to this app: write the hook script and add our "
                           "entries to its hook settings (a copy of the file is kept first), "
                           "print what was done and exit"),
            [](const QString &agent) { return hooks(true, agent); }),
        CommandLineOption::alone(
            {QStringLiteral("--uninstall-hooks")}, QStringLiteral("claude-code|codex"),
            {QStringLiteral("claude-code"), QStringLiteral("codex")},
            QStringLiteral("take our entries out of the agent's hook settings again, and the "
                           "hook script once no agent runs it, print what was done and exit"),
            [](const QString &agent) { return hooks(false, agent); }),
        CommandLineOption::forApp(
            {NotchShell::commandLineOption},
            QStringLiteral("start the notch shell: the hook socket for your agents' hooks, their "
                           "held permission requests in the notch, and its tabs"),
            [] { return NotchShell::processIsOn(); }),
    };
}

// Qt's own options, which the application object takes out of the arguments. Qt reads each
// with one hyphen or two; "=" joins a value only where noted.
struct QtOption {
    // Spelled with one hyphen, the form to which qtOptionLength() reduces the typed word.
    const char *word;
    // The value is the following word, so the option takes up two arguments.
    bool takesValue;
    bool joinsValue;
};

// The size is kept by hand: one row too many does not compile, one too few leaves an entry whose
// word is null.
constexpr std::array<QtOption, 22> qtOptions{{
    // QCoreApplication
    {"-qmljsdebugger", true, true},
    // QGuiApplication
    {"-platform", true, false},
    {"-platformpluginpath", true, false},
    {"-platformtheme", true, false},
    {"-plugin", true, false},
    {"-qwindowgeometry", true, false},
    {"-qwindowicon", true, false},
    {"-qwindowtitle", true, false},
    {"-reverse", false, false},
    {"-session", true, false},
    {"-testability", false, false},
    {"-geometry", true, false},
    {"-title", true, false},
    {"-icon", true, false},
    // QApplication
    {"-style", true, true},
    {"-stylesheet", true, true},
    {"-widgetcount", false, false},
    // the X11 platform
    {"-display", true, false},
    {"-name", true, false},
    {"-visual", true, false},
    {"-nograb", false, false},
    {"-dograb", false, false},
}};

// The result points into `rows` and holds only while that vector lives unchanged. If two rows
// share a word, the first wins.
const CommandLineOption *ourOption(const std::vector<CommandLineOption> &rows,
                                   const QString &word) {
    for (const CommandLineOption &row : rows)
        if (row.words.contains(word))
            return &row;
    return nullptr;
}

// How many arguments a Qt option at `arguments[i]` takes up (itself included); 0 when it is
// none of Qt's.
int qtOptionLength(const QStringList &arguments, qsizetype i) {
    QString word = arguments[i];
    // Drops one of two hyphens, so "--platform" is compared as "-platform".
    if (word.startsWith(QLatin1String("--")))
        word.remove(0, 1);
    for (const QtOption &qt : qtOptions) {
        const QLatin1String name(qt.word);
        if (word == name)
            return qt.takesValue ? 2 : 1;
        // "-style=fusion" is a single argument. Comparing with the "=" included keeps
        // "-stylesheet=x" from passing as "-style"; "-platform=xcb" matches no row and ends as 0.
        if (qt.joinsValue && word.startsWith(name + QLatin1Char('=')))
            return 1;
    }
    return 0;
}

} // namespace

namespace CommandLine {

const std::vector<CommandLineOption> &options() {
    // Built on the first call and kept until the program ends, so the row pointers in a reading
    // stay valid.
    static const std::vector<CommandLineOption> rows = makeOptions();
    return rows;
}

CommandLineReading read(const QStringList &arguments) {
    return read(arguments, options());
}

// Our rows are tried before Qt's options, so a row of ours would win over a Qt option with the
// same spelling.
CommandLineReading read(const QStringList &arguments, const std::vector<CommandLineOption> &rows) {
    CommandLineReading reading;
    // Hands back a copy of the reading so far: the options accepted before the wrong word stay in
    // `given`.
    const auto fail = [&](QString message) {
        reading.error = std::move(message);
        return reading;
    };
    bool optionsEnded = false;
    // Index 0 is the program path. An empty list skips the loop and gives an empty reading without
    // an error.
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString &word = arguments[i];
        // The program takes no plain arguments, so a lone "-", an empty word and whatever follows
        // "--" are errors.
        if (optionsEnded || !word.startsWith(QLatin1Char('-')) || word == QLatin1String("-"))
            return fail(CommandLineCopy::unexpectedArgument(word));
        if (word == QLatin1String("--")) {
            optionsEnded = true;
            continue;
        }
        // Ours first: a long option may carry its argument after "=".
        const qsizetype equals =
            word.startsWith(QLatin1String("--")) ? word.indexOf(QLatin1Char('=')) : -1;
        // In "--install-hooks=codex" the "=" is at index 15, so the name is the first 15
        // characters and the argument starts at 16. A word with one hyphen is not split: "-h=x" is
        // looked up whole and ends as an unknown option.
        const QString name = equals < 0 ? word : word.left(equals);
        if (const CommandLineOption *row = ourOption(rows, name)) {
            CommandLineGiven given{row, {}};
            if (row->argument.isEmpty()) {
                // Tests for the "=" itself, so "--help=" is refused even with nothing after it.
                if (equals >= 0)
                    return fail(CommandLineCopy::takesNoArgument(name));
            } else {
                // Without "=" the next word is the argument whatever it looks like:
                // "--install-hooks --help" takes "--help" and then fails the choice test. Moving
                // `i` on keeps that word from being read again as an option.
                if (equals >= 0)
                    given.argument = word.mid(equals + 1);
                else if (i + 1 < arguments.size())
                    given.argument = arguments[++i];
                else
                    return fail(CommandLineCopy::needsArgument(name, row->argument));
                // This also catches the empty argument of "--install-hooks=".
                if (!row->choices.isEmpty() && !row->choices.contains(given.argument))
                    return fail(CommandLineCopy::notAChoice(name, row->argument, given.argument));
            }
            // Repeats are kept, so an option given twice runs twice.
            reading.given.push_back(std::move(given));
            continue;
        }
        const int qtLength = qtOptionLength(arguments, i);
        if (qtLength == 0)
            return fail(CommandLineCopy::unknownOption(word));
        // With "-platform" as the last of two arguments, `i` is 1 and 1 + 2 > 2, so its value is
        // missing. The empty placeholder selects the shorter message.
        if (i + qtLength > arguments.size())
            return fail(CommandLineCopy::needsArgument(word, {}));
        // Steps over the value unread; the loop's own ++i accounts for the remaining one.
        i += qtLength - 1;
    }
    return reading;
}

CommandLineReading read(int argc, char **argv) {
    QStringList arguments;
    arguments.reserve(argc);
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    return read(arguments);
}

CommandLineOutcome runAlone(const CommandLineReading &reading) {
    // Checked first, so a wrong word anywhere keeps the options before it from running.
    if (reading.error)
        return {{}, *reading.error + QStringLiteral("\n\n") + usage(), 2};
    // With no option that runs alone, the result is empty with code 0, just like a silent success;
    // runsAlone() tells the two apart.
    CommandLineOutcome all;
    for (const CommandLineGiven &given : reading.given) {
        // Rows of the application have an empty `run`, and calling an empty std::function throws.
        if (given.option->role != CommandLineRole::runsAlone)
            continue;
        const CommandLineOutcome one = given.option->run(given.argument);
        all.out += one.out;
        all.err += one.err;
        all.exitCode = one.exitCode;
        // Stopping here keeps a later success from overwriting the failing exit code, while the
        // texts gathered so far are still returned.
        if (one.exitCode != 0)
            break;
    }
    return all;
}

QString usage() {
    return usage(options());
}

// Works in two passes, because the help column depends on the widths of all left parts. Each row
// needs at least one word, as name() takes the last.
QString usage(const std::vector<CommandLineOption> &rows) {
    // Short words in a column of their own, long ones aligned after them, as GNU tools do.
    QStringList lefts;
    for (const CommandLineOption &row : rows) {
        const QStringList shorts = row.words.filter(QRegularExpression(QStringLiteral("^-[^-]")));
        // Six blanks match the width of "  -h, ", so the long words line up with or without a
        // short one.
        QString left = shorts.isEmpty() ? QStringLiteral("      ")
                                        : QStringLiteral("  ") + shorts.join(QStringLiteral(", ")) +
                                              QStringLiteral(", ");
        left += row.name();
        if (!row.argument.isEmpty())
            left += QLatin1Char(' ') + row.argument;
        lefts << left;
    }
    // The help column starts after the longest left part that fits the column; a longer one
    // has its help on the lines below. Help wraps at 80 columns.
    constexpr qsizetype widest = 30, lineWidth = 80;
    // "  -v, --version" is 15 wide and counts; "      --install-hooks claude-code|codex" is 39,
    // over the limit of 30, and does not widen the column. If no left part fits, this stays 0.
    qsizetype width = 0;
    for (const QString &left : lefts)
        if (left.size() <= widest)
            width = std::max(width, left.size());
    const QString indent(width + 2, QLatin1Char(' '));
    QString text = CommandLineCopy::usageHead();
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const QString &left = lefts[qsizetype(i)];
        QString line = left.size() <= widest ? left.leftJustified(width + 2)
                                             : left + QLatin1Char('\n') + indent;
        // The help starts at width + 2 in both cases, on the row's own line or on the one below.
        qsizetype column = left.size() <= widest ? width + 2 : indent.size();
        bool first = true;
        for (const QString &word : rows[i].help.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            // The 1 is the blank before the word: from column 75 a word of 4 ends at 80 and fits,
            // one of 5 wraps. The first word never wraps, so an overlong one cannot leave an empty
            // line before it.
            if (!first && column + 1 + word.size() > lineWidth) {
                line += QLatin1Char('\n') + indent;
                column = indent.size();
            } else if (!first) {
                line += QLatin1Char(' ');
                ++column;
            }
            line += word;
            column += word.size();
            first = false;
        }
        text += line + QLatin1Char('\n');
    }
    return text + CommandLineCopy::usageTail();
}

QString version() {
    // The macro has to be a quoted string literal, because QStringLiteral builds the text at
    // compile time.
    return QStringLiteral(OVERBROW_VERSION);
}

QString versionLine() {
    return CommandLineCopy::program() + QLatin1Char(' ') + version();
}

} // namespace CommandLine

} // namespace overbrow
