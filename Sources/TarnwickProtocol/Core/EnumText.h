#pragma once

// Closed vocabularies: enumerations whose cases are numbered 0 to N-1 in declaration order and
// are stored as wire texts, letter for letter. A vocabulary gives its texts once, in ordinal
// order, by specializing VocabularyTexts; its case list, its texts and its reader come from
// that one table.

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>
#include <type_traits>

namespace tarnwick {

// Specialized as `static constexpr std::array<std::string_view, N> texts{...};`.
template <typename E> struct VocabularyTexts;

template <typename E>
concept TextVocabulary = std::is_enum_v<E> && requires {
    VocabularyTexts<E>::texts.size();
};

template <typename E> constexpr int ordinal(E value) {
    return static_cast<int>(value);
}

// The case whose text in `texts` (ordinal order) is exactly `raw`.
template <typename E, std::size_t N>
constexpr std::optional<E> caseWithText(const std::array<std::string_view, N> &texts,
                                        std::string_view raw) {
    for (std::size_t i = 0; i < N; ++i) {
        if (texts[i] == raw) {
            return static_cast<E>(i);
        }
    }
    return std::nullopt;
}

// All cases of a vocabulary in declaration (ordinal) order. A vocabulary without wire texts
// specializes this with its own list.
template <typename E> constexpr auto allCases() {
    static_assert(TextVocabulary<E>, "a vocabulary without wire texts lists its cases itself");
    std::array<E, VocabularyTexts<E>::texts.size()> cases{};
    for (std::size_t i = 0; i < cases.size(); ++i) {
        cases[i] = static_cast<E>(i);
    }
    return cases;
}

// The wire text (raw value) of a case; empty for a value outside the vocabulary.
template <TextVocabulary E> constexpr std::string_view rawValue(E value) {
    const auto &texts = VocabularyTexts<E>::texts;
    const auto i = static_cast<std::size_t>(value);
    return i < texts.size() ? texts[i] : std::string_view();
}

// Exact, case-sensitive match of the whole text against the wire texts; nothing otherwise.
// No trimming, no case folding, no aliases.
template <TextVocabulary E> constexpr std::optional<E> fromRawValue(std::string_view raw) {
    return caseWithText<E>(VocabularyTexts<E>::texts, raw);
}

} // namespace tarnwick
