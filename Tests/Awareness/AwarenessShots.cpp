#include "AwarenessShots.h"

#include "Overbrow/Design/Look.h"

#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QWidget>

namespace awarenesstest {

void saveShot(QWidget *widget, const QString &name) {
    saveShot(widget, name, overbrow::Look::ground());
}

void saveShot(QWidget *widget, const QString &name, const QColor &ground) {
    const QByteArray dir = qgetenv("OVERBROW_TEST_BINARY_DIR");
    if (dir.isEmpty())
        return;
    const QString folder = QString::fromLocal8Bit(dir) + QStringLiteral("/screenshots");
    QDir().mkpath(folder);
    if (!widget->testAttribute(Qt::WA_Resized))
        widget->resize(widget->sizeHint().expandedTo(QSize(1, 1)));
    widget->ensurePolished();
    if (QLayout *layout = widget->layout())
        layout->activate();
    QCoreApplication::processEvents();
    const qreal ratio = 2;
    QImage image(widget->size() * ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(ground);
    QPainter painter(&image);
    widget->render(&painter, QPoint(), QRegion(), QWidget::DrawChildren);
    painter.end();
    image.save(folder + QLatin1Char('/') + name + QStringLiteral(".png"));
}

} // namespace awarenesstest
