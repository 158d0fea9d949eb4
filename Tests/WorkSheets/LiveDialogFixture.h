#pragma once

// A Work window over a fake workspace service with the dialogs installed, so that a test opens
// a dialog as the user does (through the open dialog of the Work state and the router) and
// finds it on the screen.

#include "SheetTestSupport.h"

#include "Overbrow/Work/Sheets/WorkDrafts.h"
#include "Overbrow/Work/Sheets/WorkSheetView.h"
#include "Overbrow/Work/Sheets/WorkWrites.h"
#include "Overbrow/Work/WorkUI.h"
#include "Overbrow/Work/WorkWindowView.h"
#include "Overbrow/Workspace/TarnwickViewerStore.h"

#include <gtest/gtest.h>

#include <memory>

namespace sheettest {

// Writes that record their argument lists and end with `result`, once `gate` is open when
// there is one.
struct Recorder {
    QList<QStringList> seen;
    std::shared_ptr<Gate> gate;
    overbrow::WorkWriteResult result;
    overbrow::WorkWrites writes();
};

class LiveDialogTest : public ::testing::Test {
protected:
    // Builds the window (live mode unless `sample`), refreshed once; with `sampleViews` the
    // sample conversation, details and sheets are installed too, as the app does.
    void build(bool sample = false, overbrow::WorkSheetFactories factories = {},
               bool sampleViews = false);
    // Opens the dialog of this kind as the window does, and returns the router shown.
    overbrow::WorkSheetView *open(overbrow::WorkSheet sheet);
    // The router on the screen, if any.
    overbrow::WorkSheetView *shown() const;
    QStringList texts() const;
    void settleDialog();

    FakeService service;
    Recorder recorder;
    overbrow::WorkDrafts drafts;
    std::unique_ptr<overbrow::TarnwickViewerStore> store;
    std::unique_ptr<overbrow::WorkUI> ui;
    std::unique_ptr<overbrow::WorkWindowView> window;
};

} // namespace sheettest
