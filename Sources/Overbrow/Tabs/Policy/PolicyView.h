#pragma once

// The notch shell's Policy tab. DEMO shows a sample policy. LIVE shows the policy in force
// (policy.json, or the built-in starter while there is none or it fails validation) with its
// rules and protected paths, evaluates a hand-typed tool call against it, and edits
// policy.json: validate, save with a backup of the previous file, reset to the starter, or
// load what the tab shows. It enforces nothing.

#include "Overbrow/Design/TabModePreference.h"
#include "Overbrow/Intake/IntakeTypes.h"
#include "Overbrow/Stores/LocalPolicyStore.h"

#include <QString>
#include <QWidget>

#include <optional>
#include <string>
#include <vector>

class QAbstractButton;
class QLineEdit;
class QVariantAnimation;
class QVBoxLayout;

namespace overbrow {

class AppStore;
class DataEditor;
class DataText;
class LookBannerCard;
class LookLabel;
class StateChip;
class TabSourcePicker;

class PolicyView : public QWidget {
    Q_OBJECT
public:
    // Over the application folder's policy and the shared notch store.
    explicit PolicyView(QWidget *parent = nullptr);
    PolicyView(LocalPolicyStore store, AppStore &app, IntakeClock clock = {},
               QWidget *parent = nullptr);
    ~PolicyView() override;

    TabMode source() const;
    void setSource(TabMode source);

    // The last load, if the tab was shown yet.
    const std::optional<LocalPolicyStore::Loaded> &loaded() const { return loaded_; }
    // The loaded document, or the starter before the first load.
    tarnwick::PolicyDocument document() const;
    // policy.json as it is now while the tab shows it, else the starter's text.
    QString currentPolicyText() const;

    // Re-reads policy.json; with the editor open also the draft, unless the draft holds edits
    // not yet saved.
    void refresh();
    // Opens the editor and scrolls it to the top.
    void openEditor();
    bool isEditorOpen() const { return editExpanded_; }
    // While the editor's opening still moves.
    bool isExpanding() const;
    void setEditorOpen(bool open);
    void validateDraft();
    void saveDraft();
    void resetToStarter();
    void loadCurrent();

    // The evaluator's file list: cut at commas, blanks trimmed, empty pieces dropped.
    static std::vector<std::string> fileList(const QString &text);
    static QString verdictDetail(const tarnwick::PolicyVerdict &verdict);
    // The evaluator's call judged as the hook sink judges a held request of it.
    LocalPolicyStore::Judgement currentJudgement() const;
    tarnwick::PolicyVerdict currentVerdict() const;

    // What the tab shows, for its hosts and tests.
    TabSourcePicker *sourcePicker() const { return picker_; }
    QWidget *demoContent() const { return demo_; }
    QWidget *liveContent() const { return live_; }
    QAbstractButton *refreshButton() const { return refresh_; }
    LookBannerCard *banner() const { return banner_; }
    StateChip *sourceChip() const { return sourceChip_; }
    // The "⚠︎" line while policy.json is there but not in force.
    std::optional<QString> fileErrorLine() const;
    QWidget *rulesList() const { return rules_; }
    QWidget *protectedSection() const { return protected_; }
    QLineEdit *toolField() const { return tool_; }
    QLineEdit *commandField() const { return command_; }
    QLineEdit *filesField() const { return files_; }
    StateChip *verdictChip() const { return verdictChip_; }
    DataText *verdictText() const { return verdictDetail_; }
    QWidget *editorSection() const { return editorSection_; }
    QAbstractButton *disclosure() const { return disclosure_; }
    DataEditor *editor() const { return editor_; }
    QAbstractButton *editorButton(const QString &title) const;
    // The validation and save lines while they are shown.
    std::optional<QString> validationLine() const;
    std::optional<QString> saveLine() const;
    QString draft() const;

protected:
    void showEvent(QShowEvent *event) override;

private:
    QWidget *buildDemo();
    QWidget *buildLive();
    QWidget *buildEvaluator();
    QWidget *buildEditor();
    void showLoaded();
    void showVerdict();
    void showMessages();
    void setDraft(const QString &text);
    void clearMessages();
    void afterSave(const LocalPolicyStore::SaveOutcome &outcome);
    void scrollToEditor();

    LocalPolicyStore store_;
    AppStore &app_;
    IntakeClock clock_;

    std::optional<LocalPolicyStore::Loaded> loaded_;
    bool editExpanded_ = false;
    std::optional<bool> validationOK_;
    std::optional<QString> validationMessage_;
    std::optional<bool> saveOK_;
    std::optional<QString> saveMessage_;
    // The text last put into the draft from disk: a draft that still equals it has no edits.
    QString draftBaseline_;

    TabSourcePicker *picker_ = nullptr;
    QAbstractButton *refresh_ = nullptr;
    QWidget *demo_ = nullptr;
    QWidget *live_ = nullptr;
    QVBoxLayout *bannerSlot_ = nullptr;
    LookBannerCard *banner_ = nullptr;
    StateChip *sourceChip_ = nullptr;
    DataText *fileError_ = nullptr;
    QWidget *rules_ = nullptr;
    QWidget *protected_ = nullptr;
    QLineEdit *tool_ = nullptr;
    QLineEdit *command_ = nullptr;
    QLineEdit *files_ = nullptr;
    StateChip *verdictChip_ = nullptr;
    DataText *verdictDetail_ = nullptr;
    QWidget *editorSection_ = nullptr;
    QAbstractButton *disclosure_ = nullptr;
    QWidget *editorBody_ = nullptr;
    DataEditor *editor_ = nullptr;
    std::vector<QAbstractButton *> editorButtons_;
    DataText *validationLine_ = nullptr;
    DataText *saveLine_ = nullptr;
    QVariantAnimation *expand_ = nullptr;
};

} // namespace overbrow
