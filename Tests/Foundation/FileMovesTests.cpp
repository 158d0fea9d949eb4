// Moving a file to a free name: with the system's no-replace rename, and on a file system
// that has none, where the move goes through a hard link.

#include "Overbrow/Foundation/FileMoves.h"

#include "Support/LackingRename.h"
#include "Support/TempDir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <optional>

using namespace overbrow;
namespace fs = std::filesystem;

TEST(FileMoves, MoveToAFreeNameAndNeverReplace) {
    // No error: the system's own rename.
    for (const int lacking : {0, EINVAL, ENOSYS}) {
        SCOPED_TRACE(lacking);
        std::optional<testsupport::LackingRename> standIn;
        if (lacking)
            standIn.emplace(lacking);
        testsupport::TempDir dir;
        const fs::path from = dir.write("queues.json", "old");
        const fs::path taken = dir.write("taken", "kept");

        EXPECT_EQ(FileMoves::moveWithoutReplacing(from, taken), EEXIST);
        EXPECT_EQ(testsupport::readFile(from), "old");
        EXPECT_EQ(testsupport::readFile(taken), "kept");

        EXPECT_EQ(FileMoves::moveWithoutReplacing(from, dir / "aside"), 0);
        EXPECT_FALSE(fs::exists(from));
        EXPECT_EQ(testsupport::readFile(dir / "aside"), "old");

        EXPECT_EQ(FileMoves::moveWithoutReplacing(from, dir / "again"), ENOENT);
        EXPECT_FALSE(fs::exists(dir / "again"));
        if (standIn) {
            EXPECT_EQ(standIn->calls(), 3);
        }
    }
}

TEST(FileMoves, AnotherFailureOfTheRenameIsReportedAsItIs) {
    testsupport::LackingRename standIn(EACCES);
    testsupport::TempDir dir;
    const fs::path from = dir.write("queues.json", "old");
    EXPECT_EQ(FileMoves::moveWithoutReplacing(from, dir / "aside"), EACCES);
    EXPECT_EQ(testsupport::readFile(from), "old");
    EXPECT_FALSE(fs::exists(dir / "aside"));
}
