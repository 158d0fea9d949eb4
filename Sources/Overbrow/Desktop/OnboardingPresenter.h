#pragma once

// The one owner of the onboarding window: it makes the window the first time it is asked to
// present it and keeps it, with the step the user reached, for the rest of the run.

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>

namespace overbrow {

class AppStore;

class OnboardingPresenter : public QObject {
    Q_OBJECT
public:
    // The window's title.
    static inline const QString windowTitle = QStringLiteral(u"Tarnwick — Setup");

    // Made on first use, over the shared notch store; never released.
    static OnboardingPresenter &shared();
    explicit OnboardingPresenter(std::function<AppStore &()> store, QObject *parent = nullptr);
    ~OnboardingPresenter() override;

    // None until the first presentation.
    QWidget *window() const { return window_; }
    // Shows the window, made on first use, in front with the keyboard.
    void present();
    // Hides the window when there is one; it is kept.
    void dismiss();

signals:
    // Emitted after the window was made.
    void windowChanged();

private:
    std::function<AppStore &()> store_;
    QPointer<QWidget> window_;
};

} // namespace overbrow
