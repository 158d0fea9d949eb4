#pragma once

// Vendors' token formats: the tokens that begin with a vendor's literal prefix, and those known
// by their shape alone (a fixed infix or suffix, or a run of the right alphabet and length next
// to the vendor's name). Not an interface for other code: use SecretRedaction.h.

#include "TarnwickProtocol/Redaction/SecretRedactionDetail.h"

#include <array>
#include <cstddef>
#include <memory>
#include <mutex>
#include <string_view>

namespace tarnwick::redaction {

// A token may start here: at the start, after a character that cannot continue a word, or
// after an escaped line break or tab inside a quoted string.
bool isTokenStart(std::string_view text, std::size_t p);

// Whether one of the "|"-separated words (lower case, each beginning with a letter) stands, in
// any case and not right after a letter or digit, on the line of `at` in the 128 bytes before
// it.
bool wordStandsBefore(std::string_view text, std::size_t at, std::string_view words);

// The patterns of a table's rows, each compiled the first time it is asked for, once for the
// process: the rows are many, and most texts hold the beginnings of few.
template <std::size_t N> class LazyPatterns {
public:
    // The pattern of row `i`, compiled from the text that `source()` gives the first time.
    template <typename Source> const Pattern &at(std::size_t i, Source &&source) {
        auto &row = rows_[i];
        std::call_once(row.once, [&] { row.pattern = std::make_unique<Pattern>(source(), false); });
        return *row.pattern;
    }

private:
    struct Row {
        std::once_flag once;
        std::unique_ptr<Pattern> pattern;
    };
    std::array<Row, N> rows_;
};

// The tokens that begin with a vendor's prefix, each where the prefix starts a token.
Edit redactProviderTokens(std::string_view text);

// The tokens known by their shape: each is a whole run of token characters (letters, digits,
// "_", "-", "+", "/", ".", "~", and up to two "=" of padding).
Edit redactTokenShapes(std::string_view text);

} // namespace tarnwick::redaction
