#pragma once

#include <QString>

#include <optional>

namespace overbrow {

// Turns the command-line tool's failure output, written for a person at a terminal, into one
// plain message for the desktop user: a fixed sentence for the tool's next-action codes, and
// otherwise the message with every sentence that names a command, flag or variable removed.
namespace TarnwickFailureCopy {

QString message(const QString &failureOutput, bool creating);
std::optional<QString> nextAction(const QString &failureOutput);
// The part of the output that holds the tool's JSON error report, or the whole output.
QString errorReport(const QString &failureOutput);
QString withoutCommandLine(const QString &message);
bool mentionsCommandLine(const QString &text);

// Used when every sentence of a message names the command line.
QString fallbackSentence();
// The message for a tool too old for the action.
QString outOfDateMessage();

} // namespace TarnwickFailureCopy

} // namespace overbrow
