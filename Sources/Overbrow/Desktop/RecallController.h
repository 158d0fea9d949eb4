#pragma once

// The read behind the Recall page: one recall read of the ledger viewer per search, into one
// `RecallModel`. A search of nothing but blanks or control characters sends nothing; an
// answer that arrives after a newer search began is dropped. Nothing is cancelled.
//
// The controller is always shared (`make`): each search holds it until its read ends. It
// lives on the GUI thread.

#include "Overbrow/LedgerViewer/LedgerTaskList.h"
#include "Overbrow/LedgerViewer/LedgerViewerClient.h"
#include "Overbrow/LedgerViewer/RecallModel.h"

#include <QObject>
#include <QString>

#include <memory>

namespace overbrow {

class RecallController : public QObject, public std::enable_shared_from_this<RecallController> {
    Q_OBJECT
    struct Made {
        explicit Made() = default;
    };

public:
    // `client` defaults to the viewer as the environment names it now.
    static std::shared_ptr<RecallController>
    make(LedgerViewerClient client = LedgerViewerClient::live());
    RecallController(Made, LedgerViewerClient client);

    const RecallModel &model() const { return model_; }
    // The viewer's base URL, which the failure texts name.
    const QString &base() const { return base_; }

    // Starts a read for the cleaned text, asking for `LedgerViewerClient::recallLimit` hits.
    void search(const QString &text);

signals:
    // Emitted after the model changed (a search began or its answer landed).
    void modelChanged();

private:
    static QCoro::Task<> read(std::shared_ptr<RecallController> self, int read, QString query);

    RecallModel model_;
    QString base_;
    LedgerViewerClient client_;
    LedgerTaskList tasks_;
};

} // namespace overbrow
