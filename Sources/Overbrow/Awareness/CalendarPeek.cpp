/*
 * Finds the next calendar event and the next incomplete reminder and publishes them with their
 * access states. A connect call checks the usage text, then begin() creates the store on first
 * need and reads the authorization status, asking for access if that is undetermined; once access
 * is allowed, the matching load runs. Events are read in place while reminders arrive through a
 * callback, but both are narrowed to one item by the same filter and sort. The setters emit
 * nothing when the value is unchanged.
 */
#include "Overbrow/Awareness/CalendarPeek.h"

#include "Overbrow/Foundation/Text.h"
#include "Overbrow/Platform/ApplicationInfo.h"
#include "Overbrow/Platform/CalendarStore.h"

#include <QCoreApplication>
#include <QPointer>
#include <QUuid>

#include <algorithm>

namespace overbrow {

namespace CalendarAccessGate {

bool usageString(const QVariantMap &info, const QString &key) {
    // A missing key gives an invalid variant, which fails the type test. A number is refused too,
    // though toString() could turn it into text.
    const QVariant value = info.value(key);
    return value.typeId() == QMetaType::QString && !Text::isBlank(value.toString());
}

bool calendarsUsagePresent(const QVariantMap &info) {
    return usageString(info, QStringLiteral("NSCalendarsUsageDescription"));
}

bool remindersUsagePresent(const QVariantMap &info) {
    return usageString(info, QStringLiteral("NSRemindersUsageDescription"));
}

} // namespace CalendarAccessGate

namespace CalendarPeekModel {

namespace {
template <typename T, typename When>
QList<T> select(QList<T> items, const QDateTime &now, int limit, When when) {
    QList<T> kept;
    for (T &item : items)
        if (!(when(item) < now))
            kept.append(std::move(item));
    std::stable_sort(kept.begin(), kept.end(), [&](const T &a, const T &b) {
        if (when(a) != when(b))
            return when(a) < when(b);
        return a.id < b.id;
    });
    // mid() takes a negative length as "to the end", so without the clamp a limit of -1 would
    // return the whole list rather than nothing.
    return kept.mid(0, std::max(limit, 0));
}
} // namespace

QList<CalendarEventPeek> upcoming(QList<CalendarEventPeek> events, const QDateTime &now,
                                  int limit) {
    return select(std::move(events), now, limit,
                  [](const CalendarEventPeek &e) { return e.startsAt; });
}

QList<ReminderPeek> upcomingReminders(QList<ReminderPeek> reminders, const QDateTime &now,
                                      int limit) {
    return select(std::move(reminders), now, limit, [](const ReminderPeek &r) { return r.due; });
}

Current current() {
    return {};
}

} // namespace CalendarPeekModel

CalendarPeekCenter &CalendarPeekCenter::shared() {
    static CalendarPeekCenter *center = new CalendarPeekCenter;
    return *center;
}

CalendarPeekCenter::CalendarPeekCenter(std::function<std::unique_ptr<CalendarStore>()> makeStore,
                                       QObject *parent)
    : QObject(parent), makeStore_(std::move(makeStore)) {
    if (!makeStore_)
        makeStore_ = [] { return CalendarStore::system(); };
}

CalendarPeekCenter::~CalendarPeekCenter() = default;

void CalendarPeekCenter::setStoreFactory(std::function<std::unique_ptr<CalendarStore>()> make) {
    makeStore_ = make ? std::move(make) : [] { return CalendarStore::system(); };
    // Dropping the old store makes the next store() call use the new factory; a reference taken
    // from store() earlier dangles after this.
    store_.reset();
}

void CalendarPeekCenter::setAccess(CalendarAccess access) {
    if (access == access_)
        return;
    access_ = access;
    emit accessChanged(access);
}

void CalendarPeekCenter::setReminderAccess(CalendarAccess access) {
    if (access == reminderAccess_)
        return;
    reminderAccess_ = access;
    emit reminderAccessChanged(access);
}

void CalendarPeekCenter::setNext(std::optional<CalendarEventPeek> next) {
    if (next == next_)
        return;
    next_ = std::move(next);
    emit nextChanged();
}

void CalendarPeekCenter::setNextReminder(std::optional<ReminderPeek> next) {
    if (next == nextReminder_)
        return;
    nextReminder_ = std::move(next);
    emit nextReminderChanged();
}

CalendarStore &CalendarPeekCenter::store() {
    // Creation waits until here, so making the centre or failing the usage check doesn't create a
    // store. The factory must return a non-null pointer, as it is dereferenced at once.
    if (!store_)
        store_ = makeStore_();
    return *store_;
}

void CalendarPeekCenter::connectEvents(std::optional<bool> usageStringPresent) {
    const bool present = usageStringPresent.value_or(
        CalendarAccessGate::calendarsUsagePresent(ApplicationInfo::dictionary()));
    if (CalendarAccessGate::allow(present))
        beginEvents();
    else
        setAccess(CalendarAccess::unavailable);
}

void CalendarPeekCenter::connectReminders(std::optional<bool> usageStringPresent) {
    const bool present = usageStringPresent.value_or(
        CalendarAccessGate::remindersUsagePresent(ApplicationInfo::dictionary()));
    if (CalendarAccessGate::allow(present))
        beginReminders();
    else
        setReminderAccess(CalendarAccess::unavailable);
}

namespace {
// What a status other than "not determined" gives.
std::optional<CalendarAccess> settled(int status) {
    switch (status) {
    case CalendarStore::fullAccess:
        return CalendarAccess::allowed;
    case CalendarStore::restricted:
    case CalendarStore::denied:
    case CalendarStore::writeOnly:
        return CalendarAccess::denied;
    // Takes every status not named above, so the result holds a value for any input and begin()
    // can dereference it.
    default:
        return CalendarAccess::unavailable;
    }
}
} // namespace

void CalendarPeekCenter::begin(CalendarStore::Entity entity) {
    const bool events = entity == CalendarStore::Entity::events;
    // These helpers capture a bool by value and take the centre as an argument, so copies of them
    // still work when the permission answer comes after begin() has returned.
    const auto setState = [events](CalendarPeekCenter &center, CalendarAccess access) {
        if (events)
            center.setAccess(access);
        else
            center.setReminderAccess(access);
    };
    const auto load = [events](CalendarPeekCenter &center, CalendarStore &store) {
        if (events)
            center.loadUpcomingEvents(store);
        else
            center.loadUpcomingReminders(store);
    };
    CalendarStore &s = store();
    const int status = s.authorizationStatus(entity);
    if (status == CalendarStore::notDetermined) {
        setState(*this, CalendarAccess::notAsked);
        QPointer<CalendarPeekCenter> self(this);
        // The answer may come on any thread; it is taken on the GUI thread, and only while
        // the centre still exists.
        s.requestFullAccess(entity, [self, setState, load](bool granted) {
            // Posted to qApp rather than to the centre, which may already be gone when the answer
            // arrives. Queuing also means that an answer given at once on the GUI thread is
            // handled later, from the event loop.
            QMetaObject::invokeMethod(
                qApp,
                [self, granted, setState, load] {
                    if (!self)
                        return;
                    setState(*self, granted ? CalendarAccess::allowed : CalendarAccess::denied);
                    // The store is looked up again because setStoreFactory() may have dropped the
                    // one that was asked; with no store the access is still published but nothing
                    // loads.
                    if (granted && self->store_)
                        load(*self, *self->store_);
                },
                Qt::QueuedConnection);
        });
        return;
    }
    const CalendarAccess access = *settled(status);
    setState(*this, access);
    if (access == CalendarAccess::allowed)
        load(*this, s);
}

void CalendarPeekCenter::beginEvents() {
    begin(CalendarStore::Entity::events);
}

void CalendarPeekCenter::beginReminders() {
    begin(CalendarStore::Entity::reminders);
}

void CalendarPeekCenter::loadUpcomingEvents(CalendarStore &store) {
    // One instant serves as the start of the window, the fallback start date and the limit of the
    // filter. An event without a start date thus counts as starting now and passes the filter.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    QList<CalendarEventPeek> peeks;
    for (const CalendarStore::Event &event : store.events(now, now.addSecs(windowSeconds))) {
        // An event without an identifier gets a fresh UUID on each load, so it compares unequal to
        // the one held before and nextChanged() is emitted again.
        peeks.append({event.identifier.value_or(
                          QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper()),
                      event.title.value_or(QString()), event.startDate.value_or(now)});
    }
    const QList<CalendarEventPeek> chosen = CalendarPeekModel::upcoming(peeks, now, 1);
    setNext(chosen.isEmpty() ? std::nullopt : std::optional(chosen.first()));
}

void CalendarPeekCenter::loadUpcomingReminders(CalendarStore &store) {
    QPointer<CalendarPeekCenter> self(this);
    store.incompleteReminders(
        QDateTime::currentDateTimeUtc(), [self](QList<CalendarStore::Reminder> list) {
            QList<ReminderPeek> peeks;
            for (const CalendarStore::Reminder &reminder : list) {
                // Without a valid due date a reminder can't be placed in order, so it is skipped,
                // where an undated event would be kept.
                if (!reminder.due || !reminder.due->isValid())
                    continue;
                if (!reminder.title || reminder.title->isEmpty())
                    continue;
                peeks.append({reminder.identifier, *reminder.title, *reminder.due});
            }
            // The clock is read again because the answer may take a while: a reminder that fell
            // due between the request and the answer is dropped.
            const QList<ReminderPeek> chosen =
                CalendarPeekModel::upcomingReminders(peeks, QDateTime::currentDateTimeUtc(), 1);
            std::optional<ReminderPeek> next =
                chosen.isEmpty() ? std::nullopt : std::optional(chosen.first());
            QMetaObject::invokeMethod(
                qApp,
                [self, next] {
                    if (self)
                        self->setNextReminder(next);
                },
                Qt::QueuedConnection);
        });
}

} // namespace overbrow
