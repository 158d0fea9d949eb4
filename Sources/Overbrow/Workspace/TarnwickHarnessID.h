#pragma once

#include <QString>

#include <array>
#include <cstdint>
#include <functional>
#include <optional>

namespace overbrow {

// One of the coding-agent harnesses that the app can connect to the tool's server. The raw
// value is the identifier the tool uses on its command line; the label is the display name.
// Converts to its enumerator, so it can be switched over and compared with the constants.
class TarnwickHarnessID {
public:
    enum Value : std::uint8_t { codex, claudeCode, opencode, grok, pi };

    constexpr TarnwickHarnessID(Value value) : value_(value) {}
    constexpr operator Value() const { return value_; }
    constexpr Value value() const { return value_; }

    // Every harness, in the order every per-harness walk follows.
    static constexpr std::array<TarnwickHarnessID, 5> allCases() {
        return {codex, claudeCode, opencode, grok, pi};
    }

    QString rawValue() const;
    QString label() const;

    // Only the five raw values, compared exactly.
    static std::optional<TarnwickHarnessID> fromRawValue(const QString &raw);
    // A harness named by free text: a raw value or a label, ignoring surrounding blanks,
    // letter case and a hyphen in place of a space.
    static std::optional<TarnwickHarnessID> matching(const QString &text);

private:
    Value value_;
};

} // namespace overbrow

template <> struct std::hash<overbrow::TarnwickHarnessID> {
    std::size_t operator()(overbrow::TarnwickHarnessID h) const noexcept {
        return static_cast<std::size_t>(h.value());
    }
};
