/*
 * Lets the user attach a session to an existing investigation by typing its id or choosing it from
 * a menu. Three flags, for expanded, busy and failed, together with the linked lookup decide what
 * is visible, and refresh turns them into widget states. Opening the row creates the picker and
 * loads its list; a chosen entry fills the field, and linking then runs as a coroutine on the
 * store. When the attempt ends, it updates the flags and refreshes again.
 */
#include "Overbrow/Tabs/Agents/LinkInvestigationControl.h"

#include "Overbrow/Design/Look.h"
#include "Overbrow/Design/LookLabel.h"
#include "Overbrow/Foundation/Text.h"
#include "Overbrow/LedgerViewer/InvestigationsController.h"
#include "Overbrow/Stores/AppStore.h"
#include "Overbrow/Tabs/Agents/AgentsPieces.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QToolButton>
#include <QVBoxLayout>

namespace overbrow {

namespace {
PillButton::Style quiet(qreal size) {
    return PillButton::bare(Look::sans(size), Look::textTertiary());
}
} // namespace

// The store is kept by reference and must outlive the control. An empty picker maker is replaced
// by the default one, so expand can call it without a check; the picker itself is not made until
// then.
LinkInvestigationControl::LinkInvestigationControl(RegistrySession session, AppStore &store,
                                                   LinkedLookup linked, PickerMaker picker,
                                                   QWidget *parent)
    : QWidget(parent), session_(std::move(session)), store_(store), linked_(std::move(linked)),
      makePicker_(std::move(picker)) {
    if (!makePicker_)
        makePicker_ = [] { return InvestigationsController::make(); };
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    linkedLabel_ = new LookLabel(QString(), Look::sans(10), Look::textTertiary());
    linkedLabel_->setToolTip(QStringLiteral(
        "This session's redacted summaries are sent to that existing investigation only."));
    column->addWidget(linkedLabel_);

    open_ =
        new PillButton(QStringLiteral(u"Link to investigation…"), quiet(10), [this] { expand(); });
    open_->setToolTip(QStringLiteral(
        "Attach this session to an EXISTING investigation so its redacted summaries are "
        "recorded there. Sessions never open investigations on their own."));
    column->addWidget(open_, 0, Qt::AlignLeft);

    row_ = new QWidget;
    auto *row = new QHBoxLayout(row_);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    choose_ = new QToolButton;
    choose_->setText(QStringLiteral(u"Choose…"));
    choose_->setAccessibleName(choose_->text());
    choose_->setFont(Look::sans(11));
    choose_->setAutoRaise(true);
    choose_->setPopupMode(QToolButton::InstantPopup);
    choose_->setMenu(new QMenu(choose_));
    field_ = new QLineEdit;
    field_->setPlaceholderText(QStringLiteral(u"investigation id (inv_…)"));
    field_->setAccessibleName(field_->placeholderText());
    field_->setFont(Look::sans(11));
    plainField(field_, Look::textSecondary());
    linkButton_ = new PillButton(QStringLiteral("Link"), quiet(11), [this] { link(); });
    auto *cancelButton = new PillButton(QStringLiteral("Cancel"), quiet(11), [this] { cancel(); });
    failedNote_ = new LookLabel(QStringLiteral(u"not linked — see the Bridge chip"), Look::sans(10),
                                Look::textTertiary());
    row->addWidget(choose_);
    row->addWidget(field_, 1);
    row->addWidget(linkButton_);
    row->addWidget(cancelButton);
    row->addWidget(failedNote_);
    column->addWidget(row_);

    // The Link button's enabled state depends on the text, so each edit refreshes the control.
    connect(field_, &QLineEdit::textChanged, this, [this] { refresh(); });
    connect(field_, &QLineEdit::returnPressed, this, &LinkInvestigationControl::link);
    connect(&store_, &AppStore::bridgeStateChanged, this, &LinkInvestigationControl::refresh);
    refresh();
}

LinkInvestigationControl::~LinkInvestigationControl() = default;

// The refresh looks up the link for the new session. The typed id and the expanded state carry
// over.
void LinkInvestigationControl::setSession(const RegistrySession &session) {
    session_ = session;
    refresh();
}

QString LinkInvestigationControl::investigationId() const {
    return field_->text();
}

void LinkInvestigationControl::setInvestigationId(const QString &id) {
    field_->setText(id);
}

// The picker is made on the first opening and kept, and its list is requested only while idle, so
// reopening the row reuses what was loaded. The menu is also filled at once, because an already
// loaded list may bring no further change signal.
void LinkInvestigationControl::expand() {
    expanded_ = true;
    if (!picker_) {
        picker_ = makePicker_();
        connect(picker_.get(), &InvestigationsController::modelChanged, this,
                &LinkInvestigationControl::refreshMenu);
    }
    if (std::holds_alternative<InvestigationsModel::ListIdle>(picker_->model().list))
        picker_->loadList();
    refreshMenu();
    refresh();
}

// Closes the row but keeps the typed id. An attempt already under way goes on, and busy_ stays set
// until it ends.
void LinkInvestigationControl::cancel() {
    expanded_ = false;
    failed_ = false;
    refresh();
}

// Return in the field reaches this without passing through the button, so the busy and blank
// checks are repeated here. Trimming serves only the check: the id is passed on as typed.
void LinkInvestigationControl::link() {
    if (busy_ || Text::trimmedHorizontal(field_->text()).isEmpty())
        return;
    // The flag is set before the attempt starts, since the attempt clears it at its end; setting
    // it afterwards could leave the control busy for good if the attempt finished at once.
    busy_ = true;
    failed_ = false;
    refresh();
    linking_.emplace(attempt(field_->text()));
}

// The id is taken by value so that the coroutine owns it across the wait, whatever happens to the
// field meanwhile.
QCoro::Task<> LinkInvestigationControl::attempt(QString id) {
    QPointer<LinkInvestigationControl> self(this);
    auto linking = store_.linkSessionToInvestigation(session_, id.toStdString());
    const bool linked = co_await std::move(linking);
    // The control may have been destroyed during the wait, so no member may be touched before this
    // check.
    if (!self)
        co_return;
    busy_ = false;
    failed_ = !linked;
    // Success closes the row; a failure leaves its expanded state and the typed id as they are,
    // ready for another try.
    if (linked)
        expanded_ = false;
    refresh();
}

// Rebuilds the menu from scratch, so repeated model changes add no duplicates. In any list state
// but loaded, the menu stays empty and the button is hidden, as it is for a loaded list without
// items; typing an id still works.
void LinkInvestigationControl::refreshMenu() {
    QMenu *menu = choose_->menu();
    menu->clear();
    const auto *loaded =
        picker_ ? std::get_if<InvestigationsModel::ListLoaded>(&picker_->model().list) : nullptr;
    choose_->setVisible(loaded && !loaded->items.isEmpty());
    if (!loaded)
        return;
    for (const LedgerInvestigation &item : loaded->items) {
        // The id is copied into the action because the loaded list may be replaced while the menu
        // entry exists. Choosing an entry only fills the field; the user still has to press Link.
        const QString id = item.id;
        menu->addAction(item.title + QStringLiteral(u" — ") + item.id, this,
                        [this, id] { field_->setText(id); });
    }
}

// Without a desktop bridge the whole control is hidden. An existing link takes precedence over
// expanded_: the label shows and both the opening button and the row are hidden. Otherwise exactly
// one of those two shows.
void LinkInvestigationControl::refresh() {
    setVisible(store_.desktopBridge() != nullptr);
    const std::optional<QString> linkedTo = linked_ ? linked_(session_) : std::nullopt;
    linkedLabel_->setVisible(linkedTo.has_value());
    if (linkedTo)
        linkedLabel_->setText(QStringLiteral("Linked to ") + *linkedTo);
    open_->setVisible(!linkedTo && !expanded_);
    row_->setVisible(!linkedTo && expanded_);
    linkButton_->setTitle(busy_ ? QStringLiteral(u"Linking…") : QStringLiteral("Link"));
    linkButton_->setEnabled(!busy_ && !Text::trimmedHorizontal(field_->text()).isEmpty());
    // The note sits inside the row, so even after a failure it is seen only while the row is open.
    failedNote_->setVisible(failed_);
    // Before the first opening there is no list to choose from. Once a picker exists, refreshMenu
    // alone decides whether the button shows.
    if (!picker_)
        choose_->hide();
}

} // namespace overbrow
