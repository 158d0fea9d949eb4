#pragma once

// The notch shell's Search tab: one field over everything the shell holds (the shelf, the
// receipts ledger, the hook events, the queued follow-ups and the sessions of the stored
// history), the results in the held index's order, and filter chips counted over the whole
// index. DEMO searches the fixed fixture instead. The shelf, the hook feed and the prompt
// queue are followed live; the receipts and the sessions are read when the tab comes on
// screen and on Refresh. A caught file reveals itself in the file manager.

#include "Overbrow/Design/HeldFilter.h"
#include "Overbrow/Design/HeldItem.h"
#include "Overbrow/Design/TabModePreference.h"
#include "Overbrow/Intake/SessionRegistry.h"
#include "Overbrow/Stores/ReceiptsStore.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QWidget>

#include <optional>
#include <vector>

class QAbstractButton;
class QGridLayout;
class QLineEdit;
class QVBoxLayout;

namespace overbrow {

class AppStore;
class CaughtStore;
class HeldChipButton;
class HeldResultRow;
class HistoryStore;
class LookLabel;
class PromptQueue;
class TabSourcePicker;

class SearchView : public QWidget {
    Q_OBJECT
public:
    // Over the shelf the panel shows and the shared notch store, prompt queue, history and
    // receipts.
    explicit SearchView(CaughtStore &caught, QWidget *parent = nullptr);
    SearchView(CaughtStore &caught, AppStore &app, PromptQueue &queue, HistoryStore &history,
               ReceiptsStore receipts, QWidget *parent = nullptr);
    ~SearchView() override;

    TabMode source() const;
    void setSource(TabMode source);
    QString query() const;
    void setQuery(const QString &query);
    const std::optional<HeldFilter> &selectedFilter() const { return selectedFilter_; }
    // As a press on the chip of that filter does: selects it, or clears it when it is the one
    // selected.
    void toggleFilter(const HeldFilter &filter);
    // As the clear button does: no query, no filter, the focus in the field.
    void clearQuery();
    // Reads the receipts and the stored sessions again.
    void refresh();

    // What the index holds now, the results, and the derived texts.
    QList<HeldItem> items() const;
    QList<HeldItem> filteredResults() const;
    QString sectionTitle() const;
    // True for a query that is not blank whose results hold two kinds or more.
    static bool showsScopeHint(const QString &query, const QList<HeldItem> &results);

    // What the tab shows, for its hosts and tests.
    TabSourcePicker *sourcePicker() const { return picker_; }
    QAbstractButton *refreshButton() const { return refresh_; }
    QLineEdit *field() const { return field_; }
    QAbstractButton *clearButton() const { return clear_; }
    LookLabel *scopeHint() const { return scopeHint_; }
    LookLabel *titleLabel() const { return title_; }
    // The empty line while no row shows, else hidden.
    LookLabel *emptyLine() const { return empty_; }
    LookLabel *countLine() const { return count_; }
    // The rows that show, in order.
    QList<HeldResultRow *> rows() const;
    const QList<HeldChipButton *> &chipButtons() const { return chips_; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    QWidget *buildField();
    QWidget *buildSidebar();
    void readSources();
    // Draws the tab again from its sources; the live stores' changes come in coalesced.
    void redraw();
    void scheduleRedraw();
    void chainFocus();

    CaughtStore &caught_;
    AppStore &app_;
    PromptQueue &queue_;
    HistoryStore &history_;
    ReceiptsStore receiptsStore_;

    std::optional<HeldFilter> selectedFilter_;
    std::vector<ApprovalReceiptRow> receipts_;
    std::vector<RegistrySession> sessions_;
    bool redrawPending_ = false;
    // The live index as last assembled; cleared whenever a source changes.
    mutable std::optional<QList<HeldItem>> assembled_;

    TabSourcePicker *picker_ = nullptr;
    QAbstractButton *refresh_ = nullptr;
    QLineEdit *field_ = nullptr;
    QAbstractButton *clear_ = nullptr;
    LookLabel *scopeHint_ = nullptr;
    LookLabel *title_ = nullptr;
    LookLabel *empty_ = nullptr;
    QVBoxLayout *resultColumn_ = nullptr;
    std::vector<HeldResultRow *> rowPool_;
    LookLabel *count_ = nullptr;
    QGridLayout *chipGrid_ = nullptr;
    QList<HeldChipButton *> chips_;
};

} // namespace overbrow
