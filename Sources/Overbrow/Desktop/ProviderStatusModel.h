#pragma once

// The rows of the Models and Connections pages: per assistant provider its configured model
// and base URL, whether a key is stored (never the key) and whether it is ready.

#include "Overbrow/Assistant/AssistantProvider.h"
#include "Overbrow/Assistant/AssistantReadiness.h"

#include <QList>
#include <QString>

#include <vector>

namespace overbrow {

class AssistantConfigStore;
class AssistantKeyStoring;

namespace ProviderStatusModel {

struct Status {
    AssistantProviderID providerID = AssistantProviderID::openai;
    QString displayName;
    QString model;
    QString baseURL;
    bool keyPresent = false;
    AssistantReadiness readiness;

    AssistantProviderID id() const { return providerID; }
    QString stateLine() const { return readiness.message(); }
    bool isReady() const { return readiness.isReady(); }
    bool operator==(const Status &) const = default;
};

// One status per provider, in the order given; reads the stored choices and asks the key
// store only whether a key is there.
std::vector<Status> statuses(const QList<AssistantProvider> &providers,
                             const AssistantConfigStore &configStore,
                             const AssistantKeyStoring &keyStore);

QString keyLine(const Status &status);

} // namespace ProviderStatusModel

} // namespace overbrow
