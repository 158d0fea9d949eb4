#pragma once

// The assistant's settings: the provider, its API key (to the keyring, never shown again), its
// model id and, for providers on the user's own endpoint, the base URL; the readiness and a
// connection test. It makes its own settings model the first time it is shown.

#include "Overbrow/Assistant/AssistantServices.h"

#include <QWidget>

#include <memory>

class QComboBox;
class QLineEdit;

namespace overbrow {

class AssistantCapsuleText;
class AssistantPillButton;
class AssistantSettingsModel;
class LookLabel;
class SymbolView;

class AssistantSettingsPane : public QWidget {
    Q_OBJECT
public:
    explicit AssistantSettingsPane(QWidget *parent = nullptr);
    AssistantSettingsPane(AssistantServices services, QWidget *parent = nullptr);
    ~AssistantSettingsPane() override;

    // None until the pane is first shown.
    AssistantSettingsModel *model() const { return model_.get(); }

    QComboBox *providerPicker() const { return picker_; }
    LookLabel *hint() const { return hint_; }
    AssistantCapsuleText *keyState() const { return keyState_; }
    QLineEdit *keyField() const { return keyField_; }
    AssistantPillButton *saveKeyButton() const { return saveKey_; }
    AssistantPillButton *clearKeyButton() const { return clearKey_; }
    QLineEdit *modelField() const { return modelField_; }
    QWidget *baseURLBlock() const { return baseBlock_; }
    QLineEdit *baseURLField() const { return baseField_; }
    LookLabel *baseURLNote() const { return baseNote_; }
    AssistantPillButton *testButton() const { return test_; }
    LookLabel *probeDetail() const { return probeDetail_; }
    LookLabel *readinessLine() const { return readiness_; }
    LookLabel *errorLine() const { return error_; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void build();
    void bind();
    void showProvider();
    void showKeyState();
    void showProbe();
    void showError();

    AssistantServices services_;
    std::unique_ptr<AssistantSettingsModel> model_;

    QComboBox *picker_ = nullptr;
    LookLabel *hint_ = nullptr;
    AssistantCapsuleText *keyState_ = nullptr;
    QLineEdit *keyField_ = nullptr;
    AssistantPillButton *saveKey_ = nullptr;
    AssistantPillButton *clearKey_ = nullptr;
    QLineEdit *modelField_ = nullptr;
    AssistantPillButton *saveModel_ = nullptr;
    QWidget *baseBlock_ = nullptr;
    QLineEdit *baseField_ = nullptr;
    AssistantPillButton *saveBase_ = nullptr;
    LookLabel *baseNote_ = nullptr;
    AssistantPillButton *test_ = nullptr;
    QWidget *probeRow_ = nullptr;
    SymbolView *probeSymbol_ = nullptr;
    LookLabel *probeDetail_ = nullptr;
    LookLabel *readiness_ = nullptr;
    LookLabel *error_ = nullptr;
};

} // namespace overbrow
