#pragma once

// The handoff signing key of this user: the 32 raw bytes of an Ed25519 seed in
// "handoff-signing-key" of the application folder, generated on first use. The file is made
// exclusively, owner-only and never through a link. A file that does not hold exactly one key
// is refused and reported, never replaced: a new key would silently change the identity under
// which the user's packets are signed.

#include "TarnwickProtocol/Handoff/HandoffSigner.h"

#include <expected>
#include <filesystem>
#include <string>

namespace overbrow::HandoffSigningKey {

inline constexpr std::size_t keyBytes = 32;

struct Error {
    enum class Kind {
        unreadable,  // the file exists but cannot be read (a link, a folder, no access)
        wrongLength, // the file holds something other than one key
        unsaved,     // a new key could not be written
    };
    Kind kind = Kind::unreadable;
    std::string message;
    bool operator==(const Error &) const = default;
};

// Reads the key, or makes and stores a new one when there is no file yet.
std::expected<tarnwick::HandoffSigner, Error> loadOrCreate(const std::filesystem::path &file);
// The application folder's key.
std::expected<tarnwick::HandoffSigner, Error> loadOrCreate();

} // namespace overbrow::HandoffSigningKey
