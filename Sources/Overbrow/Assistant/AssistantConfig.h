#pragma once

#include "Overbrow/Assistant/AssistantProviderID.h"

#include <QString>

namespace overbrow {

// The choice in force for one provider.
struct AssistantConfig {
    AssistantProviderID providerID = AssistantProviderID::openai;
    QString model;
    QString baseURL;

    bool operator==(const AssistantConfig &) const = default;
};

} // namespace overbrow
