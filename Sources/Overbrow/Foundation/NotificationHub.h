#pragma once

// The process-wide notification hub: a named notification, with an optional payload, goes to
// every listener of that name. Names are plain strings ("tarnwick.desktop.agentsDidConnect").

#include <QObject>
#include <QString>
#include <QVariant>

#include <functional>

namespace overbrow {

class NotificationHub : public QObject {
    Q_OBJECT
public:
    // The one hub; it lives on the application's main thread.
    static NotificationHub &shared();

    explicit NotificationHub(QObject *parent = nullptr);

    // Emits `posted` (from any thread; listeners connected with a context object on another
    // thread receive it there, queued).
    void post(const QString &name, const QVariant &payload = {});

    // Calls `handler` for every later notification of `name`, on the thread of `context`,
    // until `context` is destroyed or the connection is disconnected.
    QMetaObject::Connection observe(const QString &name, const QObject *context,
                                    std::function<void(const QVariant &payload)> handler);

signals:
    void posted(const QString &name, const QVariant &payload);
};

} // namespace overbrow
