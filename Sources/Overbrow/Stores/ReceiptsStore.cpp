/*
 * Reads the receipts file into a snapshot for display. The text is split into lines, each becomes
 * a row or is counted as malformed, and the rows are then sorted by time and tallied by decision
 * and expiry state. Nothing is written, and an unreadable file gives the same empty snapshot as a
 * missing one.
 */
#include "Overbrow/Stores/ReceiptsStore.h"

#include "Overbrow/Stores/LocalPaths.h"
#include "Overbrow/Stores/StoreFiles.h"

#include "TarnwickProtocol/Core/CanonicalJSON.h"
#include "TarnwickProtocol/Core/UnicodeText.h"

#include <algorithm>

namespace overbrow {

namespace {

std::optional<ApprovalReceiptRow> rowOf(std::string_view line) {
    const auto value = tarnwick::JSONValue::parse(line);
    if (!value || !value->objectValue())
        return std::nullopt;
    ApprovalReceiptRow row;
    // Pairs each key with the field it fills. All of these must be present as strings, or the
    // whole line is malformed.
    const std::pair<std::string_view, std::string *> required[] = {
        {"timestamp", &row.timestamp},
        {"decision", &row.decision},
        {"agent", &row.agent},
        {"summaryDigest", &row.summaryDigest},
        {"expiryState", &row.expiryState},
        {"id", &row.id},
    };
    for (const auto &[key, field] : required) {
        const tarnwick::JSONValue *member = (*value)[key];
        if (!member || !member->stringValue())
            return std::nullopt;
        *field = *member->stringValue();
    }
    // The tool name is optional: a missing or non-string value leaves it unset and keeps the row.
    if (const tarnwick::JSONValue *tool = (*value)["toolName"]; tool && tool->stringValue())
        row.toolName = *tool->stringValue();
    return row;
}

} // namespace

std::optional<IntakeTime> ApprovalReceiptRow::readTime(std::string_view text) {
    return parseReceiptTime(text);
}

std::string ApprovalReceiptRow::timeText(IntakeTime time) {
    return receiptTimeText(time);
}

const ReceiptsStore &ReceiptsStore::defaultStore() {
    static const ReceiptsStore store{LocalPaths::receiptsLedgerURL()};
    return store;
}

ReceiptsSnapshot ReceiptsStore::read() const {
    const auto bytes = StoreFiles::readWhole(url, StoreFiles::Links::follow);
    if (!bytes)
        return ReceiptsSnapshot::empty();
    return parse(*bytes);
}

ReceiptsSnapshot ReceiptsStore::parse(std::string_view bytes) {
    const std::string text = tarnwick::text::repairUTF8(bytes);
    ReceiptsSnapshot snapshot;
    struct Placed {
        ApprovalReceiptRow row;
        std::optional<IntakeTime> date;
    };
    std::vector<Placed> placed;
    std::size_t start = 0;
    // Start may equal the size for one last pass, which yields an empty line and is skipped: "a\n"
    // gives one line, not two.
    while (start <= text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        const std::string_view line(text.data() + start, end - start);
        start = end + 1;
        if (line.empty())
            continue;
        ++snapshot.totalLines;
        auto row = rowOf(line);
        if (!row) {
            ++snapshot.malformedLines;
            continue;
        }
        // The date is taken first because the next line moves the row's strings away.
        auto date = row->date();
        placed.push_back({std::move(*row), date});
    }
    // Readable times newest first; the rest after them. Equal keys keep their file order.
    std::stable_sort(placed.begin(), placed.end(), [](const Placed &a, const Placed &b) {
        if (a.date && b.date)
            return *a.date > *b.date;
        // A dated row goes before an undated one, and two undated rows compare as equal, as a
        // valid ordering needs. An undated row, 10:00 and 11:00 come out as 11:00, 10:00, undated.
        return a.date.has_value() && !b.date.has_value();
    });
    snapshot.rows.reserve(placed.size());
    for (auto &p : placed) {
        // The tally copies its key from the row, so it has to come before the move.
        ++snapshot.counts[ReceiptCountKey{p.row.decision, p.row.expiryState}];
        snapshot.rows.push_back(std::move(p.row));
    }
    return snapshot;
}

} // namespace overbrow
