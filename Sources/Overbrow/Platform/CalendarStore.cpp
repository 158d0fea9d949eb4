#include "Overbrow/Platform/CalendarStore.h"

namespace overbrow {

namespace {

// No calendar database to ask: a status outside the defined ones, and nothing to read.
class UnavailableCalendarStore : public CalendarStore {
public:
    int authorizationStatus(Entity) override { return -1; }
    void requestFullAccess(Entity, std::function<void(bool)> done) override {
        if (done)
            done(false);
    }
    QList<Event> events(const QDateTime &, const QDateTime &) override { return {}; }
    void incompleteReminders(const QDateTime &,
                             std::function<void(QList<Reminder>)> done) override {
        if (done)
            done({});
    }
};

} // namespace

std::unique_ptr<CalendarStore> CalendarStore::system() {
    return std::make_unique<UnavailableCalendarStore>();
}

} // namespace overbrow
