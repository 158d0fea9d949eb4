#pragma once

// The Sessions page: the agent sessions of the last seven days of local hook history, one row
// each, live while the hook feed's ring still holds it and past otherwise. A snapshot, built
// each time the page appears. A row opens the session in the notch; a link hands over to the
// notch's Replay tab.

#include "Overbrow/Desktop/DesktopStores.h"
#include "Overbrow/Desktop/SessionsPageModel.h"

#include <QList>
#include <QWidget>

#include <vector>

namespace overbrow {

class FlatAgentsRow;
class LedgerContentSlot;
class LookGhostPill;

class SessionsPage : public QWidget {
    Q_OBJECT
public:
    explicit SessionsPage(const DesktopStores &stores, QWidget *parent = nullptr);
    ~SessionsPage() override;

    bool didLoad() const { return didLoad_; }
    const std::vector<SessionsPageModel::Row> &rows() const { return rows_; }
    QList<FlatAgentsRow *> rowViews() const;
    LookGhostPill *replayPill() const { return replay_; }
    // Builds the rows from the history and the feed's ring, as the page does when it appears.
    void reload();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void render();
    QWidget *content();
    void open(const RegistrySession &session);

    DesktopStores stores_;
    std::vector<SessionsPageModel::Row> rows_;
    bool didLoad_ = false;
    LedgerContentSlot *content_ = nullptr;
    LookGhostPill *replay_ = nullptr;
};

} // namespace overbrow
