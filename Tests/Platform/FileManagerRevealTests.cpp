/*
 * Checks how a path is revealed in the desktop's file manager: which item is chosen, and what
 * happens to it with and without a bus. reveal() works out the target and passes it to the shared
 * FileManagerReveal, which a Recorder replaces to catch it. DesktopFileManager is driven directly
 * through select(); when ShowItems cannot be had over D-Bus, it hands the containing folder to the
 * callback it was built with. FakeFileManager answers ShowItems on a private bus, so one process
 * plays both sides and has to run its event loop for messages to arrive.
 */
#include "Overbrow/Platform/FileManagerReveal.h"

#include "Support/PrivateBus.h"
#include "Support/TempDir.h"
#include "Support/Wait.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using namespace overbrow;
namespace fs = std::filesystem;

namespace {

QString qpath(const fs::path &path) {
    return QString::fromStdString(path.string());
}

// The file manager's object as a test holds it: it records every ShowItems call.
class FakeFileManager : public QDBusVirtualObject {
public:
    // Grows in step with startups: the same index in both lists belongs to one call, holding its
    // URIs here and its startup id there.
    QList<QStringList> shown;
    QStringList startups;

    QString introspect(const QString &) const override { return {}; }
    bool handleMessage(const QDBusMessage &message, const QDBusConnection &connection) override {
        // Returning false tells Qt the message was not handled, and the caller gets an error
        // reply. The size check also keeps the two at() calls below within range.
        if (message.interface() != QLatin1String("org.freedesktop.FileManager1") ||
            message.member() != QLatin1String("ShowItems") || message.arguments().size() != 2)
            return false;
        shown.append(message.arguments().at(0).toStringList());
        startups.append(message.arguments().at(1).toString());
        // Qt sends no reply of its own for a virtual object that returns true; without this one
        // the caller would wait until its call timed out.
        connection.send(message.createReply());
        return true;
    }
};

struct Recorder : FileManagerReveal {
    QStringList targets;
    void select(const QString &target) override { targets.append(target); }
};

} // namespace

TEST(FileManagerReveal, TheTargetIsTheItemOrTheFolderItWasIn) {
    testsupport::TempDir dir;
    std::ofstream(dir / "here.txt") << "x";
    fs::create_directories(dir / "folder");
    EXPECT_EQ(FileManagerReveal::target(qpath(dir / "here.txt")), qpath(dir / "here.txt"));
    EXPECT_EQ(FileManagerReveal::target(qpath(dir / "folder")), qpath(dir / "folder"));
    EXPECT_EQ(FileManagerReveal::target(qpath(dir / "moved-away.txt")), qpath(dir.path()));

    auto recorder = std::make_shared<Recorder>();
    FileManagerReveal::setShared(recorder);
    FileManagerReveal::reveal(qpath(dir / "moved-away.txt"));
    // The shared instance outlives this test, so it is cleared again. The local pointer keeps the
    // recorder alive for the check that follows.
    FileManagerReveal::setShared(nullptr);
    EXPECT_EQ(recorder->targets, QStringList{qpath(dir.path())});
}

TEST(FileManagerReveal, WithoutABusTheFolderOpens) {
    QList<QUrl> opened;
    // No connection was ever opened under this name, so the object is a disconnected one. The
    // folder must then open within select() itself, as no event loop runs before the check.
    DesktopFileManager manager(QDBusConnection(QStringLiteral("no-bus")),
                               [&](const QUrl &folder) { opened.append(folder); });
    manager.select(QStringLiteral("/tmp/some folder/notes.txt"));
    EXPECT_EQ(opened, QList<QUrl>{QUrl::fromLocalFile(QStringLiteral("/tmp/some folder"))});

    // A dropped path that leads through a file (a script now stands where its folder was):
    // the opener would run or open that file, so the folder that holds it opens instead.
    testsupport::TempDir dir;
    std::ofstream(dir / "launch.desktop") << "[Desktop Entry]\n";
    opened.clear();
    manager.select(qpath(dir / "launch.desktop" / "gone"));
    EXPECT_EQ(opened, QList<QUrl>{QUrl::fromLocalFile(qpath(dir.path()))});
}

TEST(FileManagerReveal, ShowItemsSelectsTheFileElseItsFolderOpens) {
    testsupport::PrivateBus bus;
    if (!bus.running())
        GTEST_SKIP() << "no dbus-daemon on this machine";
    // Two separate connections let the call really travel over the bus, from shell to the fake on
    // desktop.
    QDBusConnection desktop =
        QDBusConnection::connectToBus(bus.address(), QStringLiteral("desktop"));
    QDBusConnection shell = QDBusConnection::connectToBus(bus.address(), QStringLiteral("shell"));
    ASSERT_TRUE(desktop.isConnected() && shell.isConnected());

    QList<QUrl> opened;
    DesktopFileManager manager(shell, [&](const QUrl &folder) { opened.append(folder); });
    // No file manager on the bus yet: the call fails and the folder opens instead.
    manager.select(QStringLiteral("/tmp/a b/notes.txt"));
    ASSERT_TRUE(testsupport::waitUntil([&] { return !opened.isEmpty(); }));
    EXPECT_EQ(opened, QList<QUrl>{QUrl::fromLocalFile(QStringLiteral("/tmp/a b"))});

    FakeFileManager fileManager;
    // The object is registered before the service name, so whoever finds the name also finds the
    // object behind it.
    ASSERT_TRUE(desktop.registerVirtualObject(QStringLiteral("/org/freedesktop/FileManager1"),
                                              &fileManager));
    ASSERT_TRUE(desktop.registerService(QStringLiteral("org.freedesktop.FileManager1")));
    manager.select(QStringLiteral("/tmp/a b/notes.txt"));
    ASSERT_TRUE(testsupport::waitUntil([&] { return !fileManager.shown.isEmpty(); }));
    // The item travels as a file URI, with the space in "a b" encoded as %20.
    EXPECT_EQ(fileManager.shown.first(), QStringList{"file:///tmp/a%20b/notes.txt"});
    EXPECT_EQ(fileManager.startups.first(), QString());
    // The reply came back as a success: nothing else opened.
    QDBusMessage ping = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("GetId"));
    // The fake replied before the wait above ended. This blocking round trip and the event
    // processing after it let that reply be handled, so a wrong fallback would appear as a second
    // opened folder.
    shell.call(ping);
    QCoreApplication::processEvents();
    EXPECT_EQ(opened.size(), 1);

    // The fake lives on this test's stack and is taken off the bus before it goes. Connection
    // names are process-wide: one left open would be handed back to a later connectToBus with the
    // same name.
    desktop.unregisterObject(QStringLiteral("/org/freedesktop/FileManager1"));
    QDBusConnection::disconnectFromBus(QStringLiteral("desktop"));
    QDBusConnection::disconnectFromBus(QStringLiteral("shell"));
}
