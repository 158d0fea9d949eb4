// The Agents tab's page over a notch store of its own: which page shows for the sink and the
// sessions, the feed source and its stored choice, focus requests, the session detail and the
// return to its row, the header, hand-offs, filters, the first-run card, and pictures of each
// state.

#include "Tabs/AgentsTestSupport.h"

#include "Awareness/AwarenessShots.h"

#include "Overbrow/Design/DemoData.h"
#include "Overbrow/Design/Look.h"
#include "Overbrow/Design/LookLabel.h"
#include "Overbrow/Design/StateChip.h"
#include "Overbrow/Design/TabModePreference.h"
#include "Overbrow/Tabs/Agents/AgentSessionRow.h"
#include "Overbrow/Tabs/Agents/AgentsHeader.h"
#include "Overbrow/Tabs/Agents/AgentsLiveStates.h"
#include "Overbrow/Tabs/Agents/AgentsPieces.h"
#include "Overbrow/Tabs/Agents/AgentsSessionLists.h"
#include "Overbrow/Tabs/Agents/FlatAgentsRow.h"
#include "Overbrow/Tabs/Agents/LimitOfferCard.h"
#include "Overbrow/Tabs/Agents/LiveAskBarSection.h"
#include "Overbrow/Tabs/Agents/PendingApprovalControls.h"

#include <QScrollArea>
#include <QTest>

#include <gtest/gtest.h>

using namespace overbrow;
using namespace agentstest;
using tarnwick::JSONValue;

namespace {

const RegistrySessionKey kClaude{"claude-code", 4102, "ttys002"};
const RegistrySessionKey kCodex{"codex", 4103, "ttys003"};

// The page in a scroll area, as the panel holds it.
struct Shown {
    PageRig &rig;
    QScrollArea area;
    AgentsView *view;
    explicit Shown(PageRig &r) : rig(r), view(new AgentsView(r.stores())) {
        area.setWidgetResizable(true);
        area.setWidget(view);
        // The panel shows the page on its own ground, not on a filled scroll area.
        view->setAutoFillBackground(false);
        area.resize(560, 900);
        area.show();
        settle();
    }
    void refresh() {
        settle();
        view->refreshNow();
        settle();
    }
    QStringList texts() {
        refresh();
        QStringList shown;
        for (QWidget *w : view->findChildren<QWidget *>()) {
            if (!w->isVisibleTo(view))
                continue;
            if (auto *l = qobject_cast<LookLabel *>(w))
                shown << l->text();
            else if (auto *s = qobject_cast<SelectableLabel *>(w))
                shown << s->fullText();
            else if (auto *c = qobject_cast<StateChip *>(w))
                shown << c->text();
            else if (auto *b = qobject_cast<QAbstractButton *>(w))
                shown << b->text();
        }
        return shown;
    }
    void shot(const QString &name) {
        refresh();
        agentstest::saveShot(view, name);
    }
};

TEST(AgentsPage, ThePageFollowsTheSinkAndTheSessions) {
    PageRig rig;
    Shown page(rig);
    EXPECT_EQ(page.view->snapshot().livePage, AgentsLivePage::sinkOff);
    EXPECT_TRUE(page.texts().contains(QStringLiteral("Connect your agents")));
    page.shot(QStringLiteral("agents-sink-off"));

    ASSERT_TRUE(rig.listen());
    page.refresh();
    EXPECT_EQ(page.view->snapshot().livePage, AgentsLivePage::listeningNoAgent);
    EXPECT_TRUE(page.texts().contains(QStringLiteral(u"Listening — no agent connected yet")));
    page.shot(QStringLiteral("agents-listening-no-agent"));

    rig.event(kClaude, "UserPromptSubmit");
    rig.event(kCodex, "Stop");
    page.refresh();
    EXPECT_EQ(page.view->snapshot().livePage, AgentsLivePage::sessions);
    const QStringList texts = page.texts();
    EXPECT_TRUE(texts.contains(QStringLiteral("SESSIONS")));
    EXPECT_TRUE(texts.contains(QStringLiteral("EVENTS")));
    EXPECT_EQ(page.view->sessionRows()->rows().size(), 2);
    page.shot(QStringLiteral("agents-live"));
}

} // namespace
