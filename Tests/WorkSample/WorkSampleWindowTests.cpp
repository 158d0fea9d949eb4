#include "Overbrow/Agents/TarnwickAgentIO.h"
#include "Overbrow/Agents/TarnwickAgentService.h"
#include "Overbrow/Foundation/UserDefaults.h"
#include "Overbrow/Work/Sample/WorkComposer.h"
#include "Overbrow/Work/Sample/WorkReadingSheet.h"
#include "Overbrow/Work/Sample/WorkSampleInstall.h"
#include "Overbrow/Work/WorkUI.h"
#include "Overbrow/Work/WorkWindowView.h"
#include "Overbrow/Workspace/TarnwickViewerStore.h"
#include "SampleTestSupport.h"
#include "Support/TempHome.h"
#include "Workspace/WorkspaceTestSupport.h"

#include <QFile>
#include <QLineEdit>
#include <gtest/gtest.h>

using namespace overbrow;
using namespace sampletest;

namespace {

// A transport that fails the test whenever anything is sent through it.
TarnwickViewerClient::Transport refusing(const char *who) {
    return
        [who](QNetworkRequest request,
              QByteArray) -> QCoro::Task<std::expected<TarnwickHTTPReply, TarnwickTransportError>> {
            ADD_FAILURE() << who << " sent " << request.url().toString().toStdString();
            co_return std::unexpected(TarnwickTransportError{});
        };
}

// The sample Work window as the application builds it, over transports that refuse every call.
class SampleWindow : public ::testing::Test {
protected:
    void SetUp() override {
        store = std::make_unique<TarnwickViewerStore>(
            TarnwickViewerClient(refusing("workspace client")), UserDefaults::standard());
        ui = std::make_unique<WorkUI>(true);
        WorkWindowServices services;
        installWorkSample(services, *ui);
        view = std::make_unique<WorkWindowView>(
            *store, *ui, [] {}, [] {}, WorkMessagesClient(refusing("messages client")), services);
        view->resize(1180, 780);
        view->show();
        again();
    }
    void TearDown() override {
        closeDialogs();
        view.reset();
        settle();
    }
    void again() {
        settle();
        view->rebuildNow();
        settle();
    }
    static QList<QWidget *> openWindows() {
        QList<QWidget *> shown;
        for (auto *w : QApplication::topLevelWidgets()) {
            if (w->isVisible() && qobject_cast<QDialog *>(w))
                shown << w;
        }
        return shown;
    }
    static WorkReadingSheet *readingSheet() {
        for (auto *w : openWindows()) {
            if (auto *sheet = w->findChild<WorkReadingSheet *>())
                return sheet;
        }
        return nullptr;
    }
    static void closeDialogs() {
        for (auto *w : openWindows())
            w->close();
        settle();
    }
    WorkComposer *composer() const {
        for (auto *c : view->findChildren<WorkComposer *>()) {
            if (c->isVisibleTo(view.get()))
                return c;
        }
        return nullptr;
    }

    std::unique_ptr<TarnwickViewerStore> store;
    std::unique_ptr<WorkUI> ui;
    std::unique_ptr<WorkWindowView> view;
};

TEST_F(SampleWindow, ThreadConversationComposerAndDetails) {
    const QStringList shown = texts(view.get());
    EXPECT_TRUE(shown.contains("TODAY, 9:18 AM"));
    EXPECT_TRUE(shown.contains("Needs your input"));
    EXPECT_TRUE(shown.contains("▤  Research brief"));
    ASSERT_NE(composer(), nullptr);
    EXPECT_EQ(composer()->field()->placeholderText(),
              QStringLiteral("Ask a question or add context…"));
    saveShot(view.get(), "window-research");
}

TEST_F(SampleWindow, ComposerDraftsFollowThePhase) {
    QTest::keyClicks(composer()->field(), QStringLiteral("How long does a restore take?"));
    QTest::keyClick(composer()->field(), Qt::Key_Return);
    again();
    EXPECT_TRUE(texts(view.get()).contains("Sample data: your message was not sent."));
    EXPECT_EQ(composer()->field()->text(), QStringLiteral("How long does a restore take?"));

    ui->setSampleHandoff(true);
    again();
    EXPECT_EQ(composer()->field()->placeholderText(), QStringLiteral("Ask about the result…"));
    EXPECT_EQ(composer()->field()->text(), QString());
    EXPECT_FALSE(composer()->sendButton()->isEnabled());
    saveShot(view.get(), "window-handoff");

    ui->setSampleHandoff(false);
    again();
    EXPECT_EQ(composer()->field()->text(), QStringLiteral("How long does a restore take?"));

    // Dictation would reach the outside app Hex: sample mode only says so.
    ASSERT_TRUE(press(composer(), QStringLiteral("◉  Speak")));
    again();
    EXPECT_EQ(ui->notice(), QStringLiteral("Sample data: Hex was not opened."));
    EXPECT_EQ(composer()->field()->text(), QStringLiteral("How long does a restore take?"));

    // Another thread keeps a draft of its own.
    ui->setRoute(WorkRoute::thread(QStringLiteral("login")));
    again();
    EXPECT_EQ(composer()->field()->text(), QString());
    EXPECT_TRUE(texts(view.get()).contains("No sample conversation"));
    ASSERT_TRUE(press(composer(), QStringLiteral("Add context")));
    EXPECT_EQ(ui->subjectID(), QStringLiteral("login"));
    EXPECT_EQ(ui->sheet(), WorkSheet::addContext);
}

TEST_F(SampleWindow, EscapeEndsTheReadingLikeClose) {
    for (const bool escape : {true, false}) {
        ASSERT_TRUE(press(view.get(), QStringLiteral("▤  Research brief, Updated 9:34 AM")));
        WorkReadingSheet *sheet = readingSheet();
        ASSERT_NE(sheet, nullptr);
        if (escape) {
            QApplication::setActiveWindow(sheet->window());
            QTest::keyClick(sheet, Qt::Key_Escape);
        } else {
            ASSERT_TRUE(press(sheet, QStringLiteral("Close")));
        }
        settle();
        EXPECT_EQ(readingSheet(), nullptr) << escape;
        EXPECT_FALSE(ui->sheet()) << escape;
        EXPECT_FALSE(ui->subjectID()) << escape;
    }
}

TEST_F(SampleWindow, ChoosingADirectionOpensTheDecisionAfterTheReading) {
    ui->setSampleHandoff(false);
    ASSERT_TRUE(press(view.get(), QStringLiteral("Read the brief  →")));
    WorkReadingSheet *sheet = readingSheet();
    ASSERT_NE(sheet, nullptr);
    saveShot(sheet->window(), "window-reading");
    ASSERT_TRUE(press(sheet, QStringLiteral("Choose a direction  →")));
    settle();
    EXPECT_EQ(readingSheet(), nullptr);
    EXPECT_EQ(ui->subjectID(), QStringLiteral("restore"));
    EXPECT_EQ(ui->sheet(), WorkSheet::decide);
}

} // namespace
