#pragma once

#include "TarnwickProtocol/Core/CanonicalJSON.h"

#include <QString>
#include <QUrl>

#include <optional>

namespace overbrow {

// The one sentence the About page shows for the tool's update check, and the release notes
// it may link to.
struct WorkUpdateSummary {
    QString text;
    std::optional<QUrl> notes;
    bool operator==(const WorkUpdateSummary &) const = default;
};

namespace WorkUpdateCheck {

// Reads the JSON object that the tool prints for "update --check".
WorkUpdateSummary summary(const tarnwick::JSONObject &result);

inline const QString failure = QStringLiteral("The update check didn’t finish. Try again later.");

} // namespace WorkUpdateCheck

} // namespace overbrow
