/*
 * Builds the assistant's settings form and keeps it in step with a settings model. The widgets
 * exist from construction on, while the model is made in the first show event and bound to them
 * there. From then on edits and clicks go to the model, and its signals lead back to the show
 * methods, which read the model's state and write it into the widgets. Those methods use the model
 * without a check, so they may run only once it exists.
 */
#include "Overbrow/Assistant/AssistantSettingsPane.h"

#include "Overbrow/Assistant/AssistantPieces.h"
#include "Overbrow/Assistant/AssistantProviderCatalog.h"
#include "Overbrow/Assistant/AssistantSettingsModel.h"
#include "Overbrow/Assistant/AssistantUnverifiedChip.h"
#include "Overbrow/Design/DesktopWords.h"
#include "Overbrow/Design/Look.h"
#include "Overbrow/Design/LookLabel.h"
#include "Overbrow/Design/Symbol.h"
#include "Overbrow/Work/WorkAccessibility.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace overbrow {

namespace {

// Sets the heading role for assistive technology along with the look, so that a section title is
// more than larger text.
LookLabel *heading(const QString &text, QWidget *parent) {
    auto *label = new LookLabel(text, Look::sans(14, QFont::DemiBold), Look::textPrimary(), parent);
    WorkAccessibility::markHeading(label);
    return label;
}

AssistantPillButton *pill(const QString &title, QWidget *parent) {
    return new AssistantPillButton(title, Look::sans(12, QFont::Normal), 10, 5, parent);
}

// A field on its well, 8 by 5 points inside, of the given width.
QWidget *wellOf(QLineEdit *field, int width, QWidget *parent) {
    auto *well = new AssistantWell(field, 6, QMargins(8, 5, 8, 5), parent);
    // The width is that of the well, not of the field: at 260, the 8 points on either side leave
    // at most 244 for the text.
    well->setFixedWidth(width);
    return well;
}

// A row of a label, a flexible space of at least 8 points, a field and a button.
QHBoxLayout *fieldRow(const QString &title, QWidget *field, QWidget *button, QWidget *parent) {
    // The layout has no parent here; the caller must add it to another layout, which then owns it.
    auto *row = new QHBoxLayout;
    row->setSpacing(8);
    row->addWidget(heading(title, parent), 0, Qt::AlignVCenter);
    row->addStretch(1);
    row->addWidget(field, 0, Qt::AlignVCenter);
    row->addWidget(button, 0, Qt::AlignVCenter);
    return row;
}

} // namespace

AssistantSettingsPane::AssistantSettingsPane(QWidget *parent)
    : AssistantSettingsPane(AssistantServices::standard(), parent) {}

AssistantSettingsPane::AssistantSettingsPane(AssistantServices services, QWidget *parent)
    : QWidget(parent), services_(std::move(services)) {
    // There is no model yet, so build() leaves the texts that depend on one empty and connects
    // nothing; bind() does both later.
    build();
}

// Defined here, where the model's type is complete, because the header only declares it and
// unique_ptr needs the full type to delete it. The model goes before services_, which is declared
// ahead of it, and before the child widgets, which the QWidget base deletes last.
AssistantSettingsPane::~AssistantSettingsPane() = default;

void AssistantSettingsPane::build() {
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);

    // Provider.
    auto *providerBlock = new QVBoxLayout;
    providerBlock->setSpacing(8);
    providerBlock->addWidget(heading(QStringLiteral("Provider"), this));
    picker_ = AssistantPieces::picker(QStringLiteral("Provider"), Look::sans(12), this);
    picker_->setMaximumWidth(240);
    // Each item carries its provider's id as an int. The handler in bind() reads the id back from
    // there and showProvider() finds the item by it, so neither depends on the order of the
    // catalog.
    for (const AssistantProvider &provider : AssistantProviderCatalog::all())
        picker_->addItem(provider.displayName, static_cast<int>(provider.id));
    providerBlock->addWidget(picker_, 0, Qt::AlignLeft);
    hint_ = AssistantPieces::text({}, 11, QFont::Normal, Look::textTertiary(), 0, this);
    providerBlock->addWidget(hint_);
    column->addLayout(providerBlock);
    column->addWidget(AssistantPieces::divider(this));

    // Key.
    auto *keyRow = new QHBoxLayout;
    keyRow->setSpacing(8);
    keyRow->addWidget(heading(QStringLiteral("API key"), this), 0, Qt::AlignVCenter);
    keyState_ = new AssistantCapsuleText(Look::sans(10, QFont::DemiBold), 7, 3, this);
    keyRow->addWidget(keyState_, 0, Qt::AlignVCenter);
    keyRow->addStretch(1);
    keyField_ =
        AssistantPieces::monoField(QStringLiteral(u"Paste key…"), QStringLiteral("API key"), this);
    // The field shows masking characters in place of the key while it is typed or pasted.
    keyField_->setEchoMode(QLineEdit::Password);
    // These hints ask the input method not to predict the text and not to store it, for instance
    // in a user dictionary; the echo mode alone does not tell it that.
    keyField_->setInputMethodHints(Qt::ImhHiddenText | Qt::ImhNoPredictiveText |
                                   Qt::ImhSensitiveData);
    keyRow->addWidget(wellOf(keyField_, 260, this), 0, Qt::AlignVCenter);
    saveKey_ = pill(QStringLiteral("Save key"), this);
    clearKey_ = pill(QStringLiteral("Clear key"), this);
    keyRow->addWidget(saveKey_, 0, Qt::AlignVCenter);
    keyRow->addWidget(clearKey_, 0, Qt::AlignVCenter);
    column->addLayout(keyRow);
    column->addWidget(AssistantPieces::text(
        DesktopWords::reword(u"Stored in the macOS Keychain (service app.vantrel.assistant), "
                             "never in a config file; the value is never shown or logged."),
        11, QFont::Normal, Look::textTertiary(), 0, this));
    column->addWidget(AssistantPieces::divider(this));

    // Model, and the base URL of providers on the user's own endpoint.
    modelField_ = AssistantPieces::monoField({}, QStringLiteral("Model"), this);
    saveModel_ = pill(QStringLiteral("Save"), this);
    // Two buttons carry the title "Save", so the description tells a screen reader user which
    // value this one saves.
    saveModel_->setAccessibleDescription(QStringLiteral("Saves the model id"));
    column->addLayout(
        fieldRow(QStringLiteral("Model"), wellOf(modelField_, 260, this), saveModel_, this));
    // Label, field, button and note share one parent widget, so that showProvider() can show or
    // hide them with a single call. Its layout has no margins, which keeps the row flush with the
    // others in the column.
    baseBlock_ = new QWidget(this);
    auto *baseColumn = new QVBoxLayout(baseBlock_);
    baseColumn->setContentsMargins(0, 0, 0, 0);
    baseColumn->setSpacing(8);
    baseField_ = AssistantPieces::monoField(QStringLiteral("https://your-endpoint/v1"),
                                            QStringLiteral("Base URL"), baseBlock_);
    saveBase_ = pill(QStringLiteral("Save"), baseBlock_);
    saveBase_->setAccessibleDescription(QStringLiteral("Saves the base URL"));
    baseColumn->addLayout(fieldRow(QStringLiteral("Base URL"), wellOf(baseField_, 320, baseBlock_),
                                   saveBase_, baseBlock_));
    baseNote_ = AssistantPieces::text({}, 11, QFont::Normal, Look::textTertiary(), 0, baseBlock_);
    baseColumn->addWidget(baseNote_);
    column->addWidget(baseBlock_);
    column->addWidget(AssistantPieces::divider(this));

    // Test.
    auto *testRow = new QHBoxLayout;
    testRow->setSpacing(8);
    test_ = new AssistantPillButton(QStringLiteral("Test connection"),
                                    Look::sans(13, QFont::DemiBold), 12, 6, this);
    testRow->addWidget(test_, 0, Qt::AlignLeft | Qt::AlignVCenter);
    probeRow_ = new QWidget(this);
    auto *probe = new QHBoxLayout(probeRow_);
    probe->setContentsMargins(0, 0, 0, 0);
    probe->setSpacing(8);
    probeSymbol_ =
        new SymbolView(QStringLiteral("checkmark.circle.fill"), 12, Look::doneFill(), probeRow_);
    WorkAccessibility::markDecorative(probeSymbol_);
    probeDetail_ =
        AssistantPieces::text({}, 11, QFont::Normal, Look::textSecondary(), 0, probeRow_);
    probe->addWidget(probeSymbol_, 0, Qt::AlignVCenter);
    probe->addWidget(probeDetail_, 1, Qt::AlignVCenter);
    // Hidden until there is a result to show; showProbe() decides from then on.
    probeRow_->hide();
    testRow->addWidget(probeRow_, 1);
    column->addLayout(testRow);

    readiness_ = AssistantPieces::text({}, 12, QFont::Normal, Look::waitFill(), 0, this);
    column->addWidget(readiness_);
    error_ = AssistantPieces::text({}, 12, QFont::Normal, Look::stopFill(), 0, this);
    // A hidden widget takes no room in the layout, so the column has no gap while there is no
    // error.
    error_->hide();
    column->addWidget(error_);
    column->addWidget(new AssistantUnverifiedChip(this), 0, Qt::AlignLeft);
    column->addWidget(AssistantPieces::text(
        QStringLiteral(u"Every reply is unverified model output — it is never a fact, a finding, "
                       u"or a decision basis. The assistant answers; it cannot execute anything "
                       u"(chat only, no tool calls)."),
        11, QFont::Normal, Look::textTertiary(), 0, this));
    column->addStretch(1);

    // Each call places its second widget right after its first, so the calls must run from the
    // front of the chain to its end. A new control has to be linked in at its place here, after it
    // has been created.
    setTabOrder(picker_, keyField_);
    setTabOrder(keyField_, saveKey_);
    setTabOrder(saveKey_, clearKey_);
    setTabOrder(clearKey_, modelField_);
    setTabOrder(modelField_, saveModel_);
    setTabOrder(saveModel_, baseField_);
    setTabOrder(baseField_, saveBase_);
    setTabOrder(saveBase_, test_);
}

void AssistantSettingsPane::showEvent(QShowEvent *event) {
    // Show events come again whenever the pane is reopened. The check keeps the first model with
    // its drafts, and it keeps bind() from running twice, which would deliver each signal twice.
    if (!model_) {
        model_ = std::make_unique<AssistantSettingsModel>(services_.configStore, services_.keyStore,
                                                          services_.transport);
        bind();
    }
    QWidget::showEvent(event);
}

// Connects both directions and then fills the widgets once. Slots of the model are connected with
// the model as receiver, so Qt drops those connections when it is destroyed.
void AssistantSettingsPane::bind() {
    AssistantSettingsModel *model = model_.get();
    // activated fires only when the user picks an item, not on setCurrentIndex(). So
    // showProvider() can move the picker without loading the provider again.
    connect(picker_, &QComboBox::activated, this, [this](int index) {
        model_->load(static_cast<AssistantProviderID>(picker_->itemData(index).toInt()));
    });
    // textEdited, unlike textChanged, stays silent on setText(). Text the model puts into a field
    // therefore does not come back to it as a new edit.
    connect(keyField_, &QLineEdit::textEdited, model, &AssistantSettingsModel::setKeyDraft);
    connect(modelField_, &QLineEdit::textEdited, model, &AssistantSettingsModel::setModelDraft);
    connect(baseField_, &QLineEdit::textEdited, model, &AssistantSettingsModel::setBaseURLDraft);
    connect(saveKey_, &QAbstractButton::clicked, model, &AssistantSettingsModel::saveKey);
    connect(clearKey_, &QAbstractButton::clicked, model, &AssistantSettingsModel::clearKey);
    connect(saveModel_, &QAbstractButton::clicked, model, &AssistantSettingsModel::saveModel);
    connect(saveBase_, &QAbstractButton::clicked, model, &AssistantSettingsModel::saveBaseURL);
    connect(test_, &QAbstractButton::clicked, model, &AssistantSettingsModel::testConnection);
    connect(model, &AssistantSettingsModel::keyDraftCleared, keyField_, &QLineEdit::clear);
    // While the user types, the model's draft already equals the field's text and nothing is set.
    // Setting it anyway would move the cursor to the end and drop the undo history in the middle
    // of typing.
    connect(model, &AssistantSettingsModel::modelDraftChanged, this, [this](const QString &text) {
        if (modelField_->text() != text)
            modelField_->setText(text);
    });
    connect(model, &AssistantSettingsModel::baseURLDraftChanged, this, [this](const QString &text) {
        if (baseField_->text() != text)
            baseField_->setText(text);
    });
    connect(model, &AssistantSettingsModel::selectedProviderChanged, this,
            [this] { showProvider(); });
    connect(model, &AssistantSettingsModel::keyStateChanged, this, [this] { showKeyState(); });
    connect(model, &AssistantSettingsModel::probingChanged, this,
            [this](bool probing) { test_->setBusy(probing); });
    connect(model, &AssistantSettingsModel::probeResultChanged, this, [this] { showProbe(); });
    connect(model, &AssistantSettingsModel::lastErrorChanged, this, [this] { showError(); });
    // The model was constructed before the connections were made, so whatever it signalled until
    // now went unheard. Its present state is therefore copied once by hand: the two drafts here,
    // the rest through the show methods.
    modelField_->setText(model->modelDraft());
    baseField_->setText(model->baseURLDraft());
    showProvider();
    showKeyState();
    showProbe();
    showError();
}

void AssistantSettingsPane::showProvider() {
    const AssistantProvider &provider =
        AssistantProviderCatalog::provider(model_->selectedProvider());
    // Takes the selection from the model rather than from the click, so the picker shows the
    // provider the model really holds.
    picker_->setCurrentIndex(picker_->findData(static_cast<int>(provider.id)));
    // A provider on the user's own endpoint gets a fixed sentence. For any other the text is
    // joined from its default base URL and its codec, ending for example in "with your key
    // (OpenAI-compatible codec)."
    hint_->setText(
        provider.requiresUserBaseURL
            ? QStringLiteral("Uses your own endpoint URL (OpenAI-compatible) with your key.")
            : QStringLiteral("Uses ") + provider.defaultBaseURL +
                  QStringLiteral(" with your key (") +
                  (provider.codec == AssistantCodec::anthropicMessages
                       ? QStringLiteral("Anthropic Messages codec")
                       : QStringLiteral("OpenAI-compatible codec")) +
                  QStringLiteral(")."));
    // A placeholder is only an example in an empty field; it is not text the user entered and does
    // not reach the model's draft. Without a default model there is no example to give, so it
    // reads "model id".
    modelField_->setPlaceholderText(provider.defaultModel.isEmpty()
                                        ? QStringLiteral("model id")
                                        : QStringLiteral("e.g. ") + provider.defaultModel);
    baseBlock_->setVisible(provider.requiresUserBaseURL);
    // The second text stands for every provider other than OpenCode, including those that need no
    // base URL; for those the block is hidden and the text goes unseen. Another provider with its
    // own endpoint would need a case of its own here.
    baseNote_->setText(provider.id == AssistantProviderID::opencode
                           ? QStringLiteral("OpenCode runs on your own base URL "
                                            "(OpenAI-compatible). Point this at your instance.")
                           : QStringLiteral("Cloudflare Workers AI runs on your own account base "
                                            "(OpenAI-compatible). Point this at your deployment."));
    test_->setAccessibleName(QStringLiteral("Test connection to ") + provider.displayName);
}

void AssistantSettingsPane::showKeyState() {
    const bool hasKey = model_->hasKey();
    QColor fill = Look::doneFill();
    // Scales the colour's own alpha instead of replacing it, so a translucent colour stays in
    // proportion: 1.0 becomes 0.14, and 0.5 becomes 0.07.
    fill.setAlphaF(fill.alphaF() * 0.14);
    if (hasKey)
        keyState_->set(DesktopWords::reword(u"set (Keychain)"), Look::doneFill(), fill);
    else
        keyState_->set(QStringLiteral("no key"), Look::textTertiary(), Look::pill(true));
    // The placeholder tells whether saving would replace a stored key or add the first one; the
    // key itself is not put into the field.
    keyField_->setPlaceholderText(hasKey ? QStringLiteral(u"Replace key…")
                                         : QStringLiteral(u"Paste key…"));
    // With no key stored there is nothing to clear.
    clearKey_->setEnabled(hasKey);
    // The settings model's readiness may be absent, unlike the chat model's, so it is tested
    // before its message and colour are used. The wait colour marks a setup that is not ready yet.
    if (const auto &readiness = model_->readiness()) {
        readiness_->setText(readiness->message());
        readiness_->setColor(readiness->isReady() ? Look::textSecondary() : Look::waitFill());
    }
}

void AssistantSettingsPane::showProbe() {
    // The chat view passes its own row to the same helper, so a change there alters both places.
    AssistantPieces::showProbe(model_->probeResult(), probeRow_, probeSymbol_, probeDetail_);
}

// No error hides the line and also empties its text, so an old message does not linger in the
// hidden label.
void AssistantSettingsPane::showError() {
    const auto &error = model_->lastError();
    error_->setVisible(error.has_value());
    error_->setText(error.value_or(QString()));
}

} // namespace overbrow
