// The Policy tab over a policy file in a temporary folder: its source, what it shows of the
// starter, a custom and an invalid file, the evaluator and the editor; and its rule rows.

#include "Stores/StoresTestSupport.h"
#include "Tabs/TabsTestSupport.h"

#include "Overbrow/Design/DataEditor.h"
#include "Overbrow/Design/DataText.h"
#include "Overbrow/Design/Look.h"
#include "Overbrow/Design/LookBannerCard.h"
#include "Overbrow/Design/LookIconTile.h"
#include "Overbrow/Design/LookLabel.h"
#include "Overbrow/Design/StateChip.h"
#include "Overbrow/Foundation/UserDefaults.h"
#include "Overbrow/Intake/HookSink.h"
#include "Overbrow/Stores/AppStore.h"
#include "Overbrow/Stores/HistoryStore.h"
#include "Overbrow/Tabs/Policy/LivePolicyRuleRow.h"
#include "Overbrow/Tabs/Policy/PolicyRuleRow.h"
#include "Overbrow/Tabs/Policy/PolicyView.h"
#include "Overbrow/Tabs/Policy/PolicyWords.h"
#include "Overbrow/Tabs/TabSourcePicker.h"

#include "Support/TempDir.h"
#include "Support/Wait.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace overbrow;
using tabstest::shows;
namespace fs = std::filesystem;

namespace {

const char *kCustom =
    R"({"version":1,"rules":[{"id":"no-curl","command":"curl *","effect":"block",)"
    R"("reason":"No fetching"},{"effect":"ask","actions":["fileEdit"]}],"defaults":{"effect":"block"}})";

// The order of the members matters: store is built from folder, and view comes after store so that
// it is destroyed first. The folder is not created here, so a fresh fixture stands for a user who
// has no policy file.
struct PolicyTab : ::testing::Test, tabstest::TabStores {
    fs::path folder = dir / "app";
    LocalPolicyStore store{folder};
    std::unique_ptr<PolicyView> view;
    storestest::TimeZone zone{"UTC"};

    PolicyView &open() {
        view = std::make_unique<PolicyView>(store, app,
                                            [] { return storestest::utc(2025, 3, 5, 8, 9, 10); });
        tabstest::show(view.get());
        return *view;
    }
    // Writes past the store, as another program would, so the tab hears of it only at its next
    // read. The overwrite option is needed because some tests write more than once.
    void writePolicy(const std::string &text) {
        fs::create_directories(folder);
        testsupport::TempDir scratch;
        fs::copy_file(scratch.write("p", text), store.policyURL(),
                      fs::copy_options::overwrite_existing);
    }
    // The titles of the live rules in the order shown. The demo's rows are of another type and do
    // not appear here.
    QStringList ruleTitles() const {
        QStringList titles;
        for (auto *row : view->rulesList()->findChildren<LivePolicyRuleRow *>())
            titles << row->titleLabel()->text();
        return titles;
    }
};

} // namespace

TEST_F(PolicyTab, OpensOnTheStoredSourceAndPublishesTheDemoBadge) {
    const QString key = QStringLiteral("tarnwick.shell.policy.mode");
    // Only values read at construction count, so each round makes a new view. "live " with a stray
    // space opens live.
    for (const auto &[stored, mode] : {std::pair{QStringLiteral("demo"), TabMode::demo},
                                       std::pair{QStringLiteral("live "), TabMode::live}}) {
        UserDefaults::standard().setString(key, stored);
        PolicyView other(store, app);
        EXPECT_EQ(other.source(), mode) << stored.toStdString();
    }
    UserDefaults::standard().setString(key, QStringLiteral("demo"));
    PolicyView &tab = open();
    EXPECT_EQ(app.demoVisibleTab(), NotchTab::policy);
    EXPECT_TRUE(tab.demoContent()->isVisible());
    EXPECT_TRUE(shows(&tab, QStringLiteral("Bash: rm -rf outside the workspace")));
    EXPECT_TRUE(shows(&tab, QStringLiteral("~/Developer/ostrel-app/secrets/**")));
    // Five sample rules; the first two differ in chip and colour, and the last is the one that is
    // locked.
    const auto rows = tab.demoContent()->findChildren<PolicyRuleRow *>();
    ASSERT_EQ(rows.size(), 5);
    EXPECT_EQ(rows[0]->chip()->text(), "deny");
    EXPECT_EQ(rows[0]->chip()->color(), Look::stopFill());
    EXPECT_EQ(rows[1]->chip()->text(), "ask");
    EXPECT_EQ(rows[1]->chip()->color(), Look::waitFill());
    EXPECT_FALSE(rows[1]->toggle()->isChecked());
    EXPECT_TRUE(rows[4]->toggle()->isChecked());
    EXPECT_FALSE(rows[4]->toggle()->isEnabled());
    // click() does nothing on a disabled button, so a locked rule must still be on afterwards.
    rows[4]->toggle()->click();
    EXPECT_TRUE(rows[4]->toggle()->isChecked());
    tabstest::saveShot(&tab, QStringLiteral("policy-demo"));

    // The click has to store the choice, withdraw the demo badge and swap the content, all at
    // once.
    tab.sourcePicker()->segment(TabMode::live)->click();
    EXPECT_EQ(UserDefaults::standard().stringValue(key), QStringLiteral("live"));
    EXPECT_EQ(app.demoVisibleTab(), std::nullopt);
    EXPECT_TRUE(tab.liveContent()->isVisible());
}

TEST_F(PolicyTab, TheStarterWhileThereIsNoFile) {
    PolicyView &tab = open();
    EXPECT_EQ(tab.banner()->titleLabel()->text(), "Starter policy is effective");
    // The path is shown even though no file exists there yet, so the user learns where one would
    // go.
    EXPECT_EQ(tab.banner()->subtitleLabel()->text(),
              QString::fromStdString(store.policyURL().string()));
    EXPECT_EQ(tab.sourceChip()->text(), "starter (no policy.json yet)");
    EXPECT_EQ(tab.sourceChip()->color(), Look::textTertiary());
    // A missing file is a normal state, not an error, so there is no error line.
    EXPECT_EQ(tab.fileErrorLine(), std::nullopt);
    EXPECT_EQ(ruleTitles(), (QStringList{"no-force-push", "deploys", "tests-ok"}));
    EXPECT_TRUE(shows(tab.protectedSection(), QStringLiteral("block")));
    // The starter protects these patterns; the evaluator test relies on .env* with a file named
    // .env.local.
    EXPECT_TRUE(shows(tab.protectedSection(), QStringLiteral(".env*")));
    EXPECT_TRUE(shows(tab.protectedSection(), QStringLiteral("*.pem")));
    tabstest::saveShot(&tab, QStringLiteral("policy-starter"));
}

TEST_F(PolicyTab, ACustomFileAndOneThatFailsValidation) {
    writePolicy(kCustom);
    PolicyView &tab = open();
    EXPECT_EQ(tab.banner()->titleLabel()->text(), "Custom policy active");
    EXPECT_EQ(tab.banner()->tile()->tint(), Look::glacier());
    EXPECT_EQ(tab.sourceChip()->text(), "policy.json");
    // The second rule has no id, so its place in the file, counted from 1, serves as its title.
    EXPECT_EQ(ruleTitles(), (QStringList{"no-curl", "rule 2"}));
    // The custom file leaves this section out, and the tab says so instead of filling in the
    // starter's patterns.
    EXPECT_TRUE(shows(tab.protectedSection(), QStringLiteral("no protected paths section")));
    EXPECT_TRUE(shows(tab.rulesList(), QStringLiteral("No fetching")));
    tabstest::saveShot(&tab, QStringLiteral("policy-custom"));

    // No defaults are given either, and the effect that then applies is ask.
    writePolicy(R"({"version":1,"rules":[]})");
    tab.refreshButton()->click();
    EXPECT_TRUE(
        shows(tab.rulesList(),
              QStringLiteral("no rules \u2014 every request falls through to the default (ask)")));

    // The JSON is well formed, but the pattern lacks a closing bracket. One bad rule rejects the
    // whole file, so the titles below are the starter's and not those of a partly read policy.
    writePolicy(R"({"version":1,"rules":[{"command":{"regex":"(a"},"effect":"ask"}]})");
    tab.refreshButton()->click();
    EXPECT_EQ(ruleTitles(), (QStringList{"no-force-push", "deploys", "tests-ok"}));
    // The file is there, so the chip never says there is none.
    EXPECT_EQ(tab.sourceChip()->text(), "starter (policy.json not used)");
    // The message counts the rule from 1 and adds "(unid)" because the rule has no id.
    EXPECT_EQ(
        tab.fileErrorLine(),
        QStringLiteral("\u26A0\uFE0E policy.json failed validation \u2014 showing the starter "
                       "policy instead: rule 1 (unid): regex has unbalanced parentheses (the "
                       "supported subset needs balanced groups)"));
    tab.openEditor();
    // Load current takes the policy in force, which is the starter here, and not the text of the
    // rejected file.
    tab.loadCurrent();
    EXPECT_EQ(tab.draft().toStdString(), tarnwick::starterPolicyJSON);
}

// A policy.json kept by a dotfile manager is a link: the tab says why the starter is in
// force, and never that there is no file.
TEST_F(PolicyTab, ALinkedPolicyIsNotTakenForAMissingOne) {
    fs::create_directories(folder);
    // The target is a valid policy, so the link alone is the reason why it is not used. The folder
    // has to exist before the link can be made in it.
    fs::create_symlink(dir.write("dotfiles/policy.json", kCustom), store.policyURL());
    PolicyView &tab = open();
    EXPECT_EQ(tab.banner()->titleLabel()->text(), "Starter policy is effective");
    EXPECT_EQ(tab.sourceChip()->text(), "starter (policy.json not used)");
    // The wording differs from that of a failed validation: the content was not judged at all.
    EXPECT_EQ(tab.fileErrorLine(),
              QStringLiteral("\u26A0\uFE0E policy.json could not be read \u2014 showing the "
                             "starter policy instead: it is a link, which is not followed"));
    tabstest::saveShot(&tab, QStringLiteral("policy-linked"));
}

TEST_F(PolicyTab, TheEvaluatorRunsTheTypedCallAgainstTheShownPolicy) {
    PolicyView &tab = open();
    // The tool field starts as Bash and the command is empty, so there is a verdict before
    // anything is typed. No rule matches and the default applies.
    EXPECT_EQ(tab.toolField()->text(), "Bash");
    EXPECT_EQ(tab.verdictChip()->text(), "verdict: ask");
    EXPECT_EQ(tab.verdictText()->text(), "no rule matched \u2014 default (ask)");

    // The starter's own example runs, as the hook sink lets it: the call is judged with the
    // class the sink gives it, and the chip's help names that class.
    tab.commandField()->setText(QStringLiteral("swift test --filter Policy"));
    EXPECT_EQ(tab.verdictChip()->text(), "verdict: allow");
    EXPECT_EQ(tab.verdictText()->text(), "rule tests-ok");
    // The letter is taken from the judgement itself, so the check holds whatever class the sink
    // gives this command.
    const QString letter =
        QString::fromStdString(std::string(tarnwick::rawWire(tab.currentJudgement().risk)))
            .toUpper();
    EXPECT_TRUE(tab.verdictChip()->toolTip().contains(QStringLiteral("risk class ") + letter +
                                                      QStringLiteral(", as the hook sink")))
        << tab.verdictChip()->toolTip().toStdString();

    tab.commandField()->setText(QStringLiteral("git push origin main --force"));
    EXPECT_EQ(tab.verdictChip()->text(), "verdict: block");
    EXPECT_EQ(tab.verdictChip()->color(), Look::stopFill());
    // Rule and reason are joined by a dash, and the reason is the one written in the rule.
    EXPECT_EQ(tab.verdictText()->text(), "rule no-force-push \u2014 No force pushes");
    // A protected file wins over the rule that matches the command.
    tab.filesField()->setText(QStringLiteral(" src/a.cpp , ,.env.local,"));
    EXPECT_EQ(tab.verdictText()->text(), "protected paths matched");
    EXPECT_EQ(tab.verdictChip()->text(), "verdict: block");
    tab.filesField()->clear();
    // A command of nothing but spaces and line breaks counts as no command, so the result is the
    // same as at the start.
    tab.commandField()->setText(QStringLiteral(" \n "));
    EXPECT_EQ(tab.verdictText()->text(), "no rule matched \u2014 default (ask)");

    // The first rule applies to file edits only, so a Bash call passes it by. With the blank
    // command still typed, the make* rule does not match either and the default, block, decides.
    writePolicy(R"({"version":1,"rules":[{"actions":["fileEdit"],"effect":"block"},)"
                R"({"command":"make*","effect":"ask"}],"defaults":{"effect":"block"}})");
    // Refresh has to judge the typed call again under the new policy, without any change to the
    // fields.
    tab.refreshButton()->click();
    EXPECT_EQ(tab.verdictChip()->text(), "verdict: block");
    EXPECT_EQ(tab.verdictText()->text(), "no rule matched \u2014 default (block)");
    // Matches the second rule, whose ask wins over the default of block. The rule has no id, so
    // the detail shows "?" here.
    tab.commandField()->setText(QStringLiteral("make test"));
    EXPECT_EQ(tab.verdictText()->text(), "rule ?");
    EXPECT_EQ(tab.verdictChip()->text(), "verdict: ask");
    tabstest::saveShot(&tab, QStringLiteral("policy-evaluator"));
}

TEST(PolicyView, FileListAndVerdictDetails) {
    // Pieces are split at commas and trimmed, and empty ones dropped. Order and duplicates stay:
    // a.txt is listed twice because it was typed twice.
    EXPECT_EQ(PolicyView::fileList(QStringLiteral(" a.txt ,, \t,b/c.md,\ta.txt ")),
              (std::vector<std::string>{"a.txt", "b/c.md", "a.txt"}));
    EXPECT_TRUE(PolicyView::fileList(QStringLiteral(" , ,")).empty());
    using tarnwick::PolicyEffect;
    using tarnwick::VerdictSource;
    // The fields are the effect, the rule's id, the source, the reason and a flag. When the
    // defaults decide, the effect is named in the text; when a rule does, its id is.
    EXPECT_EQ(
        PolicyView::verdictDetail({PolicyEffect::allow, {}, VerdictSource::defaults, {}, false}),
        "no rule matched \u2014 default (allow)");
    EXPECT_EQ(
        PolicyView::verdictDetail({PolicyEffect::block, "r1", VerdictSource::rule, {}, false}),
        "rule r1");
    // A rule without an id still counts as a rule: "?" takes the place of the id and the reason
    // follows.
    EXPECT_EQ(PolicyView::verdictDetail({PolicyEffect::ask, {}, VerdictSource::rule, "why", false}),
              "rule ? \u2014 why");
}

TEST_F(PolicyTab, TheEditorValidatesSavesWithABackupAndResets) {
    PolicyView &tab = open();
    EXPECT_FALSE(tab.isEditorOpen());
    tab.openEditor();
    EXPECT_TRUE(tab.isEditorOpen());
    EXPECT_TRUE(tab.editor()->isVisibleTo(&tab));
    // Opening alone does not fill the draft; Load current, or Refresh while the editor is open,
    // does that.
    EXPECT_EQ(tab.draft(), QString());

    // An empty draft gets a message of its own, and validating writes no file.
    tab.editorButton(QStringLiteral("Validate"))->click();
    EXPECT_EQ(tab.validationLine(),
              QStringLiteral("\u2717 empty document \u2014 expected {\"version\":1, \u2026}"));
    EXPECT_FALSE(fs::exists(store.policyURL()));
    tab.editorButton(QStringLiteral("Load current"))->click();
    // The old result was about another text, so loading a new one has to remove it.
    EXPECT_EQ(tab.validationLine(), std::nullopt);
    tab.editorButton(QStringLiteral("Validate"))->click();
    EXPECT_EQ(tab.validationLine(),
              QStringLiteral("\u2713 valid \u2014 3 rule(s) parse and every matcher compiles"));

    // Cut off in the middle, so it is not JSON. Save checks the draft first and must leave the
    // disk untouched when the check fails.
    tab.editor()->setPlainText(QStringLiteral("{\"version\":1,"));
    tab.editorButton(QStringLiteral("Save"))->click();
    ASSERT_TRUE(tab.saveLine());
    EXPECT_TRUE(
        tab.saveLine()->startsWith(QStringLiteral("\u2717 not saved \u2014 not valid JSON: ")));
    EXPECT_TRUE(tab.validationLine()); // a failed save leaves the validation line
    EXPECT_FALSE(fs::exists(store.policyURL()));
    // Waits until the opening animation is over, so that the picture shows the editor at full
    // height.
    ASSERT_TRUE(testsupport::waitUntil([&] { return !tab.isExpanding(); }));
    tabstest::saveShot(&tab, QStringLiteral("policy-editor-error"));

    tab.editor()->setPlainText(QString::fromUtf8(kCustom));
    tab.editorButton(QStringLiteral("Save"))->click();
    // A save that succeeds removes the line left by the last Validate, whereas the failed save
    // above kept it.
    EXPECT_EQ(tab.validationLine(), std::nullopt);
    const std::string policy = store.policyURL().string();
    // The size is that of the draft in bytes. There was no file before, so the message says that
    // nothing was backed up.
    EXPECT_EQ(tab.saveLine(), QString::fromStdString("\u2713 saved " + policy + " (" +
                                                     std::to_string(std::strlen(kCustom)) +
                                                     " bytes) \u2014 no previous file, nothing "
                                                     "backed up"));
    // Readable and writable by the owner only.
    EXPECT_EQ(storestest::mode(store.policyURL()), 0600u);
    EXPECT_EQ(tab.draft(), QString::fromUtf8(kCustom));
    // The tab shows the saved policy at once, with no Refresh.
    EXPECT_EQ(tab.banner()->titleLabel()->text(), "Custom policy active");

    // Now there is a file to lose, so resetting has to back it up before writing the starter over
    // it.
    tab.editorButton(QStringLiteral("Reset to starter"))->click();
    EXPECT_TRUE(tab.saveLine()->endsWith(QStringLiteral(" bytes); previous policy backed up")));
    // The suffix is the fixed clock's time, 2025-03-05 08:09:10, with the separators removed, and
    // the copy holds the custom policy unchanged.
    EXPECT_EQ(testsupport::readFile(folder / "policy.json.notch-backup-20250305080910"), kCustom);
    EXPECT_EQ(testsupport::readFile(store.policyURL()), tarnwick::starterPolicyJSON);
    EXPECT_EQ(tab.draft().toStdString(), tarnwick::starterPolicyJSON);
    EXPECT_EQ(ruleTitles(), (QStringList{"no-force-push", "deploys", "tests-ok"}));
    // The content equals the starter, but it now comes from a file, so the chip names the file and
    // not the built-in starter.
    EXPECT_EQ(tab.sourceChip()->text(), "policy.json");
}

TEST_F(PolicyTab, RefreshKeepsUnsavedEditsAndLoadCurrentReplacesThem) {
    writePolicy(kCustom);
    PolicyView &tab = open();
    tab.refreshButton()->click();
    EXPECT_EQ(tab.draft(), QString()); // closed: the draft is left alone
    tab.openEditor();
    // The editor is open and nothing has been typed, so Refresh may fill the draft from the file.
    tab.refreshButton()->click();
    EXPECT_EQ(tab.draft(), QString::fromUtf8(kCustom));

    writePolicy(R"({"version":1,"rules":[]})");
    // The trailing comment makes the draft differ from both versions of the file, so any
    // replacement would show.
    tab.editor()->setPlainText(QStringLiteral("{\"version\":1,\"rules\":[] } // mine"));
    tab.refreshButton()->click();
    EXPECT_EQ(tab.draft(), QStringLiteral("{\"version\":1,\"rules\":[] } // mine"));
    // Only the draft is held back: the rule list already follows the new file, which has no rules.
    EXPECT_EQ(ruleTitles(), QStringList());
    // Puts a validation line on screen, so that the check after Load current proves it was
    // removed.
    tab.editorButton(QStringLiteral("Validate"))->click();
    tab.editorButton(QStringLiteral("Load current"))->click();
    // Load current is an explicit request, so unlike Refresh it drops the user's edits.
    EXPECT_EQ(tab.draft(), QStringLiteral(R"({"version":1,"rules":[]})"));
    EXPECT_EQ(tab.validationLine(), std::nullopt);

    // Closing and opening keeps the draft; with it unchanged, Refresh follows the file again.
    tab.setEditorOpen(false);
    tab.openEditor();
    writePolicy(kCustom);
    tab.refreshButton()->click();
    EXPECT_EQ(tab.draft(), QString::fromUtf8(kCustom));
}

TEST_F(PolicyTab, EditScrollsTheEditorToTheTop) {
    QScrollArea area;
    // Built here and not by open(), because the view has to sit inside a scroll area instead of
    // being a window of its own.
    view = std::make_unique<PolicyView>(store, app);
    PolicyView *tab = view.get();
    area.setWidgetResizable(true);
    // The scroll area takes ownership of its widget, so the fixture has to give the view up or it
    // would be deleted twice. From here on only the plain pointer is used. The area is local and
    // so deletes the view before the fixture's store and app go.
    area.setWidget(view.release());
    // Low enough that the page does not fit, so there is something to scroll.
    area.resize(560, 300);
    area.show();
    tabstest::settle(&area);
    // The banner's Edit button.
    static_cast<QAbstractButton *>(tab->banner()->button())->click();
    EXPECT_TRUE(tab->isEditorOpen());
    // The section grows while it opens, and positions measured before the end would still change.
    ASSERT_TRUE(testsupport::waitUntil([&] { return !tab->isExpanding(); }));
    tabstest::settle(&area);
    // The editor stands at the top of the visible area, or as near as the page's end lets it.
    const QScrollBar *bar = area.verticalScrollBar();
    // The section's top edge measured from the viewport: 0 is exactly at the top, and a positive
    // value lies below it.
    const int top = tab->editorSection()->mapTo(area.viewport(), QPoint(0, 0)).y();
    // Shows that the page moved at all, so a layout that happens to fit cannot pass.
    EXPECT_GT(bar->value(), 0);
    // One pixel of rounding is allowed. If the page ends too soon to bring the section up to the
    // top, the bar has to stand at its end and the section below the edge.
    EXPECT_TRUE(std::abs(top) <= 1 || (bar->value() >= bar->maximum() - 1 && top > 0))
        << top << " " << bar->value() << "/" << bar->maximum();
}

TEST(PolicyRuleRows, TitlesChipsAndWhatTheyMatch) {
    using namespace tarnwick;
    // Sets nothing but the effect, so each part of the row has to fall back: the title to the
    // index 0 plus one, the matcher text to "matches everything", and the reason to no label at
    // all.
    PolicyRuleSpec only;
    only.effect = PolicyEffect::requireSecond;
    LivePolicyRuleRow bare(only, 0);
    EXPECT_EQ(bare.titleLabel()->text(), "rule 1");
    EXPECT_EQ(bare.chip()->text(), "require_second");
    EXPECT_EQ(bare.chip()->color(), Look::waitFill());
    EXPECT_EQ(bare.matcher()->text(), "matches everything");
    EXPECT_EQ(bare.reason(), nullptr);

    PolicyRuleSpec push;
    push.id = "push";
    push.command = CommandMatcher::withGlob("git push*");
    push.minRisk = PolicyRisk::f;
    push.reason = "careful";
    // The index 4 would give "rule 5", but an id takes precedence over the position.
    LivePolicyRuleRow named(push, 4);
    EXPECT_EQ(named.titleLabel()->text(), "push");
    // The kind of pattern is named before it, and only conditions that are set are listed, joined
    // by a middle dot.
    EXPECT_EQ(named.matcher()->text(), "glob git push* \u00B7 minRisk f");
    ASSERT_NE(named.reason(), nullptr);
    EXPECT_EQ(named.reason()->text(), "careful");

    PolicyRuleSpec wide;
    // Values within one condition are joined by a comma without a space, which sets them apart
    // from the dots between conditions.
    wide.actions = std::vector{LedgerActionKind::fileEdit, LedgerActionKind::network};
    wide.paths = std::vector<std::string>{"~/.ssh", "/etc"};
    wide.agents = std::vector<std::string>{"codex"};
    EXPECT_EQ(PolicyWords::matcherText(wide),
              "actions fileEdit,network \u00B7 paths ~/.ssh,/etc \u00B7 agents codex");
    PolicyRuleSpec both;
    // Glob first, then regex; with both set, both are listed.
    both.command = CommandMatcher{"a*", "b+"};
    // An empty list is not the same as an unset one: the condition is there but names nothing, so
    // the word appears alone and is not dropped.
    both.actions = std::vector<LedgerActionKind>{};
    EXPECT_EQ(PolicyWords::matcherText(both), "glob a* \u00B7 regex b+ \u00B7 actions ");
    PolicyRuleSpec neither;
    // A matcher with neither glob nor regex adds no part, so the text is the same as for a rule
    // without a command.
    neither.command = CommandMatcher{};
    EXPECT_EQ(PolicyWords::matcherText(neither), "matches everything");
}
