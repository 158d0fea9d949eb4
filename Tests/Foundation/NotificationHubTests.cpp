/*
 * Checks the process-wide hub that passes a posted payload to callbacks registered under the same
 * name. The context object given to observe() bounds the subscription: its lifetime ends it, and
 * its thread is where the callback runs.
 */
#include "Overbrow/Foundation/NotificationHub.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QThread>

using namespace overbrow;

TEST(NotificationHub, DeliversOnlyTheObservedNameUntilTheContextGoes) {
    auto &hub = NotificationHub::shared();
    EXPECT_EQ(&hub, &NotificationHub::shared());
    QStringList seen;
    {
        // The context dies with this block while seen lives on, so a delivery of the last post
        // would show up as a third entry.
        QObject context;
        hub.observe(QStringLiteral("tarnwick.desktop.agentsDidConnect"), &context,
                    [&](const QVariant &payload) { seen << payload.toString(); });
        hub.post(QStringLiteral("tarnwick.desktop.agentsDidConnect"), QStringLiteral("a"));
        hub.post(QStringLiteral("tarnwick.desktop.deviceWorkspaceReady"), QStringLiteral("b"));
        hub.post(QStringLiteral("tarnwick.desktop.agentsDidConnect"));
    }
    hub.post(QStringLiteral("tarnwick.desktop.agentsDidConnect"), QStringLiteral("late"));
    EXPECT_EQ(seen, (QStringList{QStringLiteral("a"), QString()}));
}

TEST(NotificationHub, PostFromAWorkerThreadArrivesOnTheContextsThread) {
    auto &hub = NotificationHub::shared();
    QObject context;
    QThread *deliveredOn = nullptr;
    hub.observe(QStringLiteral("worker.posted"), &context,
                [&](const QVariant &) { deliveredOn = QThread::currentThread(); });
    std::unique_ptr<QThread> worker(
        QThread::create([&] { hub.post(QStringLiteral("worker.posted")); }));
    worker->start();
    // Once the worker has ended its post has been made, and processEvents() then runs the queued
    // delivery on this thread.
    worker->wait();
    QCoreApplication::processEvents();
    EXPECT_EQ(deliveredOn, QThread::currentThread());
}
