// A stand-in for the desktop's notification service (org.freedesktop.Notifications) on a
// private bus. It prints "ready" once it owns the name, then one line per Notify call:
//   notify app=… summary=… body=… hints=…
// with each value percent-encoded. With --markup it claims to render markup in bodies.
//
//   notification_service BUS_ADDRESS [--markup]

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusVariant>
#include <QObject>
#include <QStringList>
#include <QTextStream>
#include <QUrl>
#include <QVariantMap>

#include <cstdio>

namespace {

QString encoded(const QString &text) {
    return QString::fromLatin1(QUrl::toPercentEncoding(text));
}

class Service : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    explicit Service(bool markup) : markup_(markup) {}

public slots:
    QStringList GetCapabilities() {
        QStringList caps{QStringLiteral("body"), QStringLiteral("sound")};
        if (markup_)
            caps << QStringLiteral("body-markup");
        return caps;
    }

    uint Notify(const QString &app, uint, const QString &, const QString &summary,
                const QString &body, const QStringList &, const QVariantMap &hints, int) {
        QStringList hintTexts;
        for (auto it = hints.begin(); it != hints.end(); ++it)
            hintTexts << it.key() + QLatin1Char('=') + it.value().toString();
        hintTexts.sort();
        QTextStream out(stdout);
        out << "notify app=" << encoded(app) << " summary=" << encoded(summary)
            << " body=" << encoded(body) << " hints=" << encoded(hintTexts.join(QLatin1Char(',')))
            << "\n";
        out.flush();
        return ++next_;
    }

    void CloseNotification(uint) {}

    QString GetServerInformation(QString &vendor, QString &version, QString &spec) {
        vendor = QStringLiteral("stand-in");
        version = QStringLiteral("1");
        spec = QStringLiteral("1.2");
        return QStringLiteral("notification stand-in");
    }

private:
    bool markup_;
    uint next_ = 0;
};

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 2) {
        std::fprintf(stderr, "usage: notification_service BUS_ADDRESS [--markup]\n");
        return 2;
    }
    QDBusConnection bus = QDBusConnection::connectToBus(args.at(1), QStringLiteral("standin"));
    if (!bus.isConnected()) {
        std::fprintf(stderr, "cannot connect to the bus\n");
        return 1;
    }
    Service service(args.contains(QStringLiteral("--markup")));
    if (!bus.registerObject(QStringLiteral("/org/freedesktop/Notifications"), &service,
                            QDBusConnection::ExportAllSlots) ||
        !bus.registerService(QStringLiteral("org.freedesktop.Notifications"))) {
        std::fprintf(stderr, "cannot own the name\n");
        return 1;
    }
    std::printf("ready\n");
    std::fflush(stdout);
    return QCoreApplication::exec();
}

#include "notification_service.moc"
