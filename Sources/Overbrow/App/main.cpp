#include "Overbrow/App/LaunchOptions.h"

#include <QApplication>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Overbrow"));
    QApplication::setOrganizationName(QStringLiteral("TarnwickVantrel"));
    const auto options = overbrow::LaunchOptions::fromProcess(QApplication::arguments());
    Q_UNUSED(options);
    return QApplication::exec();
}
