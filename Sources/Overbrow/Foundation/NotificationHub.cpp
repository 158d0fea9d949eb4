/*
 * Broadcasts named notifications over a single Qt signal: post emits it with the name, and each
 * observer's lambda filters by that name.
 */
#include "Overbrow/Foundation/NotificationHub.h"

#include <QCoreApplication>
#include <QThread>

namespace overbrow {

NotificationHub::NotificationHub(QObject *parent) : QObject(parent) {}

NotificationHub &NotificationHub::shared() {
    static NotificationHub *hub = [] {
        auto *h = new NotificationHub;
        // The first call may come from a worker thread, whose event loop may end early. Without an
        // application object yet, the hub stays on the thread that created it.
        if (auto *app = QCoreApplication::instance(); app && h->thread() != app->thread())
            h->moveToThread(app->thread());
        return h;
    }();
    return *hub;
}

void NotificationHub::post(const QString &name, const QVariant &payload) {
    emit posted(name, payload);
}

QMetaObject::Connection NotificationHub::observe(const QString &name, const QObject *context,
                                                 std::function<void(const QVariant &)> handler) {
    return connect(
        this, &NotificationHub::posted, context,
        [name, handler = std::move(handler)](const QString &posted, const QVariant &payload) {
            // Every observer's lambda runs for every post, whatever the name, so the cost of a
            // post grows with the number of observers.
            if (posted == name)
                handler(payload);
        });
}

} // namespace overbrow
