/*
 * Supplies the power, brightness and volume levels. The first two are read from sysfs on each
 * call, on the caller's thread; the volume comes from a cache, because getting it means running
 * pactl. A volume request starts a run on a pool thread when one is due and returns what the last
 * finished run left; the run stores its level, then posts the waiting callbacks to the application
 * object's thread. One mutex guards the state that callers and the pool thread share.
 */
#include "Overbrow/Platform/SystemReadings.h"

#include "Overbrow/Foundation/CommandRunner.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QMutex>
#include <QRegularExpression>
#include <QThreadPool>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <vector>

namespace overbrow {

namespace {

// None means the file could not be opened; an empty file gives an empty string. Trimming drops the
// newline that sysfs puts after a value.
std::optional<QString> readText(const QString &path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return QString::fromUtf8(file.read(4096)).trimmed();
}

std::optional<qint64> readInteger(const QString &path) {
    const std::optional<QString> text = readText(path);
    if (!text)
        return std::nullopt;
    bool ok = false;
    const qint64 value = text->toLongLong(&ok);
    return ok ? std::optional(value) : std::nullopt;
}

// Reads the sysfs levels directly and the volume from a cache that a pool thread refreshes.
class LinuxReadings : public SystemReadings {
public:
    QList<QVariantMap> powerSources() override { return PowerSupplies::descriptions(); }
    std::optional<double> displayBrightness() override { return Backlight::level(); }
    std::optional<double> outputVolume() override {
        QMutexLocker lock(&mutex_);
        // The refresh started here only shows up in a later call: this one returns the previous
        // level, or none before the first read has finished.
        refreshIfDue();
        return volume_;
    }
    bool afterFirstVolumeRead(std::function<void()> then) override {
        QMutexLocker lock(&mutex_);
        if (read_ || !QCoreApplication::instance())
            return false;
        // With read_ still false, either a read is running or this call starts the first one, so
        // the callback queued next is certain to be picked up: the pool thread empties the list
        // under the same lock that sets read_.
        refreshIfDue();
        waiting_.push_back(std::move(then));
        return true;
    }

private:
    // Starts a background read when none runs and the cache is two seconds old; the mutex is held.
    void refreshIfDue() {
        const auto now = std::chrono::steady_clock::now();
        if (running_ || (refreshedAt_ && now - *refreshedAt_ < std::chrono::seconds(2)))
            return;
        running_ = true;
        // The two seconds count from the start of a read: one begun at 0 s that takes 0.5 s lets
        // the next begin at 2 s. A failed read counts too, and replaces the old level with none.
        refreshedAt_ = now;
        const QString path = qEnvironmentVariable("PATH");
        QThreadPool::globalInstance()->start([this, path] {
            // Runs without the mutex, so callers of outputVolume() are not held up while pactl
            // runs.
            const std::optional<double> level = OutputVolume::read(path);
            std::vector<std::function<void()>> waiting;
            {
                QMutexLocker inner(&mutex_);
                volume_ = level;
                running_ = false;
                read_ = true;
                waiting.swap(waiting_);
            }
            for (std::function<void()> &then : waiting)
                QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(then),
                                          Qt::QueuedConnection);
        });
    }

    QMutex mutex_;
    std::optional<double> volume_;
    std::optional<std::chrono::steady_clock::time_point> refreshedAt_;
    bool running_ = false;
    bool read_ = false;
    std::vector<std::function<void()>> waiting_;
};

std::shared_ptr<SystemReadings> &installed() {
    static std::shared_ptr<SystemReadings> readings;
    return readings;
}

} // namespace

SystemReadings &SystemReadings::current() {
    // Made once and never destroyed: a refresh may still be running at exit.
    static SystemReadings *linux = new LinuxReadings;
    if (installed())
        return *installed();
    return *linux;
}

// Gives up this holder's share of the earlier readings, so a reference taken from current() stays
// valid only while someone else still owns them.
void SystemReadings::install(std::shared_ptr<SystemReadings> readings) {
    installed() = std::move(readings);
}

namespace PowerSupplies {

namespace {

// One sysfs entry's charge as a pair of counters in the unit the entry reports.
struct Counters {
    enum class Unit { energy, charge, percent } unit;
    qint64 now = 0;
    qint64 full = 0;
};

// Tries the energy pair, then the charge pair, then the plain percentage. A pair counts only if
// both files give a number, since one counter alone makes no fraction.
std::optional<Counters> counters(const QString &base) {
    const auto pair = [&](const char *now, const char *full) -> std::optional<Counters> {
        const std::optional<qint64> n = readInteger(base + QLatin1String(now));
        const std::optional<qint64> f = readInteger(base + QLatin1String(full));
        if (!n || !f)
            return std::nullopt;
        return Counters{Counters::Unit::energy, *n, *f};
    };
    if (std::optional<Counters> energy = pair("energy_now", "energy_full"))
        return energy;
    if (std::optional<Counters> charge = pair("charge_now", "charge_full")) {
        // The helper labels every pair as energy; without this line a charge battery would be
        // added to an energy battery as if they shared a unit.
        charge->unit = Counters::Unit::charge;
        return charge;
    }
    if (const std::optional<qint64> percent = readInteger(base + QStringLiteral("capacity")))
        return Counters{Counters::Unit::percent, *percent, 100};
    return std::nullopt;
}

// The machine's batteries as one, as the power manager reports a laptop with two: the energy
// left over the energy when full. Where their units differ the mean of their fractions is what
// is left.
Counters combined(const QList<Counters> &batteries) {
    // Percentages fail this test even among themselves, since they say nothing of the batteries'
    // sizes. The list must not be empty: front() and the mean below need an entry.
    const bool sameUnit =
        std::all_of(batteries.begin(), batteries.end(), [&](const Counters &battery) {
            return battery.unit == batteries.front().unit &&
                   battery.unit != Counters::Unit::percent;
        });
    if (sameUnit) {
        Counters sum{batteries.front().unit};
        for (const Counters &battery : batteries) {
            // 30 of 50 and 20 of 40 make 50 of 90, so the larger battery weighs more.
            sum.now += battery.now;
            sum.full += battery.full;
        }
        return sum;
    }
    double fractions = 0;
    for (const Counters &battery : batteries)
        fractions += battery.full > 0 ? double(battery.now) / double(battery.full) : 0.0;
    // Half full and 80% full give (0.5 + 0.8) / 2 * 100 = 65 of 100. A battery without a positive
    // full counter adds 0 but still counts in the divisor.
    return {Counters::Unit::percent, qint64(std::lround(fractions / batteries.size() * 100)), 100};
}

} // namespace

QList<QVariantMap> descriptions(const QString &root) {
    QList<QVariantMap> list;
    // Where the internal batteries' combined entry goes, with what they report.
    std::optional<qsizetype> internalAt;
    QList<Counters> internalCounters;
    std::optional<bool> internalCharging;
    const QDir dir(root);
    const QStringList names =
        dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::System, QDir::Name);
    for (const QString &name : names) {
        const QString base = dir.filePath(name) + QLatin1Char('/');
        const std::optional<QString> type = readText(base + QStringLiteral("type"));
        const std::optional<QString> scope = readText(base + QStringLiteral("scope"));
        // A battery without a scope file counts as internal.
        const bool internal = type && *type == QLatin1String("Battery") &&
                              scope.value_or(QString()) != QLatin1String("Device");
        const std::optional<Counters> charge = counters(base);
        const std::optional<QString> status = readText(base + QStringLiteral("status"));
        if (internal) {
            // Later entries are appended behind this index, so it stays right. For a mains
            // adapter, an internal battery and a mouse in that order it is 1; the mouse sits at 1
            // until the combined entry is inserted there and moves it to 2.
            if (!internalAt)
                internalAt = list.size();
            if (charge)
                internalCounters.append(*charge);
            // Stays none until some internal battery reports a status, so "Is Charging" is then
            // left out rather than given as false.
            if (status)
                internalCharging =
                    internalCharging.value_or(false) || *status == QLatin1String("Charging");
            continue;
        }
        QVariantMap entry;
        if (type)
            entry.insert(QStringLiteral("Type"), *type);
        if (charge) {
            entry.insert(QStringLiteral("Current Capacity"), charge->now);
            entry.insert(QStringLiteral("Max Capacity"), charge->full);
        }
        if (status)
            entry.insert(QStringLiteral("Is Charging"), *status == QLatin1String("Charging"));
        if (!entry.isEmpty())
            list.append(entry);
    }
    if (internalAt) {
        QVariantMap entry{{QStringLiteral("Type"), QStringLiteral("InternalBattery")}};
        if (!internalCounters.isEmpty()) {
            const Counters total = combined(internalCounters);
            entry.insert(QStringLiteral("Current Capacity"), total.now);
            entry.insert(QStringLiteral("Max Capacity"), total.full);
        }
        if (internalCharging)
            entry.insert(QStringLiteral("Is Charging"), *internalCharging);
        list.insert(*internalAt, entry);
    }
    return list;
}

} // namespace PowerSupplies

namespace Backlight {

std::optional<double> level(const QString &root) {
    const QDir dir(root);
    for (const QString &name :
         dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::System, QDir::Name)) {
        const QString base = dir.filePath(name) + QLatin1Char('/');
        const std::optional<qint64> max = readInteger(base + QStringLiteral("max_brightness"));
        const std::optional<qint64> value = readInteger(base + QStringLiteral("brightness"));
        // A device with an unreadable value or a maximum of 0 is passed over and the search goes
        // on to the next name.
        if (max && value && *max > 0)
            return double(*value) / double(*max);
    }
    return std::nullopt;
}

} // namespace Backlight

namespace OutputVolume {

std::optional<double> parse(const QString &pactlOutput) {
    // "Volume: front-left: 32768 /  50% / -18.06 dB,   front-right: ..."
    static const QRegularExpression channel(
        QStringLiteral("(?:^|[,\\s])[A-Za-z0-9-]+:\\s*([0-9]+)\\s*/\\s*[0-9]+%"));
    const qsizetype start = pactlOutput.indexOf(QLatin1String("Volume:"));
    if (start < 0)
        return std::nullopt;
    const qsizetype end = pactlOutput.indexOf(QLatin1Char('\n'), start);
    // The 7 is the length of "Volume:". Stopping at the newline keeps later lines out of the mean;
    // without one, -1 takes all the rest.
    const QString line = pactlOutput.mid(start + 7, end < 0 ? -1 : end - start - 7);
    double sum = 0;
    int count = 0;
    auto it = channel.globalMatch(line);
    while (it.hasNext()) {
        bool ok = false;
        const double raw = it.next().captured(1).toDouble(&ok);
        if (!ok || !std::isfinite(raw))
            continue;
        sum += raw;
        ++count;
    }
    if (count == 0)
        return std::nullopt;
    // Channels at 32768 and 65536 average 49152, which gives 0.75; an amplified 98304 would give
    // 1.5 and is cut to 1.
    return std::min(1.0, sum / count / 65536.0);
}

std::optional<double> read(const QString &searchPath) {
    const std::optional<QString> pactl =
        CommandRunner::executableNamed(QStringLiteral("pactl"), searchPath);
    if (!pactl)
        return std::nullopt;
    Environment env = currentEnvironment();
    // The parser looks for the English word "Volume:", which a translated pactl would not print.
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
    RunnerTimings timings;
    timings.grace = std::chrono::milliseconds(500);
    const TarnwickCommandResult result = CommandRunner::blockingRun(
        *pactl, {QStringLiteral("get-sink-volume"), QStringLiteral("@DEFAULT_SINK@")}, env, 2,
        timings);
    if (result.timedOut || result.exitCode != 0)
        return std::nullopt;
    return parse(result.standardOutput);
}

} // namespace OutputVolume

} // namespace overbrow
