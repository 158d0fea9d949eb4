#pragma once

// The Replay tab: every agent session the system knows of, live in the hook feed or kept in
// the seven-day history, each as a row that says how many steps it has stored. Pressing a row
// opens that session (one at a time) with all its steps shown; Step then walks them one at a
// time from the first, starting over after the last, and Show all shows them all again. It
// reads the notch store's feed and the history store and writes nothing. The list is worked
// out again after each change of the feed (which the history store takes in first), not on
// every paint.

#include "Overbrow/Intake/IntakeTypes.h"
#include "Overbrow/Intake/SessionRegistry.h"
#include "Overbrow/Stores/ReplaySteps.h"

#include <QString>
#include <QWidget>

#include <optional>
#include <vector>

class QAbstractButton;
class QVBoxLayout;

namespace overbrow {

class AppStore;
class HistoryIntegrityNotice;
class HistoryStore;
class LookLabel;
class ReplaySessionBlock;

class ReplayTabView : public QWidget {
    Q_OBJECT
public:
    // Over the shared notch store and history store.
    explicit ReplayTabView(QWidget *parent = nullptr);
    ReplayTabView(AppStore &store, HistoryStore &history, QWidget *parent = nullptr);
    ~ReplayTabView() override;

    // ----- The wording
    // "0 sessions", "1 sessions": the same word for every count.
    static QString headerText(std::size_t count);
    static inline const QString headerHelp = QStringLiteral(
        "Redacted steps from the last 7 days. Tool input and output are stored as redacted, "
        "size-limited copies. Pattern redaction cannot catch every sensitive value.");
    // "No stored steps", "1 stored step", "3 stored steps".
    static QString subtitle(std::size_t entries);
    // The tool, the kind and the outcome that are there, joined by " · ".
    static QString metaLine(const StoredReplayStep &step);
    // The step's time of day, "14:05:09", in the local zone whatever the user's locale.
    static QString stepClock(IntakeTime at);

    // ----- What the tab shows
    const std::vector<RegistrySession> &sessions() const { return sessions_; }
    const std::optional<RegistrySessionKey> &selected() const { return selected_; }
    int revealed() const { return revealed_; }
    // Opens the session with the key, or closes it when it is the open one.
    void toggle(const RegistrySessionKey &key);
    // What the open session's Step and Show all do.
    void step();
    void showAll();
    // Works the list out again now (the tab does so by itself after each feed change).
    void refresh();

    LookLabel *header() const { return header_; }
    HistoryIntegrityNotice *notice() const { return notice_; }
    // The row button of each listed session, in list order.
    QList<QAbstractButton *> sessionButtons() const;
    // The open session's block, if one is open and listed.
    ReplaySessionBlock *openBlock() const;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void scheduleRefresh();
    void refreshOpenBlock();

    AppStore &store_;
    HistoryStore &history_;
    std::optional<RegistrySessionKey> selected_;
    int revealed_ = 0;
    bool refreshPending_ = false;
    std::vector<RegistrySession> sessions_;

    LookLabel *header_;
    HistoryIntegrityNotice *notice_;
    LookLabel *empty_;
    QWidget *list_;
    QVBoxLayout *listColumn_;
    std::vector<ReplaySessionBlock *> blocks_;
};

} // namespace overbrow
