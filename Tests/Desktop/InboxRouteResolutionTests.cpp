// How the Inbox answers a route against the state of its needs-you read.

#include "Overbrow/Desktop/InboxRouteResolution.h"

#include <gtest/gtest.h>

namespace {

using namespace overbrow;
using Resolution = InboxRouteResolution;
using Kind = InboxRouteResolution::Kind;

// A loaded read with two decisions and one lesson. The id "shared" exists only among the
// decisions, so a lesson route that names it finds a match only if the wrong list is searched.
NeedsPayload payload() {
    NeedsPayload p;
    for (const char *id : {"shared", "dec_1"}) {
        NeedsDecision d;
        d.id = QString::fromLatin1(id);
        p.decisions.push_back(d);
    }
    NeedsLesson l;
    l.id = QStringLiteral("les_1");
    p.lessons.push_back(l);
    return p;
}

TEST(InboxRouteResolution, AnswersEachRouteByTheRead) {
    const Resolution::Read loaded = payload();
    const Resolution::Read pending = Resolution::Pending{};
    const Resolution::Read unavailable = Resolution::Unavailable{};
    const QStringList held{QStringLiteral("req-1")};
    // Ids match in exact case, so "DEC_1" misses "dec_1". A miss in a loaded read is answered with
    // noLongerWaiting, a pending read with waitForRead, and an unavailable one with nothing, since
    // a failed read can't tell whether the item is gone. Held routes look only at the held list:
    // "req-1" is found while the read is pending, and missed with an empty list although the read
    // has loaded.
    const struct {
        MainRoute route;
        Resolution::Read read;
        QStringList held;
        Resolution expected;
    } cases[] = {
        {MainRoute::decision("dec_1"), loaded, {}, Resolution::expand("decision:dec_1")},
        {MainRoute::decision("DEC_1"), loaded, {}, Resolution::of(Kind::noLongerWaiting)},
        {MainRoute::decision("les_1"), loaded, {}, Resolution::of(Kind::noLongerWaiting)},
        {MainRoute::decision("dec_1"), pending, {}, Resolution::of(Kind::waitForRead)},
        {MainRoute::decision("dec_1"), unavailable, {}, Resolution::of(Kind::nothing)},
        {MainRoute::lesson("les_1"), loaded, {}, Resolution::expand("lesson:les_1")},
        // A lesson route never looks at the decisions.
        {MainRoute::lesson("shared"), loaded, {}, Resolution::of(Kind::noLongerWaiting)},
        {MainRoute::lesson("les_1"), pending, {}, Resolution::of(Kind::waitForRead)},
        {MainRoute::lesson("les_1"), unavailable, {}, Resolution::of(Kind::nothing)},
        // Held requests ignore the read.
        {MainRoute::heldRequest("req-1"), pending, held, Resolution::highlightHeld("req-1")},
        {MainRoute::heldRequest("req-1"), loaded, {}, Resolution::of(Kind::noLongerWaiting)},
        {MainRoute::heldRequest("req-2"), unavailable, held, Resolution::of(Kind::noLongerWaiting)},
        {MainRoute::investigation("dec_1"), loaded, held, Resolution::of(Kind::nothing)},
        {MainRoute::inbox(), pending, held, Resolution::of(Kind::nothing)},
    };
    // A mismatch prints the route's kind as a number, its id and the index of the read's
    // alternative, which together identify the row.
    for (const auto &c : cases)
        EXPECT_EQ(Resolution::resolve(c.route, c.read, c.held), c.expected)
            << int(c.route.kind) << " " << c.route.id << " read " << c.read.index();
}

} // namespace
