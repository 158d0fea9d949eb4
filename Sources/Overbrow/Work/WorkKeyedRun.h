#pragma once

#include <QList>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <functional>

class QBoxLayout;
class QSpacerItem;

namespace overbrow {

// A run of widgets inside a box layout, one per key, that a sync brings to a new list of keys
// in place: the widgets of keys that stay are kept and updated, new keys get new widgets and
// the widgets of keys that went are removed. The run keeps its place in the layout, after the
// items that were added before it.
class WorkKeyedRun {
public:
    explicit WorkKeyedRun(QBoxLayout *layout, Qt::Alignment alignment = {});
    WorkKeyedRun(const WorkKeyedRun &) = delete;
    WorkKeyedRun &operator=(const WorkKeyedRun &) = delete;

    // `make` builds the widget of the key at an index, `update` brings a kept one up to date.
    // A key that repeats is told apart by its occurrence.
    void sync(const QStringList &keys, const std::function<QWidget *(int)> &make,
              const std::function<void(QWidget *, int)> &update);
    template <typename W>
    void sync(const QStringList &keys, const std::function<W *(int)> &make,
              const std::function<void(W *, int)> &update) {
        sync(
            keys, [&make](int i) -> QWidget * { return make(i); },
            [&update](QWidget *w, int i) { update(static_cast<W *>(w), i); });
    }

    qsizetype size() const { return entries_.size(); }
    bool isEmpty() const { return entries_.isEmpty(); }
    QWidget *widget(int index) const { return entries_.at(index).widget; }

private:
    struct Entry {
        QString key;
        QPointer<QWidget> widget;
    };

    QBoxLayout *layout_;
    QSpacerItem *marker_;
    Qt::Alignment alignment_;
    QList<Entry> entries_;
};

} // namespace overbrow
