// Readers of what the tool prints; pure functions of their arguments.

#include "Overbrow/Foundation/Text.h"
#include "Overbrow/Workspace/TarnwickActions.h"

#include <QUrl>

namespace overbrow::TarnwickActions {

using tarnwick::JSONValue;

namespace {

// Turns the tool's raw output into values and messages. decodeResult extracts one JSON object,
// from which workspaceIdentifier and invitationLink read their fields, while failureMessage and
// the error descriptions produce readable text. Line and word splitting share splitCharacters,
// which walks whole characters so that a combining mark is not torn from its base. Missing or
// malformed input ends in an empty optional, an ActionError or a general sentence.
bool isLineBreak(char32_t c) {
    return (c >= 0x0A && c <= 0x0D) || c == 0x85 || c == 0x2028 || c == 0x2029;
}

// Spaces, tabs and the other space separators; line breaks stay.
bool isLineSpace(char32_t c) {
    return c == u'\t' || QChar::category(c) == QChar::Separator_Space;
}

QString trimmedLineSpace(const QString &text) {
    const auto scalars = text.toUcs4();
    qsizetype begin = 0;
    qsizetype end = scalars.size();
    while (begin < end && isLineSpace(scalars[begin]))
        ++begin;
    while (end > begin && isLineSpace(scalars[end - 1]))
        --end;
    // toUcs4 holds its code points in another 32-bit integer type, so the pointer is cast before
    // the offset is added. Text made only of spaces has begin equal to end and gives an empty
    // string.
    return QString::fromUcs4(reinterpret_cast<const char32_t *>(scalars.constData()) + begin,
                             end - begin);
}

// Splits into maximal runs of characters whose first scalar is not a separator. A
// character's later scalars (combining marks) belong to it, so a mark after a separator is
// dropped with it.
template <typename IsSeparator> QStringList splitCharacters(const QString &text, IsSeparator sep) {
    QStringList out;
    QString current;
    for (const QString &character : Text::graphemes(text)) {
        // A character beyond the 16-bit range is stored as a surrogate pair, which must be joined
        // before the separator test can see its real code point.
        const char32_t first = character.at(0).isHighSurrogate() && character.size() > 1
                                   ? QChar::surrogateToUcs4(character.at(0), character.at(1))
                                   : character.at(0).unicode();
        if (sep(first)) {
            if (!current.isEmpty())
                out.push_back(std::move(current));
            // The string may have been moved from just above; clearing it gives it a known empty
            // state for the next run.
            current.clear();
        } else {
            current += character;
        }
    }
    if (!current.isEmpty())
        out.push_back(std::move(current));
    return out;
}

// Valid JSON of another kind, such as an array or a number, is refused like broken JSON.
std::optional<Result> objectOf(std::string_view text) {
    auto parsed = JSONValue::parseBytes(text);
    if (!parsed)
        return std::nullopt;
    if (auto *object = parsed->objectValue())
        return std::move(*object);
    return std::nullopt;
}

} // namespace

QString genericFailureSentence() {
    return QStringLiteral(
        "Tarnwick could not complete this action. Check its status before trying again.");
}

QString ActionError::errorDescription() const {
    switch (kind_) {
    case Kind::failed:
    case Kind::mayHaveCreated:
        return message_;
    case Kind::missingCLI:
        return QStringLiteral("Tarnwick CLI was not found. Install Tarnwick and try again.");
    case Kind::invalidResult:
        return QStringLiteral("Tarnwick returned an unreadable result. Check Tarnwick before "
                              "trying again; the action may have completed.");
    }
    return {};
}

// std::get throws if the error holds neither type handled here, so a further alternative in
// RunError needs its own branch.
QString localizedDescription(const RunError &error) {
    if (const auto *a = std::get_if<ActionError>(&error))
        return a->errorDescription();
    return std::get<LaunchError>(error).description;
}

// The whole output is tried first, so an object printed over several lines is accepted. Otherwise
// the lines are searched from the end: a progress line followed by {"id":"a"} yields that object,
// and the last of several objects wins.
std::expected<Result, ActionError> decodeResult(const QByteArray &output) {
    if (auto whole = objectOf(std::string_view(output.constData(), output.size())))
        return std::move(*whole);
    // Output that is not valid UTF-8 becomes empty text, which has no lines and so ends as an
    // invalid result.
    const QString text = Text::fromUtf8Strict(output).value_or(QString());
    const QStringList lines = splitLines(text);
    for (auto it = lines.crbegin(); it != lines.crend(); ++it) {
        const QString line = trimmedLineSpace(*it);
        if (!line.startsWith(u'{'))
            continue;
        if (auto object = objectOf(line.toStdString()))
            return std::move(*object);
    }
    return std::unexpected(ActionError::invalidResult());
}

// For {"error":{"message":"Not signed in"}} the result is "Not signed in". Plain text, or JSON
// without a string at that place, is returned trimmed but otherwise whole.
QString failureMessage(const QString &text) {
    const QString trimmed = Text::trimmed(text);
    if (trimmed.isEmpty())
        return genericFailureSentence();
    if (auto parsed = JSONValue::parse(trimmed.toStdString())) {
        const JSONValue *error = (*parsed)["error"];
        const JSONValue *message = error && error->objectValue() ? (*error)["message"] : nullptr;
        if (message && message->stringValue()) {
            const QString m = Text::trimmed(QString::fromStdString(*message->stringValue()));
            // A message that is present but blank gives the general sentence rather than the raw
            // JSON.
            return m.isEmpty() ? genericFailureSentence() : m;
        }
    }
    return trimmed;
}

// Missing, non-string and blank values all give nothing, which lets workspaceIdentifier move on to
// its next field.
std::optional<QString> nonemptyString(const JSONValue *value) {
    if (!value || !value->stringValue())
        return std::nullopt;
    QString t = Text::trimmed(QString::fromStdString(*value->stringValue()));
    if (t.isEmpty())
        return std::nullopt;
    return t;
}

// The first usable value wins, in the order id, workspaceId, workspace.id; a blank id does not
// hide a good workspaceId.
std::optional<QString> workspaceIdentifier(const Result &result) {
    if (auto id = nonemptyString(result.find("id")))
        return id;
    if (auto id = nonemptyString(result.find("workspaceId")))
        return id;
    if (const JSONValue *workspace = result.find("workspace");
        workspace && workspace->objectValue())
        return nonemptyString((*workspace)["id"]);
    return std::nullopt;
}

// Accepts only an absolute link that has a "#" part, and returns the text exactly as received
// rather than the parser's form of it.
std::optional<QString> invitationLink(const Result &result) {
    const JSONValue *link = result.find("link");
    if (!link || !link->stringValue())
        return std::nullopt;
    const QString text = QString::fromStdString(*link->stringValue());
    const QUrl url(text, QUrl::StrictMode);
    // The scheme is compared as written; the parser would lower-case it.
    if (!url.isValid() || url.isRelative() || !text.startsWith(QLatin1String("https:")) ||
        !url.hasFragment())
        return std::nullopt;
    return text;
}

QStringList splitWords(const QString &text) {
    return splitCharacters(text, [](char32_t c) { return Text::isWhiteSpace(c); });
}

// Runs of line breaks act as one separator, so empty lines do not appear in the result.
QStringList splitLines(const QString &text) {
    return splitCharacters(text, isLineBreak);
}

} // namespace overbrow::TarnwickActions
