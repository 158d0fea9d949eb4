#pragma once

// The geometry of the replay track, as pure functions: where the markers of the rows stand on
// a track of a width, where the playhead stands, and which marker a point along the track hits.

#include <optional>
#include <vector>

namespace overbrow::ReplayTrackModel {

// Inset of the first and last marker from the track's ends.
inline constexpr double inset = 8;
// The narrowest track that shows markers.
inline constexpr double minimumWidth = 16;
// How far from a marker's centre a point still hits it (the bound included).
inline constexpr double hitRadius = 14;
inline constexpr double height = 22;

// No centres for no rows or a track narrower than 16 (or not a number); one row at the
// middle; otherwise evenly from 8 to width − 8.
std::vector<double> markerCenters(int count, double width);
// The centre of the index's marker, the index bounded to the rows; none when the markers do not
// show.
std::optional<double> playheadX(int index, int count, double width);
// The nearest marker within the hit radius, the lower index on a tie; none when none is close.
std::optional<int> index(double x, int count, double width);

} // namespace overbrow::ReplayTrackModel
