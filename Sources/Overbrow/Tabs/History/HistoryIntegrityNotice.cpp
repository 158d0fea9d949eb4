/*
 * Copies the store's optional notice into a single amber label, once at construction and again on
 * each refresh, and shows or hides the whole widget with it.
 */
#include "Overbrow/Tabs/History/HistoryIntegrityNotice.h"

#include "Overbrow/Design/Look.h"
#include "Overbrow/Stores/HistoryStore.h"
#include "Overbrow/Tabs/Agents/AgentsPieces.h"

#include <QVBoxLayout>

namespace overbrow {

HistoryIntegrityNotice::HistoryIntegrityNotice(HistoryStore &store, QWidget *parent)
    : QWidget(parent), store_(store) {
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    label_ = new SelectableLabel(QString(), Look::sans(11, QFont::DemiBold), Look::waitFill(), 0);
    column->addWidget(label_);
    refresh();
}

QString HistoryIntegrityNotice::text() const {
    return label_->fullText();
}

void HistoryIntegrityNotice::refresh() {
    const std::optional<std::string> notice = store_.integrityNotice();
    // Without a notice the label is emptied as well as hidden, so text() cannot return a notice
    // the store has since dropped.
    label_->setFullText(QString::fromStdString(notice.value_or(std::string())));
    // Hidden, it takes no room in its owner's column.
    setVisible(notice.has_value());
}

} // namespace overbrow
