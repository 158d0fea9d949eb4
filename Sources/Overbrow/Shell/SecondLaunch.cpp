/*
 * Settles whether a launch carries on or ends after it has tried to claim the single instance. A
 * launch packs its options and startup id into one map and claims with it, and the claim becomes
 * text for standard error and an optional exit code. The running application answers with a map
 * built by the same optionsInEffect(), so settle can compare the two key by key.
 */
#include "Overbrow/Shell/SecondLaunch.h"

#include "Overbrow/Platform/LaunchActivation.h"
#include "Overbrow/Shell/CommandLine.h"
#include "Overbrow/Shell/CommandLineCopy.h"
#include "Overbrow/Shell/ShellTrace.h"
#include "Overbrow/Shell/TarnwickAppDelegate.h"
#include "Overbrow/Shell/TarnwickWindowController.h"

namespace overbrow::SecondLaunch {

// Rows without an inEffect function are left out, so a missing key means "not reported", which
// settle treats differently from false.
QVariantMap optionsInEffect() {
    QVariantMap options;
    for (const CommandLineOption &row : CommandLine::options())
        if (row.role == CommandLineRole::appOption && row.inEffect)
            options.insert(row.name(), row.inEffect());
    return options;
}

QVariantMap launch(const QString &startupId) {
    QVariantMap handed = optionsInEffect();
    if (!startupId.isEmpty())
        handed.insert(startupIdKey, startupId);
    return handed;
}

// No exit code means the launch goes on: silently when it holds the claim, with a message when the
// claim was unavailable. An unanswered claim ends with 1, an answered one with 0.
Settled settle(const SingleInstance::Claim &claim, const QVariantMap &launch) {
    if (std::holds_alternative<SingleInstance::Claimed>(claim))
        return {};
    if (const auto *unavailable = std::get_if<SingleInstance::Unavailable>(&claim))
        return {CommandLineCopy::notTheOnlyOne(unavailable->reason) + QLatin1Char('\n'),
                std::nullopt};
    if (const auto *unanswered = std::get_if<SingleInstance::Unanswered>(&claim))
        return {CommandLineCopy::runningDoesNotAnswer(unanswered->reason) + QLatin1Char('\n'), 1};
    const QVariantMap &running = std::get<SingleInstance::Answered>(claim).answer;
    QString err = CommandLineCopy::alreadyRunning() + QLatin1Char('\n');
    // An option the running application does not report (an older one) is left unsaid.
    for (auto it = launch.cbegin(); it != launch.cend(); ++it) {
        if (it.key() == startupIdKey)
            continue;
        const auto there = running.constFind(it.key());
        // With "--sample" true here and false there, the runningWithout line is added; equal
        // values add nothing.
        if (there == running.cend() || there->toBool() == it->toBool())
            continue;
        err += (there->toBool() ? CommandLineCopy::runningWith(it.key())
                                : CommandLineCopy::runningWithout(it.key())) +
               QLatin1Char('\n');
    }
    return {err, 0};
}

Settled claim(SingleInstance &instance, const QVariantMap &launch) {
    const SingleInstance::Claim claimed = instance.claim(launch);
    if (const auto *holds = std::get_if<SingleInstance::Claimed>(&claimed))
        ShellTrace::note(holds->channel == SingleInstance::Channel::sessionBus
                             ? "instance claimed on the session bus"
                             : "instance claimed in the runtime folder");
    return settle(claimed, launch);
}

QVariantMap reopen(TarnwickAppDelegate &delegate, const QVariantMap &launch) {
    const TarnwickWorkWindow *shown = delegate.window().window();
    delegate.applicationShouldHandleReopen(shown && shown->isVisible());
    const QString startupId = launch.value(startupIdKey).toString();
    // Asked for again because the reopen may have made the window. windowHandle() is null until
    // the native window exists.
    TarnwickWorkWindow *window = delegate.window().window();
    if (!startupId.isEmpty() && window && window->windowHandle())
        LaunchActivation::completeLaunch(*window->windowHandle(), startupId);
    ShellTrace::note("brought forward");
    return optionsInEffect();
}

} // namespace overbrow::SecondLaunch
