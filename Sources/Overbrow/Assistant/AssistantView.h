#pragma once

// The assistant chat: a header with the provider picker, the model in use, the readiness and
// a connection test; the conversation; and the input row with its send button and footer. It
// makes its own chat model the first time it is shown and keeps it for its life; every action
// goes to that model.

#include "Overbrow/Assistant/AssistantProviderCatalog.h"
#include "Overbrow/Assistant/AssistantServices.h"

#include <QList>
#include <QWidget>

#include <memory>

class QComboBox;
class QVBoxLayout;

namespace overbrow {

class AssistantChatModel;
class AssistantConversationArea;
class AssistantDraftField;
class AssistantMiddleLabel;
class AssistantPillButton;
class AssistantSymbolButton;
class LookLabel;
class SymbolView;

class AssistantView : public QWidget {
    Q_OBJECT
public:
    // Over the standard preferences, keyring and transport.
    explicit AssistantView(QWidget *parent = nullptr);
    AssistantView(AssistantServices services, QWidget *parent = nullptr);
    ~AssistantView() override;

    // None until the view is first shown.
    AssistantChatModel *model() const { return model_.get(); }
    const QList<AssistantProvider> &providers() const { return AssistantProviderCatalog::all(); }
    // Not busy, ready, and a draft with more than blanks.
    bool canSend() const;

    QComboBox *providerPicker() const { return picker_; }
    AssistantDraftField *draftField() const { return field_; }
    AssistantSymbolButton *sendButton() const { return send_; }
    AssistantPillButton *testButton() const { return test_; }
    LookLabel *readinessLine() const { return readiness_; }
    LookLabel *emptyState() const { return empty_; }
    LookLabel *errorLine() const { return error_; }
    QWidget *probeRow() const { return probeRow_; }
    LookLabel *probeDetail() const { return probeDetail_; }
    // The message rows, in order.
    QList<QWidget *> messageRows() const;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void build();
    void bind();
    void showHeader();
    void showProbe();
    void showInput();
    void showError();
    void appendRow(int index);

    AssistantServices services_;
    std::unique_ptr<AssistantChatModel> model_;

    QComboBox *picker_ = nullptr;
    AssistantMiddleLabel *modelId_ = nullptr;
    AssistantPillButton *test_ = nullptr;
    LookLabel *readiness_ = nullptr;
    QWidget *probeRow_ = nullptr;
    SymbolView *probeSymbol_ = nullptr;
    LookLabel *probeDetail_ = nullptr;
    AssistantConversationArea *scroll_ = nullptr;
    QVBoxLayout *rows_ = nullptr;
    LookLabel *empty_ = nullptr;
    QWidget *emptyBox_ = nullptr;
    AssistantDraftField *field_ = nullptr;
    AssistantSymbolButton *send_ = nullptr;
    LookLabel *error_ = nullptr;
};

} // namespace overbrow
