#include "Overbrow/Stores/LedgerChainWriter.h"

#include <algorithm>

namespace overbrow {

LedgerChainWriter::LedgerChainWriter(std::filesystem::path directory,
                                     tarnwick::LedgerStoreLimits limits)
    : directory_(std::move(directory)), limits_(limits) {}

std::expected<tarnwick::ChainAppendOutcome, tarnwick::LedgerStoreError>
LedgerChainWriter::append(const tarnwick::LedgerChainEntry &entry,
                          std::chrono::system_clock::time_point now) {
    auto outcome = tarnwick::LedgerChainStore::append(entry, directory_, limits_, now);
    // Read when next asked rather than now: at a full folder a read costs most of a second and
    // about half a gigabyte, and the approval centre appends for every decision without asking.
    if (outcome)
        cache_.reset();
    return outcome;
}

const tarnwick::LoadedChainFiles &LedgerChainWriter::loaded() {
    if (!cache_)
        cache_ = tarnwick::LedgerChainStore::load(directory_);
    return *cache_;
}

bool LedgerChainWriter::containsRequestKeyHash(std::string_view hash) {
    const auto &entries = loaded().entries;
    return std::any_of(entries.begin(), entries.end(), [&](const tarnwick::LedgerChainEntry &e) {
        return e.requestKeyHash && *e.requestKeyHash == hash;
    });
}

tarnwick::ChainFilesReport LedgerChainWriter::verify() const {
    return tarnwick::LedgerChainStore::verify(directory_);
}

} // namespace overbrow
