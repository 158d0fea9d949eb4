#pragma once

// The While-I-was-gone page: a few lines on what the agents did over the last seven days of
// local hook history (sessions, tool calls allowed and denied, approvals waiting, follow-ups
// queued), the sessions in three buckets, and the approvals held right now. It reads the
// history each time it appears; the held approvals and follow-ups it follows live. Its one
// control hands over to the notch's Agents tab.

#include "Overbrow/Desktop/DesktopStores.h"
#include "Overbrow/Intake/SessionRegistry.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <string>
#include <vector>

class QVBoxLayout;

namespace overbrow {

class LedgerContentSlot;

class BriefingDigestPage : public QWidget {
    Q_OBJECT
public:
    explicit BriefingDigestPage(const DesktopStores &stores, QWidget *parent = nullptr);
    ~BriefingDigestPage() override;

    bool didLoad() const { return didLoad_; }
    const std::vector<RegistrySession> &sessions() const { return sessions_; }
    // The outcome codes of each session, by the session key's picker key.
    const QHash<QString, std::vector<std::string>> &outcomesBySession() const {
        return outcomesBySession_;
    }
    // Reads the history again, as the page does each time it appears.
    void reload();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void render();
    QWidget *content();
    QWidget *buckets();
    QWidget *pendingApprovalsSection();

    DesktopStores stores_;
    bool didLoad_ = false;
    std::vector<RegistrySession> sessions_;
    QHash<QString, std::vector<std::string>> outcomesBySession_;
    LedgerContentSlot *content_ = nullptr;
};

} // namespace overbrow
