#include "Overbrow/Platform/SystemReadings.h"

#include "Overbrow/Foundation/CommandRunner.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QMutex>
#include <QRegularExpression>
#include <QThreadPool>

#include <chrono>
#include <cmath>

namespace overbrow {

namespace {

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
        const auto now = std::chrono::steady_clock::now();
        if (!running_ && (!refreshedAt_ || now - *refreshedAt_ >= std::chrono::seconds(2))) {
            running_ = true;
            refreshedAt_ = now;
            const QString path = qEnvironmentVariable("PATH");
            QThreadPool::globalInstance()->start([this, path] {
                const std::optional<double> level = OutputVolume::read(path);
                QMutexLocker inner(&mutex_);
                volume_ = level;
                running_ = false;
            });
        }
        return volume_;
    }

private:
    QMutex mutex_;
    std::optional<double> volume_;
    std::optional<std::chrono::steady_clock::time_point> refreshedAt_;
    bool running_ = false;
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

void SystemReadings::install(std::shared_ptr<SystemReadings> readings) {
    installed() = std::move(readings);
}

namespace PowerSupplies {

QList<QVariantMap> descriptions(const QString &root) {
    QList<QVariantMap> list;
    const QDir dir(root);
    const QStringList names =
        dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::System, QDir::Name);
    for (const QString &name : names) {
        const QString base = dir.filePath(name) + QLatin1Char('/');
        QVariantMap entry;
        const std::optional<QString> type = readText(base + QStringLiteral("type"));
        const std::optional<QString> scope = readText(base + QStringLiteral("scope"));
        if (type) {
            const bool internal = *type == QLatin1String("Battery") &&
                                  scope.value_or(QString()) != QLatin1String("Device");
            entry.insert(QStringLiteral("Type"),
                         internal ? QStringLiteral("InternalBattery") : *type);
        }
        std::optional<qint64> now = readInteger(base + QStringLiteral("energy_now"));
        std::optional<qint64> full = readInteger(base + QStringLiteral("energy_full"));
        if (!now || !full) {
            now = readInteger(base + QStringLiteral("charge_now"));
            full = readInteger(base + QStringLiteral("charge_full"));
        }
        if (!now || !full) {
            now = readInteger(base + QStringLiteral("capacity"));
            full = now ? std::optional<qint64>(100) : std::nullopt;
        }
        if (now && full) {
            entry.insert(QStringLiteral("Current Capacity"), *now);
            entry.insert(QStringLiteral("Max Capacity"), *full);
        }
        if (const std::optional<QString> status = readText(base + QStringLiteral("status")))
            entry.insert(QStringLiteral("Is Charging"), *status == QLatin1String("Charging"));
        if (!entry.isEmpty())
            list.append(entry);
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
    return std::min(1.0, sum / count / 65536.0);
}

std::optional<double> read(const QString &searchPath) {
    const std::optional<QString> pactl =
        CommandRunner::executableNamed(QStringLiteral("pactl"), searchPath);
    if (!pactl)
        return std::nullopt;
    Environment env = currentEnvironment();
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
