#include "Overbrow/Work/WorkKeyedRun.h"

#include "Overbrow/Work/WorkPieces.h"

#include <QBoxLayout>
#include <QHash>
#include <QSpacerItem>

namespace overbrow {

namespace {

// Puts the widgets of a layout first to last in their parent's list of children, which is
// the order in which assistive technologies and the focus chain meet them.
void restack(QLayout *layout) {
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem *item = layout->itemAt(i);
        if (QWidget *widget = item->widget())
            widget->raise();
        else if (QLayout *inner = item->layout())
            restack(inner);
    }
}

} // namespace

WorkKeyedRun::WorkKeyedRun(QBoxLayout *layout, Qt::Alignment alignment)
    : layout_(layout), marker_(new QSpacerItem(0, 0, QSizePolicy::Fixed, QSizePolicy::Fixed)),
      alignment_(alignment) {
    // A spacer of no size marks where the run begins; a box layout puts no spacing around it.
    layout_->addItem(marker_);
}

void WorkKeyedRun::sync(const QStringList &keys, const std::function<QWidget *(int)> &make,
                        const std::function<void(QWidget *, int)> &update) {
    bool changed = false;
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
        if (widget) {
            update(widget, i);
        } else {
            widget = make(i);
            changed = true;
        }
        next.append({key, widget});
    }
    for (const QPointer<QWidget> &gone : kept) {
        if (!gone)
            continue;
        layout_->removeWidget(gone);
        gone->hide();
        gone->deleteLater();
        changed = true;
    }
    entries_ = next;
    for (int i = 0; i < entries_.size(); ++i) {
        QWidget *widget = entries_[i].widget;
        const int wanted = layout_->indexOf(marker_) + 1 + i;
        if (layout_->indexOf(widget) == wanted)
            continue;
        layout_->removeWidget(widget);
        layout_->insertWidget(wanted, widget, 0, alignment_);
        changed = true;
    }
    if (changed) {
        restack(layout_);
        if (QWidget *owner = layout_->parentWidget())
            workScheduleFocusOrder(owner);
    }
}

} // namespace overbrow
