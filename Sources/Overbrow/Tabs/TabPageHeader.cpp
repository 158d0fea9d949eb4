/*
 * Builds a page header by laying a source picker and a Refresh pill into one row widget, which the
 * header receives as its actions. The returned struct gives the page plain pointers to all three.
 */
#include "Overbrow/Tabs/TabPageHeader.h"

#include "Overbrow/Design/LookGhostPill.h"
#include "Overbrow/Design/LookPageHeader.h"
#include "Overbrow/Tabs/TabSourcePicker.h"

#include <QHBoxLayout>

namespace overbrow {

TabPageHeader TabPageHeader::make(NotchTab tab, AppStore &store, const Texts &texts,
                                  std::function<void()> refresh) {
    auto *actions = new QWidget;
    auto *row = new QHBoxLayout(actions);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    TabPageHeader made;
    made.picker = new TabSourcePicker(tab, store, texts.pickerLabel, texts.pickerHelp);
    row->addWidget(made.picker);
    made.refresh = new LookGhostPill(QStringLiteral("Refresh"), QStringLiteral("arrow.clockwise"),
                                     std::move(refresh));
    made.refresh->setToolTip(texts.refreshHelp);
    // The pill has to exist by now, as its size hint replaces the picker's own default height.
    made.picker->setFixedHeight(made.refresh->sizeHint().height());
    row->addWidget(made.refresh);
    made.header = new LookPageHeader(texts.title, false, {}, actions);
    return made;
}

} // namespace overbrow
