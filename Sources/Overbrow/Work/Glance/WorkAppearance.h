#pragma once

#include <QPalette>
#include <QString>

#include <array>
#include <optional>

namespace overbrow {

class UserDefaults;

// The appearance the user chose for the application: the system's, light or dark. The raw
// text is the stored form.
class WorkAppearance {
public:
    enum Value { system, light, dark };

    constexpr WorkAppearance(Value value) : value_(value) {}
    constexpr operator Value() const { return value_; }

    static constexpr std::array<WorkAppearance, 3> allCases() { return {system, light, dark}; }
    QString rawValue() const;
    static std::optional<WorkAppearance> fromRawValue(const QString &raw);

    static inline const QString key = QStringLiteral("tarnwick.desktop.appearance");

    // The stored choice (any other text, or none, follows the system).
    static WorkAppearance stored(const UserDefaults &defaults);
    // Applies the stored choice to the whole application at once.
    static void apply(const UserDefaults &defaults);
    // The palette of a choice, given the one the system gave the application.
    static QPalette palette(WorkAppearance choice, const QPalette &systemPalette);

private:
    Value value_;
};

} // namespace overbrow
