/*
 * Supplies the wording for the command line's usage, errors and second-launch notices. Errors and
 * notices go through one helper that puts the program name in front, while the usage parts stand
 * as they are. Those messages end without a line break, which is left to the caller. Fixed texts
 * are built once and returned by reference; texts with a word or reason filled in are built at
 * each call.
 */
#include "Overbrow/Shell/CommandLineCopy.h"

namespace overbrow::CommandLineCopy {

namespace {

// Gives, for example, "overbrow: unknown option '--foo'".
QString said(const QString &text) {
    return program() + QStringLiteral(": ") + text;
}

} // namespace

const QString &program() {
    static const QString text = QStringLiteral("overbrow");
    return text;
}

const QString &usageHead() {
    static const QString text =
        QStringLiteral("Usage: overbrow [OPTION]...\n"
                       "Starts Tarnwick, the desktop companion for AI coding agents.\n\n"
                       "Options:\n");
    return text;
}

const QString &usageTail() {
    static const QString text =
        QStringLiteral("\nQt's own options, such as -platform, -display and -style, work as in "
                       "any Qt program.\nTARNWICK_SAMPLE=1 in the environment has the same "
                       "effect as --sample.\n");
    return text;
}

QString unknownOption(const QString &word) {
    return said(QStringLiteral("unknown option '%1'").arg(word));
}

QString unexpectedArgument(const QString &word) {
    return said(QStringLiteral("unexpected argument '%1'").arg(word));
}

QString needsArgument(const QString &option, const QString &placeholder) {
    // The reading passes an empty placeholder for Qt's options, whose values it has no description
    // for.
    if (placeholder.isEmpty())
        return said(QStringLiteral("option '%1' needs an argument").arg(option));
    return said(QStringLiteral("option '%1' needs an argument: %2").arg(option, placeholder));
}

QString takesNoArgument(const QString &option) {
    return said(QStringLiteral("option '%1' takes no argument").arg(option));
}

QString notAChoice(const QString &option, const QString &placeholder, const QString &given) {
    // One arg() call with three texts fills the places in a single pass. Chained calls would also
    // replace a "%3" that the user had typed or a placeholder contained.
    return said(QStringLiteral("option '%1' takes %2, not '%3'").arg(option, placeholder, given));
}

const QString &alreadyRunning() {
    static const QString text =
        said(QStringLiteral("Tarnwick is already running; its window comes forward."));
    return text;
}

QString runningWithout(const QString &option) {
    // A single arg() fills both places marked %1.
    return said(QStringLiteral("Tarnwick runs without %1; quit it and start it again to use %1.")
                    .arg(option));
}

QString runningWith(const QString &option) {
    return said(QStringLiteral("Tarnwick runs with %1; quit it and start it again without %1.")
                    .arg(option));
}

QString runningDoesNotAnswer(const QString &reason) {
    return said(
        QStringLiteral("Tarnwick is already running but does not answer (%1).").arg(reason));
}

QString notTheOnlyOne(const QString &reason) {
    return said(
        QStringLiteral("cannot make sure that no other Tarnwick runs (%1); starting anyway.")
            .arg(reason));
}

} // namespace overbrow::CommandLineCopy
