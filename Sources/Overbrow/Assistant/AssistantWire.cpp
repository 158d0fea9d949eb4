/*
 * Shared helpers between the assistant's data and the bytes on the wire: they write JSON request
 * bodies, read replies leniently, and send an exchange through a transport. Absent or unusable
 * JSON comes back as an empty optional, and a failed request as an AssistantFailure.
 */
#include "Overbrow/Assistant/AssistantWire.h"

#include "Overbrow/Assistant/OpenAICompatibleAdapter.h"

#include "TarnwickProtocol/Core/UnicodeText.h"

namespace overbrow::AssistantWire {

using tarnwick::JSONArray;
using tarnwick::JSONObject;
using tarnwick::JSONValue;

QByteArray body(const JSONObject &object) {
    std::string out;
    JSONValue(object).appendCanonical(out);
    return QByteArray::fromStdString(out);
}

// Keeps the turns in their given order, one object with content and role for each.
JSONValue messages(const QList<AssistantTurn> &turns) {
    JSONArray array;
    array.reserve(static_cast<std::size_t>(turns.size()));
    for (const AssistantTurn &turn : turns)
        array.push_back(JSONValue::object(
            {{"content", turn.content.toStdString()}, {"role", turn.role.toStdString()}}));
    return JSONValue(std::move(array));
}

namespace {

bool isSpaceAt(std::string_view text, std::size_t pos, std::size_t &length) {
    const unsigned char lead = static_cast<unsigned char>(text[pos]);
    if (lead == ' ' || lead == '\t') {
        length = 1;
        return true;
    }
    // The multi-byte spaces start with lead bytes in this range, for example C2 A0 or E3 80 80.
    // Other bytes, line feeds among them, are refused without decoding.
    if (lead < 0xC2 || lead > 0xE3)
        return false;
    std::size_t next = pos;
    const char32_t scalar = tarnwick::text::nextScalar(text, next);
    length = next - pos;
    return scalar != 0xFFFD && tarnwick::text::isWhitespace(scalar);
}

} // namespace

// Returns a view into the given text, which must outlive it. "\t a " gives begin 2 and end 3,
// hence "a"; blanks alone give an empty view.
std::string_view trimmedHorizontal(std::string_view text) {
    std::size_t begin = 0;
    std::size_t length = 0;
    while (begin < text.size() && isSpaceAt(text, begin, length))
        begin += length;
    std::size_t end = text.size();
    while (end > begin) {
        // Back to the first byte of the last character.
        std::size_t last = end - 1;
        while (last > begin && (static_cast<unsigned char>(text[last]) & 0xC0) == 0x80)
            --last;
        // The character must end exactly at end. After C2 A0 a stray 80 would make last + length
        // fall one short, and trimming stops there.
        if (!isSpaceAt(text, last, length) || last + length != end)
            break;
        end = last;
    }
    return text.substr(begin, end - begin);
}

std::optional<JSONValue> parseJSON(std::string_view bytes) {
    auto parsed = JSONValue::parseBytes(bytes);
    if (parsed)
        return std::move(*parsed);
    // If the bytes are valid UTF-8, the JSON itself is at fault and repairing would change
    // nothing. Otherwise the parse is tried once more on repaired text.
    if (tarnwick::text::isValidUTF8(bytes))
        return std::nullopt;
    auto repaired = JSONValue::parse(tarnwick::text::repairUTF8(bytes));
    if (repaired)
        return std::move(*repaired);
    return std::nullopt;
}

std::optional<QString> nonEmptyString(const JSONValue &object, std::string_view key) {
    const JSONValue *member = object[key];
    const std::string *value = member ? member->stringValue() : nullptr;
    if (!value || value->empty())
        return std::nullopt;
    return text(*value);
}

QString text(const std::string &utf8) {
    // Passing the size keeps text after an embedded NUL.
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

// Both parameters are taken by value, so the coroutine holds the transport alive while it is
// suspended.
QCoro::Task<std::expected<AssistantHTTPResponse, AssistantFailure>>
run(std::shared_ptr<AssistantTransport> transport, AssistantHTTPExchange exchange) {
    auto response = co_await transport->send(std::move(exchange));
    if (!response)
        co_return std::unexpected(response.error());
    // The transport reports any status as a response; here 200 to 299 passes, and 404, say,
    // becomes a failure carrying a bounded part of the body.
    if (response->status < 200 || response->status > 299)
        co_return std::unexpected(AssistantProviderError::httpStatus(
            response->status, OpenAICompatibleAdapter::boundedErrorBody(response->body)));
    co_return std::move(*response);
}

} // namespace overbrow::AssistantWire
