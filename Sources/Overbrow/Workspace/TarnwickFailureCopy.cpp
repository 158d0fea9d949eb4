/*
 * Turns the output of a failed tool run into text that can be shown in the app. `message` drives
 * the rest: it picks the JSON error report out of the output, gets the base wording from
 * `TarnwickActions`, and looks for a next-action code in the report. A known code selects a fixed
 * text; otherwise the base wording is used with its command-line sentences removed. The functions
 * keep no state between calls apart from regular expressions that are built once.
 */
#include "Overbrow/Workspace/TarnwickFailureCopy.h"

#include "Overbrow/Design/DesktopWords.h"
#include "Overbrow/Workspace/TarnwickActions.h"
#include "TarnwickProtocol/Core/CanonicalJSON.h"

#include <QRegularExpression>

namespace overbrow::TarnwickFailureCopy {

using tarnwick::JSONObject;
using tarnwick::JSONValue;

namespace {

// The "error" object of a text that is, as a whole, the tool's JSON error report.
std::optional<JSONObject> errorObject(const QString &text) {
    // Trimming lets a report with a trailing line break still parse. `bytes` is a named variable
    // because the string view passed to the parser points into it.
    const QByteArray bytes = text.trimmed().toUtf8();
    auto parsed = JSONValue::parseBytes(std::string_view(bytes.constData(), bytes.size()));
    if (!parsed || !parsed->objectValue())
        return std::nullopt;
    const JSONValue *error = (*parsed)["error"];
    if (!error || !error->objectValue())
        return std::nullopt;
    return *error->objectValue();
}

const QList<QRegularExpression> &commandLinePatterns() {
    // Unicode-aware \b, as the tool's own wording is matched by word boundaries.
    static const auto options = QRegularExpression::UseUnicodePropertiesOption;
    // Matching is case-sensitive, so "tarnwick status" counts as a command while prose such as
    // "Tarnwick status" does not. The lookbehind accepts "--team" after a space but not the dashes
    // inside "a--b".
    static const QList<QRegularExpression> patterns{
        QRegularExpression(QStringLiteral("`"), options),
        QRegularExpression(
            QStringLiteral("\\btarnwick (up|connect|profiles|onboard|publish[a-z-]*|status|join|"
                           "serve|view|doctor|update|whoami|seed|init|mcp|create-[a-z-]+|"
                           "invit[a-z-]+|revoke-[a-z-]+)\\b"),
            options),
        QRegularExpression(QStringLiteral("(?<![A-Za-z0-9-])--[a-z][a-z-]*"), options),
        QRegularExpression(QStringLiteral("\\bTARNWICK_[A-Z_]+"), options),
    };
    return patterns;
}

} // namespace

QString fallbackSentence() {
    return QStringLiteral(
        "Tarnwick could not complete this action. Check its status before trying again.");
}

// The texts that name the Mac pass through `DesktopWords::reword`, and those that don't are
// returned directly. Keep to this when adding one.
QString outOfDateMessage() {
    return DesktopWords::reword(
        u"The Tarnwick installed on this Mac is too old for this action. Update "
        "Tarnwick, then try again. Nothing was created.");
}

// Tries the whole text first, so a report spread over several lines is kept in one piece. Then it
// goes through the lines from the last to the first, which finds a report printed after progress
// output and prefers the latest. Without a report the output comes back unchanged, so callers
// always have a text to work with.
QString errorReport(const QString &failureOutput) {
    if (errorObject(failureOutput))
        return failureOutput;
    const QStringList lines = TarnwickActions::splitLines(failureOutput);
    for (auto line = lines.crbegin(); line != lines.crend(); ++line) {
        if (errorObject(*line))
            return *line;
    }
    return failureOutput;
}

// Reads error, details, nextAction, and gives nothing if a step is absent or has the wrong type.
// Passing in a text that `errorReport` already picked out is fine, as it then returns the same
// text.
std::optional<QString> nextAction(const QString &failureOutput) {
    auto error = errorObject(errorReport(failureOutput));
    if (!error)
        return std::nullopt;
    const JSONValue *details = error->find("details");
    if (!details || !details->objectValue())
        return std::nullopt;
    const JSONValue *code = (*details)["nextAction"];
    if (!code || !code->stringValue())
        return std::nullopt;
    return QString::fromStdString(*code->stringValue());
}

bool mentionsCommandLine(const QString &text) {
    for (const QRegularExpression &pattern : commandLinePatterns()) {
        if (pattern.match(text).hasMatch())
            return true;
    }
    return false;
}

QString withoutCommandLine(const QString &message) {
    if (!mentionsCommandLine(message))
        return message;
    // The lookbehind leaves the punctuation with its sentence and replaces only the space after
    // it. "Sign-in expired. Run `tarnwick connect`. Nothing was changed." splits into three, loses
    // the middle one to the backtick pattern, and becomes "Sign-in expired. Nothing was changed."
    static const QRegularExpression sentenceGap(QStringLiteral("(?<=[.!?])\\s+"),
                                                QRegularExpression::UseUnicodePropertiesOption);
    QString broken = message;
    broken.replace(sentenceGap, QStringLiteral("\n"));
    QStringList kept;
    for (const QString &sentence : TarnwickActions::splitLines(broken)) {
        if (!mentionsCommandLine(sentence))
            kept << sentence;
    }
    // When each sentence mentioned the command line, nothing is left to show, so the general
    // sentence stands in for an empty message.
    if (kept.isEmpty())
        return fallbackSentence();
    return kept.join(QLatin1Char(' '));
}

QString message(const QString &failureOutput, bool creating) {
    const QString report = errorReport(failureOutput);
    const QString base = TarnwickActions::failureMessage(report);
    const std::optional<QString> code = nextAction(report);
    // Tested before the code, so this wording wins whatever code the report carries. It also has
    // to come before `withoutCommandLine`, which would drop the sentence because of "--team".
    if (base.contains(QStringLiteral("Missing required --team")))
        return outOfDateMessage();
    if (!code)
        return withoutCommandLine(base);
    if (*code == QLatin1String("hosted_admission_required"))
        return DesktopWords::reword(
            u"A hosted workspace needs Tarnwick on this Mac to be signed in with a hosted account "
            "the Tarnwick operator has admitted. It isn't, so nothing was created. This app "
            "can't sign in or switch accounts. Choose Local only to create a workspace on this "
            "Mac.");
    if (*code == QLatin1String("use_admitted_team"))
        return QStringLiteral("Tarnwick could not tell which team your hosted account belongs "
                              "to, so nothing was created. Ask the Tarnwick operator to check "
                              "the account.");
    // Unlike the two cases above, this text must not say that nothing was created, since the
    // workspace may exist and a second attempt could make another.
    if (*code == QLatin1String("retry_hosted_create"))
        return QStringLiteral("The hosted workspace may already have been created, but Tarnwick "
                              "could not finish setting it up. Don't create it again; ask the "
                              "Tarnwick operator to check it.");
    // The same code needs two answers: during creation it is reported as an outdated tool,
    // otherwise as a workspace copy that can no longer be changed here.
    if (*code == QLatin1String("use_remote_profile"))
        return creating
                   ? outOfDateMessage()
                   : DesktopWords::reword(u"This workspace's copy on this Mac is read-only because "
                                          "it was moved to the hosted service. Nothing was "
                                          "changed.");
    if (*code == QLatin1String("confirm_host_workspace"))
        return DesktopWords::reword(
            u"This workspace is stored only on this Mac. Inviting someone would "
            "first move it to the hosted service, and this app can't do that. "
            "Nothing was uploaded.");
    if (*code == QLatin1String("wait_or_resume_publish"))
        return QStringLiteral("Tarnwick is moving a workspace to the hosted service. Try again "
                              "when that has finished.");
    if (*code == QLatin1String("run_tarnwick_onboard"))
        return DesktopWords::reword(
            u"Tarnwick isn't set up on this Mac yet, so nothing was changed.");
    // A code not handled above ends here and is treated like a missing one, so a new code still
    // yields a readable message.
    return withoutCommandLine(base);
}

} // namespace overbrow::TarnwickFailureCopy
