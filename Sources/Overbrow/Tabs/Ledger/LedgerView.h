#pragma once

// The notch shell's Ledger tab. DEMO shows the demonstration hash chain with its verdict. LIVE
// shows the approval receipts that the shell keeps ("ledger/approvals.jsonl" in the
// application folder), with their counts and the lines it could not read, above the ledger
// that another notch app keeps beside it, read-only, with its chain verdict. Both are read
// when the tab comes on screen and on Refresh, off the GUI thread, and at no other time; the
// tab never writes to either place.

#include "Overbrow/Design/TabModePreference.h"
#include "Overbrow/Stores/ReceiptsStore.h"
#include "Overbrow/Stores/TarnwickLedgerImporter.h"

#include <QString>
#include <QWidget>

#include <filesystem>
#include <optional>
#include <vector>

class QAbstractButton;
class QVBoxLayout;

namespace overbrow {

class AppStore;
class TabSourcePicker;

class LedgerView : public QWidget {
    Q_OBJECT
public:
    // Over the application folder's receipts, the other app's ledger folder and the shared
    // notch store.
    explicit LedgerView(QWidget *parent = nullptr);
    LedgerView(ReceiptsStore receipts, std::filesystem::path importedFolder, AppStore &app,
               QWidget *parent = nullptr);
    ~LedgerView() override;

    TabMode source() const;
    void setSource(TabMode source);

    // Reads both ledgers again on a worker thread; the tab shows them once they are back. A
    // later read replaces an earlier one that is still running.
    void reload();
    // Whether a read is on its way.
    bool isLoading() const { return loading_; }
    // How many reads have come back since the tab was made.
    int completedReads() const { return completedReads_; }
    const ReceiptsSnapshot &receipts() const { return receipts_; }
    const TarnwickLedgerImport &imported() const { return imported_; }

    // The count keys by decision, then by expiry state (code point order).
    static std::vector<ReceiptCountKey> sortedCountKeys(const ReceiptsSnapshot &snapshot);
    // "allow · decided ×2".
    static QString countChipText(const ReceiptCountKey &key, std::int64_t count);
    // "⚠︎ 1 of 4 lines skipped (…)" while lines were skipped.
    static std::optional<QString> skippedLinesWarning(const ReceiptsSnapshot &snapshot);
    // "8 line(s) across 2 file(s), 8 unparseable".
    static QString emptyImportDescription(const TarnwickLedgerImport &imported);
    // "earliest … latest" when the import has entries.
    static std::optional<QString> dateRangeText(const TarnwickLedgerImport &imported);

    // What the tab shows, for its hosts and tests.
    TabSourcePicker *sourcePicker() const { return picker_; }
    QAbstractButton *refreshButton() const { return refresh_; }
    QWidget *demoContent() const { return demo_; }
    QWidget *liveContent() const { return live_; }

signals:
    // After a read came back and the tab shows it.
    void reloaded();

protected:
    void showEvent(QShowEvent *event) override;

private:
    struct Read;
    QWidget *buildDemo();
    void showLive();
    QWidget *buildOurDecisions();
    QWidget *buildImported();
    void take(const Read &read, quint64 generation);

    ReceiptsStore receiptsStore_;
    std::filesystem::path importedFolder_;
    AppStore &app_;

    ReceiptsSnapshot receipts_;
    TarnwickLedgerImport imported_;
    bool loading_ = false;
    quint64 generation_ = 0;
    int completedReads_ = 0;

    TabSourcePicker *picker_ = nullptr;
    QAbstractButton *refresh_ = nullptr;
    QWidget *demo_ = nullptr;
    QWidget *live_ = nullptr;
    QVBoxLayout *liveColumn_ = nullptr;
    QWidget *liveBody_ = nullptr;
};

} // namespace overbrow
