// A file a store could not read is moved out of the way of its next write, once, under a name
// that replaces nothing; a link at the name is left alone.

#include "Overbrow/Foundation/UnreadableFile.h"

#include "Support/TempDir.h"

#include <gtest/gtest.h>

#include <cerrno>

using namespace overbrow;
namespace fs = std::filesystem;

namespace {

const auto at = std::chrono::system_clock::time_point(std::chrono::seconds(1741183629));

// A way cleared with nothing to move.
bool nothingMoved(const std::expected<std::optional<fs::path>, int> &cleared) {
    return cleared && !*cleared;
}

} // namespace

TEST(UnreadableFile, KeepsTheFileAsideOnceBeforeTheNextWrite) {
    testsupport::TempDir dir;
    const fs::path file = dir.write("state.json", "{damaged");
    dir.write("state.json.corrupt-20250305T140709Z", "earlier");

    UnreadableFile unreadable;
    EXPECT_TRUE(nothingMoved(unreadable.clearTheWay(file, at))); // nothing found
    EXPECT_EQ(testsupport::readFile(file), "{damaged");

    unreadable.found();
    const auto kept = unreadable.clearTheWay(file, at);
    ASSERT_TRUE(kept && *kept);
    EXPECT_EQ(**kept, dir / "state.json.corrupt-20250305T140709Z-2");
    EXPECT_EQ(testsupport::readFile(dir / "state.json.corrupt-20250305T140709Z-2"), "{damaged");
    EXPECT_EQ(testsupport::readFile(dir / "state.json.corrupt-20250305T140709Z"), "earlier");
    EXPECT_FALSE(fs::exists(file));
    EXPECT_FALSE(unreadable.isPending());

    // The new file written after it is never moved again.
    dir.write("state.json", "{}");
    EXPECT_TRUE(nothingMoved(unreadable.clearTheWay(file, at)));
    EXPECT_EQ(testsupport::readFile(file), "{}");
}

TEST(UnreadableFile, ALinkIsNeverMovedAndAFileGoneMeanwhileNeedsNothing) {
    testsupport::TempDir dir;
    const fs::path target = dir.write("elsewhere.json", "{damaged");
    fs::create_symlink(target, dir / "state.json");
    UnreadableFile linked;
    linked.found();
    const auto refused = linked.clearTheWay(dir / "state.json", at);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), ELOOP);
    EXPECT_TRUE(linked.isPending());
    EXPECT_TRUE(fs::is_symlink(dir / "state.json"));
    EXPECT_EQ(testsupport::readFile(target), "{damaged");

    UnreadableFile gone;
    gone.found();
    EXPECT_TRUE(nothingMoved(gone.clearTheWay(dir / "missing.json", at)));
    EXPECT_FALSE(gone.isPending());
}
