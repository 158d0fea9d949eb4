#pragma once

// The program's command line: one table of options, read before the application object is
// made. An option either runs on its own (it prints or writes, exits, and needs neither a
// display nor the running application) or is an option of the running application. Qt's own
// options (-platform, -display, -style …) pass through untouched to the application object.

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

namespace overbrow {

// What a row of the table is.
enum class CommandLineRole {
    // Prints or writes and exits: run before any display is opened, never reaching the
    // running application.
    runsAlone,
    // Shapes the application that starts; a second launch tells the running one about it.
    appOption,
};

// What a row that runs on its own leaves: the texts for standard output and standard error
// and the exit code.
struct CommandLineOutcome {
    QString out;
    QString err;
    int exitCode = 0;
    bool operator==(const CommandLineOutcome &) const = default;
};

// One row of the table. To add an option, add a row to `CommandLine::options()`.
struct CommandLineOption {
    // The words that name it, short before long ("-h", "--help").
    QStringList words;
    // The argument's placeholder in the usage ("claude-code|codex"); empty when it takes none.
    // An argument comes as the next word or after "=" ("--install-hooks=codex").
    QString argument;
    // The texts the argument may be; empty when any text goes.
    QStringList choices;
    // The usage's line for it.
    QString help;
    CommandLineRole role = CommandLineRole::appOption;
    // runsAlone: what it does, with its argument (empty when it takes none).
    std::function<CommandLineOutcome(const QString &argument)> run;
    // appOption, optional: whether it is in effect in this process (after the application
    // object exists). A second launch compares it with the running application's.
    std::function<bool()> inEffect;

    // The word the usage and the messages name it by: the last, long one.
    const QString &name() const { return words.back(); }

    // The rows of each kind, for the table.
    static CommandLineOption alone(QStringList words, QString argument, QStringList choices,
                                   QString help,
                                   std::function<CommandLineOutcome(const QString &)> run);
    static CommandLineOption forApp(QStringList words, QString help,
                                    std::function<bool()> inEffect = {});
};

// One option as the command line gave it.
struct CommandLineGiven {
    const CommandLineOption *option = nullptr;
    QString argument;
};

// The reading of a whole command line.
struct CommandLineReading {
    // Our options in the order given (Qt's are left out).
    std::vector<CommandLineGiven> given;
    // What is wrong with the command line, naming the word; the program then prints it and
    // the usage on standard error and exits 2.
    std::optional<QString> error;

    bool has(const QString &word) const;
    // Whether any option given runs on its own.
    bool runsAlone() const;
};

namespace CommandLine {

// The table, in the order the usage lists it.
const std::vector<CommandLineOption> &options();

// Reads the program's arguments (the program path first) against the table and Qt's options.
CommandLineReading read(const QStringList &arguments);
// The same against another table (tests).
CommandLineReading read(const QStringList &arguments, const std::vector<CommandLineOption> &rows);
// The same for main's arguments, before any application object exists.
CommandLineReading read(int argc, char **argv);

// Runs the options given that run on their own, in the order given, and stops at the first
// that fails; an error in the reading gives its message, the usage and exit code 2.
CommandLineOutcome runAlone(const CommandLineReading &reading);

// The usage that --help prints: every option of the table.
QString usage();
QString usage(const std::vector<CommandLineOption> &rows);
// "overbrow 1.2.3": the project's version.
QString versionLine();
// The project's version alone.
QString version();

} // namespace CommandLine

} // namespace overbrow
