/*
 * Turns measured content heights into panel heights, and held requests into the texts and the
 * content that a peek shows. A missing or non-positive measure yields no height, so a caller can
 * tell an unmeasured stage from a small one. No state is kept beyond constant strings built on
 * first use.
 */
#include "Overbrow/Shell/NotchAwareness.h"

#include "Overbrow/Awareness/StatusItemPresentation.h"
#include "Overbrow/Design/NotchGeometry.h"

#include <algorithm>

namespace overbrow {

namespace NotchAwarenessGeometry {

double notchBand(double notchHeight) {
    // A notch height of 0 still gives a band of 32.
    return std::max(notchHeight, minNotchHeight);
}

std::optional<double> peekHeight(std::optional<double> measured, double notchHeight) {
    if (!measured || *measured <= 0)
        return std::nullopt;
    // A notch of 38 with 100 of content gives 38 + 100 + 10 = 148; 400 of content gives 448, cut
    // to 420.
    return std::min(maxPeekHeight, notchBand(notchHeight) + *measured + bottomInset);
}

std::optional<double> openHeight(std::optional<double> measured, double notchHeight, double cap) {
    if (!measured || *measured <= 0)
        return std::nullopt;
    const double wanted = std::min(cap, notchBand(notchHeight) + *measured + bottomInset);
    return std::max(wanted, NotchDimensions::awareness().openHeight);
}

} // namespace NotchAwarenessGeometry

std::optional<QString> NotchAwarenessClosedModel::countText() const {
    if (badgeCount < 1)
        return std::nullopt;
    if (badgeCount > 99)
        return QStringLiteral("99+");
    return QString::number(badgeCount);
}

// The status item speaks the same label.
QString NotchAwarenessClosedModel::accessibilityLabel() const {
    return StatusItemPresentation::accessibilityLabel(badgeCount);
}

NotchAwarenessPeekContent
NotchAwarenessPeekContent::choose(const std::vector<AwarenessHeldRequest> &held,
                                  const QString &statusLabel) {
    if (held.empty())
        return {statusLabel};
    // Three held requests give the first one and a count of 2. The empty case has returned, so the
    // count is at least 0.
    return {Approval{held.front(), int(held.size()) - 1}};
}

namespace AwarenessCopy {

const QString &secondApprovalNeeded() {
    static const QString text = QStringLiteral("Second approval needed — press Allow once again");
    return text;
}

const QString &waitingDistinctReviewer() {
    static const QString text = QStringLiteral("Waiting for a second reviewer…");
    return text;
}

const QString &armedLine(AwarenessArmedState state) {
    // A state other than secondApproval gets the reviewer line.
    return state == AwarenessArmedState::secondApproval ? secondApprovalNeeded()
                                                        : waitingDistinctReviewer();
}

QString moreWaiting(int count) {
    // Zero would take the plural; the peek stack asks only from 1 up.
    if (count == 1)
        return QStringLiteral("1 more request waiting");
    return QString::number(count) + QStringLiteral(" more requests waiting");
}

} // namespace AwarenessCopy

} // namespace overbrow
