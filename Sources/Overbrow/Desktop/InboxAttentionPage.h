#pragma once

// The Inbox of the desktop main window: the permission requests the hook sink holds, each
// with its decision controls; a notice while the sink is not listening; the sessions waiting
// on the user and the queued follow-ups; and, below a divider, the ledger's security
// decisions. It decides nothing itself. It follows a held-request route by highlighting and
// scrolling to that request, and hands decision and lesson routes to the security section.

#include "Overbrow/Desktop/DesktopStores.h"
#include "Overbrow/Desktop/SecurityDecisionsSection.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <optional>

class QScrollArea;
class QVBoxLayout;

namespace overbrow {

class KeyedColumn;
class LookEmptyState;
class LookGhostPill;
class LookLabel;
class PageRouteBinding;
struct ApprovalRecord;

class InboxAttentionPage : public QWidget {
    Q_OBJECT
public:
    static inline const QString heading = QStringLiteral("Decisions waiting for you.");

    // The section's controller and return aim as SecurityDecisionsSection takes them.
    InboxAttentionPage(const DesktopStores &stores, PageRouteBinding &route,
                       SecurityDecisionsSection::MakeController makeSection = {},
                       SecurityDecisionsSection::NoteNotchReturn noteNotchReturn = {},
                       QWidget *parent = nullptr);
    ~InboxAttentionPage() override;

    // The record whose entry is highlighted (its id in upper case), and the note on the last
    // held-request route.
    const std::optional<QString> &highlightedHeld() const { return highlightedHeld_; }
    const std::optional<QString> &heldNote() const { return heldNote_; }
    // The held entry of a record (by its id in either letter case), or none.
    QWidget *heldEntry(const QString &recordID) const;
    SecurityDecisionsSection *section() const { return section_; }
    LookGhostPill *ownersPill() const { return owners_; }
    QScrollArea *scrollArea() const { return scroll_; }
    // Draws what the sources hold now (the page otherwise does it on the next turn).
    void refreshNow();

    // A record's identifier text: its UUID in upper case, without braces.
    static QString idText(const QUuid &id);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void scheduleRefresh();
    void refresh();
    void routeChanged();
    void applyHeldRoute();
    void scrollTo(QWidget *entry);
    QWidget *makeEntry(const ApprovalRecord &record);

    DesktopStores stores_;
    QPointer<PageRouteBinding> route_;
    bool refreshQueued_ = false;
    std::optional<QString> highlightedHeld_;
    std::optional<QString> heldNote_;

    QScrollArea *scroll_ = nullptr;
    LookLabel *note_ = nullptr;
    LookEmptyState *emptyApprovals_ = nullptr;
    LookLabel *permissionsCaption_ = nullptr;
    KeyedColumn *entries_ = nullptr;
    QWidget *attention_ = nullptr;
    QVBoxLayout *attentionRows_ = nullptr;
    SecurityDecisionsSection *section_ = nullptr;
    LookGhostPill *owners_ = nullptr;
};

} // namespace overbrow
