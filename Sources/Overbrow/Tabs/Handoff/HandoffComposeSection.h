#pragma once

// The part of the Handoff tab that shows the handoff the compose store prepares from an agent
// session: where it comes from, why composing failed, the signed packet as armour and as
// inspected data, the two texts the user may add, Start, and how the launch went. It keeps no
// state of its own: it shows the store and forwards Discard, the texts' Return and Start.

#include "Overbrow/Stores/HandoffCompose.h"
#include "Overbrow/Stores/HandoffLaunch.h"

#include <QString>
#include <QWidget>

class QAbstractButton;

namespace overbrow {

class DataBlock;
class DataEditor;
class DataText;
class HandoffComposeStore;
class LookLabel;
class PacketInspectorView;

class HandoffComposeSection : public QWidget {
    Q_OBJECT
public:
    explicit HandoffComposeSection(HandoffComposeStore &store, QWidget *parent = nullptr);

    // The texts under the Start button for a draft's destination.
    static QString startHelp(const HandoffCompose::Draft &draft);
    static QString startCaption(const HandoffCompose::Draft &draft);
    // Start is pressable unless a launch is under way or the destination has no word.
    static bool startEnabled(const HandoffCompose::Draft &draft, const HandoffLaunch::State &state);

    QAbstractButton *discardButton() const { return discard_; }
    QAbstractButton *startButton() const { return start_; }
    DataEditor *dependenciesEditor() const { return dependencies_; }
    DataEditor *contractEditor() const { return contract_; }
    PacketInspectorView *inspector() const { return inspector_; }

private:
    void showRequest();
    void showError();
    void showDraft();
    void showLaunch();

    HandoffComposeStore &store_;
    LookLabel *from_;
    QAbstractButton *discard_;
    DataBlock *errorBlock_;
    DataText *errorText_;
    QWidget *draftArea_;
    DataText *armor_;
    QWidget *inspectorSlot_;
    PacketInspectorView *inspector_ = nullptr;
    DataText *capsLine_;
    LookLabel *omitted_;
    DataEditor *dependencies_;
    DataEditor *contract_;
    QAbstractButton *start_;
    DataText *caption_;
    LookLabel *launching_;
    DataText *launchLine_;
    DataBlock *launchBlock_;
    DataText *launchReason_;
};

} // namespace overbrow
