#pragma once

// The reads behind the investigations page and the link-to-investigation control: the list
// of investigations and the detail of one, from the ledger viewer, into one
// `InvestigationsModel`. A read happens only when a caller asks for one; an answer that
// arrives after a newer read of its kind began is dropped, so the screen never goes back to
// an older answer. Nothing is cancelled, and nothing is written to the ledger.
//
// The controller is always shared (`make`): each read holds it until the read ends, so a
// read that outlives its view still finishes into the model. It lives on the GUI thread.

#include "Overbrow/LedgerViewer/InvestigationsModel.h"
#include "Overbrow/LedgerViewer/LedgerTaskList.h"
#include "Overbrow/LedgerViewer/LedgerViewerClient.h"

#include <QObject>
#include <QString>

#include <memory>

namespace overbrow {

class InvestigationsController : public QObject,
                                 public std::enable_shared_from_this<InvestigationsController> {
    Q_OBJECT
    struct Made {
        explicit Made() = default;
    };

public:
    // `client` defaults to the viewer as the environment names it now; a later change of the
    // environment does not reach this controller.
    static std::shared_ptr<InvestigationsController>
    make(LedgerViewerClient client = LedgerViewerClient::live());
    InvestigationsController(Made, LedgerViewerClient client);

    const InvestigationsModel &model() const { return model_; }
    // The viewer's base URL, which the failure texts name.
    const QString &base() const { return base_; }

    // Starts a read of the list (up to a page of `LedgerViewerClient::listPageLimit`).
    void loadList();
    // Starts a read of one investigation's detail.
    void open(const QString &id);
    // Reads what the screen shows: the open investigation again, else the list.
    void refresh();

    // What the page changes directly: Back, and a finding expanded or collapsed.
    void closeDetail();
    void toggleFinding(const QString &findingId);

signals:
    // Emitted after the model changed (a read began or landed, the detail closed, a finding
    // toggled); the new model is `model()`.
    void modelChanged();

private:
    void publish(const InvestigationsModel &next);
    static QCoro::Task<> readList(std::shared_ptr<InvestigationsController> self, int read);
    static QCoro::Task<> readDetail(std::shared_ptr<InvestigationsController> self, int read,
                                    QString id);

    InvestigationsModel model_;
    QString base_;
    LedgerViewerClient client_;
    LedgerTaskList tasks_;
};

} // namespace overbrow
