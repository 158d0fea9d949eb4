/*
 * Fixes the rules that decide what the notch shows and how large and in what outline it is drawn.
 * Much of it runs small tables through static functions, with the input or a case name in the
 * failure message. The panel tests instead set a mode, a layout and measured heights on a fresh
 * model and read the height derived from them. Layouts, sessions and the host are built by hand
 * with just the fields a rule needs, so no window is opened. The last test follows callbacks into
 * a host that is destroyed halfway through.
 */
#include "Overbrow/Design/NotchTab.h"
#include "Overbrow/Shell/NotchAwareness.h"
#include "Overbrow/Shell/NotchContentMode.h"
#include "Overbrow/Shell/NotchShape.h"
#include "Overbrow/Shell/OverbrowModel.h"

#include <gtest/gtest.h>

#include <memory>

using namespace overbrow;

namespace {

// Only the notch rectangle is filled in; everything else keeps its default, so the notch height is
// the one layout value that differs between cases.
NotchLayout layoutWithNotchHeight(double height) {
    NotchLayout l;
    l.notchRect = {0, 0, 190, height};
    return l;
}

// The points a path passes through: the ends of its lines and curves, not control points.
QList<QPointF> points(const QPainterPath &path) {
    QList<QPointF> out;
    for (int i = 0; i < path.elementCount(); ++i) {
        // Qt stores a cubic curve as three elements, and the one typed CurveToElement is itself
        // the first control point. Two steps further lies the end point, and the loop's own
        // increment then moves past the curve.
        if (path.elementAt(i).type == QPainterPath::CurveToElement)
            i += 2; // two control points, then the end
        const auto e = path.elementAt(i);
        out << QPointF(e.x, e.y);
    }
    return out;
}

} // namespace

TEST(NotchContentModes, ResolutionFromTheEnvironment) {
    // Surrounding white space and letter case do not matter, but the word must match: "enabled"
    // and "2" look like a yes and still give awareness, as does an empty value.
    const std::pair<const char *, NotchContentMode> table[] = {
        {" YES\n", NotchContentMode::legacy}, {"True", NotchContentMode::legacy},
        {"on", NotchContentMode::legacy},     {"1", NotchContentMode::legacy},
        {"", NotchContentMode::awareness},    {"0", NotchContentMode::awareness},
        {"2", NotchContentMode::awareness},   {"enabled", NotchContentMode::awareness},
    };
    for (const auto &[value, mode] : table) {
        const QMap<QString, QString> env{{"TARNWICK_NOTCH_LEGACY", value}};
        EXPECT_EQ(NotchContentModes::live(env), mode) << value;
        EXPECT_EQ(NotchContentModes::resolve(AwarenessPresentation::menuBar, env), mode) << value;
    }
    // A missing variable counts as awareness too, and other variables are not looked at.
    EXPECT_EQ(NotchContentModes::live({}), NotchContentMode::awareness);
    EXPECT_EQ(NotchContentModes::live({{"OTHER", "1"}}), NotchContentMode::awareness);
    using F = bool (*)(NotchContentMode);
    // These ten flags agree with each other: true in legacy, false in awareness. A flag that
    // should differ from the rest needs a check of its own instead of a place in this list.
    for (F flag :
         {F(NotchContentModes::isLegacy), F(NotchContentModes::allowsHUDPeek),
          F(NotchContentModes::allowsMoreTabs), F(NotchContentModes::showsTabChrome),
          F(NotchContentModes::allowsDragCatch), F(NotchContentModes::allowsTabSwitch),
          F(NotchContentModes::showsOrbAndWings), F(NotchContentModes::allowsWindowStash),
          F(NotchContentModes::allowsCalendarPeek), F(NotchContentModes::allowsClipboardPeek)}) {
        EXPECT_TRUE(flag(NotchContentMode::legacy));
        EXPECT_FALSE(flag(NotchContentMode::awareness));
    }
}

// An empty result means that there is no usable measurement, and a measured height of zero counts
// as none.
TEST(NotchPanelModel, DynamicOpenHeightByContentMode) {
    struct Case {
        const char *what;
        NotchContentMode mode;
        double notchHeight;
        OpenContentMeasure open;
        bool detail;
        OpenContentMeasure focus;
        double cap;
        std::optional<double> expected;
    };
    using M = NotchContentMode;
    // In awareness mode the height is the notch band, at least 32, plus the content plus 10: 38 +
    // 300 + 10 = 348, and a notch of 24 gives 32 + 300 + 10 = 342. Content of 20 comes to 62 and
    // is raised to 96, which also beats a cap of 80. In legacy mode a page of 200 gives 313.5, and
    // a shelf of 40 adds its full height. With the session detail open, the focus measure replaces
    // the page's; if it is missing the result is empty, with no return to the page height.
    const Case cases[] = {
        {"nothing measured", M::awareness, 32, {}, false, {}, 500, std::nullopt},
        {"nothing measured, legacy", M::legacy, 32, {}, false, {}, 500, std::nullopt},
        {"a zero height", M::awareness, 32, {0.0, {}}, false, {}, 500, std::nullopt},
        {"raised to the floor", M::awareness, 32, {20.0, {}}, false, {}, 500, 96},
        {"band of a taller notch", M::awareness, 38, {300.0, {}}, false, {}, 500, 348},
        {"band never below 32", M::awareness, 24, {300.0, {}}, false, {}, 500, 342},
        {"the floor wins over the cap", M::awareness, 32, {300.0, {}}, false, {}, 80, 96},
        {"legacy page", M::legacy, 32, {200.0, {}}, false, {}, 1000, 313.5},
        {"legacy page and shelf", M::legacy, 32, {200.0, 40.0}, false, {}, 1000, 353.5},
        {"legacy session detail", M::legacy, 32, {200.0, {}}, true, {150.0, {}}, 1000, 210},
        {"legacy detail unmeasured", M::legacy, 32, {200.0, {}}, true, {}, 1000, std::nullopt},
    };
    for (const Case &c : cases) {
        OverbrowModel model;
        model.contentMode = c.mode;
        model.setLayout(layoutWithNotchHeight(c.notchHeight));
        model.setOpenMeasure(c.open);
        model.setSessionDetailOpen(c.detail);
        model.setFocusMeasure(c.focus);
        EXPECT_EQ(model.dynamicOpenHeight(c.cap), c.expected) << c.what;
    }
}

TEST(NotchPanelModel, InitialValuesSignalsAndSmallRules) {
    OverbrowModel model;
    EXPECT_EQ(model.size(), NotchSize::closed);
    EXPECT_EQ(model.layout(), NotchLayout::placeholder());
    EXPECT_EQ(model.activeTab(), NotchTab::agents);
    EXPECT_EQ(model.contentMode, NotchContentMode::legacy);
    int sizeChanges = 0;
    // Counts emissions: setting the same size a second time must stay silent, so the count is 1
    // after two calls.
    QObject::connect(&model, &OverbrowModel::sizeChanged, [&] { ++sizeChanges; });
    model.setSize(NotchSize::open);
    model.setSize(NotchSize::open);
    EXPECT_EQ(sizeChanges, 1);

    // The extra height is what the open stage has beyond 168: exactly 168 gives 0, and 200 gives
    // 32.
    NotchLayout l;
    l.open.height = 168;
    model.setLayout(l);
    EXPECT_EQ(model.extraOpenHeight(), 0);
    l.open.height = 200;
    model.setLayout(l);
    EXPECT_EQ(model.extraOpenHeight(), 32);

    // Sessions found in both lists count once: a, b and c make 3, where adding the lengths would
    // give 4.
    EXPECT_EQ(OverbrowModel::runningSessionCount({"a", "b"}, {"b", "c"}), 3);
    EXPECT_EQ(OverbrowModel::runningSessionCount({}, {}), 0);
    EXPECT_EQ(BrowseStagePresentation::presentation(true),
              (BrowseStagePresentation{0, false, false}));
    EXPECT_EQ(BrowseStagePresentation::presentation(false),
              (BrowseStagePresentation{1, true, true}));

    using K = ClosedStripModel::Mode::Kind;
    // Only the state is set, as the strip's mode is checked here by number of sessions and by how
    // many wait for approval.
    auto session = [](RegistrySession::State state) {
        RegistrySession s;
        s.state = state;
        return s;
    };
    using S = RegistrySession::State;
    // Three sessions, two of them waiting, give live with 3 and 2. Any session outranks the flag;
    // with an empty list the flag chooses between first run and idle.
    EXPECT_EQ(
        ClosedStripModel::mode(
            {session(S::working), session(S::waitingApproval), session(S::waitingApproval)}, false),
        (ClosedStripModel::Mode{K::live, 3, 2}));
    EXPECT_EQ(ClosedStripModel::mode({}, false).kind, K::firstRun);
    EXPECT_EQ(ClosedStripModel::mode({}, true).kind, K::idle);
}

// Raw values must match exactly: a capital letter or a trailing space yields nothing, unlike the
// forgiving environment switch above.
TEST(NotchTabs, RawValuesTitlesAndGroups) {
    EXPECT_EQ(NotchTabs::fromRawValue(u"assistant"), NotchTab::assistant);
    EXPECT_EQ(NotchTabs::fromRawValue(u"Assistant"), std::nullopt);
    EXPECT_EQ(NotchTabs::fromRawValue(u"agents "), std::nullopt);
    QStringList titles;
    // Walks all tabs, so each raw value must lead back to its own tab, and the collected titles
    // fix the order of the list as well.
    for (NotchTab tab : NotchTabs::all) {
        titles << NotchTabs::title(tab);
        EXPECT_EQ(NotchTabs::fromRawValue(NotchTabs::rawValue(tab)), tab);
    }
    EXPECT_EQ(titles, (QStringList{"Agents", "Workspaces", "Replay", "Ledger", "Handoff", "Policy",
                                   "Search", "Assistant"}));
    EXPECT_EQ(NotchTabs::gearTab, NotchTab::assistant);
}

TEST(NotchOutline, CornersFlareAndLimits) {
    const NotchShape closed = NotchShape::forSize(NotchSize::closed);
    EXPECT_EQ(closed, NotchShape(6, 12, 6));
    // With f = 6 and b = 12 the bottom edge starts at 6 + 12 = 18 and ends at 200 - 18 = 182. The
    // points on the top edge lie 6 in from either end.
    const QList<QPointF> c = points(closed.path(QRectF(0, 0, 200, 32)));
    // Along the bottom from x = 182 back to x = 18.
    EXPECT_TRUE(c.contains(QPointF(182, 32)));
    EXPECT_TRUE(c.contains(QPointF(18, 32)));
    EXPECT_TRUE(c.contains(QPointF(6, 0)));
    EXPECT_TRUE(c.contains(QPointF(194, 0)));

    // Open: straight sides from 12 below the top to 28 above the bottom.
    const QPainterPath open = NotchShape::forSize(NotchSize::open).path(QRectF(0, 0, 404, 200));
    // The open shape has no flare, so its sides run at x = 0 and x = 404, and the lower end of
    // each is at 200 - 28 = 172.
    const QList<QPointF> o = points(open);
    EXPECT_TRUE(o.contains(QPointF(404, 12)));
    EXPECT_TRUE(o.contains(QPointF(404, 172)));
    EXPECT_TRUE(o.contains(QPointF(0, 172)));

    // A narrow rectangle: the bottom radius is limited to half and the flare gives way.
    const QList<QPointF> narrow = points(closed.path(QRectF(0, 0, 20, 32)));
    EXPECT_TRUE(narrow.contains(QPointF(10, 32))); // minX + f + b with f = 0, b = 10
    // With the flare gone the side stands at the full width of 20, and the reduced radius of 10
    // puts its lower end at 32 - 10 = 22.
    EXPECT_TRUE(narrow.contains(QPointF(20, 22)));

    // An empty rectangle must give a path without extent; radii applied at full size would draw a
    // figure outside it.
    const QPainterPath zero = closed.path(QRectF());
    EXPECT_EQ(zero.boundingRect(), QRectF());

    // An inset shape is the same figure in the smaller rectangle.
    const NotchShape inset = closed.inset(0.25);
    EXPECT_EQ(inset.insetAmount, 0.25);
    // The inset is taken from all four sides: 200 - 2 × 0.25 = 199.5 and 32 - 2 × 0.25 = 31.5,
    // starting at 0.25.
    EXPECT_EQ(inset.path(QRectF(0, 0, 200, 32)).boundingRect(), QRectF(0.25, 0.25, 199.5, 31.5));

    // Halfway between (6, 12, 6) and (12, 28, 0), each of the three values is averaged on its own.
    EXPECT_EQ(closed.interpolated(NotchShape::forSize(NotchSize::open), 0.5), NotchShape(9, 20, 3));
    EXPECT_EQ(NotchRadii::forSize(NotchSize::peek), (NotchRadii{8, 18}));
    EXPECT_EQ(NotchRadii::flare(NotchSize::peek), 8);
}

TEST(NotchAwarenessHelpers, HeightsCountsAndCopy) {
    namespace G = NotchAwarenessGeometry;
    EXPECT_EQ(G::notchBand(24), 32);
    EXPECT_EQ(G::notchBand(38), 38);
    // Band plus content plus 10, as for the open height: 32 + 28 + 10 = 70. Content of 500 would
    // come to 542 and is held at 420. Zero and missing measurements both give no height.
    EXPECT_EQ(G::peekHeight(28.0, 32), 70);
    EXPECT_EQ(G::peekHeight(28.0, 38), 76);
    EXPECT_EQ(G::peekHeight(500.0, 32), 420);
    EXPECT_EQ(G::peekHeight(0.0, 32), std::nullopt);
    EXPECT_EQ(G::peekHeight(std::nullopt, 32), std::nullopt);
    EXPECT_EQ(G::openHeight(20.0, 32, 500), 96);
    EXPECT_EQ(G::openHeight(300.0, 38, 500), 348);
    EXPECT_EQ(G::openHeight(300.0, 38, 80), 96);

    // The visible text stops at "99+" from 100 on, while the accessibility label keeps the real
    // number. Zero and negative counts show nothing and leave the bare name; only 1 takes the
    // singular verb.
    const std::tuple<int, std::optional<QString>, QString> counts[] = {
        {-3, std::nullopt, "Tarnwick"},
        {0, std::nullopt, "Tarnwick"},
        {1, QString("1"), "Tarnwick, 1 needs you"},
        {2, QString("2"), "Tarnwick, 2 need you"},
        {99, QString("99"), "Tarnwick, 99 need you"},
        {100, QString("99+"), "Tarnwick, 100 need you"},
        {250, QString("99+"), "Tarnwick, 250 need you"},
    };
    for (const auto &[n, text, label] : counts) {
        const NotchAwarenessClosedModel m{n};
        EXPECT_EQ(m.countText(), text) << n;
        EXPECT_EQ(m.accessibilityLabel(), label) << n;
        EXPECT_EQ(m.showsCount(), n > 0) << n;
    }

    const AwarenessHeldRequest a{"r1", "Bash", "ls", {}, {}};
    const AwarenessHeldRequest b{"r2", "Bash", "rm", {}, AwarenessArmedState::secondApproval};
    // The first request gets the card and the rest are merely counted. The same request is passed
    // twice on purpose: it counts twice, so entries are not merged by id. The idle text goes
    // unused while a request is held.
    const auto approval = NotchAwarenessPeekContent::choose({a, b, b}, "idle");
    EXPECT_TRUE(approval.usesApprovalCard());
    EXPECT_EQ(approval, (NotchAwarenessPeekContent{NotchAwarenessPeekContent::Approval{a, 2}}));
    // With no request held, the text passed in becomes the content unchanged.
    const auto status = NotchAwarenessPeekContent::choose({}, "All quiet");
    EXPECT_FALSE(status.usesApprovalCard());
    EXPECT_EQ(status, (NotchAwarenessPeekContent{QString("All quiet")}));
    EXPECT_NE(status, approval);

    EXPECT_EQ(AwarenessCopy::moreWaiting(1), "1 more request waiting");
    EXPECT_EQ(AwarenessCopy::moreWaiting(2), "2 more requests waiting");
    EXPECT_EQ(AwarenessCopy::moreWaiting(0), "0 more requests waiting");
    EXPECT_EQ(AwarenessCopy::armedLine(AwarenessArmedState::waitingDistinctReviewer),
              "Waiting for a second reviewer…");
}

namespace {
// Shares no base class with a real host; the wiring works with it through its member names and
// nested types, so renaming one here can break the build.
struct FakeHost {
    using Route = QString;
    struct Callbacks {
        std::function<void(const Route &)> onRoute;
        std::function<void(const QString &, bool)> onDecide;
        std::function<void()> onOpenTarnwick;
    };
    std::function<void(const Route &)> openMainWindow;
    Route returnRoute() const { return "inbox"; }
    QStringList decided;
    bool decide(const QString &id, bool allow) {
        // The suffix records the answer, "+" for allow and "-" for refuse, so one string checks
        // both arguments.
        decided << id + (allow ? "+" : "-");
        return true;
    }
};
} // namespace

TEST(NotchAwarenessHelpers, WiringHoldsTheHostWeakly) {
    auto host = std::make_shared<FakeHost>();
    QStringList opened;
    host->openMainWindow = [&](const QString &route) { opened << route; };
    int dismissed = 0;
    // The wiring gets only a weak pointer, which leaves `host` as the sole owner and lets the
    // reset below really destroy the object.
    const auto callbacks =
        NotchAwarenessWiring::callbacks(std::weak_ptr<FakeHost>(host), [&] { ++dismissed; });
    callbacks.onRoute("decision:1");
    callbacks.onDecide("r1", true);
    callbacks.onOpenTarnwick();
    // The second entry comes from the host's `returnRoute`, as opening the main window passes no
    // route of its own.
    EXPECT_EQ(opened, (QStringList{"decision:1", "inbox"}));
    EXPECT_EQ(host->decided, QStringList{"r1+"});
    EXPECT_EQ(dismissed, 2); // a decision does not dismiss
    host.reset();
    callbacks.onRoute("x");
    callbacks.onOpenTarnwick();
    // Still 2: once the host is gone the callbacks do nothing at all, not even dismiss. Had they
    // kept the host alive, the two calls would have raised the count to 4.
    EXPECT_EQ(dismissed, 2);
}
