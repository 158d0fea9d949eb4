// One reading of this machine's agent sessions over a large generated home: 400 Claude Code
// projects of 25 transcripts each, 20,000 Codex session files in date folders and 300 Grok
// summaries. The device watch makes such a reading every 15 seconds.

#include "Overbrow/Workspace/TarnwickDeviceSessions.h"

#include <benchmark/benchmark.h>

#include <QDateTime>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

// Owns a temporary home folder: the constructor writes all the files, the destructor removes them.
// Ages are counted back from one stored time, which the readers also get as now.
class GeneratedHome {
public:
    GeneratedHome() {
        std::string templ = (fs::temp_directory_path() / "overbrow-bench-XXXXXX").string();
        // mkdtemp replaces the six X's in place, so it needs a writable buffer, and root_ may be
        // taken from it only afterwards.
        if (!::mkdtemp(templ.data()))
            std::abort();
        root_ = templ;
        now_ = QDateTime::currentSecsSinceEpoch();

        // Turns the root into a project folder prefix: /tmp/overbrow-bench-Ab12Cd gives
        // -tmp-overbrow-bench-Ab12Cd. The cast keeps isalnum defined for bytes above 127.
        std::string key = root_.string();
        for (char &c : key)
            if (!std::isalnum(static_cast<unsigned char>(c)))
                c = '-';
        for (int p = 0; p < 400; ++p) {
            const fs::path project =
                root_ / ".claude/projects" / (key + "-code-project" + std::to_string(p));
            // Each transcript gets an age of its own in 7-second steps, from 0 to 9,999 * 7 =
            // 69,993 seconds, about 19 hours.
            for (int t = 0; t < 25; ++t)
                touch(project /
                          ("transcript-" + std::to_string(p) + "-" + std::to_string(t) + ".jsonl"),
                      (p * 25 + t) * 7);
        }
        for (int f = 0; f < 20000; ++f) {
            // A hundred files share a day folder and 28 days make a month, so every date exists.
            // File 12345 has day 123, hence month 123 / 28 + 1 = 05 and folder 123 % 28 + 1 = 12.
            const int day = f / 100;
            const std::string month = std::to_string(day / 28 + 1);
            const fs::path folder = root_ / ".codex/sessions/2026" /
                                    (month.size() < 2 ? "0" + month : month) /
                                    std::to_string(day % 28 + 1);
            touch(folder / ("rollout-" + std::to_string(f) + ".jsonl"), f * 3);
        }
        for (int g = 0; g < 300; ++g) {
            const fs::path file =
                root_ / ".grok/sessions" / ("grok-" + std::to_string(g)) / "summary.json";
            // An output stream creates no folders, so the parent must exist first.
            fs::create_directories(file.parent_path());
            // Here the age is in the text, one minute more per session, and the file's own time
            // stays that of its writing.
            std::ofstream(file) << R"({"generated_title":"Session )" << g
                                << R"(","last_active_at":")"
                                << QDateTime::fromSecsSinceEpoch(now_ - g * 60, Qt::UTC)
                                       .toString("yyyy-MM-dd'T'HH:mm:ss.zzz'Z'")
                                       .toStdString()
                                << R"("})";
        }
    }
    ~GeneratedHome() {
        // With an error code remove_all reports failure without throwing out of the destructor.
        std::error_code ec;
        fs::remove_all(root_, ec);
    }

    QString home() const { return QString::fromStdString(root_.string()); }
    QDateTime now() const { return QDateTime::fromSecsSinceEpoch(now_, Qt::UTC); }

private:
    void touch(const fs::path &path, qint64 age) {
        fs::create_directories(path.parent_path());
        // The temporary stream closes at the end of this statement; a later write would overwrite
        // the modification time set below.
        std::ofstream(path) << "{}\n";
        struct timespec times[2];
        times[0].tv_sec = times[1].tv_sec = now_ - age;
        times[0].tv_nsec = times[1].tv_nsec = 0;
        ::utimensat(AT_FDCWD, path.c_str(), times, 0);
    }

    fs::path root_;
    qint64 now_;
};

GeneratedHome &generatedHome() {
    // Built on the first call, before any timed loop, then shared, so the 30,300 files are written
    // once per process.
    static GeneratedHome home;
    return home;
}

void BM_DeviceSessionsLoad(benchmark::State &state) {
    const GeneratedHome &home = generatedHome();
    const QSet<QString> running{"claude", "codex", "grok", "opencode"};
    std::size_t found = 0;
    for (auto _ : state) {
        const auto sessions =
            overbrow::TarnwickDeviceSessions::load(home.home(), home.now(), running);
        found = static_cast<std::size_t>(sessions.size());
        benchmark::DoNotOptimize(sessions);
    }
    // The count from the last iteration, set outside the timed loop.
    state.counters["sessions"] = static_cast<double>(found);
}
// Real time also counts waits for the disk, which CPU time would miss.
BENCHMARK(BM_DeviceSessionsLoad)
    ->Name("TarnwickDeviceSessions.load")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The share of each reader in one load.
void BM_Reader(benchmark::State &state, int which) {
    namespace DS = overbrow::TarnwickDeviceSessions;
    const GeneratedHome &home = generatedHome();
    for (auto _ : state) {
        QList<overbrow::TarnwickObservedSession> s;
        if (which == 0)
            s = DS::claudeSessions(home.home(), home.now());
        else if (which == 1)
            s = DS::codexSessions(home.home(), home.now());
        else
            s = DS::grokSessions(home.home(), home.now());
        benchmark::DoNotOptimize(s);
    }
}
// The last argument picks the reader in BM_Reader.
BENCHMARK_CAPTURE(BM_Reader, claudeSessions, 0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_Reader, codexSessions, 1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_Reader, grokSessions, 2)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
