/*
 * Tracks one page's read of the waiting decisions and lessons and words what the page shows for
 * dates and failures. begin numbers a read and finish brings that number back with the result; the
 * two meet in `phase` and `counter`, so begin has to come first. The payload lives inside the
 * Loaded phase, which means that starting another read also drops the lists of the previous one.
 */
#include "Overbrow/LedgerViewer/NeedsYouModel.h"

#include "Overbrow/LedgerViewer/LedgerViewerClient.h"

namespace overbrow {

int NeedsYouModel::begin() {
    // The counter is raised before it is stored, so the first read is 1. After a second begin the
    // model waits for 2: finish(1, ...) returns false and changes nothing, while finish(2, ...) is
    // applied.
    phase = Loading{++counter};
    return counter;
}

bool NeedsYouModel::finish(int read, const LedgerResult<NeedsPayload> &result) {
    const auto *loading = std::get_if<Loading>(&phase);
    // A result that was applied has already ended the Loading phase, so a second finish with the
    // same number is turned away too.
    if (!loading || loading->read != read)
        return false;
    // Unreachable is a phase of its own, so a Failed phase set here holds one of the other errors.
    if (result)
        phase = Loaded{read, *result};
    else if (result.error() == LedgerViewerError::unreachable)
        phase = Unreachable{read};
    else
        phase = Failed{read, result.error()};
    return true;
}

bool NeedsYouModel::isLoading() const {
    return std::holds_alternative<Loading>(phase);
}

bool NeedsYouModel::showsEmptyState() const {
    const auto *loaded = std::get_if<Loaded>(&phase);
    // Empty lists count only in a loaded phase; a read still under way or failed must not look
    // like an all-clear.
    return loaded && loaded->payload.decisions.isEmpty() && loaded->payload.lessons.isEmpty();
}

QString NeedsYouModel::compactStamp(const QDateTime &date) {
    static const char *const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    // A time that is not one (a record built without its stamps) has no month to name.
    if (!date.isValid())
        return {};
    // Day and time are both taken from the UTC value: 23:30 on 4 March in a zone two hours behind
    // UTC gives "05 Mar 01:30Z".
    const QDateTime utc = date.toUTC();
    const QDate day = utc.date();
    const QTime time = utc.time();
    return QString::asprintf("%02d %s %02d:%02dZ", day.day(), months[day.month() - 1], time.hour(),
                             time.minute());
}

// Only the unreachable text uses `base`, the address that was tried. The default address in its
// second text can differ from it when the variable is set.
LedgerFailureCopy NeedsYouModel::failureCopy(LedgerViewerError error, const QString &base) {
    switch (error) {
    case LedgerViewerError::unreachable:
        return {QStringLiteral("The ledger viewer isn't reachable at ") + base + u'.',
                QStringLiteral("Start it with `ostrel-app up` (it answers on ") +
                    LedgerViewerClient::defaultBase +
                    QStringLiteral(" unless OSTREL_APP_VIEWER_URL says otherwise), then press "
                                   "Refresh.")};
    case LedgerViewerError::denied:
        return {QStringLiteral("The ledger viewer refused this read."),
                QStringLiteral("Start the viewer from ostrel-app (`ostrel-app up`) and press "
                               "Refresh.")};
    case LedgerViewerError::notFound:
        return {QStringLiteral("The ledger doesn't hold that record."),
                QStringLiteral("It may have been resolved; press Refresh.")};
    case LedgerViewerError::unsupported:
        return {QStringLiteral("This viewer doesn't answer the needs-attention read yet."),
                QStringLiteral("Update ostrel-app so the viewer and this app agree, then press "
                               "Refresh.")};
    case LedgerViewerError::invalid:
        return {QStringLiteral("The ledger returned an unreadable response, so nothing is shown "
                               "rather than a wrong all-clear."),
                QStringLiteral("Nothing was changed by this read; press Refresh to try again.")};
    case LedgerViewerError::service:
        return {QStringLiteral("The ledger viewer reported an error."),
                QStringLiteral("Check the terminal running `ostrel-app up`, then press Refresh.")};
    }
    return {};
}

} // namespace overbrow
