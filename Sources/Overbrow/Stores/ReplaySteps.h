#pragma once

// The two text rules of the replay steps that the history store relies on: the secret-marker
// test and the detail text of a hook event.

#include <optional>
#include <string>
#include <string_view>

namespace overbrow::ReplaySteps {

inline constexpr std::string_view secretRedactedDetail = "(secret redacted)";
inline constexpr std::string_view unparsableDetail =
    "(omitted: this content could not be parsed and safely redacted)";

// A PEM begin line of any kind, or one of three well-known credential prefixes, anywhere in
// the text (case-sensitive).
bool containsSecretMarker(std::string_view text);
// The detail of a hook event: its redacted raw event, or its summary when the payload is
// blank; flattened and cut to 500 scalars. Absent when nothing is left.
std::optional<std::string> redactedDetail(std::string_view summary, std::string_view payload);

} // namespace overbrow::ReplaySteps
