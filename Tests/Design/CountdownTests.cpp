/*
 * Checks the countdown's text and colour against a fixed moment, so the real time has no
 * influence. The static functions are tried with a table of remaining times, then a view is driven
 * through a replaceable clock. Moving that clock changes the view once refresh() is called.
 */
#include "Overbrow/Design/ApprovalCountdownView.h"
#include "Overbrow/Design/Look.h"

#include <gtest/gtest.h>

using namespace overbrow;

namespace {

const QDateTime kNow = QDateTime::fromSecsSinceEpoch(1'800'000'000, Qt::UTC);

QDateTime after(double seconds) {
    // Rounds to whole milliseconds; negative seconds give a moment before kNow.
    return kNow.addMSecs(qint64(std::llround(seconds * 1000)));
}

TEST(ApprovalCountdown, FormatsRoundedUpMinutesAndSecondsWithTheirColour) {
    struct Case {
        double left;
        const char *text;
        bool amber;
    };
    // Text rounds up, but colour follows the exact time: 29.9 reads "0:30" in amber, 30.0 reads
    // the same in glacier. Hours stay in minutes, so 7265 gives "121:05".
    const Case cases[] = {
        {299.2, "5:00", false}, {0.4, "0:01", true},    {-12, "0:00", true},
        {0, "0:00", true},      {3600, "60:00", false}, {30.0, "0:30", false},
        {29.9, "0:30", true},   {61.0, "1:01", false},  {7265, "121:05", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.left);
        EXPECT_EQ(ApprovalCountdownView::formatCountdown(after(c.left), kNow), c.text);
        EXPECT_EQ(ApprovalCountdownView::countdownColor(after(c.left), kNow),
                  c.amber ? Look::waitFill() : Look::glacier());
    }
}

TEST(ApprovalCountdown, ViewFollowsItsClockAndStaysAtZeroAfterTheExpiry) {
    QDateTime now = kNow;
    ApprovalCountdownView view(after(31));
    // The clock captures now by reference, so the assignments below move it.
    view.setClock([&] { return now; });
    EXPECT_EQ(view.text(), "expires in 0:31");
    EXPECT_EQ(view.accessibleName(), "expires in 0:31");
    EXPECT_EQ(view.color(), Look::glacier());
    EXPECT_EQ(view.textFont().family(), Look::mono(10, QFont::DemiBold).family());
    EXPECT_EQ(view.toolTip(), "No decision by then closes the connection with no reply — the "
                              "agent reads \"no decision\"");
    now = now.addSecs(2);
    view.refresh();
    EXPECT_EQ(view.text(), "expires in 0:29");
    EXPECT_EQ(view.color(), Look::waitFill());
    now = now.addSecs(600);
    view.refresh();
    EXPECT_EQ(view.text(), "expires in 0:00");
}

} // namespace
