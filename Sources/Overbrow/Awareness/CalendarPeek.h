#pragma once

// The calendar and reminders peek: the next event within seven days and the next incomplete
// reminder, read on demand (when the calendar ear control is pressed) and published by one
// centre with the access state of each kind. Answers that come from other threads are
// published on the GUI thread, and only while the centre still exists.

#include "Overbrow/Platform/CalendarStore.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <optional>

namespace overbrow {

struct CalendarEventPeek {
    QString id;
    QString title;
    QDateTime startsAt;
    bool operator==(const CalendarEventPeek &) const = default;
};

struct ReminderPeek {
    QString id;
    QString title;
    QDateTime due;
    bool operator==(const ReminderPeek &) const = default;
};

enum class CalendarAccess { notAsked, denied, allowed, unavailable };

namespace CalendarAccessGate {
// Whether the dictionary holds text under `key` that is not blank.
bool usageString(const QVariantMap &info, const QString &key);
bool calendarsUsagePresent(const QVariantMap &info);
bool remindersUsagePresent(const QVariantMap &info);
inline bool allow(bool usageStringPresent) {
    return usageStringPresent;
}
} // namespace CalendarAccessGate

namespace CalendarPeekModel {
// The items starting at or after `now`, earliest first (equal times by id), at most `limit`.
QList<CalendarEventPeek> upcoming(QList<CalendarEventPeek> events, const QDateTime &now, int limit);
QList<ReminderPeek> upcomingReminders(QList<ReminderPeek> reminders, const QDateTime &now,
                                      int limit);
struct Current {
    CalendarAccess access = CalendarAccess::notAsked;
    QList<CalendarEventPeek> events;
};
Current current();
} // namespace CalendarPeekModel

class CalendarPeekCenter : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 windowSeconds = 604800;

    static CalendarPeekCenter &shared();
    // `makeStore` makes the calendar store on the first begin (this desktop's by default).
    explicit CalendarPeekCenter(std::function<std::unique_ptr<CalendarStore>()> makeStore = {},
                                QObject *parent = nullptr);
    ~CalendarPeekCenter() override;

    const std::optional<CalendarEventPeek> &next() const { return next_; }
    const std::optional<ReminderPeek> &nextReminder() const { return nextReminder_; }
    CalendarAccess access() const { return access_; }
    CalendarAccess reminderAccess() const { return reminderAccess_; }
    void setAccess(CalendarAccess access);
    void setReminderAccess(CalendarAccess access);
    bool hasStore() const { return store_ != nullptr; }

    // With the usage text present (given, or else read from the application's dictionary),
    // begins; without it the access becomes unavailable and the store is not touched.
    void connectEvents(std::optional<bool> usageStringPresent);
    void connectReminders(std::optional<bool> usageStringPresent);
    void beginEvents();
    void beginReminders();
    void loadUpcomingEvents(CalendarStore &store);
    void loadUpcomingReminders(CalendarStore &store);

    // Replaces the store factory of the shared centre and forgets its store (tests).
    void setStoreFactory(std::function<std::unique_ptr<CalendarStore>()> makeStore);

signals:
    // Emitted after the next event changed.
    void nextChanged();
    // Emitted after the next reminder changed.
    void nextReminderChanged();
    // Emitted after the event access state changed, with the new state.
    void accessChanged(overbrow::CalendarAccess access);
    // Emitted after the reminder access state changed, with the new state.
    void reminderAccessChanged(overbrow::CalendarAccess access);

private:
    void begin(CalendarStore::Entity entity);
    CalendarStore &store();
    void setNext(std::optional<CalendarEventPeek> next);
    void setNextReminder(std::optional<ReminderPeek> next);

    std::function<std::unique_ptr<CalendarStore>()> makeStore_;
    std::unique_ptr<CalendarStore> store_;
    std::optional<CalendarEventPeek> next_;
    std::optional<ReminderPeek> nextReminder_;
    CalendarAccess access_ = CalendarAccess::notAsked;
    CalendarAccess reminderAccess_ = CalendarAccess::notAsked;
};

} // namespace overbrow
