#pragma once

// Whether a provider answers with the given settings: its model list where it has one, else a
// one-word completion. A probe never fails: its result says what happened.

#include "Overbrow/Assistant/AssistantProviderError.h"

#include <QByteArray>
#include <QCoroTask>
#include <QString>
#include <QStringList>

#include <expected>
#include <memory>

namespace overbrow {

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

// The "id" of every element of "data" that has a string one, sorted by code point.
std::expected<QStringList, AssistantProviderError> parseModelList(const QByteArray &body);

} // namespace AssistantProbe

} // namespace overbrow
