#pragma once

#include "Overbrow/Work/Glance/WorkSettingsRoute.h"

#include <QWidget>

#include <functional>

class QScrollArea;
class QVBoxLayout;

namespace overbrow {

class WorkLabel;

// The settings panel: a sidebar of the five sections with Done at its foot, and on the right
// the selected section's title, subtitle and scrolling page. Escape anywhere runs Done.
class WorkSettingsFrame : public QWidget {
    Q_OBJECT
public:
    static constexpr int frameWidth = 760;
    static constexpr int frameHeight = 490;

    // `select` is asked to choose a section; the frame shows whichever section `setTab` names.
    WorkSettingsFrame(WorkSettingsTab tab, std::function<void(WorkSettingsTab)> select,
                      std::function<void()> done, QWidget *parent = nullptr);

    WorkSettingsTab tab() const { return tab_; }
    // Shows the section's header and sidebar selection; the page comes with setContent.
    void setTab(WorkSettingsTab tab);
    // Replaces the page. A new section's page starts at the top; the same section's page
    // keeps its scroll position.
    void setContent(QWidget *content, bool keepScroll);
    QWidget *content() const { return content_; }
    QScrollArea *scroll() const { return scroll_; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    QWidget *buildSidebar();
    void updateSidebar();
    void applyScrollStyle();

    WorkSettingsTab tab_;
    std::function<void(WorkSettingsTab)> select_;
    std::function<void()> done_;
    QVBoxLayout *sections_ = nullptr;
    bool dark_;
    WorkLabel *heading_ = nullptr;
    WorkLabel *title_ = nullptr;
    WorkLabel *subtitle_ = nullptr;
    QVBoxLayout *page_ = nullptr;
    QWidget *content_ = nullptr;
    QScrollArea *scroll_ = nullptr;
};

} // namespace overbrow
