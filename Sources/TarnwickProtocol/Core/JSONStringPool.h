#pragma once

// The buffers of long strings that JSON values held, kept on each thread for the strings of
// the next documents it reads. Documents are read and dropped one after another (hook frames,
// ledger lines, replies), and their strings are mostly of like sizes, so a buffer is handed
// from one document to the next instead of going through the allocator twice.

#include <cstddef>
#include <string>
#include <string_view>

namespace tarnwick::detail {

class StringPool;

// This thread's pool, made on first use; null once the thread is shutting down.
StringPool *stringPool();

// Puts the buffer of a string that holds one (longer than the in-place room) into the pool,
// if there is room for it there; the string is left empty, or as it was.
void recycleString(StringPool *pool, std::string &s) noexcept;

// Constructs at `into` (raw storage) a string holding `text`, with a pooled buffer when one
// of a fitting size is at hand.
void constructString(StringPool *pool, void *into, std::string_view text);

} // namespace tarnwick::detail
