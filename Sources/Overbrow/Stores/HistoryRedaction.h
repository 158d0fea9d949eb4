#pragma once

// The gate every text passes before it enters the session history: the secret redactor, the
// removal of private-key material, byte caps with a marker, and for tool input and output a
// deeper path that withholds the content of secret files and the output of secret-printing
// commands, caps sizes and nesting, and prints canonical JSON. Every size is a count of UTF-8
// bytes. All functions are safe on any thread.

#include "TarnwickProtocol/Core/CanonicalJSON.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace overbrow::HistoryRedaction {

inline constexpr std::size_t cacheThreshold = 512;
inline constexpr std::size_t cacheCapacity = 4096;
inline constexpr std::size_t textScanLimit = 262144;
inline constexpr std::size_t eventScanLimit = 16384;
inline constexpr std::size_t largestParsedJSON = 2097152;
inline constexpr int redactionPasses = 4;
inline constexpr std::size_t markerReserve = 48;
inline constexpr std::size_t largestStoredToolJSON = 13312;
inline constexpr std::size_t keyShorteningFrom = 1025;
inline constexpr std::size_t shortenedKeyBytes = 256;
inline constexpr std::size_t keptMembers = 200;
inline constexpr int deepestLevel = 64;
inline constexpr std::size_t keyMaterialRun = 40;
inline constexpr std::int64_t legacyDetailScalars = 500;

inline constexpr std::string_view secretFileNote = "[omitted: secret file content]";
inline constexpr std::string_view secretWriteNote = "[omitted: this command writes a secret file]";
inline constexpr std::string_view keyMaterialNote = "[omitted: possible private key material]";
inline constexpr std::string_view nestedNote = "[omitted: nested too deeply]";
inline constexpr std::string_view unsettledNote = "[omitted: could not be safely redacted]";

// What a tool call's input touches.
struct Touch {
    bool namesSecretFile = false;
    bool writesSecretFile = false;
    bool withholdsOutput = false;

    // Only an object touches anything.
    static Touch of(const tarnwick::JSONValue *input);
    // The input with secret content of its top-level members replaced by notes.
    tarnwick::JSONValue scrubInput(const tarnwick::JSONValue &input) const;

    bool operator==(const Touch &) const = default;
};

// Redacted and cut to about the cap (the marker alone may exceed caps below 48 bytes).
std::string text(std::string_view text, std::size_t limit);
// The input and output of a tool call ready to store, each a JSON text or absent.
std::pair<std::optional<std::string>, std::optional<std::string>>
toolFields(const std::optional<std::string> &input, const std::optional<std::string> &output);
// A raw hook event, redacted for display, as canonical JSON; absent for anything but an
// object of at most 2 MiB.
std::optional<std::string> redactedEvent(std::string_view raw);
// Cleaning of rows stored before the redaction marker existed.
std::optional<std::string> legacyDetail(const std::optional<std::string> &detail);
std::string legacySummary(std::string_view summary);
// Within the cap, or the longest prefix of whole scalars that leaves room for the marker.
std::string truncate(std::string_view text, std::size_t cap);
bool isSecretPath(std::string_view path);

// "[omitted: N bytes, too large to scan]".
std::string tooLargeNote(std::size_t bytes);
bool isTooLargeToScan(std::string_view text);

} // namespace overbrow::HistoryRedaction
