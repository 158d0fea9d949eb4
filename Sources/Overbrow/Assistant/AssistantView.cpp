/*
 * Lays out the chat and ties it to a chat model made on the first show. Typing, sending, picking a
 * provider and testing go to the model; its signals then refresh the header, input, probe and
 * error parts, each from the model's current state. Messages arrive one at a time by index and are
 * added to the conversation as rows. The show methods need the model, while canSend() can also be
 * asked before it exists.
 */
#include "Overbrow/Assistant/AssistantView.h"

#include "Overbrow/Assistant/AssistantChatModel.h"
#include "Overbrow/Assistant/AssistantMessageRow.h"
#include "Overbrow/Assistant/AssistantPieces.h"
#include "Overbrow/Design/Look.h"
#include "Overbrow/Design/LookLabel.h"
#include "Overbrow/Design/Symbol.h"
#include "Overbrow/Foundation/Text.h"
#include "Overbrow/Work/WorkAccessibility.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace overbrow {

AssistantView::AssistantView(QWidget *parent)
    : AssistantView(AssistantServices::standard(), parent) {}

AssistantView::AssistantView(AssistantServices services, QWidget *parent)
    : QWidget(parent), services_(std::move(services)) {
    build();
}

// The model's type is complete only here, and unique_ptr needs that to delete it.
AssistantView::~AssistantView() = default;

void AssistantView::build() {
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // Header.
    auto *header = new QWidget(this);
    auto *headerColumn = new QVBoxLayout(header);
    headerColumn->setContentsMargins(16, 12, 16, 12);
    headerColumn->setSpacing(8);
    auto *top = new QHBoxLayout;
    top->setSpacing(8);
    picker_ = AssistantPieces::picker(QStringLiteral("Provider"), Look::sans(12, QFont::DemiBold),
                                      header);
    picker_->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    // The id travels as item data, so the selection is matched by provider and not by position.
    for (const AssistantProvider &provider : providers())
        picker_->addItem(provider.displayName, static_cast<int>(provider.id));
    modelId_ = new AssistantMiddleLabel(Look::mono(11), Look::textSecondary(), header);
    test_ = new AssistantPillButton(QStringLiteral("Test connection"),
                                    Look::sans(12, QFont::DemiBold), 10, 5, header);
    top->addWidget(picker_, 0, Qt::AlignVCenter);
    top->addWidget(modelId_, 1, Qt::AlignVCenter);
    top->addWidget(test_, 0, Qt::AlignVCenter);
    headerColumn->addLayout(top);
    readiness_ = AssistantPieces::text({}, 11, QFont::Normal, Look::waitFill(), 0, header);
    headerColumn->addWidget(readiness_);
    probeRow_ = new QWidget(header);
    auto *probe = new QHBoxLayout(probeRow_);
    probe->setContentsMargins(0, 0, 0, 0);
    probe->setSpacing(8);
    probeSymbol_ =
        new SymbolView(QStringLiteral("checkmark.circle.fill"), 11, Look::doneFill(), probeRow_);
    WorkAccessibility::markDecorative(probeSymbol_);
    probeDetail_ =
        AssistantPieces::text({}, 11, QFont::Normal, Look::textSecondary(), 0, probeRow_);
    probe->addWidget(probeSymbol_, 0, Qt::AlignTop);
    probe->addWidget(probeDetail_, 1);
    probeRow_->hide();
    headerColumn->addWidget(probeRow_);
    column->addWidget(header);
    column->addWidget(AssistantPieces::divider(this));

    // Conversation.
    scroll_ = new AssistantConversationArea(160, 420, this);
    auto *content = new QWidget(scroll_);
    rows_ = new QVBoxLayout(content);
    rows_->setContentsMargins(16, 16, 16, 16);
    rows_->setSpacing(12);
    // The box holds the empty text together with its 16 points of top margin, so hiding the box
    // removes both at once.
    emptyBox_ = new QWidget(content);
    auto *emptyColumn = new QVBoxLayout(emptyBox_);
    emptyColumn->setContentsMargins(0, 16, 0, 0);
    empty_ = AssistantPieces::text({}, 12, QFont::Normal, Look::textTertiary(), 0, emptyBox_);
    emptyColumn->addWidget(empty_);
    rows_->addWidget(emptyBox_);
    // This stretch must stay the last item: appendRow() inserts new rows just ahead of it.
    rows_->addStretch(1);
    // setWidget() switches on the background fill of the content, so switching it off has to come
    // afterwards. The content already has its layout at this point, as QScrollArea asks for.
    scroll_->setWidget(content);
    // The scroll area fills what it holds with the window colour; the page shows through.
    content->setAutoFillBackground(false);
    column->addWidget(scroll_, 1);
    column->addWidget(AssistantPieces::divider(this));

    // Input.
    auto *input = new QWidget(this);
    auto *inputColumn = new QVBoxLayout(input);
    inputColumn->setContentsMargins(12, 8, 12, 8);
    inputColumn->setSpacing(2);
    field_ = new AssistantDraftField(QStringLiteral(u"Ask…"), Look::sans(13), 4);
    field_->setAccessibleName(QStringLiteral("Message"));
    send_ = new AssistantSymbolButton(QStringLiteral("arrow.up.circle.fill"), 18);
    send_->setAccessibleName(QStringLiteral("Send message"));
    auto *well = new AssistantWell(field_, 8, QMargins(12, 8, 12, 8), input);
    well->row()->addWidget(send_, 0, Qt::AlignVCenter);
    inputColumn->addWidget(well);
    auto *footer = new QHBoxLayout;
    footer->setContentsMargins(4, 0, 4, 0);
    footer->setSpacing(8);
    error_ = AssistantPieces::text({}, 11, QFont::Normal, Look::stopFill(), 0, input);
    error_->hide();
    footer->addWidget(error_, 1);
    // While the error is hidden, this spacer takes the free width and keeps the note at the right
    // edge. Once the error shows, its stretch of 1 wins over the 0 here and it gets the width
    // instead.
    footer->addStretch(0);
    footer->addWidget(
        AssistantPieces::text(
            QStringLiteral(u"Chat only — no tool calls, no execution; replies are unverified."), 10,
            QFont::Normal, Look::textTertiary(), 1, input),
        0, Qt::AlignVCenter);
    inputColumn->addLayout(footer);
    column->addWidget(input);

    // The links are made front to back, since each call places its second widget right after its
    // first.
    setTabOrder(picker_, test_);
    setTabOrder(test_, field_);
    setTabOrder(field_, send_);
}

void AssistantView::showEvent(QShowEvent *event) {
    if (!model_) {
        // Made and bound only once, so the conversation survives hiding and showing the view, and
        // no signal is connected twice.
        model_ = std::make_unique<AssistantChatModel>(services_.configStore, services_.keyStore,
                                                      services_.transport);
        bind();
    } else {
        // A key, model or base URL saved in the settings since counts from now on.
        model_->refreshReadiness();
    }
    QWidget::showEvent(event);
}

void AssistantView::bind() {
    AssistantChatModel *model = model_.get();
    // Only a choice by the user fires activated, so showHeader() can set the index without
    // selecting the provider again.
    connect(picker_, &QComboBox::activated, this, [this](int index) {
        model_->select(static_cast<AssistantProviderID>(picker_->itemData(index).toInt()));
    });
    connect(test_, &QAbstractButton::clicked, model, &AssistantChatModel::testConnection);
    connect(send_, &QAbstractButton::clicked, model, &AssistantChatModel::sendDraft);
    connect(field_, &AssistantDraftField::submitted, model, &AssistantChatModel::sendDraft);
    // textChanged also fires when the program sets the text, unlike a line edit's textEdited. That
    // is why the way back below blocks the field's signals.
    connect(field_, &QPlainTextEdit::textChanged, this,
            [this] { model_->setDraft(field_->toPlainText()); });
    connect(model, &AssistantChatModel::draftChanged, this, [this](const QString &draft) {
        // Typing comes back here with the same text and leaves the field alone, as setPlainText()
        // would reset the cursor and the undo history. When the model changes the draft itself,
        // the blocker stops the new text from being reported to it again.
        if (field_->toPlainText() != draft) {
            const QSignalBlocker quiet(field_);
            field_->setPlainText(draft);
        }
        showInput();
    });
    // Readiness decides both the header's line and whether the input may be used, so both are
    // refreshed.
    connect(model, &AssistantChatModel::readinessChanged, this, [this] {
        showHeader();
        showInput();
    });
    connect(model, &AssistantChatModel::busyChanged, this, [this] { showInput(); });
    connect(model, &AssistantChatModel::probingChanged, this,
            [this](bool probing) { test_->setBusy(probing); });
    connect(model, &AssistantChatModel::probeResultChanged, this, [this] { showProbe(); });
    connect(model, &AssistantChatModel::lastErrorChanged, this, [this] { showError(); });
    connect(model, &AssistantChatModel::rowAppended, this, &AssistantView::appendRow);
    // Shows the state the model had before its signals were connected.
    showHeader();
    showProbe();
    showInput();
    showError();
}

void AssistantView::showHeader() {
    const AssistantReadiness &readiness = model_->readiness();
    const AssistantProvider &provider =
        AssistantProviderCatalog::provider(model_->config().providerID);
    // Follows the model's configuration, whichever item was clicked.
    picker_->setCurrentIndex(picker_->findData(static_cast<int>(provider.id)));
    modelId_->setText(model_->config().model);
    test_->setAccessibleName(QStringLiteral("Test connection to ") + provider.displayName);
    readiness_->setText(readiness.message());
    readiness_->setColor(readiness.isReady() ? Look::textTertiary() : Look::waitFill());
    empty_->setText(QStringLiteral("Ask anything. Replies come from ") + provider.displayName +
                    QStringLiteral(u" with your own key — every reply is UNVERIFIED model output, "
                                   u"never a fact."));
}

void AssistantView::showProbe() {
    AssistantPieces::showProbe(model_->probeResult(), probeRow_, probeSymbol_, probeDetail_);
}

bool AssistantView::canSend() const {
    // The model is tested first because the rest dereferences it; before the first show the answer
    // is false. A draft of blanks alone does not count as a message.
    return model_ && !model_->busy() && model_->readiness().isReady() &&
           !Text::isBlank(model_->draft());
}

void AssistantView::showInput() {
    // The field depends on the model alone, the button on the draft as well. Ready with an empty
    // draft, the field is enabled and the button is not; with "hi" both are; while busy neither
    // is.
    field_->setEnabled(!model_->busy() && model_->readiness().isReady());
    send_->setEnabled(canSend());
    send_->setColor(canSend() ? Look::textPrimary() : Look::textTertiary());
}

void AssistantView::showError() {
    const auto &error = model_->lastError();
    error_->setVisible(error.has_value());
    error_->setText(error.value_or(QString()));
}

void AssistantView::appendRow(int index) {
    // Runs on every row but matters on the first; nothing here shows the box again.
    emptyBox_->hide();
    auto *row = new AssistantMessageRow(model_->rows().at(index));
    // Before the stretch that keeps the rows at the top.
    rows_->insertWidget(rows_->count() - 1, row);
    // Tells the parent layout to ask for the area's size again, now that its content has grown.
    scroll_->updateGeometry();
}

QList<QWidget *> AssistantView::messageRows() const {
    QList<QWidget *> out;
    // Layout order is the order of the conversation. The cast gives null for the empty box, and
    // for the stretch, which has no widget, so both are skipped.
    for (int i = 0; i < rows_->count(); ++i)
        if (auto *row = qobject_cast<AssistantMessageRow *>(rows_->itemAt(i)->widget()))
            out << row;
    return out;
}

} // namespace overbrow
