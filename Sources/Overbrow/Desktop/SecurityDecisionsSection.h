#pragma once

// The "SECURITY DECISIONS" section of the desktop Inbox: what the companion tool's ledger
// wants from a human (proposed decisions with their review packets and flags, lessons in
// flight) and the operator writes that the user starts from it (approve or retire a decision,
// promote a lesson), each with its reason, its progress and its outcome. Everything goes
// through the section's own needs-you controller. Nothing here answers an agent's tool
// permission.

#include "Overbrow/LedgerViewer/OperatorWrite.h"
#include "Overbrow/Stores/MainRoute.h"

#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QLabel;

namespace overbrow {

class LedgerContentSlot;
class LookGhostPill;
class NeedsYouController;
struct NeedsDecision;
struct NeedsLesson;
struct NeedsPayload;
struct OperatorWriteEntry;
struct ReviewFlag;
struct ReviewVerification;

class SecurityDecisionsSection : public QWidget {
    Q_OBJECT
public:
    using MakeController = std::function<std::shared_ptr<NeedsYouController>()>;
    using NoteNotchReturn = std::function<void(const NotchReturnAim &)>;

    // `route` is the Inbox's decision or lesson route (or none); `onRouteHandled` is called
    // each time the section has handed a route to its controller. The controller is made when
    // the section is first shown: by `makeController`, else over the ledger viewer and the
    // intent bridge that the environment names then. The notch's return aim goes to
    // `noteNotchReturn`, by default the shared notch store's.
    SecurityDecisionsSection(std::optional<MainRoute> route, std::function<void()> onRouteHandled,
                             MakeController makeController = {},
                             NoteNotchReturn noteNotchReturn = {}, QWidget *parent = nullptr);
    ~SecurityDecisionsSection() override;

    // A new present route is handed to the controller at once when the section is shown, else
    // when it is; none does nothing.
    void setRoute(std::optional<MainRoute> route);
    const std::optional<MainRoute> &route() const { return route_; }

    // None until the section was first shown.
    NeedsYouController *controller() const { return controller_.get(); }

    // "Approve decision" followed by the leading hexadecimal digits of the digest (at most 12),
    // or alone when there are none.
    static QString approveControlLabel(const std::optional<QString> &digest);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void handRoute();
    void render();
    QWidget *content();
    QWidget *loaded(const NeedsPayload &payload);
    QWidget *decisions(const NeedsPayload &payload);
    QWidget *decisionDetail(const NeedsDecision &decision, const NeedsPayload &payload);
    QWidget *flagBlock(const ReviewFlag &flag);
    QWidget *lessons(const NeedsPayload &payload);
    QWidget *lessonDetail(const NeedsLesson &lesson, const QString &key);
    QWidget *titleRow(const QString &summary, const QString &key);
    // The open reason flow for the key, else its newest write, else the row's own controls.
    QWidget *writeRow(const QString &key, const std::function<QWidget *()> &controls);
    QWidget *reasonFlow();
    QWidget *entryBlock(const OperatorWriteEntry &entry);
    QWidget *orphanWrites(const NeedsPayload &payload);

    std::optional<MainRoute> route_;
    std::function<void()> onRouteHandled_;
    MakeController makeController_;
    NoteNotchReturn noteNotchReturn_;
    std::shared_ptr<NeedsYouController> controller_;
    LookGhostPill *refresh_ = nullptr;
    QLabel *routeNote_ = nullptr;
    LedgerContentSlot *content_ = nullptr;
    std::optional<OperatorWriteKind> shownFlow_; // the flow of the last render
};

} // namespace overbrow
