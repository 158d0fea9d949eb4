#pragma once

#include <QString>

namespace overbrow::TarnwickViewerCopy {

// The words a user is shown for a failure of the workspace service: the service's limit and
// pause messages become short sentences; any other text loses the sentences that speak of the
// command line.
QString display(const QString &failure);

// The notice line above the sessions list when the list could not be read.
QString sessionNotice(const QString &message);

} // namespace overbrow::TarnwickViewerCopy
