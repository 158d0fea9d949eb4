#pragma once

// The notch panel's model: what the panel controller tells the views (the stage and the
// geometry) and what the views tell the controller (the heights they measure). Lives on the
// GUI thread; every published property has a getter and a change signal, emitted after the
// change and only when the value changed.

#include "Overbrow/Design/Look.h"
#include "Overbrow/Design/NotchGeometry.h"
#include "Overbrow/Design/NotchPeek.h"
#include "Overbrow/Design/NotchTab.h"
#include "Overbrow/Intake/SessionRegistry.h"
#include "Overbrow/Shell/NotchContentMode.h"

#include <QList>
#include <QObject>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

namespace overbrow {

// The heights the open content measured, in points.
struct OpenContentMeasure {
    std::optional<double> pageIdealHeight;
    std::optional<double> caughtStripHeight;
    bool operator==(const OpenContentMeasure &) const = default;
};

// How the legacy open panel shows its browsing content while a session detail covers it.
struct BrowseStagePresentation {
    double opacity = 1;
    bool hitTestEnabled = true;
    bool accessibilityVisible = true;
    static BrowseStagePresentation presentation(bool focusActive);
    bool operator==(const BrowseStagePresentation &) const = default;
};

// The summary rule of the legacy closed strip.
struct ClosedStripModel {
    struct Mode {
        enum class Kind { live, firstRun, idle };
        Kind kind = Kind::firstRun;
        int sessions = 0;
        int waiting = 0;
        bool operator==(const Mode &) const = default;
    };
    // Live with the count of sessions and of those waiting for approval; without sessions,
    // idle once the hooks are connected and first-run before.
    static Mode mode(const std::vector<RegistrySession> &sessions, bool hooksConnected);
};

class OverbrowModel : public QObject {
    Q_OBJECT
public:
    explicit OverbrowModel(QObject *parent = nullptr);

    NotchSize size() const { return size_; }
    void setSize(NotchSize size);

    const NotchLayout &layout() const { return layout_; }
    // With no animation the views jump to the new frames; otherwise they move with it.
    void setLayout(const NotchLayout &layout,
                   std::optional<Look::Animation> animation = std::nullopt);
    // The animation of the latest layout change.
    const std::optional<Look::Animation> &layoutAnimation() const { return layoutAnimation_; }

    NotchTab activeTab() const { return activeTab_; }
    void setActiveTab(NotchTab tab);

    // How content asks the panel to close; not published.
    std::function<void()> onEscape;
    // Which content the root view hosts; written once, before the views are built.
    NotchContentMode contentMode = NotchContentMode::legacy;

    const std::optional<double> &peekMeasure() const { return peekMeasure_; }
    void setPeekMeasure(std::optional<double> height);

    const OpenContentMeasure &openMeasure() const { return openMeasure_; }
    void setOpenMeasure(const OpenContentMeasure &measure);

    bool isDragInFlight() const { return isDragInFlight_; }
    void setDragInFlight(bool on);

    bool isSessionDetailOpen() const { return isSessionDetailOpen_; }
    void setSessionDetailOpen(bool on);

    const OpenContentMeasure &focusMeasure() const { return focusMeasure_; }
    void setFocusMeasure(const OpenContentMeasure &measure);

    const std::optional<QueuedPeek> &activePeek() const { return activePeek_; }
    void setActivePeek(std::optional<QueuedPeek> peek);

    const QList<QueuedPeek> &queuedPeeks() const { return queuedPeeks_; }
    void setQueuedPeeks(QList<QueuedPeek> peeks);

    // The open height the measurements call for under the cap, or none while they do not yet
    // decide it. The floor of the content mode's preset wins over a smaller cap.
    std::optional<double> dynamicOpenHeight(double cap) const;
    // The open stage's height beyond the base content height, never negative.
    double extraOpenHeight() const;
    // Distinct names of the two lists together.
    static int runningSessionCount(const QStringList &approvalAgents,
                                   const QStringList &queuedAgents);

signals:
    void sizeChanged();
    void layoutChanged();
    void activeTabChanged();
    void peekMeasureChanged();
    void openMeasureChanged();
    void dragInFlightChanged();
    void sessionDetailOpenChanged();
    void focusMeasureChanged();
    void activePeekChanged();
    void queuedPeeksChanged();

private:
    NotchSize size_ = NotchSize::closed;
    NotchLayout layout_ = NotchLayout::placeholder();
    std::optional<Look::Animation> layoutAnimation_;
    NotchTab activeTab_ = NotchTab::agents;
    std::optional<double> peekMeasure_;
    OpenContentMeasure openMeasure_;
    bool isDragInFlight_ = false;
    bool isSessionDetailOpen_ = false;
    OpenContentMeasure focusMeasure_;
    std::optional<QueuedPeek> activePeek_;
    QList<QueuedPeek> queuedPeeks_;
};

} // namespace overbrow
