/*
 * Builds the Policy tab: a demo page of sample rules, and a live page that shows the policy in
 * force, judges a typed call against it and edits its JSON. The constructor makes the lasting
 * widgets once; showLoaded then rebuilds the banner, the rules and the protected paths from
 * loaded_. Showing the tab, a refresh and a successful save each replace loaded_, and showLoaded
 * must follow, or the page and its verdict would describe different policies. While loaded_ is
 * empty the starter policy stands in. The editor's draft is separate text that affects the policy
 * only through a save.
 */
#include "Overbrow/Tabs/Policy/PolicyView.h"

#include "Overbrow/Design/DataEditor.h"
#include "Overbrow/Design/DataText.h"
#include "Overbrow/Design/DemoData.h"
#include "Overbrow/Design/Look.h"
#include "Overbrow/Design/LookBannerCard.h"
#include "Overbrow/Design/LookGhostPill.h"
#include "Overbrow/Design/LookIconTile.h"
#include "Overbrow/Design/LookLabel.h"
#include "Overbrow/Design/LookPageHeader.h"
#include "Overbrow/Design/LookPrimaryButton.h"
#include "Overbrow/Design/LookScrollBars.h"
#include "Overbrow/Design/LookShapes.h"
#include "Overbrow/Design/NotchChrome.h"
#include "Overbrow/Design/PlainField.h"
#include "Overbrow/Design/StateChip.h"
#include "Overbrow/Design/Symbol.h"
#include "Overbrow/Design/WellFrame.h"
#include "Overbrow/Foundation/Text.h"
#include "Overbrow/Stores/AppStore.h"
#include "Overbrow/Stores/StoreFiles.h"
#include "Overbrow/Tabs/Policy/LivePolicyRuleRow.h"
#include "Overbrow/Tabs/Policy/PolicyRuleRow.h"
#include "Overbrow/Tabs/Policy/PolicyWords.h"
#include "Overbrow/Tabs/TabSourcePicker.h"
#include "Overbrow/Work/WorkPieces.h"

#include <QAbstractButton>
#include <QFocusEvent>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QShowEvent>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <cmath>

namespace overbrow {

namespace {

// The length is passed explicitly because a view need not end in a null character. A std::string
// converts to the view by itself, so both kinds of text go through here.
QString q(std::string_view text) {
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

// Installs the layout on its owner, which must not have one yet. The margins are zero because the
// view's outer layout already sets the page margins, and nested columns would otherwise add their
// own.
QVBoxLayout *column(QWidget *owner, int spacing) {
    auto *layout = new QVBoxLayout(owner);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return layout;
}

LookLabel *sectionTitle(const QString &text) {
    return new LookLabel(text, Look::sans(17, QFont::Bold), Look::textPrimary());
}

LookLabel *quietLine(const QString &text) {
    return new LookLabel(text, Look::sans(10), Look::textTertiary());
}

// A path in the data face on a well.
QWidget *pathChip(const QString &path) {
    auto *text = new LookLabel(path, DataText::dataFont(10), Look::textSecondary());
    auto *chip = new WellFrame(text, {8, 4, 8, 4}, 8, false);
    chip->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    return chip;
}

// A row of path chips that scrolls sideways, without a scroll bar.
QWidget *pathStrip(const QStringList &paths) {
    auto *strip = new QWidget;
    auto *row = new QHBoxLayout(strip);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    for (const QString &path : paths)
        row->addWidget(pathChip(path), 0, Qt::AlignVCenter);
    // Takes up the spare width when the chips are narrower than the tab, so they stay together at
    // the left.
    row->addStretch(1);
    auto *area = new QScrollArea;
    area->setFrameShape(QFrame::NoFrame);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The strip widens to the full view when there is room, and keeps its own width, to be
    // scrolled, when the chips need more.
    area->setWidgetResizable(true);
    area->viewport()->setAutoFillBackground(false);
    area->setWidget(strip);
    // This has to come after setWidget, which turns background filling on for the widget it is
    // given; set earlier, the strip would paint a plain background over the card.
    strip->setAutoFillBackground(false);
    // Measured once the chips are in the row, so the area is as tall as a chip. A scroll area left
    // to itself would claim far more height than one line.
    area->setFixedHeight(strip->sizeHint().height());
    area->setAccessibleName(QStringLiteral("Protected paths"));
    // Tab passes over the strip, as it holds nothing to operate.
    area->setFocusPolicy(Qt::NoFocus);
    return area;
}

// The small pill buttons of the editor.
class EditorPill : public QAbstractButton {
public:
    EditorPill(const QString &title, const QString &help) {
        setText(title);
        setAccessibleName(title);
        setToolTip(help);
        setFont(Look::sans(10, QFont::Medium));
        setFocusPolicy(Qt::TabFocus);
        setCursor(Qt::PointingHandCursor);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }
    QSize sizeHint() const override {
        const QFontMetricsF m(font());
        // Leaves 8 pixels at each side of the title and 4 above and below. Rounding up keeps the
        // last glyph from being cut: a title 45.2 wide and 12.5 high gives 62 by 21.
        return {int(std::ceil(m.horizontalAdvance(text()) + 16)), int(std::ceil(m.height() + 8))};
    }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        LookShapes::fill(p, rect(), 8, TarnwickSurfaces::well());
        // Set after the background is filled, so a pressed pill dims its title while the well
        // keeps its full strength.
        p.setOpacity(isDown() ? 0.6 : 1);
        p.setPen(Look::textSecondary());
        p.setFont(font());
        p.drawText(rect(), Qt::AlignCenter, text());
        if (focus_.isShown(this))
            paintWorkFocusRing(p, rect(), 8, Look::textPrimary());
    }
    void focusInEvent(QFocusEvent *event) override {
        // The mark takes the event before the base class handles it, so that the repaint which
        // follows already knows whether to draw the ring.
        focus_.focusIn(event);
        QAbstractButton::focusInEvent(event);
    }

private:
    WorkFocusMark focus_;
};

// The label of the editor's disclosure: a chevron, the symbol and "Edit policy…".
class Disclosure : public QAbstractButton {
public:
    Disclosure() {
        setText(QStringLiteral("Edit policy\u2026"));
        setAccessibleName(text());
        setCheckable(true);
        setFont(Look::sans(13, QFont::DemiBold));
        setFocusPolicy(Qt::TabFocus);
        setCursor(Qt::PointingHandCursor);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }
    QSize sizeHint() const override {
        const QFontMetricsF m(font());
        // Two symbols, each followed by a gap of 5, matching the steps of x in paintEvent; the
        // extra 8 in the width is 4 pixels before the chevron and 4 after the text. Change the two
        // methods together, or the text gets clipped.
        const qreal symbols = 2 * (Symbol::side(12) + 5);
        return {int(std::ceil(symbols + m.horizontalAdvance(text()) + 8)),
                int(std::ceil(std::max(m.height(), Symbol::side(12)) + 6))};
    }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setOpacity(isDown() ? 0.6 : 1);
        const qreal side = Symbol::side(12);
        const qreal top = (height() - side) / 2;
        // With a symbol side of 16, for example, the chevron starts at 4, the pencil at 25 and the
        // text at 46.
        qreal x = 4;
        Symbol::paint(p, QRectF(x, top, side, side),
                      isChecked() ? QStringLiteral("chevron.down")
                                  : QStringLiteral("chevron.right"),
                      Look::textTertiary(), 10);
        x += side + 5;
        Symbol::paint(p, QRectF(x, top, side, side), QStringLiteral("square.and.pencil"),
                      Look::textSecondary(), 12);
        x += side + 5;
        p.setFont(font());
        p.setPen(Look::textSecondary());
        p.drawText(QRectF(x, 0, width() - x, height()), Qt::AlignLeft | Qt::AlignVCenter, text());
        if (focus_.isShown(this))
            paintWorkFocusRing(p, rect(), 6, Look::textPrimary());
    }
    void focusInEvent(QFocusEvent *event) override {
        focus_.focusIn(event);
        QAbstractButton::focusInEvent(event);
    }

private:
    WorkFocusMark focus_;
};

// The placeholder doubles as the accessible name, because it vanishes from view once the field has
// text and the field has no label of its own.
QLineEdit *evaluatorField(const QString &placeholder, const QString &text, const QString &help) {
    auto *field = new QLineEdit(text);
    field->setPlaceholderText(placeholder);
    field->setAccessibleName(placeholder);
    field->setToolTip(help);
    field->setFont(DataText::dataFont());
    plainField(field, Look::textSecondary());
    return field;
}

// The text is empty and the colour provisional; showMessages sets both, and hides the line while
// there is nothing to report.
DataText *messageLine() {
    auto *line = new DataText(QString(), Look::doneFill());
    line->setTextFont(Look::sans(9, QFont::DemiBold));
    return line;
}

} // namespace

PolicyView::PolicyView(QWidget *parent)
    : PolicyView(LocalPolicyStore::defaultStore(), AppStore::shared(), {}, parent) {}

PolicyView::PolicyView(LocalPolicyStore store, AppStore &app, IntakeClock clock, QWidget *parent)
    : QWidget(parent), store_(std::move(store)), app_(app), clock_(std::move(clock)) {
    auto *stack = new QVBoxLayout(this);
    stack->setContentsMargins(16, 12, 16, 12);
    stack->setSpacing(12);

    auto *actions = new QWidget;
    auto *actionRow = new QHBoxLayout(actions);
    actionRow->setContentsMargins(0, 0, 0, 0);
    actionRow->setSpacing(8);
    picker_ = new TabSourcePicker(NotchTab::policy, app_, QStringLiteral("Policy source"),
                                  QStringLiteral("DEMO is sample data. LIVE is your own "
                                                 "policy.json (or the starter, until you save "
                                                 "one)."));
    actionRow->addWidget(picker_);
    refresh_ = new LookGhostPill(QStringLiteral("Refresh"), QStringLiteral("arrow.clockwise"),
                                 [this] { refresh(); });
    refresh_->setToolTip(
        QStringLiteral("Re-read policy.json from disk (also happens on tab open)"));
    // Both controls share one height in the header, which is why the picker is sized only after
    // the refresh button exists.
    picker_->setFixedHeight(refresh_->sizeHint().height());
    actionRow->addWidget(refresh_);
    stack->addWidget(new LookPageHeader(QStringLiteral("Policy"), false, {}, actions));

    demo_ = buildDemo();
    live_ = buildLive();
    stack->addWidget(demo_);
    stack->addWidget(live_);
    stack->addStretch(1);
    picker_->showPages(demo_, live_);
    // Comes last because it writes into widgets made by buildLive. Nothing has been loaded yet, so
    // the page first describes the starter policy, until the first show event reads the store.
    showLoaded();
}

PolicyView::~PolicyView() = default;

QWidget *PolicyView::buildDemo() {
    auto *demo = new QWidget;
    QVBoxLayout *stack = column(demo, 8);
    stack->addWidget(sectionTitle(QStringLiteral("Starter policy (demo)")));
    auto *rules = new QWidget;
    QVBoxLayout *ruleColumn = column(rules, 4);
    // The sample rows are built once here; showLoaded leaves this page alone.
    for (const DemoPolicyRule &rule : DemoData::policy().rules)
        ruleColumn->addWidget(new PolicyRuleRow(rule));
    stack->addWidget(rules);
    stack->addSpacing(4);
    stack->addWidget(sectionTitle(QStringLiteral("Protected paths")));
    stack->addWidget(pathStrip(DemoData::policy().protectedPaths));
    stack->addSpacing(4);
    auto *note = new LookLabel(QStringLiteral("DEMO \u2014 sample rules"),
                               Look::sans(9, QFont::DemiBold), Look::textTertiary());
    note->setToolTip(QStringLiteral("Switch to LIVE for your own policy.json (or the starter, "
                                    "until you save one)"));
    stack->addWidget(note);
    return demo;
}

QWidget *PolicyView::buildLive() {
    auto *live = new QWidget;
    QVBoxLayout *stack = column(live, 12);
    // The banner gets a host of its own so that showLoaded can delete it and add a new one without
    // losing its place at the top of the page.
    auto *bannerHost = new QWidget;
    bannerSlot_ = column(bannerHost, 0);
    stack->addWidget(bannerHost);

    auto *chips = new QHBoxLayout;
    chips->setSpacing(8);
    chips->addWidget(new StateChip(QStringLiteral("LIVE"), Look::doneFill()));
    sourceChip_ = new StateChip(QString(), Look::textTertiary());
    chips->addWidget(sourceChip_);
    chips->addStretch(1);
    stack->addLayout(chips);

    fileError_ = new DataText(QString(), Look::waitFill());
    fileError_->setTextFont(Look::sans(9, QFont::DemiBold));
    stack->addWidget(fileError_);

    // These two containers start empty but already have layouts. showLoaded fetches each layout
    // from its widget, empties it and fills it again, so the layouts must exist before its first
    // call.
    rules_ = new QWidget;
    column(rules_, 4);
    stack->addWidget(rules_);
    protected_ = new QWidget;
    column(protected_, 4);
    stack->addWidget(protected_);
    stack->addWidget(buildEvaluator());
    stack->addWidget(buildEditor());
    return live;
}

QWidget *PolicyView::buildEvaluator() {
    auto *section = new QWidget;
    QVBoxLayout *stack = column(section, 4);
    stack->addWidget(sectionTitle(QStringLiteral("Live evaluator")));
    auto *fields = new QHBoxLayout;
    fields->setSpacing(8);
    tool_ = evaluatorField(QStringLiteral("tool"), QStringLiteral("Bash"),
                           QStringLiteral("Tool name as the rules see it, e.g. Bash"));
    command_ = evaluatorField(QStringLiteral("command"), QString(),
                              QStringLiteral("Command line \u2014 glob/regex rules match this"));
    files_ = evaluatorField(QStringLiteral("files"), QString(),
                            QStringLiteral("Touched files, comma-separated \u2014 protected paths "
                                           "match these"));
    auto *toolWell = new WellFrame(tool_, {8, 4, 8, 4});
    toolWell->setFixedWidth(90);
    auto *filesWell = new WellFrame(files_, {8, 4, 8, 4});
    filesWell->setFixedWidth(120);
    fields->addWidget(toolWell);
    fields->addWidget(new WellFrame(command_, {8, 4, 8, 4}), 1);
    fields->addWidget(filesWell);
    stack->addLayout(fields);
    // Every keystroke in a field judges the call again. The starting text was set before these
    // connections, so no verdict is asked for while the chip and the detail line below are still
    // unmade; showLoaded asks for the first one.
    for (QLineEdit *field : {tool_, command_, files_})
        connect(field, &QLineEdit::textChanged, this, &PolicyView::showVerdict);

    auto *verdict = new QHBoxLayout;
    verdict->setSpacing(8);
    verdictChip_ = new StateChip(QString(), Look::waitFill());
    verdict->addWidget(verdictChip_);
    verdictDetail_ = new DataText(QString(), Look::textTertiary());
    verdictDetail_->setTextFont(Look::sans(9, QFont::DemiBold));
    // One line is enough for the detail, and it keeps the sections below from moving up and down
    // while someone types.
    verdictDetail_->setLines(DataText::Lines::one);
    verdict->addWidget(verdictDetail_, 1);
    stack->addLayout(verdict);
    return section;
}

QWidget *PolicyView::buildEditor() {
    editorSection_ = new QWidget;
    editorSection_->setObjectName(QStringLiteral("policy-editor"));
    QVBoxLayout *stack = column(editorSection_, 0);
    disclosure_ = new Disclosure;
    // A click reaches setEditorOpen through this signal, and setEditorOpen sets the button in
    // turn. The handler uses the body and the animation made further down, which works because
    // nothing toggles the button before this method returns.
    connect(disclosure_, &QAbstractButton::toggled, this, &PolicyView::setEditorOpen);
    stack->addWidget(disclosure_);

    editorBody_ = new QWidget;
    auto *body = new QVBoxLayout(editorBody_);
    body->setContentsMargins(0, 4, 0, 0);
    body->setSpacing(8);
    auto *caption = new LookLabel(QStringLiteral("policy.json"), Look::sans(9, QFont::DemiBold),
                                  Look::textTertiary());
    caption->setToolTip(QStringLiteral("Config: validated before it is applied; every save backs "
                                       "up the previous file"));
    body->addWidget(caption);
    editor_ = new DataEditor(QStringLiteral("policy.json"), 140, Look::textSecondary());
    LookScrollBars::onPanel(editor_);
    body->addWidget(new WellFrame(editor_, {4, 4, 4, 4}));

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    // Each entry ties a title and a tooltip to the method its click runs. The title is also the
    // key by which editorButton finds the pill, so titles must stay distinct.
    const struct {
        QString title;
        QString help;
        void (PolicyView::*action)();
    } pills[] = {
        {QStringLiteral("Validate"),
         QStringLiteral("Check the JSON shape, enum spellings, and matcher compilation \u2014 "
                        "nothing is written"),
         &PolicyView::validateDraft},
        {QStringLiteral("Save"),
         QStringLiteral("Validate, back up the previous policy, then atomically write policy.json "
                        "(0600)"),
         &PolicyView::saveDraft},
        {QStringLiteral("Reset to starter"),
         QStringLiteral("Back up the current policy, then write the exact starter policy bytes"),
         &PolicyView::resetToStarter},
        {QStringLiteral("Load current"),
         QStringLiteral("Replace the draft with the policy the tab currently renders"),
         &PolicyView::loadCurrent},
    };
    for (const auto &pill : pills) {
        auto *button = new EditorPill(pill.title, pill.help);
        connect(button, &QAbstractButton::clicked, this, pill.action);
        buttons->addWidget(button);
        editorButtons_.push_back(button);
    }
    buttons->addStretch(1);
    body->addLayout(buttons);
    validationLine_ = messageLine();
    body->addWidget(validationLine_);
    saveLine_ = messageLine();
    body->addWidget(saveLine_);
    stack->addWidget(editorBody_);
    editorBody_->hide();
    // No result is stored yet, so this hides both message lines before the editor is first opened.
    showMessages();

    expand_ = new QVariantAnimation(this);
    // The body is uncovered by raising its maximum height step by step. Scrolling along at each
    // step keeps the top of the editor in view while the page grows.
    connect(expand_, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        editorBody_->setMaximumHeight(value.toInt());
        scrollToEditor();
    });
    connect(expand_, &QVariantAnimation::finished, this, [this] {
        // Lifts the limit again; otherwise the body would stay capped at the height measured when
        // the animation started and could not grow for a message line that appears later.
        editorBody_->setMaximumHeight(QWIDGETSIZE_MAX);
        // Once the scrolled page has taken its new height.
        QTimer::singleShot(0, this, &PolicyView::scrollToEditor);
    });
    return editorSection_;
}

TabMode PolicyView::source() const {
    return picker_->mode();
}

void PolicyView::setSource(TabMode source) {
    picker_->setMode(source);
}

void PolicyView::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    // A spontaneous show comes from the window system, for instance when a minimised window is
    // restored. The tab was not opened then, so the file is not read again.
    if (event->spontaneous())
        return;
    picker_->publishDemoState();
    loaded_ = store_.load();
    // The draft is left as it is: opening the tab renews the page, not the text being edited.
    showLoaded();
}

// Returns the document by value, so a caller may keep it while loaded_ is replaced.
tarnwick::PolicyDocument PolicyView::document() const {
    return loaded_ ? loaded_->document : tarnwick::PolicyDocument::starter();
}

QString PolicyView::currentPolicyText() const {
    // For a policy that came from the file, its text is read afresh instead of being written out
    // from the parsed document, so spacing and key order reach the editor as the user left them.
    // In the other cases, and when the read yields nothing, the starter text is returned.
    if (loaded_ && loaded_->source == LocalPolicyStore::Source::file) {
        if (const auto bytes = StoreFiles::readWhole(store_.policyURL(), StoreFiles::Links::refuse))
            return Text::fromUtf8Lossy(QByteArray::fromStdString(*bytes));
    }
    return q(tarnwick::starterPolicyJSON);
}

void PolicyView::showLoaded() {
    const bool fromFile = loaded_ && loaded_->source == LocalPolicyStore::Source::file;
    const QColor tint = fromFile ? Look::glacier() : Look::textTertiary();

    // The title, the tint and the path are fixed when the banner is made, so a change of policy
    // needs a new one. Its Edit button runs openEditor, which does not come back here, so the
    // button is not deleted during its own click.
    delete banner_;
    auto *edit = new LookPrimaryButton(QStringLiteral("Edit"), QStringLiteral("pencil"),
                                       [this] { openEditor(); });
    banner_ = new LookBannerCard(QStringLiteral("shield.lefthalf.filled"), tint,
                                 fromFile ? QStringLiteral("Custom policy active")
                                          : QStringLiteral("Starter policy is effective"),
                                 QString::fromStdString(store_.policyURL().string()), edit);
    banner_->setToolTip(QStringLiteral(
        "The policy the evaluator below runs against \u2014 the starter is the normal state until "
        "you save your own policy.json (not an error); Edit expands the config editor and "
        "scrolls to it"));
    bannerSlot_->addWidget(banner_);

    // Independent of fromFile: the error line shows whenever the load reported an error, whatever
    // the chip beside it says.
    const bool failed = loaded_ && loaded_->fileError;
    // A policy.json that is there but not in force is never shown as missing.
    sourceChip_->setState(fromFile ? QStringLiteral("policy.json")
                          : failed ? QStringLiteral("starter (policy.json not used)")
                                   : QStringLiteral("starter (no policy.json yet)"),
                          tint);
    fileError_->setVisible(failed);
    fileError_->setText(failed ? QStringLiteral("\u26A0\uFE0E ") + q(*loaded_->fileError)
                               : QString());

    const tarnwick::PolicyDocument doc = document();
    QLayout *ruleColumn = rules_->layout();
    // takeAt hands the item over to the caller, and deleting an item does not delete the widget it
    // holds. Both have to go, or the old rows would stay on the page as children without a layout.
    while (QLayoutItem *item = ruleColumn->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    ruleColumn->addWidget(sectionTitle(QStringLiteral("Rules (first match wins)")));
    for (std::size_t i = 0; i < doc.rules.size(); ++i)
        ruleColumn->addWidget(new LivePolicyRuleRow(doc.rules[i], int(i)));
    if (doc.rules.empty())
        ruleColumn->addWidget(
            quietLine(QStringLiteral("no rules \u2014 every request falls through to the default "
                                     "(ask)")));

    QLayout *pathColumn = protected_->layout();
    while (QLayoutItem *item = pathColumn->takeAt(0)) {
        delete item->widget();
        delete item->layout();
        delete item;
    }
    auto *titleRow = new QWidget;
    auto *title = new QHBoxLayout(titleRow);
    title->setContentsMargins(0, 0, 0, 0);
    title->setSpacing(8);
    title->addWidget(sectionTitle(QStringLiteral("Protected paths")));
    // A policy may lack this section altogether. The title then stands without an effect chip, and
    // a quiet line takes the place of the path strip.
    if (doc.protectedPaths)
        title->addWidget(new StateChip(PolicyWords::effect(doc.protectedPaths->effect),
                                       PolicyWords::effectColor(doc.protectedPaths->effect)));
    title->addStretch(1);
    pathColumn->addWidget(titleRow);
    if (doc.protectedPaths) {
        QStringList paths;
        for (const std::string &path : doc.protectedPaths->paths)
            paths << q(path);
        pathColumn->addWidget(pathStrip(paths));
    } else {
        pathColumn->addWidget(quietLine(QStringLiteral("no protected paths section")));
    }
    // The rebuilt pieces show at once, not on the next turn of the loop.
    for (QWidget *owner : {bannerSlot_->parentWidget(), rules_, protected_})
        for (QWidget *child : owner->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
            child->show();
    // The rebuilt banner and rows take their places in the reading order.
    QWidget *previous = refresh_;
    // New widgets join the end of the window's focus chain, so without this Tab would reach the
    // rebuilt banner and rows after the editor. Each call hooks one widget in behind the one
    // before it, starting from the refresh button.
    const auto next = [&previous](QWidget *widget) {
        QWidget::setTabOrder(previous, widget);
        previous = widget;
    };
    next(banner_->button());
    for (auto *row : rules_->findChildren<LivePolicyRuleRow *>())
        next(row);
    // Puts the evaluator behind the last rule, or straight behind the banner's Edit button when
    // the policy has no rules.
    next(tool_);
    // The fields have not changed but the policy may have, so the verdict has to be worked out
    // again.
    showVerdict();
}

std::vector<std::string> PolicyView::fileList(const QString &text) {
    std::vector<std::string> files;
    // Splits at commas and drops empty pieces: "a.txt,,b.txt," gives a.txt and b.txt. A piece that
    // becomes empty by trimming is dropped by the check below, since the split still counts it as
    // text.
    for (const QString &piece : text.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const QString name = Text::trimmedHorizontal(piece);
        if (!name.isEmpty())
            files.push_back(name.toStdString());
    }
    return files;
}

// Reads the three fields anew and judges them against the same document that showLoaded displays,
// so the verdict belongs to the rules on the page. An unsaved draft plays no part in it.
LocalPolicyStore::Judgement PolicyView::currentJudgement() const {
    const std::string tool = tool_->text().toStdString();
    const std::string command = command_->text().toStdString();
    return LocalPolicyStore::evaluate(tool, command, fileList(files_->text()), document());
}

tarnwick::PolicyVerdict PolicyView::currentVerdict() const {
    return currentJudgement().verdict;
}

QString PolicyView::verdictDetail(const tarnwick::PolicyVerdict &verdict) {
    // The first two sources return their own wording. A matched rule leaves the switch and is
    // described below, for example "rule no-push — ask first", with "?" for a rule without an id
    // and no dash when there is no reason.
    switch (verdict.source) {
    case tarnwick::VerdictSource::protectedPaths:
        return QStringLiteral("protected paths matched");
    case tarnwick::VerdictSource::defaults:
        // The chip beside it shows the effect; the line names which default gave it.
        return QStringLiteral("no rule matched \u2014 default (") +
               PolicyWords::effect(verdict.effect) + QLatin1Char(')');
    case tarnwick::VerdictSource::rule:
        break;
    }
    QString text =
        QStringLiteral("rule ") + (verdict.ruleID ? q(*verdict.ruleID) : QStringLiteral("?"));
    if (verdict.reason)
        text += QStringLiteral(" \u2014 ") + q(*verdict.reason);
    return text;
}

void PolicyView::showVerdict() {
    // Kept in a local because the verdict below is a reference into it, and the tooltip needs its
    // risk class too.
    const LocalPolicyStore::Judgement judged = currentJudgement();
    const tarnwick::PolicyVerdict &verdict = judged.verdict;
    verdictChip_->setState(QStringLiteral("verdict: ") + PolicyWords::effect(verdict.effect),
                           PolicyWords::effectColor(verdict.effect));
    // The class is the one the hook sink gives the same call, so the verdict is the sink's.
    verdictChip_->setToolTip(
        QStringLiteral("Evaluated locally by the bundled policy engine (agent \"you\", risk "
                       "class ") +
        q(tarnwick::rawWire(judged.risk)).toUpper() +
        QStringLiteral(", as the hook sink classifies this call) \u2014 nothing is enforced from "
                       "here"));
    verdictDetail_->setText(verdictDetail(verdict));
}

void PolicyView::refresh() {
    // The order matters: currentPolicyText looks at loaded_ to choose between the file and the
    // starter, so the load has to come before the draft is compared and replaced.
    loaded_ = store_.load();
    showLoaded();
    // Unsaved edits stay; a draft still as it was read follows the file.
    if (editExpanded_ && draft() == draftBaseline_)
        setDraft(currentPolicyText());
}

void PolicyView::setEditorOpen(bool open) {
    if (open == editExpanded_)
        return;
    // Set before the button, because setChecked emits toggled and so calls this method again. That
    // inner call finds the state already equal and returns at the check above.
    editExpanded_ = open;
    disclosure_->setChecked(open);
    // Stopping an animation early does not emit finished, so the height limit that handler would
    // lift is lifted here. Without this, closing and reopening in mid-animation would leave the
    // body cut short.
    expand_->stop();
    editorBody_->setMaximumHeight(QWIDGETSIZE_MAX);
    editorBody_->setVisible(open);
}

bool PolicyView::isExpanding() const {
    return expand_->state() == QAbstractAnimation::Running;
}

void PolicyView::openEditor() {
    // Remembered before setEditorOpen changes it: an editor that is already open is just scrolled
    // to, not unfolded again.
    const bool wasOpen = editExpanded_;
    setEditorOpen(true);
    if (!wasOpen) {
        expand_->setStartValue(0);
        // Measured while the body is shown and before its height is limited. The lower bound of 1
        // keeps the end above the start even if the hint is zero or negative.
        expand_->setEndValue(std::max(1, editorBody_->sizeHint().height()));
        Look::Motion::state().apply(*expand_);
        // Closes the body before the first step, so it does not flash at full height.
        editorBody_->setMaximumHeight(0);
        expand_->start();
    }
    scrollToEditor();
}

void PolicyView::scrollToEditor() {
    // Climbs to the nearest enclosing scroll area that has a widget. When the tab is hosted
    // without one, the loop runs out and nothing happens. The strip of path chips is a descendant,
    // so it is not met on the way.
    for (QWidget *up = parentWidget(); up; up = up->parentWidget()) {
        auto *area = qobject_cast<QScrollArea *>(up);
        if (!area || !area->widget())
            continue;
        // Applies pending layout changes first; otherwise the position read below could date from
        // before the editor opened.
        if (QLayout *layout = area->widget()->layout())
            layout->activate();
        const int top = editorSection_->mapTo(area->widget(), QPoint(0, 0)).y();
        // The bar clamps the value to its range: with a maximum of 300, a top of 420 ends at 300.
        // That is why the scroll is repeated as the body grows and once more after the animation.
        area->verticalScrollBar()->setValue(top);
        return;
    }
}

QString PolicyView::draft() const {
    return editor_->toPlainText();
}

void PolicyView::setDraft(const QString &text) {
    editor_->setTextIfDifferent(text);
    // The baseline is what refresh compares the draft with, so text put into the editor by any
    // other way than this method counts as an edit.
    draftBaseline_ = text;
}

void PolicyView::clearMessages() {
    validationOK_.reset();
    validationMessage_.reset();
    saveOK_.reset();
    saveMessage_.reset();
    showMessages();
}

void PolicyView::validateDraft() {
    const std::string text = draft().toStdString();
    // The parsed result supplies the verdict and the rule count and is then dropped; neither
    // loaded_ nor the file changes. An earlier save message stays in view.
    const auto document = LocalPolicyStore::validate(text);
    validationOK_ = document.has_value();
    validationMessage_ = document ? QStringLiteral("valid \u2014 ") +
                                        QString::number(document->rules.size()) +
                                        QStringLiteral(" rule(s) parse and every matcher compiles")
                                  : q(document.error().message);
    showMessages();
}

void PolicyView::saveDraft() {
    // The store reports the outcome instead of this method checking the draft first; afterSave
    // turns it into the message and, on success, the new page.
    afterSave(store_.save(draft().toStdString(), intakeNow(clock_)));
}

void PolicyView::resetToStarter() {
    afterSave(store_.resetToStarter(intakeNow(clock_)));
}

void PolicyView::afterSave(const LocalPolicyStore::SaveOutcome &outcome) {
    saveOK_ = outcome.saved;
    saveMessage_ = q(outcome.message);
    // After a failed save the draft, its baseline and the policy in force stay untouched, so the
    // user can correct the text and try again.
    if (outcome.saved) {
        // Loads what the store now holds instead of trusting the draft. The draft is then set from
        // that same state, which also moves its baseline, so it no longer counts as edited.
        loaded_ = store_.load();
        showLoaded();
        setDraft(currentPolicyText());
        // The earlier check described the text before the save and would be out of place beside
        // the new result.
        validationOK_.reset();
        validationMessage_.reset();
    }
    showMessages();
}

void PolicyView::loadCurrent() {
    // Replaces the draft even when it has unsaved edits, unlike refresh. Both message lines are
    // cleared because they spoke of the text just replaced.
    setDraft(currentPolicyText());
    clearMessages();
}

void PolicyView::showMessages() {
    const auto show = [](DataText *line, const std::optional<bool> &ok,
                         const std::optional<QString> &message) {
        // A line needs both its outcome and its message. The text getters further down test
        // whether the line is hidden, so hiding it here also empties what they return.
        const bool shown = ok && message;
        line->setVisible(shown);
        if (!shown)
            return;
        line->setText((*ok ? QStringLiteral("\u2713 ") : QStringLiteral("\u2717 ")) + *message);
        line->setColor(*ok ? Look::doneFill() : Look::stopFill());
    };
    show(validationLine_, validationOK_, validationMessage_);
    show(saveLine_, saveOK_, saveMessage_);
}

std::optional<QString> PolicyView::fileErrorLine() const {
    // isHidden tells whether this label itself was hidden, not whether it can be seen, so the text
    // is still returned while the tab or the live page is off screen.
    return fileError_->isHidden() ? std::nullopt : std::optional(fileError_->text());
}

std::optional<QString> PolicyView::validationLine() const {
    // Closing the editor hides the body, not this line, so a result is still reported while the
    // editor is folded.
    return validationLine_->isHidden() ? std::nullopt : std::optional(validationLine_->text());
}

std::optional<QString> PolicyView::saveLine() const {
    return saveLine_->isHidden() ? std::nullopt : std::optional(saveLine_->text());
}

QAbstractButton *PolicyView::editorButton(const QString &title) const {
    // Compares the whole title, case included, and gives null when no pill has it, so a caller
    // must check the result.
    for (QAbstractButton *button : editorButtons_)
        if (button->text() == title)
            return button;
    return nullptr;
}

} // namespace overbrow
