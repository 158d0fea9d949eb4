#pragma once

// The notch shell's Handoff tab. DEMO shows a sample armour as inert text; LIVE decodes a packet
// that the user pastes or reads from a file, as data (dearmour, the 96 KiB cap, the caps
// check), shows where a decode failed or the decoded packet, and accepts it on this Mac.
// Above that, LIVE shows the compose section while the compose store holds a draft or an
// error, and the tab takes up a compose request handed over by the Agents tab whenever it
// comes into view or a new request arrives. Nothing pasted is run; accepting launches nothing.

#include "Overbrow/Design/TabModePreference.h"
#include "Overbrow/Stores/HandoffInspector.h"

#include <QString>
#include <QWidget>

#include <optional>

class QAbstractButton;
class QLineEdit;

namespace overbrow {

class AppStore;
class DataBlock;
class DataEditor;
class DataText;
class HandoffComposeSection;
class HandoffComposeStore;
class HandoffDraftStore;
class LookEmptyState;
class PacketInspectorView;
class TabSourcePicker;

class HandoffView : public QWidget {
    Q_OBJECT
public:
    // Over the shared stores.
    explicit HandoffView(QWidget *parent = nullptr);
    HandoffView(HandoffDraftStore &handoffs, HandoffComposeStore &compose, AppStore &store,
                QWidget *parent = nullptr);

    // The largest file Read from file takes in: past it the decode refuses the size anyway.
    static constexpr qint64 fileReadLimit = 1024 * 1024 + 1;

    TabMode source() const;
    void setSource(TabMode source);
    // Decodes the paste field into a packet or a failure.
    void decodeInput();
    // Accepts the text last decoded (decoding an edited field first), with the expected key.
    void acceptDecoded();
    // Opens the file panel; a chosen file goes to readFromFile(path).
    void readFromFile();
    // Reads the file (at most fileReadLimit bytes) into the paste field and decodes it; a file
    // that cannot be read changes nothing.
    void readFromFile(const QString &path);

    // The one-line detail of a decode failure.
    static QString stageDetail(const HandoffInspectError &error);
    static QString stageLabel(const HandoffInspectError &error);

    // What the tab shows, for its hosts and tests.
    TabSourcePicker *sourcePicker() const { return picker_; }
    QWidget *demoPreview() const { return demo_; }
    QWidget *liveInspector() const { return live_; }
    HandoffComposeSection *composeSection() const { return composeSection_; }
    DataEditor *pasteField() const { return paste_; }
    QLineEdit *expectedKeyField() const { return key_; }
    QAbstractButton *readButton() const { return read_; }
    QAbstractButton *decodeButton() const { return decode_; }
    QAbstractButton *acceptButton() const { return accept_; }
    // The accept note while one is shown.
    std::optional<QString> acceptNote() const;
    DataBlock *failureBlock() const { return failureBlock_; }
    DataText *failureText() const { return failureText_; }
    PacketInspectorView *inspector() const { return inspector_; }
    LookEmptyState *emptyState() const { return empty_; }
    const std::optional<HandoffInspector::Decoded> &decoded() const { return decoded_; }
    const std::optional<HandoffInspectError> &failure() const { return failure_; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    QWidget *buildDemo();
    QWidget *buildLive();
    void showComposeSection();
    void showDecode();
    void setAcceptNote(std::optional<QString> note);

    HandoffDraftStore &handoffs_;
    HandoffComposeStore &compose_;
    AppStore &store_;

    TabSourcePicker *picker_ = nullptr;
    QWidget *demo_ = nullptr;
    QWidget *live_ = nullptr;
    HandoffComposeSection *composeSection_ = nullptr;
    DataText *note_ = nullptr;
    DataEditor *paste_ = nullptr;
    QLineEdit *key_ = nullptr;
    QAbstractButton *read_ = nullptr;
    QAbstractButton *decode_ = nullptr;
    QAbstractButton *accept_ = nullptr;
    DataBlock *failureBlock_ = nullptr;
    DataText *failureText_ = nullptr;
    QWidget *inspectorSlot_ = nullptr;
    PacketInspectorView *inspector_ = nullptr;
    LookEmptyState *empty_ = nullptr;

    std::optional<HandoffInspector::Decoded> decoded_;
    std::optional<HandoffInspectError> failure_;
    // The paste field as it was decoded last: what Accept accepts.
    QString decodedText_;
};

} // namespace overbrow
