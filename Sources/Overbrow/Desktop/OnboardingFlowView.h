#pragma once

// The onboarding tour's view: a progress row, the step's title and body, the step's table (what
// the shell holds, or the global chords), its card, and Back / Next, or on the last step Close
// and Open the main window. Its step lives in the view.

#include "Overbrow/Desktop/OnboardingFlow.h"

#include <QString>
#include <QWidget>

#include <functional>

class QVBoxLayout;

namespace overbrow {

class AppStore;
class LookGhostPill;
class LookLabel;
class LookPrimaryButton;

class OnboardingFlowView : public QWidget {
    Q_OBJECT
public:
    static constexpr int fixedWidth = 560;

    // `store` takes the cards' requests; `dismiss` hides the window the view is in.
    OnboardingFlowView(AppStore &store, std::function<void()> dismiss, QWidget *parent = nullptr);

    const OnboardingModel &model() const { return model_; }
    void advance();
    void goBack();
    // What an actionable card does, then the window hides; nothing for the others.
    void perform(OnboardingCardAction action);

    LookLabel *progressText() const { return progress_; }
    LookLabel *title() const { return title_; }
    LookLabel *body() const { return body_; }
    LookGhostPill *backButton() const { return back_; }
    LookPrimaryButton *nextButton() const { return next_; }
    LookGhostPill *closeButton() const { return close_; }
    LookPrimaryButton *openButton() const { return open_; }
    QWidget *card() const { return card_; }
    QWidget *stepContent() const { return content_; }

    // "Ctrl+Alt+" followed by the key.
    static QString chord(const QString &key);

private:
    void showStep(OnboardingStep step);
    QWidget *makeContent(OnboardingStep step);
    QWidget *makeCard(const OnboardingCard &card);

    AppStore &store_;
    std::function<void()> dismiss_;
    OnboardingModel model_;
    QWidget *progressBar_ = nullptr;
    LookLabel *progress_ = nullptr;
    LookLabel *title_ = nullptr;
    LookLabel *body_ = nullptr;
    QVBoxLayout *column_ = nullptr;
    QWidget *content_ = nullptr;
    QWidget *card_ = nullptr;
    LookGhostPill *back_ = nullptr;
    LookPrimaryButton *next_ = nullptr;
    LookGhostPill *close_ = nullptr;
    LookPrimaryButton *open_ = nullptr;
};

} // namespace overbrow
