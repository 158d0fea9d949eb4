/*
 * Builds the onboarding window once, on the first present(), and afterwards only shows or hides
 * it. The flow view's finish callback and dismiss() both end in hide(), so the next present()
 * finds the same widgets where the user left them. The QPointer window_ tells whether the window
 * exists: it turns null if the window is destroyed elsewhere, and present() then makes a new one.
 */
#include "Overbrow/Desktop/OnboardingPresenter.h"

#include "Overbrow/Design/Look.h"
#include "Overbrow/Desktop/OnboardingFlowView.h"
#include "Overbrow/Stores/AppStore.h"

#include <QGuiApplication>
#include <QScreen>
#include <QVBoxLayout>

namespace overbrow {

OnboardingPresenter &OnboardingPresenter::shared() {
    static OnboardingPresenter *presenter =
        new OnboardingPresenter([]() -> AppStore & { return AppStore::shared(); });
    return *presenter;
}

OnboardingPresenter::OnboardingPresenter(std::function<AppStore &()> store, QObject *parent)
    : QObject(parent), store_(std::move(store)) {}

OnboardingPresenter::~OnboardingPresenter() {
    // The window has no parent, so no other object frees it. Deleting the null of a window that
    // was never made does nothing.
    delete window_.data();
}

void OnboardingPresenter::present() {
    if (!window_) {
        // A titled window that closes but neither resizes nor minimises, above other windows;
        // closing it only hides it.
        auto *window =
            new QWidget(nullptr, Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                                     Qt::WindowStaysOnTopHint);
        window->setWindowTitle(windowTitle);
        // Otherwise closing this window while it is the last one open could end the application.
        window->setAttribute(Qt::WA_QuitOnClose, false);
        QPalette palette = window->palette();
        palette.setColor(QPalette::Window, Look::backdrop(true));
        window->setPalette(palette);
        window->setAutoFillBackground(true);
        auto *layout = new QVBoxLayout(window);
        layout->setContentsMargins(0, 0, 0, 0);
        // The window takes the view's size: its width, and the height of the step shown.
        layout->setSizeConstraint(QLayout::SetFixedSize);
        QPointer<OnboardingPresenter> self(this);
        layout->addWidget(new OnboardingFlowView(store_(), [self] {
            if (self)
                self->dismiss();
        }));
        // The size has to be settled before the frame is centred, because the top-left corner is
        // worked out from it.
        window->adjustSize();
        if (const QScreen *screen = QGuiApplication::primaryScreen()) {
            QRect frame = window->frameGeometry();
            frame.moveCenter(screen->availableGeometry().center());
            window->move(frame.topLeft());
        }
        window_ = window;
        emit windowChanged();
    }
    window_->show();
    window_->raise();
    window_->activateWindow();
}

void OnboardingPresenter::dismiss() {
    if (window_)
        window_->hide();
}

} // namespace overbrow
