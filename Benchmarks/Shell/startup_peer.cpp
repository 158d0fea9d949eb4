// The peer of the start-up benchmark: the least Qt program with one window of the Work
// window's size and title, so that what Qt and the X server cost alone is measured beside
// the companion.

#include <QApplication>
#include <QWidget>

int main(int argc, char **argv) {
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("Tarnwick"));
    window.resize(1120, 780);
    window.show();
    return QApplication::exec();
}
