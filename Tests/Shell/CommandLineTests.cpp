// The command line: the reading against the table and Qt's options, and the real program's
// options that print and exit, run with no display at all.

#include "Overbrow/Shell/CommandLine.h"

#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

using namespace overbrow;

namespace {

// The shipped table, with a row that takes an argument from a list, as the hook options do.
std::vector<CommandLineOption> tableWithChoices() {
    // A copy, so the extra row stays out of the shipped table.
    std::vector<CommandLineOption> rows = CommandLine::options();
    // Placed second because the usage lists rows in table order, and the usage test expects this
    // one between --sample and --help.
    rows.insert(
        rows.begin() + 1,
        CommandLineOption::alone(
            {"--install-hooks"}, "claude-code|codex", {"claude-code", "codex"},
            "install the hooks that hand each tool call of the agent to Tarnwick before it runs",
            [](const QString &agent) {
                // "codex" prints its line but ends with code 1, which gives the tests a failing
                // option without installing anything.
                return CommandLineOutcome{QStringLiteral("installed %1\n").arg(agent),
                                          {},
                                          agent == QLatin1String("codex") ? 1 : 0};
            }));
    return rows;
}

CommandLineReading readWith(const QStringList &words) {
    // Static because a reading points back at the rows it matched; a table local to this call
    // would be gone before the caller looked at given.option.
    static const std::vector<CommandLineOption> rows = tableWithChoices();
    // The first word stands for the program's own path, as in a real argument list, and is not
    // read as an option.
    return CommandLine::read(QStringList{QStringLiteral("/usr/bin/overbrow")} + words, rows);
}

// Writes each option as its name, or as name=argument, so that a case can be stated in plain
// strings. The name is the long form, hence "-h" comes out as "--help".
QStringList namesGiven(const CommandLineReading &reading) {
    QStringList names;
    for (const CommandLineGiven &given : reading.given)
        names << given.option->name() + (given.argument.isEmpty() ? "" : "=" + given.argument);
    return names;
}

} // namespace

TEST(CommandLine, ReadsOurOptionsAndPassesQtsOwnOver) {
    // The second list holds only what is left for the program. With "-platform offscreen
    // --sample", the word "offscreen" is consumed as the platform's value instead of being
    // reported as an unexpected argument, and "--sample" remains.
    const struct {
        QStringList words;
        QStringList given;
    } cases[] = {
        {{}, {}},
        {{"--sample"}, {"--sample"}},
        {{"-h"}, {"--help"}},
        {{"--install-hooks", "codex"}, {"--install-hooks=codex"}},
        {{"--install-hooks=claude-code", "--sample"}, {"--install-hooks=claude-code", "--sample"}},
        // Qt's options, with one hyphen or two, their values as the next word or joined.
        {{"-platform", "offscreen", "--sample"}, {"--sample"}},
        {{"--platform", "xcb", "-display", ":1", "--style=fusion", "-stylesheet", "a.qss"}, {}},
        {{"-reverse", "--widgetcount", "-name", "tarnwick", "-qmljsdebugger=port:1"}, {}},
        // A value that looks like an option is still the value.
        {{"-title", "--frob", "-v"}, {"--version"}},
    };
    for (const auto &c : cases) {
        const CommandLineReading reading = readWith(c.words);
        EXPECT_FALSE(reading.error)
            << c.words.join(' ').toStdString() << ": " << reading.error.value_or("").toStdString();
        EXPECT_EQ(namesGiven(reading), c.given) << c.words.join(' ').toStdString();
    }
}

TEST(CommandLine, NamesWhatItCannotRead) {
    // "--install-hooks=" does carry an argument, the empty one, so it fails the check against the
    // choices and not the one for a missing argument. After "--" words are no longer read as
    // options, which is why "--sample" is unexpected there.
    const struct {
        QStringList words;
        QString error;
    } cases[] = {
        {{"--frob"}, "overbrow: unknown option '--frob'"},
        {{"--sample", "-x"}, "overbrow: unknown option '-x'"},
        // Qt reads no "=" after these, and neither do we.
        {{"-platform=offscreen"}, "overbrow: unknown option '-platform=offscreen'"},
        {{"--sample=1"}, "overbrow: option '--sample' takes no argument"},
        {{"--install-hooks"},
         "overbrow: option '--install-hooks' needs an argument: "
         "claude-code|codex"},
        {{"--install-hooks", "grok"},
         "overbrow: option '--install-hooks' takes claude-code|codex, not 'grok'"},
        {{"--install-hooks="},
         "overbrow: option '--install-hooks' takes claude-code|codex, "
         "not ''"},
        {{"--sample", "-platform"}, "overbrow: option '-platform' needs an argument"},
        {{"notes.txt"}, "overbrow: unexpected argument 'notes.txt'"},
        {{"-"}, "overbrow: unexpected argument '-'"},
        {{"--", "--sample"}, "overbrow: unexpected argument '--sample'"},
    };
    for (const auto &c : cases) {
        const CommandLineReading reading = readWith(c.words);
        EXPECT_EQ(reading.error.value_or("(none)"), c.error) << c.words.join(' ').toStdString();
        // A reading with an error runs nothing: the outcome is code 2 with the message, a blank
        // line and the usage, all on the error side.
        const CommandLineOutcome outcome = CommandLine::runAlone(reading);
        EXPECT_EQ(outcome.exitCode, 2);
        EXPECT_TRUE(outcome.out.isEmpty());
        EXPECT_TRUE(outcome.err.startsWith(c.error + "\n\nUsage: overbrow"));
    }
}

TEST(CommandLine, RunsTheOptionsThatRunAloneInTurnUntilOneFails) {
    const CommandLineOutcome both =
        CommandLine::runAlone(readWith({"--install-hooks", "claude-code", "--version"}));
    // The outputs are joined in the order the options were given.
    EXPECT_EQ(both.out, "installed claude-code\noverbrow " + CommandLine::version() + "\n");
    EXPECT_EQ(both.exitCode, 0);
    // The codex row returns 1, so the second install never runs. What the failing option printed
    // is kept, and its code becomes the code of the whole run.
    const CommandLineOutcome failed = CommandLine::runAlone(
        readWith({"--install-hooks", "codex", "--install-hooks", "claude-code"}));
    EXPECT_EQ(failed.out, "installed codex\n");
    EXPECT_EQ(failed.exitCode, 1);
    // Neither --sample nor an option of Qt's prints and exits, so this command line starts the
    // application.
    EXPECT_FALSE(readWith({"--sample", "-platform", "xcb"}).runsAlone());
}

TEST(CommandLine, UsageListsEveryRowAligned) {
    // Help starts after 21 columns. The --sample line is 21 + 52 = 73 wide up to "simulated", and
    // " outcomes" would make it 82, so that word wraps. The --install-hooks row is 39 wide on its
    // left side, so its help begins on the next line.
    const QString usage = CommandLine::usage(tableWithChoices());
    EXPECT_TRUE(usage.startsWith("Usage: overbrow [OPTION]...\n")) << usage.toStdString();
    // A left part too wide for the column has its help below; help wraps at 80 columns.
    EXPECT_TRUE(usage.contains("\n"
                               "      --sample       run on built-in demonstration content with "
                               "simulated\n"
                               "                     outcomes\n"
                               "      --install-hooks claude-code|codex\n"
                               "                     install the hooks that hand each tool call "
                               "of the agent to\n"
                               "                     Tarnwick before it runs\n"
                               "  -h, --help         print this usage and exit\n"
                               "  -v, --version      print the version and exit\n"))
        << usage.toStdString();
    // The left part is 6 + 13 = 19 wide, which still leaves two spaces before the help column.
    EXPECT_TRUE(usage.contains("\n      --notch-shell  start the notch shell: the hook socket for "
                               "your agents'\n"))
        << usage.toStdString();
    EXPECT_TRUE(usage.contains("-platform")) << usage.toStdString();
}

namespace {

// The test environment has to name the build folder. Without it the path begins at /Sources, the
// program does not start, and the run reports -1.
QString program() {
    return qEnvironmentVariable("OVERBROW_TEST_BINARY_DIR") + "/Sources/Overbrow/overbrow";
}

struct ProgramRun {
    // Stays -1 when the program fails to start, crashes or runs out of time, so it matches none of
    // the codes the tests expect.
    int exitCode = -1;
    QString out;
    QString err;
};

// The real program with no display of any kind in its environment.
ProgramRun runWithoutDisplay(const QStringList &arguments) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The platform variable goes too: an inherited "offscreen" would let a program that wrongly
    // opened its GUI succeed without a display.
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        env.remove(name);
    QProcess process;
    process.setProcessEnvironment(env);
    process.start(program(), arguments);
    ProgramRun run;
    // After 30 seconds the run counts as failed, and the QProcess destructor kills a program that
    // is still going.
    if (!process.waitForFinished(30000) || process.exitStatus() != QProcess::NormalExit)
        return run;
    run.exitCode = process.exitCode();
    run.out = QString::fromUtf8(process.readAllStandardOutput());
    run.err = QString::fromUtf8(process.readAllStandardError());
    return run;
}

} // namespace

TEST(CommandLineProgram, PrintsAndExitsWithoutAnyDisplay) {
    const ProgramRun help = runWithoutDisplay({"--help"});
    EXPECT_EQ(help.exitCode, 0) << help.err.toStdString();
    // The child's output is compared with the shipped table's usage, without the row these tests
    // add.
    EXPECT_EQ(help.out, CommandLine::usage());
    EXPECT_TRUE(help.out.contains("--sample")) << help.out.toStdString();
    EXPECT_EQ(help.err, "");

    // The second form asks for xcb, which cannot start without a display, so it passes only if the
    // version is printed before Qt's GUI is set up.
    for (const QStringList &arguments :
         {QStringList{"--version"}, QStringList{"-platform", "xcb", "-v"}}) {
        const ProgramRun version = runWithoutDisplay(arguments);
        EXPECT_EQ(version.exitCode, 0) << version.err.toStdString();
        EXPECT_EQ(version.out, "overbrow " OVERBROW_PROJECT_VERSION "\n");
        EXPECT_EQ(version.err, "");
    }

    // The valid option in front does not help: the whole line is refused, and standard output
    // stays empty.
    const ProgramRun unknown = runWithoutDisplay({"--sample", "--frob"});
    EXPECT_EQ(unknown.exitCode, 2);
    EXPECT_EQ(unknown.out, "");
    EXPECT_EQ(unknown.err, "overbrow: unknown option '--frob'\n\n" + CommandLine::usage());
}
