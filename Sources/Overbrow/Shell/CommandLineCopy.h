#pragma once

// The texts of the command line: the usage around the table's lines, the reading's errors and
// what a second launch says on standard error.

#include <QString>

namespace overbrow::CommandLineCopy {

// The program name that every message starts with.
const QString &program();
// The usage's first lines, before the options.
const QString &usageHead();
// The usage's last lines, after the options.
const QString &usageTail();

QString unknownOption(const QString &word);
QString unexpectedArgument(const QString &word);
QString needsArgument(const QString &option, const QString &placeholder);
QString takesNoArgument(const QString &option);
QString notAChoice(const QString &option, const QString &placeholder, const QString &given);

// A second launch: the running application's window comes forward.
const QString &alreadyRunning();
// The running application differs from this launch in an option that only counts at start.
QString runningWithout(const QString &option);
QString runningWith(const QString &option);
// This launch could not reach the running application, or could not make sure that it is
// the only one.
QString runningDoesNotAnswer(const QString &reason);
QString notTheOnlyOne(const QString &reason);

} // namespace overbrow::CommandLineCopy
