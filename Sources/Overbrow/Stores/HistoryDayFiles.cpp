/*
 * Turns moments into local day names and works on a folder that holds one JSON Lines file per day.
 * readDays takes a list of day names such as retainedDays gives, and prune computes that list
 * itself to decide which files stay. Reading and appending go through StoreFiles, while prune
 * lists and unlinks by direct POSIX calls. Nothing is kept between calls: the zone and the folder
 * are looked at afresh each time.
 */
#include "Overbrow/Stores/HistoryDayFiles.h"

#include "Overbrow/Stores/StoreFiles.h"

#include "TarnwickProtocol/Core/ISO8601.h"
#include "TarnwickProtocol/Core/UnicodeText.h"

#include <QChar>
#include <QDate>
#include <QString>

#include <algorithm>
#include <cerrno>
#include <ctime>

#include <dirent.h>
#include <unistd.h>

namespace overbrow::HistoryDayFiles {

namespace {

// localtime_r need not reread the zone setting by itself, so tzset runs first and a zone changed
// while the program runs takes effect.
std::tm localCalendar(IntakeTime time) {
    ::tzset();
    // Floors so that a moment before 1970 with a fraction falls to the earlier second: -0.5 s
    // becomes -1, not 0.
    const std::time_t seconds =
        std::chrono::system_clock::to_time_t(std::chrono::floor<std::chrono::seconds>(time));
    std::tm local{};
    ::localtime_r(&seconds, &local);
    return local;
}

std::string dayOf(const QDate &date) {
    char text[16];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", date.year(), date.month(), date.day());
    return text;
}

} // namespace

std::vector<std::string> retainedDays(int days, IntakeTime now) {
    std::vector<std::string> stems;
    if (days < 1)
        return stems;
    const std::tm local = localCalendar(now);
    const QDate today(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
    // Steps by calendar date, not by 24 hours, so a day of 23 or 25 hours is neither skipped nor
    // doubled. Three days from 2024-03-01 give 2024-03-01, 2024-02-29 and 2024-02-28, reversed
    // below.
    for (int i = 0; i < days; ++i) {
        const QDate date = today.addDays(-i);
        if (date.isValid())
            stems.push_back(dayOf(date));
    }
    std::reverse(stems.begin(), stems.end());
    return stems;
}

std::string dayString(IntakeTime time) {
    const std::tm local = localCalendar(time);
    return dayOf(QDate(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday));
}

bool isValidDay(std::string_view stem) {
    const std::vector<char32_t> scalars = tarnwick::text::scalars(stem);
    if (scalars.size() != 10)
        return false;
    for (std::size_t i = 0; i < scalars.size(); ++i) {
        if (i == 4 || i == 7) {
            if (scalars[i] != U'-')
                return false;
        } else if (!QChar::isNumber(static_cast<char32_t>(scalars[i]))) {
            return false;
        }
    }
    return true;
}

std::string timeText(IntakeTime time) {
    return tarnwick::iso8601::format(time, 3);
}

std::optional<IntakeTime> readTime(std::string_view text) {
    const auto parsed = tarnwick::iso8601::parse(text, tarnwick::iso8601::Fraction::required);
    if (!parsed)
        return std::nullopt;
    return std::chrono::time_point_cast<IntakeTime::duration>(*parsed);
}

tarnwick::HookEventKind kindFromName(std::string_view name) {
    for (const auto kind : tarnwick::allCases<tarnwick::HookEventKind>())
        if (kind != tarnwick::HookEventKind::other && tarnwick::tarnwickName(kind) == name)
            return kind;
    return tarnwick::HookEventKind::other;
}

std::expected<void, std::string> append(std::string_view bytes, const std::filesystem::path &file) {
    if (const auto made = StoreFiles::makeFolders(file.parent_path()); !made)
        return std::unexpected(made.error().description);
    if (const auto appended = StoreFiles::appendPrivate(file, bytes); !appended)
        return std::unexpected(appended.error().description);
    return {};
}

void readDays(const std::filesystem::path &folder, const std::vector<std::string> &days,
              const std::optional<std::set<std::string>> &withheld,
              const std::function<void(std::string_view line)> &line) {
    // No set is not the same as an empty set: the first stops all reading, the second withholds
    // nothing.
    if (!withheld)
        return;
    for (const std::string &day : days) {
        const std::string name = day + ".jsonl";
        if (withheld->contains(name))
            continue;
        const auto bytes = StoreFiles::readWhole(folder / name, StoreFiles::Links::refuse);
        if (!bytes)
            continue;
        // The views handed out point into this repaired copy, which ends with the day's turn, so
        // `line` must copy what it wants to keep.
        const std::string text = tarnwick::text::repairUTF8(*bytes);
        std::size_t start = 0;
        while (start < text.size()) {
            std::size_t end = text.find('\n', start);
            if (end == std::string::npos)
                end = text.size();
            // "a", an empty line and "b" hand over "a" and "b"; a last line without a line feed
            // still counts.
            if (end > start)
                line(std::string_view(text.data() + start, end - start));
            start = end + 1;
        }
    }
}

std::vector<std::string> prune(const std::filesystem::path &folder, int days, IntakeTime now,
                               std::string_view failurePrefix,
                               std::optional<std::string> &lastError) {
    const std::vector<std::string> kept = retainedDays(days, now);
    std::vector<std::string> names;
    // Gathers the names before removing, so the folder does not change under readdir. A folder
    // that does not open gives no names, and nothing is removed or reported.
    if (DIR *dir = ::opendir(folder.c_str())) {
        while (const dirent *item = ::readdir(dir)) {
            const std::string_view name = item->d_name;
            if (name != "." && name != "..")
                names.emplace_back(name);
        }
        ::closedir(dir);
    }
    // readdir has no fixed order; sorting makes the failure left in lastError the last one by
    // name.
    std::sort(names.begin(), names.end());
    std::vector<std::string> removed;
    for (const std::string &name : names) {
        if (!name.ends_with(".jsonl"))
            continue;
        const std::string stem = name.substr(0, name.size() - 6);
        if (!isValidDay(stem) || std::find(kept.begin(), kept.end(), stem) != kept.end())
            continue;
        if (::unlink((folder / name).c_str()) == 0) {
            removed.push_back(stem);
        } else {
            // Saved at once, since building the strings below may change errno.
            const int error = errno;
            lastError =
                std::string(failurePrefix) + name + ": " +
                StoreFiles::FileError::of(error, "cannot remove", folder / name).description;
        }
    }
    std::sort(removed.begin(), removed.end());
    return removed;
}

} // namespace overbrow::HistoryDayFiles
