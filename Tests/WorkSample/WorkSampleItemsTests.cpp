/*
 * Checks how WorkSheetSample::item picks the sample work item for a sheet: a subject that equals a
 * known id wins, and otherwise the sheet's own default is used. One table drives the id checks,
 * and single lookups then compare further fields of the returned item.
 */
#include "Overbrow/Work/Sample/WorkSheetSample.h"

#include <gtest/gtest.h>

using namespace overbrow;

namespace {

TEST(WorkSheetSampleItem, SubjectOrTheDialogsDefault) {
    struct Case {
        WorkSheet sheet;
        // nullopt means that no subject was given. The null QString in the table is a present
        // value instead, and it must still end at the default.
        std::optional<QString> subject;
        const char *id;
    };
    const std::optional<QString> none;
    // The default is "login" for addContext and "restore" for the other sheets, so the subject
    // "Restore" on addContext gives "login".
    const Case cases[] = {
        {WorkSheet::addContext, none, "login"},
        {WorkSheet::review, none, "restore"},
        {WorkSheet::sessionState, none, "restore"},
        {WorkSheet::decide, none, "restore"},
        {WorkSheet::newWork, none, "restore"},
        {WorkSheet::addContext, QStringLiteral("onboarding"), "onboarding"},
        {WorkSheet::decide, QStringLiteral("onboarding"), "onboarding"},
        {WorkSheet::review, QStringLiteral("release"), "release"},
        // Ids match exactly: another case, an empty or an unknown id fall back to the default.
        {WorkSheet::decide, QStringLiteral("Login"), "restore"},
        {WorkSheet::addContext, QStringLiteral("Restore"), "login"},
        {WorkSheet::review, QString(), "restore"},
        {WorkSheet::addContext, QStringLiteral("nope"), "login"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(WorkSheetSample::item(c.sheet, c.subject).id, QString::fromUtf8(c.id))
            << workSheetName(c.sheet).toStdString() << " "
            << c.subject.value_or(QStringLiteral("<none>")).toStdString();
    }
    // The whole item comes back, as the sample board holds it.
    const WorkItem release = WorkSheetSample::item(WorkSheet::review, QStringLiteral("release"));
    EXPECT_EQ(release.title, QStringLiteral("Release checklist"));
    EXPECT_EQ(release.subtitle, QStringLiteral("Last week"));
    EXPECT_FALSE(release.pinned);
    EXPECT_EQ(WorkSheetSample::item(WorkSheet::addContext, std::nullopt).title,
              QStringLiteral("Login session timeout"));
}

} // namespace
