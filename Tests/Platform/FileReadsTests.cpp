#include "Overbrow/Platform/FileReads.h"

#include "Support/TempDir.h"

#include <gtest/gtest.h>

#include <cerrno>

using namespace overbrow;
namespace fs = std::filesystem;

TEST(FileReads, ACapRefusesALongerFileAndAStartCutsIt) {
    testsupport::TempDir dir;
    const fs::path file = dir.write("ten", "0123456789");
    using FileReads::Links;
    EXPECT_EQ(FileReads::readWhole(file, Links::refuse, 10), "0123456789");
    EXPECT_EQ(FileReads::readWhole(file, Links::refuse, 9), std::unexpected(EFBIG));
    EXPECT_EQ(FileReads::readWhole(file, Links::refuse), "0123456789");
    EXPECT_EQ(FileReads::readStart(file, Links::refuse, 4), "0123");
    EXPECT_EQ(FileReads::readStart(file, Links::refuse, 40), "0123456789");
    EXPECT_EQ(FileReads::reason(EFBIG, Links::follow), "too large to read");

    // A file of a huge length is refused by its size, before anything is read.
    const fs::path sparse = dir.write("sparse", "");
    fs::resize_file(sparse, 64ull << 30);
    EXPECT_EQ(FileReads::readWhole(sparse, Links::refuse, 1 << 20), std::unexpected(EFBIG));

    // A device through a link is no regular file, whatever the cap.
    fs::create_symlink("/dev/zero", dir / "zero");
    EXPECT_EQ(FileReads::readStart(dir / "zero", Links::follow, 16), std::unexpected(EINVAL));
    EXPECT_EQ(FileReads::readStart(dir / "zero", Links::refuse, 16), std::unexpected(ELOOP));
}
