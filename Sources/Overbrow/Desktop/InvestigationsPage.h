#pragma once

// The Investigations destination of the desktop main window: a read-only view of the
// investigations that the ledger viewer holds, and of one at a time with its findings (and
// their evidence), decisions and lessons. It reads when it first appears, on Refresh, when an
// investigation is opened and when the window's page route names one; nothing polls. It
// decides and writes nothing.

#include "Overbrow/LedgerViewer/LedgerViewerError.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>

namespace overbrow {

class InvestigationsController;
class LedgerContentSlot;
class LookGhostPill;
class PageRouteBinding;
struct InvestigationDetail;
struct LedgerFinding;

class InvestigationsPage : public QWidget {
    Q_OBJECT
public:
    using MakeController = std::function<std::shared_ptr<InvestigationsController>()>;

    static inline const QString footnote =
        QStringLiteral("Read-only. Reads happen when this page appears, on Refresh and when you "
                       "open an investigation \u2014 nothing polls. Decisions and lessons are "
                       "decided on the Needs-you surface, not here.");

    // The page handles the window's pending route and sets it back to none. Its controller is
    // made when the page is first shown: by `makeController`, else over the viewer that the
    // environment names then.
    explicit InvestigationsPage(PageRouteBinding &route, MakeController makeController = {},
                                QWidget *parent = nullptr);
    ~InvestigationsPage() override;

    // None until the page was first shown.
    InvestigationsController *controller() const { return controller_.get(); }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void applyRoute();
    void render();
    QWidget *listContent();
    QWidget *detailContent();
    QWidget *detailBody(const InvestigationDetail &detail, const QStringList &expanded);
    QWidget *findings(const InvestigationDetail &detail, const QStringList &expanded);
    QWidget *evidence(const LedgerFinding &finding);
    QWidget *decisions(const InvestigationDetail &detail);
    QWidget *lessons(const InvestigationDetail &detail);
    QWidget *failure(LedgerViewerError reason);

    QPointer<PageRouteBinding> route_;
    MakeController makeController_;
    std::shared_ptr<InvestigationsController> controller_;
    LookGhostPill *back_ = nullptr;
    LookGhostPill *refresh_ = nullptr;
    LedgerContentSlot *content_ = nullptr;
};

} // namespace overbrow
