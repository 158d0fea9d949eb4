#pragma once

// The part index: a file of the ledger folder that keeps, for the parts that no longer take
// records, what an append needs to know of each (its stamp, last record and request keys), so
// that the first append of a process need not read every part. It is only ever a shortcut: a
// part whose stamp differs from the one indexed, or an index that does not read whole, is read
// from the part itself. Verification never looks at it.

#include "TarnwickProtocol/Ledger/LedgerFiles.h"
#include "TarnwickProtocol/Ledger/LedgerPartReader.h"

#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace tarnwick::ledgerstore {

inline constexpr std::string_view ledgerIndexFile = "ledger-index.bin";

struct IndexedPart {
    std::string name;
    PartDigest digest; // its keys sorted, as adopted from the index
};

// The parts the index names, in its order; nothing when there is no index or it is damaged.
std::vector<IndexedPart> readPartIndex(const Folder &folder);

// Replaces the index with the given parts; a part with a key that is not a digest is left out.
std::error_code
writePartIndex(const Folder &folder,
               const std::vector<std::pair<std::string, const PartDigest *>> &parts);

} // namespace tarnwick::ledgerstore
