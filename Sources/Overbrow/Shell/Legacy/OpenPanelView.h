#pragma once

// The open stage of the notch shell's tabbed content. From top to bottom: a header (orb,
// title, DEMO badge, running count, ear controls and the Search, Expand, More and gear
// buttons), the pill tabs with their sliding highlight, the active tab's page in a scroll
// area between hairlines, the shelf of caught items while it matters, and a one-line footer.
// While the Agents tab has a session detail open, the focused-session page covers the whole
// browsing composition. The panel is the one builder of the tab pages and of the focused
// page; it reports the heights it measures to the panel model and consumes the tab requests
// that other surfaces leave in the notch store.

#include "Overbrow/Design/NotchTab.h"
#include "Overbrow/Intake/SessionRegistry.h"

#include <QPointer>
#include <QWidget>

#include <array>
#include <functional>
#include <optional>

class QAbstractAnimation;
class QAbstractButton;
class QGraphicsOpacityEffect;
class QHBoxLayout;
class QScrollArea;
class QVBoxLayout;

namespace overbrow {

namespace Look {
struct Animation;
}

class AppStore;
class CaughtStore;
class DemoBadge;
class LookLabel;
class NotchSymbolButton;
class OverbrowModel;
class PanelTabBar;
class PanelRunningStatus;

class OpenPanelView : public QWidget {
    Q_OBJECT
public:
    enum class HeaderButton { search, expand, more, gear };

    // Over the shared notch store.
    OpenPanelView(OverbrowModel &model, CaughtStore &caught, QWidget *parent = nullptr);
    OpenPanelView(OverbrowModel &model, CaughtStore &caught, AppStore &store,
                  QWidget *parent = nullptr);
    ~OpenPanelView() override;

    // The Agents tab is active and the store holds a session-detail key.
    bool focusActive() const;
    // Caught items, a shelf error or a drag in flight, tested in that order.
    bool shelfRelevant() const;
    // The system's reduce-motion setting; tests switch it.
    void setReduceMotion(bool on);
    bool reduceMotion() const { return reduceMotion_; }

    // "2 RUNNING", and the help text of the running status for that count.
    static QString runningText(std::int64_t running);
    static QString runningHelp(std::int64_t running);
    static QString headerHelp(HeaderButton button);
    static QString footerHelp();

    // What the panel shows now, for its hosts and tests.
    QWidget *browseComposition() const { return browse_; }
    QWidget *focusComposition() const { return focusArea_; }
    // The active tab's page (an empty view for a tab whose page is not built here).
    QWidget *page() const { return page_; }
    NotchTab pageTab() const { return pageTab_; }
    // The focused detail while the focus composition is shown, else none.
    QWidget *focusedDetail() const { return detail_; }
    QAbstractButton *headerButton(HeaderButton button) const;
    QAbstractButton *pill(NotchTab tab) const;
    // The pill behind which the highlight stands (or is on its way to), if any.
    std::optional<NotchTab> highlightedTab() const;
    // Whether a change is still moving: the highlight, a composition's fade or the page's.
    bool isAnimating() const;
    // The session figures of the header: counts and the running count.
    const SessionRegistry::Counts &sessionCounts() const { return counts_; }
    std::int64_t runningCount() const { return running_; }
    // Measures the page area and the focused detail again on the next turn of the loop.
    void remeasure();

signals:
    // Emitted after a composition's fade or the tab highlight's slide came to rest.
    void settled();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // ----- Where the other pieces of the notch shell come in.
    // The page of a tab, made when the tab becomes active; none while that page is not built.
    QWidget *makeTabPage(NotchTab tab);
    // The header's orb: made on the first call, given the mood of the counts on every one.
    void updateOrb(const SessionRegistry::Counts &counts);
    // The row of ear controls, made once; none while the controls are not built.
    QWidget *makeEarControls();
    // The strip of caught items over the shelf, made when the shelf row starts to matter.
    QWidget *makeCaughtStrip();
    // The focused-session page of a session found for the store's detail key.
    QWidget *makeFocusedSession(const RegistrySession &session);

    QWidget *buildHeader();
    QWidget *buildPageRegion();
    QWidget *buildFooter();
    void buildFocusComposition();

    void activeTabChanged();
    void sessionDetailChanged();
    void showTabPage(bool fadeIn);
    void refreshHeader();
    void refreshSessions();
    void refreshDemo();
    void refreshShelf();
    void applyComposition(bool animated);
    void showFocusedDetail();
    void dropFocusedDetail();
    bool consumeTabRequest();
    void selectTab(NotchTab tab);
    void expand();
    void scheduleMeasure();
    void measure();
    QAbstractAnimation *fade(QGraphicsOpacityEffect *effect, double to,
                             const Look::Animation &curve, std::function<void()> done);

    OverbrowModel &model_;
    CaughtStore &caught_;
    AppStore &store_;
    bool reduceMotion_ = false;
    bool animateTab_ = false;
    std::optional<RegistrySessionKey> syncedDetailKey_;
    bool shownFocus_ = false;
    bool measurePending_ = false;

    QWidget *browse_ = nullptr;
    QGraphicsOpacityEffect *browseEffect_ = nullptr;
    QWidget *orbHost_ = nullptr;
    QPointer<QWidget> orb_;
    DemoBadge *badge_ = nullptr;
    PanelRunningStatus *runningStatus_ = nullptr;
    std::array<NotchSymbolButton *, 4> buttons_{};
    PanelTabBar *tabBar_ = nullptr;
    QScrollArea *scroll_ = nullptr;
    QWidget *pageArea_ = nullptr;
    QVBoxLayout *pageColumn_ = nullptr;
    QGraphicsOpacityEffect *pageEffect_ = nullptr;
    QPointer<QWidget> page_;
    NotchTab pageTab_ = NotchTab::agents;
    QWidget *shelfRow_ = nullptr;
    QPointer<QWidget> caughtStrip_;
    QWidget *shelfHairline_ = nullptr;
    LookLabel *footerDemo_ = nullptr;
    LookLabel *footerDot_ = nullptr;

    QScrollArea *focusArea_ = nullptr;
    QGraphicsOpacityEffect *focusEffect_ = nullptr;
    QWidget *focusPage_ = nullptr;
    QVBoxLayout *focusColumn_ = nullptr;
    QPointer<QWidget> detail_;

    QPointer<QAbstractAnimation> browseFade_;
    QPointer<QAbstractAnimation> focusFade_;
    QPointer<QAbstractAnimation> pageFade_;

    SessionRegistry::Counts counts_;
    std::int64_t running_ = 0;
};

} // namespace overbrow
