#pragma once

// What a launch does when the user's application already runs: it hands over which of its
// start-up options are in effect, the running application brings its Work window forward and
// answers with its own, and the launch tells the user on standard error where the two differ
// (such options count only when an application starts) before it ends.

#include "Overbrow/Platform/SingleInstance.h"

#include <QString>
#include <QVariantMap>

#include <optional>

namespace overbrow {

class TarnwickAppDelegate;

namespace SecondLaunch {

// The application options of the table that say whether they are in effect here, by name
// ({"--sample": true}); the application object exists.
QVariantMap optionsInEffect();

// Under this key a launch hands over the launcher's startup id, if it came with one.
inline const QString startupIdKey = QStringLiteral("desktop-startup-id");
// What this launch hands over: its options in effect and the startup id it was started with
// (read before the application object).
QVariantMap launch(const QString &startupId);

// What the launch does with its claim: the text for standard error, and the exit code when it
// ends here (none when it carries on as the user's application).
struct Settled {
    QString err;
    std::optional<int> exitCode;
    bool operator==(const Settled &) const = default;
};
Settled settle(const SingleInstance::Claim &claim, const QVariantMap &launch);
// Claims the instance with this launch and settles the outcome.
Settled claim(SingleInstance &instance, const QVariantMap &launch);

// The running application's side: the Work window comes forward (and ends the launcher's
// feedback for that launch), and the answer is its own options in effect.
QVariantMap reopen(TarnwickAppDelegate &delegate, const QVariantMap &launch);

} // namespace SecondLaunch

} // namespace overbrow
