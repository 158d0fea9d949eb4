#pragma once

// The reading rules that every ledger reader shares (internal to this folder). A `Reader`
// remembers the first rule that a value broke; after that every read gives an empty value,
// so a record reader can read its fields in order and ask once at the end.

#include "Overbrow/LedgerViewer/LedgerParsing.h"

#include "TarnwickProtocol/Core/CanonicalJSON.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>
#include <string_view>

namespace overbrow::ledgerreading {

using tarnwick::JSONArray;
using tarnwick::JSONObject;
using tarnwick::JSONValue;

enum class Clean {
    asSent,
    cleaned,       // LedgerParsing::cleanText
    cleanedCapped, // then cut to LedgerParsing::maxText characters
};

QString fromJSON(const std::string &text);
QString cleanAs(const QString &text, Clean clean);

class Reader {
public:
    bool ok() const { return ok_; }
    void reject() { ok_ = false; }

    // The value must be an object; otherwise the read fails (and an empty object stands in).
    const JSONObject &object(const JSONValue *value);
    // Required text: present and a text.
    QString text(const JSONObject &o, std::string_view key, Clean clean);
    // Optional text: absent or null gives none, a text gives that text, anything else fails.
    std::optional<QString> optText(const JSONObject &o, std::string_view key, Clean clean);
    // Optional text whose empty (cleaned) result is none.
    std::optional<QString> optNonEmpty(const JSONObject &o, std::string_view key, Clean clean);
    // Optional text read as the empty text when absent or null.
    QString textOrEmpty(const JSONObject &o, std::string_view key, Clean clean);
    // A required text read as a time; `raw` receives the text as sent.
    QDateTime time(const JSONObject &o, std::string_view key, QString *raw = nullptr);
    // A required array of at most LedgerParsing::maxItems elements.
    const JSONArray &list(const JSONObject &o, std::string_view key);
    // A required array of any length, counted.
    qint64 count(const JSONObject &o, std::string_view key);

    // Reads every element of an array with `read`; stops at the first failure.
    template <typename Read>
    auto elements(const JSONArray &array, Read read) -> QList<decltype(read(*this, JSONValue()))> {
        QList<decltype(read(*this, JSONValue()))> out;
        if (!ok_)
            return out;
        out.reserve(array.size());
        for (const JSONValue &element : array) {
            auto item = read(*this, element);
            if (!ok_)
                return {};
            out.push_back(std::move(item));
        }
        return out;
    }

private:
    const JSONValue *member(const JSONObject &o, std::string_view key);
    bool ok_ = true;
};

// The record readers that the needs-attention reader shares with the others.
NeedsDecision readDecision(Reader &r, const JSONValue &value);
NeedsLesson readLesson(Reader &r, const JSONValue &value);

// Wraps what a reader read: the value, or `invalid` once a rule was broken.
template <typename T> LedgerResult<T> finish(const Reader &reader, T value) {
    if (!reader.ok())
        return std::unexpected(LedgerViewerError::invalid);
    return value;
}

} // namespace overbrow::ledgerreading
