#pragma once

// The desktop's calendar database, as the calendar peek reads it: the authorization status of
// events and of reminders, the request for full access, upcoming events and incomplete
// reminders. This desktop has no shared calendar database that an application may read, so
// its store reports a status of its own (neither asked, refused nor allowed) for both kinds,
// which the peek shows as unavailable.

#include <QDateTime>
#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace overbrow {

class CalendarStore {
public:
    enum class Entity { events = 0, reminders = 1 };
    // The statuses a calendar database defines; any other value is one it does not.
    enum Status : int {
        notDetermined = 0,
        restricted = 1,
        denied = 2,
        fullAccess = 3,
        writeOnly = 4,
    };

    struct Event {
        std::optional<QString> identifier;
        std::optional<QString> title;
        std::optional<QDateTime> startDate;
    };
    struct Reminder {
        QString identifier;
        std::optional<QString> title;
        // The moment its due components make; none when it has none or they make no date.
        std::optional<QDateTime> due;
    };

    virtual ~CalendarStore() = default;
    virtual int authorizationStatus(Entity entity) = 0;
    // Asks for full access; `done` may run on any thread, with whether access was granted.
    virtual void requestFullAccess(Entity entity, std::function<void(bool granted)> done) = 0;
    // Events that start from `start` up to `end`, in every calendar.
    virtual QList<Event> events(const QDateTime &start, const QDateTime &end) = 0;
    // Incomplete reminders due from `start` on, in every calendar; `done` may run on any
    // thread.
    virtual void incompleteReminders(const QDateTime &start,
                                     std::function<void(QList<Reminder>)> done) = 0;

    // This desktop's store.
    static std::unique_ptr<CalendarStore> system();
};

} // namespace overbrow
