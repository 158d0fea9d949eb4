/*
 * Reads a folder of .jsonl ledger files into one report per file and derives totals from those
 * reports. scan picks and orders the files, and parseFile turns each into sorted entries, line
 * counts and a chain status. The summary methods compute their result from the reports at each
 * call and cache nothing, so they follow any change to the files list.
 */
#include "Overbrow/Stores/TarnwickLedgerImporter.h"

#include "Overbrow/Stores/ReceiptsStore.h"
#include "Overbrow/Stores/StoreFiles.h"

#include "TarnwickProtocol/Core/UnicodeText.h"

#include <algorithm>

namespace overbrow {

std::vector<tarnwick::LedgerEntry> TarnwickLedgerImport::entries() const {
    std::vector<tarnwick::LedgerEntry> all;
    for (const auto &file : files)
        all.insert(all.end(), file.entries.begin(), file.entries.end());
    return all;
}

std::int64_t TarnwickLedgerImport::failedLines() const {
    std::int64_t sum = 0;
    for (const auto &file : files)
        sum += file.failedLines;
    return sum;
}

std::int64_t TarnwickLedgerImport::totalLines() const {
    std::int64_t sum = 0;
    for (const auto &file : files)
        sum += file.totalLines;
    return sum;
}

// One broken file decides the result at once. Files without entries are passed over whatever their
// own status, so a folder whose lines all failed to parse counts as empty, not verified.
tarnwick::ChainStatus TarnwickLedgerImport::chainStatus() const {
    bool any = false;
    for (const auto &file : files) {
        if (file.entries.empty())
            continue;
        if (file.chainStatus == tarnwick::ChainStatus::broken)
            return tarnwick::ChainStatus::broken;
        any = true;
    }
    return any ? tarnwick::ChainStatus::verified : tarnwick::ChainStatus::empty;
}

std::optional<LedgerDateRange> TarnwickLedgerImport::dateRange() const {
    const auto all = entries();
    if (all.empty())
        return std::nullopt;
    std::vector<IntakeTime> times;
    // The range is chronological only if every stamp can be read; times gathered before an
    // unreadable one are dropped. The fallback returns the stamps as written, while the normal
    // path formats the times anew.
    for (const auto &entry : all) {
        const auto time = ApprovalReceiptRow::readTime(entry.timestamp);
        if (!time) {
            // One unreadable time: the range is the plain text order of the stamps.
            const auto [low, high] =
                std::minmax_element(all.begin(), all.end(), [](const auto &a, const auto &b) {
                    return a.timestamp < b.timestamp;
                });
            return LedgerDateRange{low->timestamp, high->timestamp};
        }
        times.push_back(*time);
    }
    const auto [low, high] = std::minmax_element(times.begin(), times.end());
    return LedgerDateRange{ApprovalReceiptRow::timeText(*low), ApprovalReceiptRow::timeText(*high)};
}

TarnwickLedgerImport TarnwickLedgerImporter::scan(const std::filesystem::path &directory) const {
    TarnwickLedgerImport result;
    std::error_code error;
    // The error_code overload does not throw: a missing or unreachable folder gives an empty
    // result with directoryFound still false.
    if (!std::filesystem::is_directory(directory, error))
        return result;
    result.directoryFound = true;
    std::vector<std::filesystem::path> files;
    for (auto it = std::filesystem::directory_iterator(directory, error);
         !error && it != std::filesystem::directory_iterator(); it.increment(error))
        if (it->path().extension() == ".jsonl")
            files.push_back(it->path());
    // A listing that fails midway reports no files at all, not a partial set, though
    // directoryFound stays true.
    if (error)
        return result;
    // Directory iteration has no defined order, so sorting makes the reports come out the same way
    // each time.
    std::stable_sort(files.begin(), files.end(), [](const auto &a, const auto &b) {
        return a.filename().string() < b.filename().string();
    });
    for (const auto &file : files)
        result.files.push_back(parseFile(file));
    return result;
}

TarnwickLedgerFileReport TarnwickLedgerImporter::parseFile(const std::filesystem::path &file) {
    TarnwickLedgerFileReport report;
    report.fileName = file.filename().string();
    const auto bytes = StoreFiles::readWhole(file, StoreFiles::Links::follow);
    // A file that cannot be read is treated as empty text, so its report has the name, zero lines
    // and no entries.
    const std::string text = bytes ? tarnwick::text::repairUTF8(*bytes) : std::string();
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        // The last line may lack a line feed. For "a\n\nb" the loop sees "a", skips the blank and
        // takes "b" up to the end, giving totalLines 2; start then becomes 5, past the size of 4,
        // and the loop ends.
        if (end == std::string::npos)
            end = text.size();
        const std::string_view line(text.data() + start, end - start);
        start = end + 1;
        if (line.empty())
            continue;
        ++report.totalLines;
        const auto value = tarnwick::JSONValue::parse(line);
        // Invalid JSON and valid JSON that is no ledger entry both end up as an error here, so one
        // check counts either as a failed line.
        auto entry = value ? tarnwick::LedgerEntry::fromJSON(*value)
                           : std::expected<tarnwick::LedgerEntry, tarnwick::LedgerError>(
                                 std::unexpected(tarnwick::LedgerError::malformedEntry));
        if (!entry) {
            ++report.failedLines;
            continue;
        }
        report.entries.push_back(std::move(*entry));
    }
    // Sorting must come before verifyChain, which is given the entries in sequence order; entries
    // with equal numbers keep their order in the file. Failed lines are not among them.
    std::stable_sort(report.entries.begin(), report.entries.end(),
                     [](const auto &a, const auto &b) { return a.seq < b.seq; });
    report.chainStatus = tarnwick::verifyChain(report.entries);
    return report;
}

} // namespace overbrow
