/*
 * Gives store tests repeatable input, such as times and feed rows independent of the local clock,
 * and reads back the modes and lines of files. The time zone guard changes state of the whole
 * process, so guards must end in reverse order.
 */
#include "Stores/StoresTestSupport.h"

#include "Support/TempDir.h"

#include <QUuid>

#include <cstdlib>
#include <ctime>
#include <sstream>

#include <sys/stat.h>

namespace storestest {

// A failed lstat gives 0, the same as a file with no permissions. A regular file stored as 0100600
// gives 0600.
unsigned mode(const std::filesystem::path &path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0)
        return 0;
    return st.st_mode & 07777;
}

// A final newline adds no empty element: "a\n\nb\n" gives "a", "" and "b".
std::vector<std::string> lines(const std::filesystem::path &file) {
    std::istringstream in(testsupport::readFile(file));
    std::vector<std::string> out;
    for (std::string line; std::getline(in, line);)
        out.push_back(line);
    return out;
}

overbrow::IntakeTime utc(int year, int month, int day, int hour, int minute, int second,
                         int millisecond) {
    using namespace std::chrono;
    // sys_days counts from the Unix epoch in UTC, so TZ has no effect here.
    const sys_days date =
        year_month_day{std::chrono::year(year), std::chrono::month(month), std::chrono::day(day)};
    return time_point_cast<overbrow::IntakeTime::duration>(
        date + hours(hour) + minutes(minute) + seconds(second) + milliseconds(millisecond));
}

overbrow::HookFeedEntry feedRow(tarnwick::HookEventKind kind, overbrow::IntakeTime at,
                                std::string summary, std::string payload) {
    overbrow::HookFeedEntry row;
    // A fresh id keeps two rows with equal arguments distinct.
    row.id = QUuid::createUuid();
    row.timestamp = at;
    row.agent = "claude-code";
    row.pid = 4242;
    row.tty = "ttys001";
    row.kind = kind;
    row.toolName = "Bash";
    row.summary = std::move(summary);
    row.payloadJSON = std::move(payload);
    row.sessionID = "s-1";
    row.cwd = "/work/project";
    return row;
}

TimeZone::TimeZone(const char *zone) {
    if (const char *current = std::getenv("TZ")) {
        had_ = true;
        // Copied, because setenv may invalidate the string getenv returned. had_ keeps an unset TZ
        // apart from an empty one.
        saved_ = current;
    }
    ::setenv("TZ", zone, 1);
    ::tzset();
}

TimeZone::~TimeZone() {
    if (had_)
        ::setenv("TZ", saved_.c_str(), 1);
    else
        ::unsetenv("TZ");
    ::tzset();
}

} // namespace storestest
