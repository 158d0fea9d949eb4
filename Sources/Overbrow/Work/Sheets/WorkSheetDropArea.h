#pragma once

#include <QList>
#include <QString>
#include <QUrl>
#include <QWidget>

#include <functional>

namespace overbrow {

// The dashed area that shows where a file can be dropped, with a title, a text and an extra
// view under them. It takes drops only once the dialog gives it a handler, which decides
// what a drop of these addresses means and answers whether it was taken.
class WorkSheetDropArea : public QWidget {
    Q_OBJECT
public:
    WorkSheetDropArea(const QString &title, const QString &text, QWidget *extra,
                      QWidget *parent = nullptr);

    void setDropHandler(std::function<bool(const QList<QUrl> &)> handler);
    // What a drop of these addresses does: the handler's answer, false without one.
    bool deliver(const QList<QUrl> &urls);

protected:
    void paintEvent(QPaintEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    std::function<bool(const QList<QUrl> &)> handler_;
};

} // namespace overbrow
