/*
 * Maps the four controls to texts and symbol names, and runs a control's action on shared objects.
 * The symbol table is keyed by the same texts that rawValue returns, so the two must change
 * together. Activation returns nothing; its effects land in the shared centres.
 */
#include "Overbrow/Awareness/EarControls.h"

#include "Overbrow/Awareness/CalendarPeek.h"
#include "Overbrow/Awareness/FocusQuiet.h"
#include "Overbrow/Awareness/WindowStash.h"
#include "Overbrow/Platform/ApplicationInfo.h"
#include "Overbrow/Stores/ClipboardHistoryStore.h"

namespace overbrow::EarControls {

QString rawValue(EarControl control) {
    switch (control) {
    case EarControl::clipboard:
        return QStringLiteral("clipboard");
    case EarControl::calendar:
        return QStringLiteral("calendar");
    case EarControl::focus:
        return QStringLiteral("focus");
    case EarControl::stash:
        return QStringLiteral("stash");
    }
    return {};
}

std::optional<EarControl> fromRawValue(const QString &text) {
    for (EarControl control : allCases)
        if (rawValue(control) == text)
            return control;
    return std::nullopt;
}

const QHash<QString, QString> &symbols() {
    // Built on the first call and kept for the rest of the run, so the returned reference stays
    // usable after the call.
    static const QHash<QString, QString> table{
        {QStringLiteral("clipboard"), QStringLiteral("doc.on.clipboard")},
        {QStringLiteral("calendar"), QStringLiteral("calendar")},
        {QStringLiteral("focus"), QStringLiteral("moon.fill")},
        {QStringLiteral("stash"), QStringLiteral("macwindow")},
    };
    return table;
}

void activate(EarControl control) {
    switch (control) {
    case EarControl::clipboard:
        ClipboardHistoryStore::shared().enablePolling();
        break;
    case EarControl::calendar: {
        // One dictionary decides both kinds, each on its own: with only the calendar text present,
        // the events begin and the reminders are marked unavailable.
        const QVariantMap info = ApplicationInfo::dictionary();
        CalendarPeekCenter &center = CalendarPeekCenter::shared();
        if (CalendarAccessGate::calendarsUsagePresent(info))
            center.beginEvents();
        else
            center.setAccess(CalendarAccess::unavailable);
        if (CalendarAccessGate::remindersUsagePresent(info))
            center.beginReminders();
        else
            center.setReminderAccess(CalendarAccess::unavailable);
        break;
    }
    case EarControl::focus:
        // The centre ignores a state equal to the one it holds, so a second press with the Focus
        // unchanged signals nothing.
        FocusQuietCenter::shared().note(FocusQuiet::current(ApplicationInfo::dictionary()));
        break;
    case EarControl::stash:
        (void)WindowStash::shared().tuckFront();
        break;
    }
}

} // namespace overbrow::EarControls
