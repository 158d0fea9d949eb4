#pragma once

// The Connections page: whether each provider's API key is stored (never the key), the hook
// sink's state, where the policy comes from, and that there are no packs. Keys and policy are
// read each time the page appears; the sink line follows the feed.

#include "Overbrow/Desktop/DesktopStores.h"
#include "Overbrow/Desktop/ProviderStatusModel.h"

#include <QStringList>
#include <QWidget>

#include <vector>

class QLabel;

namespace overbrow {

class LedgerContentSlot;
struct HookSinkState;

class ConnectionsStatusPage : public QWidget {
    Q_OBJECT
public:
    explicit ConnectionsStatusPage(const DesktopStores &stores, QWidget *parent = nullptr);

    const std::vector<ProviderStatusModel::Status> &statuses() const { return statuses_; }
    const QStringList &policyLines() const { return policyLines_; }
    void reload();

    // "listening on ~/…", "FAILED: …", "off", "stopped".
    static QString sinkLine(const HookSinkState &state, const QString &shortSocketPath);

protected:
    void showEvent(QShowEvent *event) override;

private:
    QWidget *keys();
    QWidget *policy();
    void showSink();

    DesktopStores stores_;
    std::vector<ProviderStatusModel::Status> statuses_;
    QStringList policyLines_;
    LedgerContentSlot *keys_ = nullptr;
    LedgerContentSlot *policy_ = nullptr;
    QLabel *sink_ = nullptr;
};

} // namespace overbrow
