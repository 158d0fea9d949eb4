#pragma once

// The Recall destination of the desktop main window: searches the ledger's memory (one recall
// read per search or Refresh, never on its own) and lists the matching ledger objects with how
// they matched and whether they are the current revision. Read-only.

#include <QString>
#include <QWidget>

#include <functional>
#include <memory>

class QLineEdit;

namespace overbrow {

class LedgerContentSlot;
class LookGhostPill;
class RecallController;
struct RecallHit;

class RecallPage : public QWidget {
    Q_OBJECT
public:
    using MakeController = std::function<std::shared_ptr<RecallController>()>;

    static inline const QString placeholder = QStringLiteral("Search the ledger\u2019s memory");
    static inline const QString footnote = QStringLiteral(
        "Read-only. One read per search or Refresh \u2014 nothing polls. Matching is "
        "deterministic (exact, every word, some words); no model is involved. This is the "
        "ledger's memory, not the local 7-day session history (the Sessions page).");

    // The controller is made when the page is first shown: by `makeController`, else over the
    // viewer that the environment names then.
    explicit RecallPage(MakeController makeController = {}, QWidget *parent = nullptr);
    ~RecallPage() override;

    // None until the page was first shown.
    RecallController *controller() const { return controller_.get(); }
    QLineEdit *field() const { return field_; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void search(const QString &text);
    void render();
    QWidget *content();
    QWidget *hitRow(const RecallHit &hit);

    MakeController makeController_;
    std::shared_ptr<RecallController> controller_;
    QLineEdit *field_ = nullptr;
    LookGhostPill *search_ = nullptr;
    LookGhostPill *refresh_ = nullptr;
    LedgerContentSlot *content_ = nullptr;
};

} // namespace overbrow
