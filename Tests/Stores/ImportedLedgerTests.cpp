// The other notch app's ledger folder, read from committed fixture files: which files count,
// how lines are counted, the chain checks and the date range.

#include "Overbrow/Stores/TarnwickLedgerImporter.h"

#include "Support/TempDir.h"

#include <gtest/gtest.h>

#include <fstream>

using namespace overbrow;
using tarnwick::ChainStatus;
namespace fs = std::filesystem;

namespace {
fs::path fixture(const std::string &name) {
    return testsupport::sourceDir() / "Tests/Stores/Fixtures" / name;
}
} // namespace

TEST(TarnwickLedgerImporter, ScansTheLedgerFilesOfAFolder) {
    const TarnwickLedgerImport scan = TarnwickLedgerImporter().scan(fixture("TarnwickNotchLedger"));
    EXPECT_TRUE(scan.directoryFound);
    // Upper-case names sort first; the text file and the capitalised extension are ignored.
    ASSERT_EQ(scan.files.size(), 3u);
    EXPECT_EQ(scan.files[0].fileName, "Alpha.jsonl");
    EXPECT_EQ(scan.files[1].fileName, "beta.jsonl");
    EXPECT_EQ(scan.files[2].fileName, "empty.jsonl");

    // Lines out of order are sorted by sequence number and still verify; a line of spaces
    // counts as a line and as a failure, a blank line as neither.
    const auto &alpha = scan.files[0];
    EXPECT_EQ(alpha.totalLines, 4);
    EXPECT_EQ(alpha.failedLines, 1);
    ASSERT_EQ(alpha.entries.size(), 3u);
    EXPECT_EQ(alpha.entries.front().seq, 1u);
    EXPECT_EQ(alpha.chainStatus, ChainStatus::verified);
    EXPECT_EQ(scan.files[1].failedLines, 1);
    EXPECT_EQ(scan.files[2].chainStatus, ChainStatus::empty);

    EXPECT_EQ(scan.entries().size(), 5u);
    EXPECT_EQ(scan.totalLines(), 7);
    EXPECT_EQ(scan.failedLines(), 2);
    // An empty file among verified ones leaves the whole verified.
    EXPECT_EQ(scan.chainStatus(), ChainStatus::verified);
    // The offset time enters the range as the same instant in UTC.
    EXPECT_EQ(scan.dateRange(),
              (std::optional<LedgerDateRange>({"2025-01-31T21:15:00Z", "2025-02-03T12:00:00Z"})));
}

TEST(TarnwickLedgerImporter, ADuplicateSequenceBreaksTheChain) {
    const auto scan = TarnwickLedgerImporter().scan(fixture("BrokenNotchLedger"));
    ASSERT_EQ(scan.files.size(), 2u);
    EXPECT_EQ(scan.files[1].fileName, "gamma.jsonl");
    EXPECT_EQ(scan.files[1].chainStatus, ChainStatus::broken);
    EXPECT_EQ(scan.chainStatus(), ChainStatus::broken);
}

TEST(TarnwickLedgerImporter, MissingFoldersAndTextualDateRanges) {
    testsupport::TempDir dir;
    const auto missing = TarnwickLedgerImporter().scan(dir / "nowhere");
    EXPECT_FALSE(missing.directoryFound);
    EXPECT_EQ(missing.chainStatus(), ChainStatus::empty);
    EXPECT_FALSE(missing.dateRange());

    // One stamp with a fraction: the range falls back to the plain text order, unchanged.
    const std::string alpha = testsupport::readFile(fixture("TarnwickNotchLedger") / "Alpha.jsonl");
    std::string changed = alpha;
    const std::string stamp = "2025-02-02T08:30:00Z";
    changed.replace(changed.find(stamp), stamp.size(), "2025-02-02T08:30:00.5Z");
    dir.write("a.jsonl", changed);
    const auto scan = TarnwickLedgerImporter().scan(dir.path());
    ASSERT_TRUE(scan.dateRange());
    EXPECT_EQ(scan.dateRange()->latest, "2025-02-02T08:30:00.5Z");
    EXPECT_EQ(scan.dateRange()->earliest, "2025-02-01T09:00:00Z");
}
