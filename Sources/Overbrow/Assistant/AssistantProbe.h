#pragma once

// Whether a provider answers with the given settings: its model list where it has one, else a
// one-word completion. A probe never fails: its result says what happened.

#include "Overbrow/Assistant/AssistantConfig.h"
#include "Overbrow/Assistant/AssistantProviderError.h"

#include <QByteArray>
#include <QCoroTask>
#include <QString>
#include <QStringList>

#include <expected>
#include <functional>
#include <memory>

namespace overbrow {

class AssistantKeyStoring;
class AssistantTransport;
struct AssistantProvider;

enum class AssistantProbeMethod { listModels, minimalCompletion };

struct AssistantProbeResult {
    bool ok = false;
    AssistantProbeMethod method = AssistantProbeMethod::listModels;
    QString detail;
    bool operator==(const AssistantProbeResult &) const = default;
};

namespace AssistantProbe {

AssistantProbeMethod method(const AssistantProvider &provider);

// One request through the transport; the detail names the models found, the round trip, or
// the failure's text.
QCoro::Task<AssistantProbeResult> probe(AssistantProvider provider, QString model, QString baseURL,
                                        QString key, std::shared_ptr<AssistantTransport> transport);

// The probe of a config found ready, with the key read from the key store at the press: not
// ok with the missing-key text (and no request) when the store has none. `started` runs once
// the key is in hand, just before the request goes.
QCoro::Task<AssistantProbeResult> probeWithStoredKey(AssistantProviderID provider,
                                                     AssistantConfig config,
                                                     std::shared_ptr<AssistantKeyStoring> keyStore,
                                                     std::shared_ptr<AssistantTransport> transport,
                                                     std::function<void()> started);

// The "id" of every element of "data" that has a string one, sorted by code point.
std::expected<QStringList, AssistantProviderError> parseModelList(const QByteArray &body);

} // namespace AssistantProbe

} // namespace overbrow
