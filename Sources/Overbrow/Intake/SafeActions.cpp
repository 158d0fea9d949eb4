/*
 * Turns a requested action into an outcome: a preview text, a refusal, or a stored note or fire
 * date. Only a confirmed web address with allowLiveOpen set reaches the opener, and then only over
 * http or https. Keys and scripts are refused whatever the flags say.
 */
#include "Overbrow/Intake/SafeActions.h"

#include <QDesktopServices>

namespace overbrow {

namespace {
constexpr const char *liveOpenRefusal = "live open is not called from tests";

void openIfHTTP(const QUrl &url) {
    const QString scheme = url.scheme().toLower();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
        return;
    // An empty function installed as the opener makes this a no-op; calling it unchecked would
    // throw std::bad_function_call.
    if (const auto &open = SafeActions::liveOpener())
        open(url);
}
} // namespace

// Hands out a reference to one process-wide function, so assigning through it changes what later
// confirmed opens call.
std::function<void(const QUrl &)> &SafeActions::liveOpener() {
    static std::function<void(const QUrl &)> opener = [](const QUrl &url) {
        QDesktopServices::openUrl(url);
    };
    return opener;
}

SafeActions::Outcome SafeActions::perform(const Kind &kind, bool confirm) {
    switch (kind.kind) {
    case Kind::Case::openWeb: {
        const std::string address = kind.url.toString(QUrl::FullyEncoded).toStdString();
        if (!confirm)
            return Outcome::preview(address);
        if (!allowLiveOpen)
            return Outcome::refused(liveOpenRefusal);
        openIfHTTP(kind.url);
        return Outcome::preview(address);
    }
    case Kind::Case::revealFile:
        if (confirm && !allowLiveOpen)
            return Outcome::refused(liveOpenRefusal);
        return Outcome::preview(kind.text);
    case Kind::Case::note:
        notes.push_back(kind.text);
        return Outcome::stored();
    case Kind::Case::timer:
        fireDates.push_back(kind.date);
        return Outcome::stored();
    case Kind::Case::keys:
        return Outcome::refused("keys are not run");
    case Kind::Case::scripts:
        return Outcome::refused("scripts are not run");
    }
    // Reached only by a kind that no case above handles: it is refused, not run.
    return Outcome::refused("scripts are not run");
}

void SafeActions::undo() {
    if (!notes.empty())
        notes.pop_back();
}

} // namespace overbrow
