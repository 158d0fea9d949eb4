#pragma once

#include "Overbrow/Work/WorkRoute.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <chrono>
#include <optional>

namespace overbrow {

class TarnwickViewerStore;
struct WorkBoard;

// The one shared state of the Work area: sample flag, route, open dialog, notice, subject and
// the sample handoff step. Lives on the GUI thread.
class WorkUI : public QObject {
    Q_OBJECT
public:
    // Made on first use with the sample flag of this process and the default route.
    static WorkUI &shared();

    explicit WorkUI(bool isSample, std::optional<WorkRoute> route = std::nullopt,
                    QObject *parent = nullptr);

    // Sample mode: an argument that is exactly "--sample", or TARNWICK_SAMPLE exactly "1".
    static bool sampleModeRule(const QStringList &arguments,
                               const std::optional<QByteArray> &sampleVariable);
    static bool processIsSample();
    static WorkRoute defaultRoute(bool isSample);

    bool isSample() const { return isSample_; }

    const WorkRoute &route() const { return route_; }
    void setRoute(const WorkRoute &route);

    const std::optional<WorkSheet> &sheet() const { return sheet_; }
    void setSheet(std::optional<WorkSheet> sheet);

    const std::optional<QString> &notice() const { return notice_; }
    void setNotice(std::optional<QString> notice);

    const std::optional<QString> &subjectID() const { return subjectID_; }
    void setSubjectID(std::optional<QString> id);

    bool sampleHandoff() const { return sampleHandoff_; }
    void setSampleHandoff(bool on);

    // Shows "Sample data: " and the text as the notice, and clears it after the clearing delay
    // unless it was replaced or cleared meanwhile.
    void sampleOnly(const QString &text);
    // How long a sample-only notice stays; tests shorten it.
    void setNoticeClearDelay(std::chrono::milliseconds delay) { noticeClearDelay_ = delay; }

    // The board of the current workspace: the sample board in sample mode, otherwise built
    // afresh from the store.
    WorkBoard board(const TarnwickViewerStore &store) const;

signals:
    void routeChanged();
    // Every assignment of the route, also of an equal one: the user has moved.
    void routeAssigned();
    void sheetChanged();
    void noticeChanged();
    void subjectIDChanged();
    void sampleHandoffChanged();

private:
    const bool isSample_;
    WorkRoute route_;
    std::optional<WorkSheet> sheet_;
    std::optional<QString> notice_;
    std::optional<QString> subjectID_;
    bool sampleHandoff_ = false;
    std::chrono::milliseconds noticeClearDelay_{3000};
};

} // namespace overbrow
