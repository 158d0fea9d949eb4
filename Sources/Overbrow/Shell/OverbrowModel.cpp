/*
 * Turns the heights the views measure into the open height the panel should have, and passes state
 * between controller and views. Views write measurements through the setters; the controller
 * answers the signals by calling dynamicOpenHeight and sending the result back with setLayout.
 * Writing an equal value emits nothing, so this exchange settles once the measurements stop
 * changing.
 */
#include "Overbrow/Shell/OverbrowModel.h"

#include "Overbrow/Design/NotchChrome.h"

#include <QSet>

#include <algorithm>

namespace overbrow {

namespace {
// The peek height in PanelController.cpp is built from equal constants of its own; keep both pairs
// in step.
constexpr double kBottomInset = 10;
constexpr double kLeastBand = 32;
} // namespace

BrowseStagePresentation BrowseStagePresentation::presentation(bool focusActive) {
    if (focusActive)
        return {0, false, false};
    return {1, true, true};
}

ClosedStripModel::Mode ClosedStripModel::mode(const std::vector<RegistrySession> &sessions,
                                              bool hooksConnected) {
    // Any session makes the strip live, whether or not the hooks are connected.
    if (!sessions.empty()) {
        const auto waiting =
            std::count_if(sessions.begin(), sessions.end(), [](const RegistrySession &s) {
                return s.state == RegistrySession::State::waitingApproval;
            });
        return {Mode::Kind::live, int(sessions.size()), int(waiting)};
    }
    return {hooksConnected ? Mode::Kind::idle : Mode::Kind::firstRun, 0, 0};
}

OverbrowModel::OverbrowModel(QObject *parent) : QObject(parent) {}

// Comparing first also covers empty optionals: clearing one twice emits once. By-value arguments
// are moved into the member; for a const reference std::move yields a copy.
#define OVERBROW_MODEL_SETTER(Setter, member, signal, Type)                                        \
    void OverbrowModel::Setter(Type value) {                                                       \
        if (member == value)                                                                       \
            return;                                                                                \
        member = std::move(value);                                                                 \
        emit signal();                                                                             \
    }

OVERBROW_MODEL_SETTER(setSize, size_, sizeChanged, NotchSize)
OVERBROW_MODEL_SETTER(setActiveTab, activeTab_, activeTabChanged, NotchTab)
OVERBROW_MODEL_SETTER(setPeekMeasure, peekMeasure_, peekMeasureChanged, std::optional<double>)
OVERBROW_MODEL_SETTER(setOpenMeasure, openMeasure_, openMeasureChanged, const OpenContentMeasure &)
OVERBROW_MODEL_SETTER(setDragInFlight, isDragInFlight_, dragInFlightChanged, bool)
OVERBROW_MODEL_SETTER(setSessionDetailOpen, isSessionDetailOpen_, sessionDetailOpenChanged, bool)
OVERBROW_MODEL_SETTER(setFocusMeasure, focusMeasure_, focusMeasureChanged,
                      const OpenContentMeasure &)
OVERBROW_MODEL_SETTER(setActivePeek, activePeek_, activePeekChanged, std::optional<QueuedPeek>)
OVERBROW_MODEL_SETTER(setQueuedPeeks, queuedPeeks_, queuedPeeksChanged, QList<QueuedPeek>)

#undef OVERBROW_MODEL_SETTER

void OverbrowModel::setLayout(const NotchLayout &layout, std::optional<Look::Animation> animation) {
    // An equal layout leaves here with its animation unused, so layoutAnimation() still belongs to
    // the last real change.
    if (layout_ == layout)
        return;
    layout_ = layout;
    layoutAnimation_ = std::move(animation);
    emit layoutChanged();
}

// Works out a wanted height, then limits it. In awareness mode a page of 300 under a notch 24 high
// wants 300 + 32 + 10 = 342. A missing or non-positive page height gives no answer, so the caller
// keeps what it has.
std::optional<double> OverbrowModel::dynamicOpenHeight(double cap) const {
    double wanted = 0;
    double floor = 0;
    if (contentMode == NotchContentMode::awareness) {
        const auto page = openMeasure_.pageIdealHeight;
        if (!page || *page <= 0)
            return std::nullopt;
        const double band = std::max(layout_.notchRect.height, kLeastBand);
        wanted = *page + band + kBottomInset;
        floor = NotchDimensions::awareness().openHeight;
    } else {
        // An open session detail is sized by its own measure alone, without the fixed chrome or
        // the caught strip.
        if (isSessionDetailOpen_) {
            const auto focus = focusMeasure_.pageIdealHeight;
            if (!focus || *focus <= 0)
                return std::nullopt;
            wanted = *focus;
        } else {
            const auto page = openMeasure_.pageIdealHeight;
            if (!page || *page <= 0)
                return std::nullopt;
            wanted = *page + NotchChrome::openFixedContentHeight +
                     openMeasure_.caughtStripHeight.value_or(0);
        }
        floor = NotchDimensions::recovered().openHeight;
    }
    // The cap is applied before the floor: with a cap of 200, a wanted 500 and a floor of 260 the
    // result is 260. std::clamp would not do, as it requires the floor not to exceed the cap.
    return std::max(std::min(cap, wanted), floor);
}

double OverbrowModel::extraOpenHeight() const {
    return std::max(0.0, layout_.open.height - NotchChrome::openContentBaseHeight);
}

int OverbrowModel::runningSessionCount(const QStringList &approvalAgents,
                                       const QStringList &queuedAgents) {
    // The set drops repeats within a list as well as across both: a, b and b, c give 3.
    QSet<QString> names(approvalAgents.begin(), approvalAgents.end());
    for (const QString &name : queuedAgents)
        names.insert(name);
    return int(names.size());
}

} // namespace overbrow
