/*
 * Re-seals the rows of approvals.jsonl into the hash chain in the same folder. Rows are parsed,
 * sorted oldest first and appended one by one, except those whose request key hash the chain
 * already holds, which makes repeated runs harmless to the chain. The receipts file is moved aside
 * only if there was no chain at the start and nothing failed; otherwise it stays and is read again
 * on the next run.
 */
#include "Overbrow/Stores/ReceiptsMigration.h"

#include "Overbrow/Intake/ApprovalReceipt.h"
#include "Overbrow/Stores/LedgerChainWriter.h"
#include "Overbrow/Stores/ReceiptsStore.h"
#include "Overbrow/Stores/StoreFiles.h"

#include "TarnwickProtocol/Core/UnicodeText.h"

#include <algorithm>
#include <unordered_set>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace overbrow::ReceiptsMigration {

namespace {

// Each non-empty line counts as read, even one that does not parse and is dropped. Two lines of
// which one is broken give rowsRead 2 and one row, so the report's other counts can add up to less
// than rowsRead.
std::vector<ApprovalReceipt> readRows(const std::string &text, std::int64_t &rowsRead) {
    std::vector<ApprovalReceipt> rows;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        const std::string_view line(text.data() + start, end - start);
        start = end + 1;
        if (line.empty())
            continue;
        ++rowsRead;
        if (const auto value = tarnwick::JSONValue::parse(line))
            if (auto row = ApprovalReceipt::fromJSON(*value))
                rows.push_back(std::move(*row));
    }
    return rows;
}

// Whether the folder held a chain already, and the request key hashes of that chain.
bool knownChain(const std::filesystem::path &directory,
                std::unordered_set<std::string> &requestKeys) {
    // With the error code, a folder that cannot be opened gives an empty listing instead of an
    // exception, and then counts as having no chain.
    std::error_code error;
    bool hasChain = false;
    for (const auto &item : std::filesystem::directory_iterator(directory, error))
        if (tarnwick::parseLedgerFileName(item.path().filename().string()))
            hasChain = true;
    if (error || !hasChain)
        return false;
    // The file names alone settle whether there is a chain; the entries only supply hashes, and
    // those without one are passed over.
    for (const auto &entry : tarnwick::LedgerChainStore::load(directory).entries)
        if (entry.requestKeyHash)
            requestKeys.insert(*entry.requestKeyHash);
    return true;
}

// Colons are dropped to keep the file name plain: 12:30:05 becomes 123005.
std::string archiveStamp(std::chrono::system_clock::time_point now) {
    std::string stamp = ApprovalReceiptRow::timeText(now);
    std::erase(stamp, ':');
    return stamp;
}

// Owner-only, on the archive itself: a receipts file that was a link leaves the file it
// points to as it was.
void restrictToOwner(const std::filesystem::path &archive) {
    // O_NOFOLLOW makes the open fail on a link, and O_NONBLOCK keeps it from waiting on a pipe.
    // Check and mode change both go through the descriptor, so they concern the same file.
    const int fd = ::open(archive.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return;
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode))
        ::fchmod(fd, 0600);
    ::close(fd);
}

} // namespace

ReceiptsMigrationReport migrateIfNeeded(const std::filesystem::path &directory,
                                        std::chrono::system_clock::time_point now) {
    const std::filesystem::path file = directory / "approvals.jsonl";
    ReceiptsMigrationReport report;
    struct stat st {};
    if (::stat(file.c_str(), &st) != 0)
        return ReceiptsMigrationReport::notNeeded();
    report.legacyFileFound = true;

    const auto bytes = StoreFiles::readWhole(file, StoreFiles::Links::follow);
    // One invalid byte sequence stops the whole run, so no row is sealed with text that differs
    // from the file.
    if (!bytes || !tarnwick::text::isValidUTF8(*bytes)) {
        report.error = "approvals.jsonl could not be read (kept in place)";
        return report;
    }
    auto rows = readRows(*bytes, report.rowsRead);
    // Oldest first by the timestamp text itself; equal texts keep their file order.
    std::stable_sort(rows.begin(), rows.end(),
                     [](const ApprovalReceipt &a, const ApprovalReceipt &b) {
                         return a.timestamp < b.timestamp;
                     });

    std::unordered_set<std::string> chained;
    // Must be asked before the appends below, which themselves add to the chain in this folder.
    const bool hadChain = knownChain(directory, chained);

    LedgerChainWriter writer(directory, tarnwick::LedgerStoreLimits::standard);
    for (const ApprovalReceipt &row : rows) {
        const tarnwick::LedgerChainEntry entry = row.chainEntry();
        // The dereference relies on chainEntry filling in the hash for every receipt.
        if (chained.contains(*entry.requestKeyHash)) {
            ++report.alreadyChained;
            continue;
        }
        const auto outcome = writer.append(entry, now);
        if (!outcome) {
            // Only the first failure is kept for the report, but the loop goes on, so one bad row
            // does not hold back the later ones.
            if (!report.error)
                report.error =
                    "re-seal failed for request " + row.id + ": " + outcome.error().description();
            continue;
        }
        // The set of known hashes is not extended in the loop, so a request repeated within the
        // file is left to the writer to report as a duplicate.
        if (outcome->kind == tarnwick::ChainAppendOutcome::Kind::duplicateRequest)
            ++report.alreadyChained;
        else
            ++report.resealed;
    }

    if (hadChain || report.error)
        return report;

    std::filesystem::path archive = directory / std::string(archivedName);
    std::error_code exists;
    // The status of the name itself is asked, so even a dangling link counts as taken and leads to
    // the stamped name.
    if (std::filesystem::exists(std::filesystem::symlink_status(archive, exists)))
        archive = directory / (std::string(archivedName) + "-" + archiveStamp(now));
    // The move refuses to replace, which covers a file that appears under the chosen name after
    // the check above.
    if (const auto moved = StoreFiles::moveNoReplace(file, archive); !moved) {
        report.error = "archive failed: " + moved.error().description;
        return report;
    }
    restrictToOwner(archive);
    report.archivedTo = archive.filename().string();
    return report;
}

} // namespace overbrow::ReceiptsMigration
