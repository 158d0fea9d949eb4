/*
 * Derives marker places, the playhead place and hit tests from one list of centres, so drawing and
 * clicking cannot disagree. An empty list means that no markers show, and the other two functions
 * turn it into no value.
 */
#include "Overbrow/Tabs/Focused/ReplayTrackModel.h"

#include <algorithm>
#include <cmath>

namespace overbrow::ReplayTrackModel {

std::vector<double> markerCenters(int count, double width) {
    // The negated comparison also rejects a width that is not a number.
    if (count <= 0 || !(width >= minimumWidth))
        return {};
    if (count == 1)
        return {width / 2};
    std::vector<double> centers;
    centers.reserve(std::size_t(count));
    // Five rows on a width of 116 stand 25 apart: 8, 33, 58, 83 and 108.
    const double step = (width - 2 * inset) / double(count - 1);
    for (int i = 0; i < count; ++i)
        centers.push_back(inset + double(i) * step);
    return centers;
}

std::optional<double> playheadX(int index, int count, double width) {
    if (count <= 0)
        return std::nullopt;
    const std::vector<double> centers = markerCenters(count, width);
    if (int(centers.size()) != count)
        return std::nullopt;
    return centers[std::size_t(std::clamp(index, 0, count - 1))];
}

std::optional<int> index(double x, int count, double width) {
    const std::vector<double> centers = markerCenters(count, width);
    if (count <= 0 || int(centers.size()) != count)
        return std::nullopt;
    std::optional<int> best;
    double bestDistance = 0;
    for (int i = 0; i < count; ++i) {
        const double distance = std::abs(centers[std::size_t(i)] - x);
        // The strict comparison keeps the earlier marker on a tie.
        if (distance <= hitRadius && (!best || distance < bestDistance)) {
            best = i;
            bestDistance = distance;
        }
    }
    return best;
}

} // namespace overbrow::ReplayTrackModel
