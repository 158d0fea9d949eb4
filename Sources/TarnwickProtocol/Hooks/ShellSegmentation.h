#pragma once

// Cuts a shell command line into simple commands on the text alone (nothing is expanded or run)
// and classes the line by its riskiest simple command.

#include "TarnwickProtocol/Hooks/ActionVocabulary.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarnwick::ActionClassifier {

struct ShellSegment {
    std::string text;     // trimmed of spaces and tabs, never empty in a result
    std::string joinedBy; // "", ";", "|", "||" or "&&"
    bool operator==(const ShellSegment &) const = default;
};

// Splits at every white-space character; quotes and backslashes are ordinary characters.
std::vector<std::string> tokenize(std::string_view text);
std::vector<ShellSegment> segment(std::string_view line);

// A segment that writes output to a file ("x > path", ">>", ">|", ">&") is classed no lower
// than an edit of that path (a path built from a shell expansion counts as outside);
// `repo` is the repository the edit is measured against.
PolicyRisk segmentClass(const ShellSegment &segment,
                        const std::optional<std::string> &repo = std::nullopt);
PolicyRisk bashClass(std::string_view line, const std::optional<std::string> &repo = std::nullopt);

// The paths that a segment's output redirections write to (file descriptors duplicated with
// ">&2" and the null device are not files).
std::vector<std::string> redirectionTargets(std::string_view segmentText);

} // namespace tarnwick::ActionClassifier
