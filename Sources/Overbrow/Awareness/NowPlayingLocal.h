#pragma once

// The track playing now, for the closed wing: the one centre that holds it, and the two
// readers, which find none on this system (nothing publishes a track).

#include <QObject>
#include <QString>

#include <optional>

namespace overbrow {

struct NowPlayingReading {
    QString title;
    QString artist;
    bool operator==(const NowPlayingReading &) const = default;
};

namespace NowPlayingLocal {
inline std::optional<NowPlayingReading> current() {
    return std::nullopt;
}
// The texts exactly as given.
inline NowPlayingReading ingest(const QString &title, const QString &artist) {
    return {title, artist};
}
} // namespace NowPlayingLocal

namespace NowPlayingReader {
inline std::optional<NowPlayingReading> current() {
    return std::nullopt;
}
} // namespace NowPlayingReader

class NowPlayingCenter : public QObject {
    Q_OBJECT
public:
    static NowPlayingCenter &shared();
    explicit NowPlayingCenter(QObject *parent = nullptr);

    const std::optional<NowPlayingReading> &track() const { return track_; }
    void publish(const NowPlayingReading &reading);
    void clear();

signals:
    // Emitted after the track changed.
    void trackChanged();

private:
    std::optional<NowPlayingReading> track_;
};

} // namespace overbrow
