#pragma once

// One entry of the provider catalogue: how its key travels, which wire protocol it speaks,
// and the endpoint and model used when the user stored none.

#include "Overbrow/Assistant/AssistantProviderID.h"

#include "TarnwickProtocol/Core/CanonicalJSON.h"

#include <QString>

#include <expected>

namespace overbrow {

// bearer: "Authorization: Bearer <key>". apiKeyHeader: "x-api-key: <key>" together with
// "anthropic-version".
enum class AssistantAuthShape { bearer, apiKeyHeader };

// openAICompatible: chat completions. anthropicMessages: the Messages protocol.
enum class AssistantCodec { openAICompatible, anthropicMessages };

// Both encode as an object with the case name as its one key and an empty object as its value
// ({"bearer":{}}); nothing stores them. Decoding refuses an object without exactly one key.
tarnwick::JSONValue toJSON(AssistantAuthShape shape);
tarnwick::JSONValue toJSON(AssistantCodec codec);
std::expected<AssistantAuthShape, QString> authShapeFromJSON(const tarnwick::JSONValue &value);
std::expected<AssistantCodec, QString> codecFromJSON(const tarnwick::JSONValue &value);

struct AssistantProvider {
    AssistantProviderID id = AssistantProviderID::openai;
    QString displayName;
    // Empty when the user must supply the endpoint.
    QString defaultBaseURL;
    bool requiresUserBaseURL = false;
    AssistantAuthShape authShape = AssistantAuthShape::bearer;
    AssistantCodec codec = AssistantCodec::openAICompatible;
    // Empty when there is none.
    QString defaultModel;

    bool operator==(const AssistantProvider &) const = default;
};

} // namespace overbrow
