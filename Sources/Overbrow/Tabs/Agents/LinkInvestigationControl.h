#pragma once

// The small control under a live session row that attaches the session to an investigation
// that already exists in the companion tool's ledger: either the link it has, or a "Link to
// investigation…" button that opens a row with a picker of known investigations, a field for
// the id, and Link and Cancel. The notch store links through its desktop bridge; without a
// bridge every attempt would fail, so the control is hidden while the store has none.

#include "Overbrow/Intake/SessionRegistry.h"

#include <QCoroTask>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QLineEdit;
class QToolButton;

namespace overbrow {

class AppStore;
class InvestigationsController;
class LookLabel;
class PillButton;

class LinkInvestigationControl : public QWidget {
    Q_OBJECT
public:
    // The investigation a session is linked to, as the bridge's map holds it.
    using LinkedLookup = std::function<std::optional<QString>(const RegistrySession &)>;
    // The controller of the investigation list, made when the row first opens.
    using PickerMaker = std::function<std::shared_ptr<InvestigationsController>()>;

    LinkInvestigationControl(RegistrySession session, AppStore &store, LinkedLookup linked = {},
                             PickerMaker picker = {}, QWidget *parent = nullptr);
    ~LinkInvestigationControl() override;

    const RegistrySession &session() const { return session_; }
    void setSession(const RegistrySession &session);
    bool expanded() const { return expanded_; }
    bool busy() const { return busy_; }
    bool failed() const { return failed_; }
    QString investigationId() const;
    void setInvestigationId(const QString &id);
    InvestigationsController *picker() const { return picker_.get(); }

    // The button's press: opens the row and reads the list once per control.
    void expand();
    void cancel();
    // One attempt with the id as typed; nothing while one runs or while the id is blank.
    void link();

    // Shows or hides itself by whether the store has a bridge, and redraws its face.
    void refresh();

    PillButton *openButton() const { return open_; }
    PillButton *linkButton() const { return linkButton_; }
    QToolButton *chooseMenu() const { return choose_; }
    QLineEdit *idField() const { return field_; }

private:
    QCoro::Task<> attempt(QString id);
    void refreshMenu();

    RegistrySession session_;
    AppStore &store_;
    LinkedLookup linked_;
    PickerMaker makePicker_;
    std::shared_ptr<InvestigationsController> picker_;
    bool expanded_ = false;
    bool busy_ = false;
    bool failed_ = false;
    std::optional<QCoro::Task<>> linking_;

    LookLabel *linkedLabel_;
    PillButton *open_;
    QWidget *row_;
    QToolButton *choose_;
    QLineEdit *field_;
    PillButton *linkButton_;
    LookLabel *failedNote_;
};

} // namespace overbrow
