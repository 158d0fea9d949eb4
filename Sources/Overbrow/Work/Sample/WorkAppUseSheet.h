#pragma once

#include "Overbrow/Work/Sample/WorkSamplePieces.h"

class QVBoxLayout;

namespace overbrow {

class WorkSheetDraft;
class WorkUI;

// The guided app-use dialog: a concept only. It pictures an agent that checks a local preview
// of an app by using it, in four fixed states, and never touches another application, starts
// nothing and runs no timer. Its controls change only the draft's app-use state, its note and
// whether the steps are listed, and close the dialog. Outside sample mode it says that the
// feature is not available.
class WorkAppUseSheet : public WorkSampleView {
    Q_OBJECT
public:
    WorkAppUseSheet(WorkUI &ui, WorkSheetDraft &draft, QWidget *parent = nullptr);
    ~WorkAppUseSheet() override;

    // The four steps of the check; the first two are always finished.
    static const QStringList &steps();
    // What one step row shows and how it is announced, for the running rows (`stopped` false)
    // or the ended ones.
    struct StepRow {
        QString glyph;
        QString status;
        WorkDynamicColor color;
    };
    StepRow stepRow(int index, bool stopped) const;

    WorkSheetDraft &draft() const { return *draft_; }

protected:
    QWidget *buildContent() override;
    void paintEvent(QPaintEvent *event) override;

private:
    QWidget *stateMenu();
    QWidget *conceptView();
    QWidget *running();
    QWidget *stepList(bool stopped);
    QWidget *ended(const QString &glyph, const QString &title, const QString &text);
    void note(const QString &text);

    WorkUI &ui_;
    // Not owned: the dialog host keeps the draft for longer than the dialog.
    WorkSheetDraft *draft_;
};

} // namespace overbrow
