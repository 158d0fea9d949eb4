#pragma once

// The awareness stack: a 380-point rounded panel with a header (the product glyph and name,
// the status, the expand button and a menu of refresh, privacy mode and open), the body its
// view state prescribes (held cards, the refusal notice, one compact line or the row list,
// which scrolls past 420 points), the footnotes when expanded and the footer that opens the
// desktop window. It keeps no data but its inputs: every action goes to a callback, and it
// reports its measured height whenever that changes. A row list drawn again (an age ticked,
// new figures) keeps the place the user scrolled it to, and the control that had the keyboard
// focus keeps it.

#include "Overbrow/Awareness/AwarenessModel.h"
#include "Overbrow/Awareness/AwarenessViewState.h"
#include "Overbrow/Stores/MainRoute.h"

#include <QDateTime>
#include <QWidget>

#include <functional>
#include <optional>

class QMenu;
class QVBoxLayout;

namespace overbrow {

class AwarenessContentView : public QWidget {
    Q_OBJECT
public:
    static constexpr int width = 380;
    static constexpr int maxRowsHeight = 420;

    struct Inputs {
        AwarenessModel model;
        bool hideDetails = false;
        QDateTime now;
        bool isFresh = false;
        bool isExpanded = false;
        std::optional<QString> leadDecisionId;
    };
    struct Callbacks {
        std::function<void()> onToggleExpanded;
        std::function<void(const MainRoute &)> onRoute;
        std::function<void(const QString &requestId, bool allow)> onDecide;
        std::function<void()> onRefresh;
        std::function<void()> onOpenTarnwick;
        std::function<void(bool)> onSetHideDetails;
        std::function<void(double)> onMeasuredHeight;
    };

    AwarenessContentView(Inputs inputs, Callbacks callbacks, QWidget *parent = nullptr);

    // Renders again with new inputs; the body is rebuilt only when what it shows changed.
    void setInputs(Inputs inputs);
    const Inputs &inputs() const { return inputs_; }
    const AwarenessViewState &state() const { return state_; }
    // The body's top padding: 4 points with sections or when expanded, else 0.
    int bodyTopPadding() const;
    // Whether the row list shows inside its 420-point scroll view.
    bool rowsScroll() const;
    QMenu *menu() const { return menu_; }
    // Whether the body is easing in after a change of state.
    bool isFading() const;
    // The last height reported.
    double measuredHeight() const { return measured_; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    class StatusGroup;
    class ExpandButton;

    void render();
    void buildHeader();
    void rebuildBody();
    // Gives the keyboard focus to the control of the new body that stands for the same thing.
    void keepFocus(const QString &key);
    void fadeIn();
    QWidget *sectionView(const AwarenessViewState::Section &section, int rowsOffset);
    QWidget *compactView(const AwarenessViewState::Compact &line);
    QWidget *rowList(const QList<AwarenessRow> &rows, int keptOffset);
    QWidget *footnotes();
    QWidget *openFooter();
    void reportHeight();

    Inputs inputs_;
    Callbacks callbacks_;
    AwarenessViewState state_;
    bool built_ = false;
    bool builtHideDetails_ = false;
    QWidget *header_ = nullptr;
    StatusGroup *status_ = nullptr;
    ExpandButton *expand_ = nullptr;
    QMenu *menu_ = nullptr;
    QAction *privacyAction_ = nullptr;
    QWidget *body_ = nullptr;
    QVBoxLayout *bodyLayout_ = nullptr;
    bool rowsScroll_ = false;
    double measured_ = 0;
};

} // namespace overbrow
