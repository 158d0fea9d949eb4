/*
 * Checks on real files how AgentSettingsFile reads and replaces settings text. Each test works in
 * its own temporary folder and then looks at the bytes, the mode and the folder's entries. Reading
 * yields no value for anything but valid text in a regular file, and `replaceBytes` reports 0 or
 * an errno value.
 */
#include "Overbrow/Agents/AgentSettingsFile.h"

#include "Support/FifoFeeder.h"
#include "Support/TempDir.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace overbrow;

namespace {
QString q(const std::filesystem::path &p) {
    return QString::fromStdString(p.string());
}
// The mask drops the file type and keeps the permission bits: 0100640 becomes 0640. `info` starts
// zeroed, so a failed stat yields 0.
unsigned modeOf(const std::filesystem::path &p) {
    struct stat info {};
    ::stat(p.c_str(), &info);
    return info.st_mode & 07777;
}
} // namespace

TEST(AgentSettingsFile, ReplaceKeepsModeAndFollowsLinks) {
    testsupport::TempDir dir;
    const auto real = dir.write("real/settings.json", "old");
    ::chmod(real.c_str(), 0640);
    // The é takes two bytes in UTF-8, so the comparison also covers the encoding of the written
    // text.
    ASSERT_TRUE(AgentSettingsFile::replaceText(q(real), "néw"));
    EXPECT_EQ(testsupport::readFile(real), "néw");
    EXPECT_EQ(modeOf(real), 0640u);

    const auto link = dir.path() / "link.json";
    std::filesystem::create_symlink(real, link);
    // Renaming a new file onto the link's own path would turn the link into a plain file and leave
    // the target old, so both are checked.
    ASSERT_TRUE(AgentSettingsFile::replaceText(q(link), "through the link"));
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(testsupport::readFile(real), "through the link");
    EXPECT_EQ(modeOf(real), 0640u);
    // No temporary file is left beside the target.
    EXPECT_EQ(QDir(q(real.parent_path())).entryList(QDir::Files | QDir::Hidden).size(), 1);
}

TEST(AgentSettingsFile, NewFilesArePrivateAndReadingIsStrictUTF8) {
    testsupport::TempDir dir;
    const auto fresh = dir.path() / "fresh.toml";
    ASSERT_TRUE(AgentSettingsFile::replaceText(q(fresh), "a = 1\n"));
    EXPECT_EQ(modeOf(fresh), 0600u);
    EXPECT_EQ(AgentSettingsFile::readText(q(fresh)), QString("a = 1\n"));
    // The byte 0xff never occurs in UTF-8. The whole read is refused; no replacement character is
    // put in its place.
    const auto bad = dir.write("bad.json", std::string("{\"a\":\"\xff\"}"));
    EXPECT_EQ(AgentSettingsFile::readText(q(bad)), std::nullopt);
    EXPECT_EQ(AgentSettingsFile::readText(q(dir.path() / "missing")), std::nullopt);
    // A FIFO is no settings file: nothing waits for its writer (and so reads its text).
    const testsupport::FifoFeeder fifo(dir.path() / ".claude.json", "{}");
    EXPECT_EQ(AgentSettingsFile::readText(q(fifo.path())), std::nullopt);
    // A missing parent folder is not created; the replacement fails.
    EXPECT_FALSE(AgentSettingsFile::replaceText(q(dir.path() / "no-folder" / "x"), "x"));
    EXPECT_FALSE(AgentSettingsFile::replaceText(q(dir.path()), "a folder is not a file"));
}

// A file that changed since it was read, or that appeared since it was found missing, is not
// written over.
TEST(AgentSettingsFile, ReplacingChecksWhatWasRead) {
    testsupport::TempDir dir;
    const auto file = dir.write("settings.json", "theirs now");
    const std::string read = "what we read";
    // The file holds "theirs now" while the caller read "what we read", so the contents differ and
    // the answer is ESTALE.
    EXPECT_EQ(AgentSettingsFile::replaceBytes(
                  file, "ours", {.unchangedFrom = &read, .mustBeNew = false, .mode = std::nullopt}),
              ESTALE);
    // `mustBeNew` refuses any existing file, whatever it contains.
    EXPECT_EQ(AgentSettingsFile::replaceBytes(
                  file, "ours", {.unchangedFrom = nullptr, .mustBeNew = true, .mode = 0700}),
              EEXIST);
    EXPECT_EQ(testsupport::readFile(file), "theirs now");
    const std::string now = "theirs now";
    // The expected bytes match now, so the write goes through, and the given mode 0700 wins over
    // the mode the file had.
    EXPECT_EQ(AgentSettingsFile::replaceBytes(
                  file, "ours", {.unchangedFrom = &now, .mustBeNew = false, .mode = 0700}),
              0);
    EXPECT_EQ(testsupport::readFile(file), "ours");
    EXPECT_EQ(modeOf(file), 0700u);
    // Neither the two refusals nor the success may leave a temporary file behind.
    EXPECT_EQ(QDir(q(dir.path())).entryList(QDir::Files | QDir::Hidden).size(), 1);
}
