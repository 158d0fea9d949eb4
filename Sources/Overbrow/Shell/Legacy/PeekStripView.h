#pragma once

// The peek stage of the notch shell's tabbed content: the short band that drops below the
// notch when the panel peeks. It shows one thing, in a fixed order: a held permission request
// that waits for the user (the approval row), else a system reading while such a peek is
// active, else a summary row of the agent sessions (or the Agents tab's sample event while
// that tab shows its demonstration) with an accessory on its right: the HUD reading, the
// newest clipboard copy or the next calendar event. A caption in the bottom-leading corner
// names the peeks waiting in the queue. The strip keeps no state; it is worked out again
// whenever one of its sources changes.

#include "Overbrow/Awareness/WingHUD.h"
#include "Overbrow/Design/DemoData.h"
#include "Overbrow/Design/NotchPeek.h"
#include "Overbrow/Design/NotchTab.h"
#include "Overbrow/Intake/SessionRegistry.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <optional>

class QHBoxLayout;

namespace overbrow {

class AppStore;
class ApprovalCenter;
class CalendarPeekCenter;
class ClipboardHistoryStore;
class HUDPeekCenter;
class HUDPeekContentRow;
class LookLabel;
class OverbrowModel;
class PeekApprovalRow;

class PeekStripView : public QWidget {
    Q_OBJECT
public:
    // What the strip shows.
    enum class Content { approval, reading, sessions };
    // The left-hand row of the sessions content.
    enum class Row { demo, session, idle };
    // The right-hand accessory of the sessions content.
    enum class Accessory { none, hud, clipboard, calendar };

    // Over the shared centres and the sample peek event.
    explicit PeekStripView(OverbrowModel &model, QWidget *parent = nullptr);
    PeekStripView(OverbrowModel &model, ApprovalCenter &approvals, AppStore &store,
                  HUDPeekCenter &hud, ClipboardHistoryStore &clipboard,
                  CalendarPeekCenter &calendar, DemoHookEvent event, QWidget *parent = nullptr);

    // A held request first, then a reading peek (volume, charging, low battery), then the
    // sessions; an active approval or event peek falls through to the sessions.
    static Content choose(bool anyPending, const std::optional<QueuedPeek> &active);
    // The reading kind of a reading peek; none for the other kinds.
    static std::optional<WingHUDKind> readingKind(const std::optional<QueuedPeek> &active);
    // The sample row while the Agents tab shows its demonstration, else the first session,
    // else the idle row.
    static Row chooseRow(const std::optional<NotchTab> &demoVisibleTab, bool anySession);
    // First match of the HUD reading, the clipboard line and the next calendar event.
    static Accessory chooseAccessory(bool hudActive, bool clipboardLine, bool calendarNext);
    // "approval +2"; empty (no caption) while nothing is queued.
    static QString queueCaption(const std::optional<QueuedPeek> &active,
                                const QList<QueuedPeek> &queued);
    // "RUNNING · WORKING IN ITS TERMINAL", "WAITING ON YOU", "DONE · IDLE".
    static QString sessionStatus(RegistrySession::State state);

    Content content() const { return content_; }
    Row row() const { return row_; }
    Accessory accessory() const { return accessory_; }
    // The shown pieces; none while another content shows.
    PeekApprovalRow *approvalRow() const;
    HUDPeekContentRow *readingRow() const;
    QWidget *rowView() const { return rowView_; }
    QWidget *accessoryView() const { return accessoryView_; }
    // The queue caption as shown; hidden while there is none.
    LookLabel *captionLabel() const { return caption_; }

    // Works out what the strip shows from its sources now.
    void refresh();
    // Whether the approval row's keys may decide: only while the panel peeks, and, in the
    // notch panel, only while it holds the keyboard.
    bool keysMayDecide() const;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void showApproval();
    void showReading(WingHUDKind kind);
    void showSessions();
    void clearContent();
    QWidget *makeRow(Row row, const std::vector<RegistrySession> &sessions);
    QWidget *makeAccessory(Accessory accessory);
    void refreshCaption();
    void placeCaption();

    OverbrowModel &model_;
    ApprovalCenter &approvals_;
    AppStore &store_;
    HUDPeekCenter &hud_;
    ClipboardHistoryStore &clipboard_;
    CalendarPeekCenter &calendar_;
    DemoHookEvent event_;

    Content content_ = Content::sessions;
    // What the host holds; none before the first refresh.
    std::optional<Content> shown_;
    Row row_ = Row::idle;
    Accessory accessory_ = Accessory::none;
    QString rowKey_;
    QString accessoryKey_;
    std::optional<QString> clipboardLine_;
    QWidget *host_;
    QHBoxLayout *hostLayout_;
    QPointer<PeekApprovalRow> approvalRow_;
    QPointer<HUDPeekContentRow> readingRow_;
    QPointer<QWidget> sessions_;
    QHBoxLayout *sessionsLayout_ = nullptr;
    QPointer<QWidget> rowView_;
    QPointer<QWidget> accessoryView_;
    LookLabel *caption_;
};

} // namespace overbrow
