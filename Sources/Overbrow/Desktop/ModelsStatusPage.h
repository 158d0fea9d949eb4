#pragma once

// The Models page: per assistant provider its configured model and base URL and whether it is
// ready, read from the stored choices and the key store's presence answers each time the page
// appears. It sends nothing over the network.

#include "Overbrow/Desktop/DesktopStores.h"
#include "Overbrow/Desktop/ProviderStatusModel.h"

#include <QWidget>

#include <vector>

namespace overbrow {

class LedgerContentSlot;

class ModelsStatusPage : public QWidget {
    Q_OBJECT
public:
    explicit ModelsStatusPage(const DesktopStores &stores, QWidget *parent = nullptr);

    const std::vector<ProviderStatusModel::Status> &statuses() const { return statuses_; }
    void reload();

protected:
    void showEvent(QShowEvent *event) override;

private:
    QWidget *content();

    DesktopStores stores_;
    std::vector<ProviderStatusModel::Status> statuses_;
    LedgerContentSlot *content_ = nullptr;
};

} // namespace overbrow
