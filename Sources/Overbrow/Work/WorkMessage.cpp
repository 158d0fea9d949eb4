/*
 * Decodes the JSON reply of the messages call into plain values and derives the display words for
 * an author and a reference. Decoding is all or nothing: the envelope hands its result to the
 * page, the page hands each item to the message, and the message hands on its author and
 * references, so a nullopt at any depth travels back up. The decoders check that they have an
 * object, read its members through one Reader, and must ask `ok()` before they return what they
 * read.
 */
#include "Overbrow/Work/WorkMessage.h"

#include "Overbrow/Foundation/Text.h"
#include "Overbrow/Work/WorkBoard.h"
#include "Overbrow/Workspace/WireReader.h"
#include "TarnwickProtocol/Core/CanonicalJSON.h"

#include <cmath>
#include <limits>

namespace overbrow {

using tarnwick::JSONValue;

namespace {

using Reader = WireReader;

// An integer member; a number written with a fraction part of zero still counts as one.
std::int64_t requiredInteger(Reader &r, std::string_view key) {
    // The integer kind is taken as it is. A floating number counts only when it is finite, has no
    // fraction and stays below 9.0e15, which is under 2^53, so the cast is exact: 12.0 gives 12,
    // while 12.5 and 1e16 are refused.
    const JSONValue *v = r.present(key);
    if (v != nullptr && v->kind() == JSONValue::Kind::integer)
        return *v->intValue();
    if (v != nullptr && v->kind() == JSONValue::Kind::floating) {
        const double d = *v->doubleValue();
        if (std::isfinite(d) && std::trunc(d) == d && std::fabs(d) < 9.0e15)
            return static_cast<std::int64_t>(d);
    }
    // The 0 is only a filler. The failure is recorded in the reader, so a caller must check `ok()`
    // before it uses the number.
    r.fail();
    return 0;
}

std::optional<WorkMessage::Author> authorFromJSON(const JSONValue &value) {
    if (value.objectValue() == nullptr)
        return std::nullopt;
    Reader r{value};
    WorkMessage::Author a;
    a.actorId = r.requiredString("actorId");
    a.actorType = r.requiredString("actorType");
    a.name = r.optionalString("name");
    if (!r.ok())
        return std::nullopt;
    return a;
}

std::optional<WorkMessage::Reference> referenceFromJSON(const JSONValue &value) {
    if (value.objectValue() == nullptr)
        return std::nullopt;
    Reader r{value};
    WorkMessage::Reference ref;
    ref.kind = r.requiredString("kind");
    ref.id = r.requiredString("id");
    ref.title = r.optionalString("title");
    if (!r.ok())
        return std::nullopt;
    return ref;
}

} // namespace

std::optional<WorkMessage> WorkMessage::fromJSON(const JSONValue &value) {
    if (value.objectValue() == nullptr)
        return std::nullopt;
    Reader r{value};
    WorkMessage m;
    m.id = r.requiredString("id");
    m.workspaceId = r.requiredString("workspaceId");
    m.createdAt = r.requiredString("createdAt");
    m.text = r.requiredString("text");
    // The author is required, so a message without one is refused here, before the reader's own
    // verdict is asked.
    const JSONValue *author = r.present("author");
    if (author == nullptr)
        return std::nullopt;
    auto decodedAuthor = authorFromJSON(*author);
    if (!decodedAuthor)
        return std::nullopt;
    m.author = std::move(*decodedAuthor);
    // Without references the optional stays unset, while an empty array gives a set but empty
    // list. The two compare as different messages.
    if (const JSONValue *refs = r.present("references")) {
        const auto *array = refs->arrayValue();
        if (array == nullptr)
            return std::nullopt;
        QList<Reference> list;
        // One bad reference refuses the whole message, and through it the page and the envelope.
        for (const auto &entry : *array) {
            auto ref = referenceFromJSON(entry);
            if (!ref)
                return std::nullopt;
            list.append(std::move(*ref));
        }
        m.references = std::move(list);
    }
    if (!r.ok())
        return std::nullopt;
    return m;
}

std::optional<WorkMessagePage> WorkMessagePage::fromJSON(const JSONValue &value) {
    if (value.objectValue() == nullptr)
        return std::nullopt;
    Reader r{value};
    WorkMessagePage page;
    page.workspaceId = r.requiredString("workspaceId");
    page.total = requiredInteger(r, "total");
    page.olderExist = r.requiredBool("olderExist");
    const JSONValue *items = r.present("items");
    // The reader is asked before the loop, so no item is decoded for a page whose own members
    // already failed.
    if (!r.ok() || items == nullptr || items->arrayValue() == nullptr)
        return std::nullopt;
    for (const auto &entry : *items->arrayValue()) {
        auto message = WorkMessage::fromJSON(entry);
        if (!message)
            return std::nullopt;
        page.items.append(std::move(*message));
    }
    return page;
}

std::optional<WorkMessagesEnvelope> WorkMessagesEnvelope::decode(const QByteArray &body) {
    auto parsed = JSONValue::parseBytes(std::string_view(body.constData(), body.size()));
    if (!parsed || parsed->objectValue() == nullptr)
        return std::nullopt;
    Reader r{*parsed};
    WorkMessagesEnvelope envelope;
    envelope.ok = r.requiredBool("ok");
    envelope.message = r.optionalString("message");
    // A reply may leave out the result, as a refusal with only `ok` and `message` does. A result
    // that is there but malformed fails the envelope, and its `message` is lost with it.
    if (const JSONValue *result = r.present("result")) {
        envelope.result = WorkMessagePage::fromJSON(*result);
        if (!envelope.result)
            return std::nullopt;
    }
    if (!r.ok())
        return std::nullopt;
    return envelope;
}

QString WorkMessage::authorName() const {
    // A name of spaces only counts as no name. The fallback says "An agent" for every actor type
    // other than "human".
    if (author.name) {
        const QString trimmed = Text::trimmed(*author.name);
        if (!trimmed.isEmpty())
            return trimmed;
    }
    return isHuman() ? QStringLiteral("A person") : QStringLiteral("An agent");
}

QString workReferenceLabel(const WorkMessage::Reference &reference) {
    if (reference.title)
        return *reference.title;
    // The underscores become spaces before the words are capitalized, so a kind such as
    // "status_report" is treated as two words.
    QString text = reference.kind;
    text.replace(QLatin1Char('_'), QLatin1Char(' '));
    return WorkBoardText::capitalizedWords(text);
}

} // namespace overbrow
