/*
 * Builds the two pages of the tab and moves a pasted or loaded text through decoding to
 * acceptance. The text field feeds decodeInput(), which takes a snapshot of the text and leaves
 * either a decoded packet with a fresh inspector or a failure, never both. showDecode() then
 * derives button state and visibility from those two results, so a change to either must be
 * followed by a call to it. Accepting works on the snapshot and not on the live field. The compose
 * section above runs on its own store, and this class only decides when it is visible and when a
 * waiting request is taken up.
 */
#include "Overbrow/Tabs/Handoff/HandoffView.h"

#include "Overbrow/Design/DataBlock.h"
#include "Overbrow/Design/DataEditor.h"
#include "Overbrow/Design/DataText.h"
#include "Overbrow/Design/DemoData.h"
#include "Overbrow/Design/DesktopWords.h"
#include "Overbrow/Design/Look.h"
#include "Overbrow/Design/LookEmptyState.h"
#include "Overbrow/Design/LookGhostPill.h"
#include "Overbrow/Design/LookLabel.h"
#include "Overbrow/Design/LookPageHeader.h"
#include "Overbrow/Design/LookPrimaryButton.h"
#include "Overbrow/Design/LookScrollBars.h"
#include "Overbrow/Design/PlainField.h"
#include "Overbrow/Design/StateChip.h"
#include "Overbrow/Design/WellFrame.h"
#include "Overbrow/Foundation/Text.h"
#include "Overbrow/Platform/FileReads.h"
#include "Overbrow/Stores/AppStore.h"
#include "Overbrow/Stores/HandoffComposeStore.h"
#include "Overbrow/Stores/HandoffDraftStore.h"
#include "Overbrow/Tabs/Handoff/HandoffComposeSection.h"
#include "Overbrow/Tabs/Handoff/PacketInspectorView.h"
#include "Overbrow/Tabs/TabSourcePicker.h"

#include <QFile>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QShowEvent>
#include <QVBoxLayout>

namespace overbrow {

namespace {

const QString kTeamOff = QStringLiteral("Team server is not connected");
const QString kArmorLabel = QStringLiteral("ARMOR \u2014 DATA (rendered verbatim, never parsed)");

// The layout becomes the layout of the owner, which then owns it. decodeInput() relies on that
// when it reaches the inspector slot through layout().
QVBoxLayout *column(QWidget *owner, int spacing) {
    auto *layout = new QVBoxLayout(owner);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return layout;
}

} // namespace

HandoffView::HandoffView(QWidget *parent)
    : HandoffView(HandoffDraftStore::shared(), HandoffComposeStore::shared(), AppStore::shared(),
                  parent) {}

// The order matters. The picker must exist before the header that holds it, both pages before
// showPages(), and buildLive() must have set the member widgets before the two show calls at the
// end dereference them.
HandoffView::HandoffView(HandoffDraftStore &handoffs, HandoffComposeStore &compose, AppStore &store,
                         QWidget *parent)
    : QWidget(parent), handoffs_(handoffs), compose_(compose), store_(store) {
    auto *stack = new QVBoxLayout(this);
    stack->setContentsMargins(16, 12, 16, 12);
    stack->setSpacing(8);
    picker_ = new TabSourcePicker(NotchTab::handoff, store_, QStringLiteral("Handoff source"),
                                  QStringLiteral("DEMO is the sample packet preview. LIVE decodes "
                                                 "a packet you paste \u2014 as data, never "
                                                 "executed."));
    stack->addWidget(new LookPageHeader(QStringLiteral("Handoff"), false, {}, picker_));
    demo_ = buildDemo();
    live_ = buildLive();
    stack->addWidget(demo_);
    stack->addWidget(live_);
    stack->addStretch(1);

    picker_->showPages(demo_, live_);
    // The signal reports a change in either direction, so a change that leaves no request is
    // passed over.
    connect(&compose_, &HandoffComposeStore::pendingRequestChanged, this, [this] {
        if (compose_.pendingRequest())
            compose_.consumePendingRequest();
    });
    // Both signals lead to the same slot, because the section's visibility depends on draft and
    // error together.
    connect(&compose_, &HandoffComposeStore::draftChanged, this, &HandoffView::showComposeSection);
    connect(&compose_, &HandoffComposeStore::composeErrorChanged, this,
            &HandoffView::showComposeSection);
    // The signals report only later changes, and the shared compose store may already hold a draft
    // or an error when the tab is built. The first state is therefore drawn by hand.
    showComposeSection();
    showDecode();
}

QWidget *HandoffView::buildDemo() {
    auto *demo = new QWidget;
    QVBoxLayout *stack = column(demo, 8);
    auto *row = new QHBoxLayout;
    row->setSpacing(8);
    row->addWidget(new LookLabel(QStringLiteral("Handoff packet preview"),
                                 Look::sans(17, QFont::Bold), Look::textPrimary()),
                   0, Qt::AlignVCenter);
    row->addStretch(1);
    // The pill has an empty action and is disabled. It is there for its look, and its tooltip says
    // why it does nothing.
    auto *copy = new LookGhostPill(QStringLiteral("Copy"), QStringLiteral("doc.on.doc"), [] {});
    copy->setEnabled(false);
    copy->setToolTip(QStringLiteral("Observe-only shell: clipboard actions are (unwired)"));
    row->addWidget(copy, 0, Qt::AlignVCenter);
    stack->addLayout(row);
    stack->addWidget(new DataBlock(kArmorLabel, new DataText(DemoData::handoffPacket().armor,
                                                             Look::textSecondary(), kArmorLabel)));
    auto *caption = new LookLabel(QStringLiteral("DEMO \u2014 sample armor"),
                                  Look::sans(9, QFont::DemiBold), Look::textTertiary());
    caption->setToolTip(QStringLiteral("Switch to LIVE to decode a real packet"));
    stack->addWidget(caption);
    return demo;
}

// Creates the widgets that the rest of the class reaches through its members. The page has no
// parent yet; the constructor's addWidget() gives it one.
QWidget *HandoffView::buildLive() {
    auto *live = new QWidget;
    QVBoxLayout *stack = column(live, 8);

    composeSection_ = new HandoffComposeSection(compose_);
    stack->addWidget(composeSection_);

    auto *row = new QHBoxLayout;
    row->setSpacing(8);
    row->addWidget(new StateChip(QStringLiteral("LIVE"), Look::doneFill()), 0, Qt::AlignVCenter);
    auto *title = new LookLabel(QStringLiteral("packet inspector"), Look::sans(9, QFont::DemiBold),
                                Look::textTertiary());
    title->setToolTip(DesktopWords::reword(u"Pasted packets are data: decoded, displayed, never "
                                           "executed; nothing leaves this Mac"));
    row->addWidget(title, 0, Qt::AlignVCenter);
    row->addStretch(1);
    read_ = new LookGhostPill(QStringLiteral("Read from file\u2026"), QStringLiteral("folder"),
                              [this] { readFromFile(); });
    read_->setToolTip(QStringLiteral("Read an armored packet or raw JSON from a file (read-only; "
                                     "data treatment applies)"));
    decode_ =
        new LookPrimaryButton(QStringLiteral("Decode"), QStringLiteral("doc.text.magnifyingglass"),
                              [this] { decodeInput(); });
    decode_->setToolTip(QStringLiteral("dearmor \u2192 decode (96 KiB cap + JSON + "
                                       "schemaVersion) \u2192 caps check \u2014 all local"));
    accept_ = new LookGhostPill(QStringLiteral("Accept"), [this] { acceptDecoded(); });
    accept_->setToolTip(DesktopWords::reword(u"Accept the decoded packet on this Mac. Unsigned is "
                                             "allowed. No agent is launched. ") +
                        kTeamOff);
    for (QWidget *button : {static_cast<QWidget *>(read_), static_cast<QWidget *>(decode_),
                            static_cast<QWidget *>(accept_)})
        row->addWidget(button, 0, Qt::AlignVCenter);
    stack->addLayout(row);

    auto *status = new LookLabel(kTeamOff, Look::sans(12), Look::textTertiary());
    status->setToolTip(DesktopWords::reword(u"The packet stays a local agent on this Mac. ") +
                       kTeamOff);
    stack->addWidget(status);

    note_ = new DataText(QString(), Look::textSecondary());
    note_->setTextFont(Look::sans(12));
    stack->addWidget(note_);

    paste_ = new DataEditor(QStringLiteral("Handoff packet (armored or raw JSON)"), 84,
                            Look::textSecondary());
    LookScrollBars::onPanel(paste_);
    stack->addWidget(new WellFrame(paste_, {4, 4, 4, 4}));
    // An edit only redraws, it does not decode. The last packet stays on show, and Accept stays
    // enabled, until the next decode. The failure block and the empty state are created further
    // down, so nothing may change the field's text before this function ends, or showDecode()
    // would use null pointers.
    connect(paste_, &QPlainTextEdit::textChanged, this, &HandoffView::showDecode);

    key_ = new QLineEdit;
    key_->setPlaceholderText(QStringLiteral("Expected sender key (optional, base64 \u2014 "
                                            "mismatch \u21D2 unknown sender)"));
    key_->setAccessibleName(key_->placeholderText());
    key_->setFont(DataText::dataFont());
    plainField(key_, Look::textSecondary());
    stack->addWidget(new WellFrame(key_, {8, 4, 8, 4}));
    // A new key is checked against the packet already on show, without decoding again. Before the
    // first successful decode there is no inspector, and the one built later reads the key from
    // the field.
    connect(key_, &QLineEdit::textChanged, this, [this](const QString &key) {
        if (inspector_)
            inspector_->setExpectedKey(key);
    });

    failureText_ = new DataText(QString(), Look::stopFill());
    failureBlock_ = new DataBlock(QString(), failureText_);
    stack->addWidget(failureBlock_);

    // An empty holder that keeps the inspector's place in the page, since decodeInput() deletes
    // and recreates the inspector on each run.
    inspectorSlot_ = new QWidget;
    column(inspectorSlot_, 0);
    stack->addWidget(inspectorSlot_);

    empty_ = new LookEmptyState(
        QStringLiteral("doc.text"), Look::glacier(),
        QStringLiteral("Paste a handoff packet to inspect it"),
        DesktopWords::reword(u"Paste an armored packet or raw JSON above \u2014 it "
                             "is decoded AS DATA: displayed, never executed; "
                             "nothing is stored, nothing leaves this Mac."));
    stack->addWidget(empty_);
    return live;
}

TabMode HandoffView::source() const {
    return picker_->mode();
}

void HandoffView::setSource(TabMode source) {
    picker_->setMode(source);
}

void HandoffView::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    // Spontaneous events come from the window system, for instance when a minimised window is
    // restored. The tab was not newly chosen then, so nothing is published or consumed.
    if (event->spontaneous())
        return;
    picker_->publishDemoState();
    // The signal handler hears only of requests made after the tab was built, so one that was
    // already waiting is taken up here. There is no check first, so the store has to cope with
    // having none.
    compose_.consumePendingRequest();
}

void HandoffView::showComposeSection() {
    composeSection_->setVisible(compose_.draft().has_value() ||
                                compose_.composeError().has_value());
}

// Passing no value hides the line and empties it. The expiry is refreshed here too, because
// setting the note after an accept does not pass through showDecode().
void HandoffView::setAcceptNote(std::optional<QString> note) {
    note_->setVisible(note.has_value());
    note_->setText(note.value_or(QString()));
    if (inspector_)
        inspector_->refreshExpiry();
}

std::optional<QString> HandoffView::acceptNote() const {
    // isHidden() asks about the note itself. isVisible() would also be false whenever the page or
    // the whole tab is out of view, and the note would seem to be gone.
    if (note_->isHidden())
        return std::nullopt;
    return note_->text();
}

void HandoffView::decodeInput() {
    // The note speaks of the packet accepted before, so it goes before a new result appears.
    setAcceptNote(std::nullopt);
    // The snapshot is taken even if decoding then fails, so it always matches the result on show.
    decodedText_ = paste_->toPlainText();
    // The decoder gets UTF-8, so sizes count bytes and not characters: "é" is one character in the
    // field but two bytes here.
    const QByteArray bytes = decodedText_.toUtf8();
    auto result =
        HandoffInspector::decode(std::string_view(bytes.constData(), size_t(bytes.size())));
    // The old inspector goes whatever the outcome, which leaves the slot empty after a failure.
    // Deleting null on the first run does nothing. The pointer is cleared at once because
    // showDecode() tests it.
    delete inspector_;
    inspector_ = nullptr;
    if (result) {
        decoded_ = std::move(*result);
        failure_.reset();
        // The inspector takes its own copy of the packet, so decoded_ stays usable for Accept and
        // for callers of decoded().
        inspector_ = new PacketInspectorView(*decoded_, key_->text());
        inspectorSlot_->layout()->addWidget(inspector_);
        // A child added to the layout of a visible parent is otherwise shown only once the event
        // loop runs again.
        inspector_->show();
    } else {
        failure_ = result.error();
        decoded_.reset();
        failureBlock_->setLabel(stageLabel(*failure_));
        failureText_->setText(stageDetail(*failure_));
    }
    showDecode();
}

// Does nothing without a decoded packet. If the text was edited and no longer decodes, for example
// because the begin marker was damaged, decodeInput() shows the failure and nothing is accepted.
// Any difference counts as an edit, even a trailing space.
void HandoffView::acceptDecoded() {
    if (!decoded_)
        return;
    // What is accepted is what is shown: an edit since the last decode is decoded first.
    if (paste_->toPlainText() != decodedText_) {
        decodeInput();
        if (!decoded_)
            return;
    }
    // Surrounding space is dropped, and a blank field means that no key is expected: " abc " is
    // passed as "abc", "  " as no value.
    const QString key = Text::trimmed(key_->text());
    // The store receives the text itself, not the packet decoded from it.
    handoffs_.accept(decodedText_, key.isEmpty() ? std::nullopt : std::optional(key.toStdString()));
    // The note is set after accept(), so an error the store reports takes the place of the
    // confirmation.
    setAcceptNote(
        handoffs_.lastError().value_or(QStringLiteral("Accepted locally. No agent was launched.")));
}

// open() returns at once and the choice arrives later through the signal. Cancelling emits no
// fileSelected, so nothing changes. The panel has no parent, so WA_DeleteOnClose is what frees it.
void HandoffView::readFromFile() {
    auto *panel = new QFileDialog(nullptr, QStringLiteral("Pick an armored handoff packet or a raw "
                                                          "JSON file (read-only; it is data)"));
    panel->setFileMode(QFileDialog::ExistingFile);
    panel->setAttribute(Qt::WA_DeleteOnClose);
    QPointer<HandoffView> self(this);
    connect(panel, &QFileDialog::fileSelected, this, [self](const QString &path) {
        if (self)
            self->readFromFile(path);
    });
    panel->open();
}

void HandoffView::readFromFile(const QString &path) {
    // Never waits: a FIFO or device at the chosen name is not a file to read.
    const auto bytes = FileReads::readStart(QFile::encodeName(path).toStdString(),
                                            FileReads::Links::follow, fileReadLimit);
    if (!bytes)
        return;
    // Bytes that are not valid UTF-8 do not stop the load; the conversion is lossy, and the
    // decoder judges the result.
    paste_->setData(Text::fromUtf8Lossy(QByteArray::fromStdString(*bytes)));
    decodeInput();
}

void HandoffView::showDecode() {
    // The tab redraws: the inspector reads the clock again for the expiry.
    if (inspector_)
        inspector_->refreshExpiry();
    accept_->setEnabled(decoded_.has_value());
    failureBlock_->setVisible(failure_.has_value());
    // The invitation to paste needs a blank field and no result. Clearing the field after a decode
    // does not bring it back, because the packet or failure is still on show.
    empty_->setVisible(Text::isBlank(paste_->toPlainText()) && !decoded_ && !failure_);
}

QString HandoffView::stageLabel(const HandoffInspectError &error) {
    return error.stage == HandoffInspectError::Stage::armor
               ? QStringLiteral("DECODE FAILED \u2014 ARMOR STAGE (dearmor)")
               : QStringLiteral("DECODE FAILED \u2014 DECODE STAGE (cap / JSON / schema)");
}

// The stage decides which of the two error fields is read; the other one is not looked at.
QString HandoffView::stageDetail(const HandoffInspectError &error) {
    using tarnwick::ArmorError;
    using tarnwick::HandoffPacketError;
    if (error.stage == HandoffInspectError::Stage::armor) {
        switch (error.armorError) {
        case ArmorError::missingBegin:
            return QStringLiteral("no -----BEGIN TARNWICK HANDOFF PACKET line found");
        case ArmorError::badBegin:
            return QStringLiteral("the begin marker line does not end with -----");
        case ArmorError::missingEnd:
            return QStringLiteral("no matching -----END TARNWICK HANDOFF PACKET <nonce>----- line");
        case ArmorError::nonceMismatch:
            return QStringLiteral("begin and end markers carry different nonces");
        case ArmorError::emptyPayload:
            // Leaves the switch for the sentence below it, which also serves as the answer for a
            // value not listed above.
            break;
        }
        return QStringLiteral("nothing between the markers");
    }
    switch (error.decodeError) {
    case HandoffPacketError::tooLarge:
        return QStringLiteral("payload exceeds the 96 KiB cap (HandoffCaps.encodedBytes)");
    case HandoffPacketError::unsupportedVersion:
        return QStringLiteral("not parseable JSON, or schemaVersion != 1");
    // Errors without a sentence of their own are shown by the name the library gives them.
    default:
        break;
    }
    return QString::fromUtf8(tarnwick::name(error.decodeError));
}

} // namespace overbrow
