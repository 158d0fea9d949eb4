#include "Overbrow/Work/WorkKeyedRun.h"

#include <QBoxLayout>
#include <QHash>
#include <QSpacerItem>

namespace overbrow {

WorkKeyedRun::WorkKeyedRun(QBoxLayout *layout, Qt::Alignment alignment)
    : layout_(layout), marker_(new QSpacerItem(0, 0, QSizePolicy::Fixed, QSizePolicy::Fixed)),
      alignment_(alignment) {
    // A spacer of no size marks where the run begins; a box layout puts no spacing around it.
    layout_->addItem(marker_);
}

void WorkKeyedRun::sync(const QStringList &keys, const std::function<QWidget *(int)> &make,
                        const std::function<void(QWidget *, int)> &update) {
    QHash<QString, int> seen;
    QMultiHash<QString, QPointer<QWidget>> kept;
    for (const Entry &entry : entries_)
        kept.insert(entry.key, entry.widget);
    QList<Entry> next;
    next.reserve(keys.size());
    for (int i = 0; i < keys.size(); ++i) {
        const QString key = keys[i] + QLatin1Char('#') + QString::number(seen[keys[i]]++);
        QPointer<QWidget> widget;
        if (auto it = kept.find(key); it != kept.end()) {
            widget = it.value();
            kept.erase(it);
        }
        if (widget)
            update(widget, i);
        else
            widget = make(i);
        next.append({key, widget});
    }
    for (const QPointer<QWidget> &gone : kept) {
        if (!gone)
            continue;
        layout_->removeWidget(gone);
        gone->hide();
        gone->deleteLater();
    }
    entries_ = next;
    for (int i = 0; i < entries_.size(); ++i) {
        QWidget *widget = entries_[i].widget;
        const int wanted = layout_->indexOf(marker_) + 1 + i;
        if (layout_->indexOf(widget) == wanted)
            continue;
        layout_->removeWidget(widget);
        layout_->insertWidget(wanted, widget, 0, alignment_);
    }
}

} // namespace overbrow
