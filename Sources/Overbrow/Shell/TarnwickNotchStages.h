#pragma once

// The three views the notch panel shows in the workspace companion, one per stage: the strip
// around the notch (brand mark, needs-you count or working dot), the one-line summary of the
// peek, and the open panel with its header, the Work glance and two links. They keep no state
// of their own and redraw from the stores they observe.

#include "Overbrow/Work/WorkBoard.h"
#include "Overbrow/Work/WorkPieces.h"
#include "Overbrow/Work/WorkRoute.h"

#include <QAbstractButton>
#include <QColor>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

namespace overbrow {

class LookLabel;
struct TarnwickNotchMark;
class OverbrowModel;
class TarnwickAgentService;
class TarnwickViewerStore;
class WorkUI;

// What the Work glance inside the open notch calls back.
struct NotchGlanceActions {
    std::function<void(const WorkAttention &)> openAttention;
    std::function<void(const WorkItem &)> openItem;
    std::function<void()> openNeedsYou;
    std::function<void()> openAll;
    QColor secondary;
};

// How the open stage reaches the Work window and its neighbours.
struct TarnwickNotchOpenServices {
    // The Work window on a route with a dialog (the window controller's open).
    std::function<void(std::optional<WorkRoute>, std::optional<WorkSheet>)> openWindowOn;
    // The tab the settings dialog opens on: "general" or "agents".
    std::function<void(const QString &tab)> setSettingsTab;
    // The Work glance of a board (none: no glance), and how it takes a new board (none: it is
    // made anew).
    std::function<QWidget *(const WorkBoard &board, const NotchGlanceActions &actions)> makeGlance;
    std::function<void(QWidget *glance, const WorkBoard &board)> updateGlance;
};

// A plain text button of the notch, in one colour, with an accessibility hint.
class NotchTextButton : public QAbstractButton {
    Q_OBJECT
public:
    NotchTextButton(const QString &title, const QString &hint, const QFont &font,
                    const QColor &color, QWidget *parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;

private:
    QColor color_;
    WorkFocusMark focus_;
};

// A symbol button of the notch.
class NotchSymbolButton : public QAbstractButton {
    Q_OBJECT
public:
    NotchSymbolButton(const QString &symbol, const QString &accessibleName, qreal size,
                      const QColor &color, QWidget *parent = nullptr);
    QSize sizeHint() const override;
    QColor color() const { return color_; }
    void setColor(const QColor &color);

protected:
    void paintEvent(QPaintEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;

private:
    QString symbol_;
    qreal size_;
    QColor color_;
    WorkFocusMark focus_;
};

class TarnwickNotchClosed : public QAbstractButton {
    Q_OBJECT
public:
    TarnwickNotchClosed(OverbrowModel &model, TarnwickViewerStore &store,
                        TarnwickAgentService &agents, WorkUI &ui, std::function<void()> onOpen,
                        QWidget *parent = nullptr);

    // What the right wing shows now: the count text, "dot", or nothing.
    QString markShown() const;
    // What a mark shows: the count ("99+" from 100), "dot" for a working agent, or nothing.
    static QString markText(const TarnwickNotchMark &mark);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void refresh();

    OverbrowModel &model_;
    TarnwickViewerStore &store_;
    TarnwickAgentService &agents_;
    WorkUI &ui_;
    std::function<void()> onOpen_;
    QWidget *middle_;
    LookLabel *count_;
    QWidget *dot_;
};

class TarnwickNotchPeek : public QWidget {
    Q_OBJECT
public:
    TarnwickNotchPeek(OverbrowModel &model, TarnwickViewerStore &store,
                      TarnwickAgentService &agents, WorkUI &ui, QWidget *parent = nullptr);

    QString summaryText() const;
    static constexpr int rowHeight = 28;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void refresh();
    void report();

    OverbrowModel &model_;
    TarnwickViewerStore &store_;
    TarnwickAgentService &agents_;
    WorkUI &ui_;
    QWidget *band_;
    QWidget *row_;
    LookLabel *summary_;
};

class TarnwickNotchOpen : public QWidget {
    Q_OBJECT
public:
    TarnwickNotchOpen(OverbrowModel &model, TarnwickViewerStore &store,
                      TarnwickAgentService &agents, std::function<void()> onOpenWindow, WorkUI &ui,
                      TarnwickNotchOpenServices services, QWidget *parent = nullptr);

    // The header's text after the name: "Sample", the workspace name, or empty.
    QString headerDetail() const;
    bool showsRefresh() const;
    QWidget *glance() const { return glance_; }
    const NotchGlanceActions &glanceActions() const { return actions_; }
    // The footer's actions, as their buttons run them.
    void openTarnwick();
    void openSettings();
    void refreshStore();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void rebuild();
    void scheduleReport();
    void sizeChanged();
    void escape();

    OverbrowModel &model_;
    TarnwickViewerStore &store_;
    TarnwickAgentService &agents_;
    std::function<void()> onOpenWindow_;
    WorkUI &ui_;
    TarnwickNotchOpenServices services_;
    NotchGlanceActions actions_;
    QWidget *content_;
    LookLabel *detail_;
    NotchSymbolButton *refresh_;
    QWidget *glanceHost_;
    QWidget *openButton_;
    QWidget *settingsButton_;
    QPointer<QWidget> glance_;
    std::optional<WorkBoard> glanceBoard_;
    bool wasOpen_;
    bool reportPending_ = false;
    int reportedWidth_ = -1;
};

} // namespace overbrow
