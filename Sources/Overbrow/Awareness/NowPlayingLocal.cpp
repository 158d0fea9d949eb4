/*
 * Keeps at most one track in a shared centre. Publishing an equal track, or clearing an empty
 * centre, signals nothing; otherwise the track changes before the signal, so slots read the new
 * value.
 */
#include "Overbrow/Awareness/NowPlayingLocal.h"

namespace overbrow {

NowPlayingCenter &NowPlayingCenter::shared() {
    static NowPlayingCenter *center = new NowPlayingCenter;
    return *center;
}

NowPlayingCenter::NowPlayingCenter(QObject *parent) : QObject(parent) {}

void NowPlayingCenter::publish(const NowPlayingReading &reading) {
    if (track_ == reading)
        return;
    track_ = reading;
    emit trackChanged();
}

void NowPlayingCenter::clear() {
    if (!track_)
        return;
    track_.reset();
    emit trackChanged();
}

} // namespace overbrow
