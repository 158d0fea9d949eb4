#pragma once

// The settings page of the main window: fifteen sections in three groups in a sidebar of its
// own, and beside it the selected section's title, subtitle and pane. This Mac, Assistant,
// Privacy and Setup have panes of their own; every other section lists its catalogue rows and
// a reference line. Only the selected section's pane exists; it is built anew when shown.

#include "Overbrow/Desktop/DesktopStores.h"
#include "Overbrow/Desktop/SettingsSection.h"

#include <QList>
#include <QPointer>
#include <QWidget>

#include <functional>

class QVBoxLayout;

namespace overbrow {

class DesktopRowButton;
class LookLabel;

class SettingsPageView : public QWidget {
    Q_OBJECT
public:
    static constexpr int sidebarWidth = 220;

    // `presentOnboarding` is what "Run onboarding again" does (the onboarding presenter's
    // present() unless a test gives another).
    explicit SettingsPageView(const DesktopStores &stores,
                              std::function<void()> presentOnboarding = {},
                              QWidget *parent = nullptr);

    SettingsSection selection() const { return selection_; }
    void setSelection(SettingsSection section);
    DesktopRowButton *sectionRow(SettingsSection section) const;
    LookLabel *heading() const { return title_; }
    LookLabel *subtitle() const { return subtitle_; }
    QWidget *pane() const { return pane_; }

    // "Settings section " followed by the section's title.
    static QString sectionAccessibleName(SettingsSection section);

private:
    QWidget *makePane(SettingsSection section);
    QWidget *catalogPane(SettingsSection section);
    QWidget *privacyPane();
    QWidget *setupPane();
    void restyleRows();

    DesktopStores stores_;
    std::function<void()> presentOnboarding_;
    SettingsSection selection_ = SettingsSection::thisMac;
    QList<DesktopRowButton *> rows_;
    LookLabel *title_ = nullptr;
    LookLabel *subtitle_ = nullptr;
    QVBoxLayout *paneColumn_ = nullptr;
    QPointer<QWidget> pane_;
};

} // namespace overbrow
