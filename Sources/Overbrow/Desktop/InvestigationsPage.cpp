/*
 * Draws the investigations page from the controller's model: a modelChanged signal discards the
 * content and builds the list or the open detail again. Clicks travel the other way, into the
 * controller, and show up only when the model changes in response. The controller is made on first
 * show, so the constructor draws a default model, and a route that arrives earlier stays pending
 * until then. No view state is kept in the built widgets: which investigation is open and which
 * findings are expanded both come from the model.
 */
#include "Overbrow/Desktop/InvestigationsPage.h"

#include "Overbrow/Design/Look.h"
#include "Overbrow/Design/LookGhostPill.h"
#include "Overbrow/Desktop/LedgerContentSlot.h"
#include "Overbrow/Desktop/LedgerFailureBlock.h"
#include "Overbrow/Desktop/LedgerPieces.h"
#include "Overbrow/Desktop/LedgerRowButton.h"
#include "Overbrow/Desktop/PageRouteBinding.h"
#include "Overbrow/LedgerViewer/InvestigationsController.h"
#include "Overbrow/LedgerViewer/LedgerReadCopy.h"
#include "Overbrow/LedgerViewer/NeedsYouModel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace overbrow {

namespace {

using LedgerPieces::Select;
using Model = InvestigationsModel;

const QString subject = QStringLiteral("investigations");

QLabel *line(const QString &text, qreal size, QFont::Weight weight, const QColor &color,
             Select select = Select::no) {
    return LedgerPieces::text(text, size, weight, color, select);
}

// "open · updated 06 Jan 10:30Z · inv_1"
QString metaLine(const LedgerInvestigation &investigation) {
    return investigation.status + QStringLiteral(" \u00B7 updated ") +
           NeedsYouModel::compactStamp(investigation.updatedAt) + QStringLiteral(" \u00B7 ") +
           investigation.id;
}

// Takes the two fields rather than a record, so that decisions and lessons can share it. Unlike
// metaLine() it leaves the id out.
QString updatedLine(const QString &status, const QDateTime &updatedAt) {
    return status + QStringLiteral(" \u00B7 updated ") + NeedsYouModel::compactStamp(updatedAt);
}

// Callers pass their counts without comparing them: moreLine() decides whether there is anything
// to say, and without a text no label is added.
void addMore(QVBoxLayout *layout, int shown, int total) {
    if (const std::optional<QString> more = Model::moreLine(shown, total))
        layout->addWidget(line(*more, 11, QFont::Normal, Look::textTertiary()));
}

LedgerRowButton *investigationRow(const LedgerInvestigation &investigation) {
    LedgerRowButton::Line first{LedgerRowButton::Part::label(
        investigation.title, Look::sans(13, QFont::DemiBold), Look::textPrimary())};
    if (investigation.severity)
        first.push_back(LedgerRowButton::Part::pill(*investigation.severity));
    const QString meta = metaLine(investigation);
    const LedgerRowButton::Line second{
        LedgerRowButton::Part::label(meta, Look::sans(11), Look::textTertiary())};
    // The severity pill is repeated in words here. With severity "high" the description reads
    // "high, open · updated 06 Jan 10:30Z · inv_1"; without one it is the meta line alone.
    const QString description =
        investigation.severity ? *investigation.severity + QStringLiteral(", ") + meta : meta;
    auto *row = new LedgerRowButton({first, second}, investigation.title, description);
    // LedgerContentSlot finds a rebuilt control by this name to give the focus back, so it has to
    // be distinct for each row and the same from one build to the next.
    row->setObjectName(QStringLiteral("investigation:") + investigation.id);
    return row;
}

} // namespace

InvestigationsPage::InvestigationsPage(PageRouteBinding &route, MakeController makeController,
                                       QWidget *parent)
    : QWidget(parent), route_(&route), makeController_(std::move(makeController)) {
    setAccessibleName(QStringLiteral("Investigations"));
    QVBoxLayout *layout = LedgerPieces::pageColumn(this);
    auto *header = new QHBoxLayout;
    // Both buttons sit in the header, outside the content slot, so they survive rebuilds. Pressed
    // before the first show, when there is no controller, they do nothing.
    back_ = new LookGhostPill(QStringLiteral("Back"), QStringLiteral("chevron.left"), [this] {
        if (controller_)
            controller_->closeDetail();
    });
    refresh_ =
        new LookGhostPill(QStringLiteral("Refresh"), QStringLiteral("arrow.clockwise"), [this] {
            if (controller_)
                controller_->refresh();
        });
    header->addWidget(back_);
    header->addStretch(1);
    header->addWidget(refresh_);
    layout->addLayout(header);

    // The slot takes its place in the layout ahead of the footer, so content swapped in later
    // still stands above the footnote.
    content_ = new LedgerContentSlot(layout->parentWidget(), layout);
    LedgerPieces::addFooter(layout, footnote);

    // applyRoute() uses the controller unchecked, hence the test here. A route that changes before
    // the first show is not lost: it stays in the binding, and showEvent() handles it.
    connect(&route, &PageRouteBinding::changed, this, [this] {
        if (controller_)
            applyRoute();
    });
    // Has to come after back_, refresh_ and content_ are set, since render() uses all three.
    render();
}

InvestigationsPage::~InvestigationsPage() = default;

// Runs at every show, not just the first. The order matters: the controller is made and connected
// before loadList() or open() can change its model, so that those changes reach render().
void InvestigationsPage::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    if (!controller_) {
        controller_ = makeController_ ? makeController_() : InvestigationsController::make();
        connect(controller_.get(), &InvestigationsController::modelChanged, this,
                &InvestigationsPage::render);
        // Replaces what the constructor drew from a default model, as the controller handed over
        // by makeController_ may already hold a list or an open detail.
        render();
    }
    // A list that is already loaded or has failed is not read again just because the page is shown
    // once more; Refresh does that.
    if (std::holds_alternative<Model::ListIdle>(controller_->model().list))
        controller_->loadList();
    applyRoute();
}

// Callers make sure that controller_ is set. route_ is a QPointer, so it turns null if the binding
// is destroyed before the page.
void InvestigationsPage::applyRoute() {
    if (!route_ || !route_->value())
        return;
    const MainRoute route = *route_->value();
    if (route.kind == MainRoute::Kind::investigation)
        controller_->open(QString::fromStdString(route.id));
    // Cleared for every kind of route, including those this page does not open, so that none is
    // handled again at the next show. Should this set off changed, the nested call finds no value
    // and returns at once.
    route_->set(std::nullopt);
}

void InvestigationsPage::render() {
    const Model model = controller_ ? controller_->model() : Model();
    // A detail that is loading or has failed counts as open too, so Back is there to leave it.
    back_->setVisible(!std::holds_alternative<Model::DetailClosed>(model.detail));
    refresh_->setEnabled(!model.isLoading());
    // The builders return widgets without a parent, and the slot's layout adopts them. A row's
    // click may lead here while its handler is still running; the slot deletes the old content
    // later, so the row outlives the click.
    content_->replace(std::holds_alternative<Model::DetailClosed>(model.detail) ? listContent()
                                                                                : detailContent());
}

// Serves both the list and the detail, with the same subject in the text.
QWidget *InvestigationsPage::failure(LedgerViewerError reason) {
    const QString base = controller_ ? controller_->base() : QString();
    return new LedgerFailureBlock(LedgerReadCopy::failure(reason, base, subject),
                                  LedgerFailureBlock::pageStyle());
}

// The phases are tested in order: failed, not yet loaded, loaded but empty, loaded with rows. An
// idle list falls under the second and also says that it is being read.
QWidget *InvestigationsPage::listContent() {
    // Held as a local copy because `failed` and `loaded` point into it.
    const Model::ListPhase list = controller_ ? controller_->model().list : Model::ListPhase();
    if (const auto *failed = std::get_if<Model::ListFailed>(&list))
        return failure(failed->reason);
    const auto *loaded = std::get_if<Model::ListLoaded>(&list);
    if (!loaded)
        return line(QStringLiteral("Reading investigations\u2026"), 12, QFont::Normal,
                    Look::textSecondary());
    if (loaded->items.isEmpty())
        return line(Model::emptyStateLine, 12, QFont::Normal, Look::textSecondary());
    auto *box = new QWidget;
    QVBoxLayout *layout = LedgerPieces::column(box, 4);
    layout->addWidget(line(Model::listLine(int(loaded->items.size()), loaded->mayHaveMore), 12,
                           QFont::Normal, Look::textSecondary()));
    for (const LedgerInvestigation &investigation : loaded->items) {
        LedgerRowButton *row = investigationRow(investigation);
        // Copied for the click handler, which runs long after `investigation`, a reference into
        // the local list, has gone.
        const QString id = investigation.id;
        connect(row, &QAbstractButton::clicked, this, [this, id] {
            if (controller_)
                controller_->open(id);
        });
        layout->addWidget(row);
    }
    return box;
}

// render() calls this only while the detail is not closed. After loading and failed are ruled out,
// std::get expects DetailLoaded and would throw std::bad_variant_access on anything else.
QWidget *InvestigationsPage::detailContent() {
    const Model::DetailPhase &detail = controller_->model().detail;
    if (const auto *loading = std::get_if<Model::DetailLoading>(&detail))
        return line(QStringLiteral("Reading ") + loading->id + QStringLiteral("\u2026"), 12,
                    QFont::Normal, Look::textSecondary());
    if (const auto *failed = std::get_if<Model::DetailFailed>(&detail))
        return failure(failed->reason);
    const auto &loaded = std::get<Model::DetailLoaded>(detail);
    return detailBody(loaded.detail, loaded.expanded);
}

QWidget *InvestigationsPage::detailBody(const InvestigationDetail &detail,
                                        const QStringList &expanded) {
    const LedgerInvestigation &investigation = detail.investigation;
    auto *body = new QWidget;
    QVBoxLayout *layout = LedgerPieces::column(body, 12);

    auto *title = new QHBoxLayout;
    title->setSpacing(8);
    title->addWidget(
        line(investigation.title, 16, QFont::DemiBold, Look::textPrimary(), Select::yes), 0,
        Qt::AlignVCenter);
    if (investigation.severity)
        title->addWidget(new LedgerSeverityPill(*investigation.severity), 0, Qt::AlignVCenter);
    title->addStretch(1);
    layout->addLayout(title);

    // With a source the line grows to, for example, "open · updated 06 Jan 10:30Z · inv_1 · source
    // scan".
    QString meta = metaLine(investigation);
    if (investigation.source)
        meta += QStringLiteral(" \u00B7 source ") + *investigation.source;
    layout->addWidget(line(meta, 11, QFont::Normal, Look::textTertiary(), Select::yes));
    if (!investigation.summary.isEmpty())
        layout->addWidget(
            line(investigation.summary, 13, QFont::Normal, Look::textSecondary(), Select::yes));
    layout->addWidget(line(Model::countsLine(detail), 11, QFont::Normal, Look::textTertiary()));
    if (detail.scanCoverageIncomplete)
        layout->addWidget(line(QStringLiteral("Scan coverage incomplete"), 12, QFont::DemiBold,
                               Look::textSecondary(), Select::yes));
    // The three sections are added even when they have no entries; each passes its own empty text
    // to LedgerPieces::block().
    layout->addWidget(findings(detail, expanded));
    layout->addWidget(decisions(detail));
    layout->addWidget(lessons(detail));
    return body;
}

QWidget *InvestigationsPage::findings(const InvestigationDetail &detail,
                                      const QStringList &expanded) {
    auto *box = new QWidget;
    QVBoxLayout *layout =
        LedgerPieces::block(box, QStringLiteral("Findings"), detail.findings.isEmpty(),
                            QStringLiteral("This investigation has no findings."));
    // Caps the rows, while addMore() below still gets the full total. If the cap were 50, 60
    // findings would give rows 0 to 49 and then addMore(layout, 50, 60).
    const int shown = std::min<int>(int(detail.findings.size()), Model::findingsShown);
    for (int i = 0; i < shown; ++i) {
        const LedgerFinding &finding = detail.findings[i];
        // Expansion is looked up by finding id in the model's list, so it survives the rebuild
        // that a toggle causes.
        const bool open = expanded.contains(finding.id);
        // Counts all the evidence, even where evidence() shows only the first rows of it.
        const QString counts = QString::number(finding.evidence.size()) +
                               QStringLiteral(" evidence \u00B7 ") + finding.status;
        const LedgerRowButton::Line row{
            LedgerRowButton::Part::symbol(open ? QStringLiteral("chevron.down")
                                               : QStringLiteral("chevron.right"),
                                          Look::textTertiary()),
            LedgerRowButton::Part::pill(finding.severity),
            LedgerRowButton::Part::label(finding.title, Look::sans(13, QFont::DemiBold),
                                         Look::textPrimary()),
            LedgerRowButton::Part::label(counts, Look::sans(11), Look::textTertiary())};
        // The chevron shows the state only as a picture, so the description spells it out: "high,
        // 3 evidence · open, collapsed".
        auto *button = new LedgerRowButton(
            {row}, finding.title,
            finding.severity + QStringLiteral(", ") + counts +
                (open ? QStringLiteral(", expanded") : QStringLiteral(", collapsed")));
        // The name does not depend on the expanded state, so the focus returns to the same finding
        // after a toggle.
        button->setObjectName(QStringLiteral("finding:") + finding.id);
        const QString id = finding.id;
        connect(button, &QAbstractButton::clicked, this, [this, id] {
            if (controller_)
                controller_->toggleFinding(id);
        });
        layout->addWidget(button);
        // Added straight after its button, so the evidence stands between this finding and the
        // next.
        if (open)
            layout->addWidget(evidence(finding));
    }
    addMore(layout, shown, int(detail.findings.size()));
    return box;
}

QWidget *InvestigationsPage::evidence(const LedgerFinding &finding) {
    auto *box = new QWidget;
    QVBoxLayout *layout = LedgerPieces::column(box, 2, 16);
    if (finding.detail)
        layout->addWidget(
            line(*finding.detail, 12, QFont::Normal, Look::textSecondary(), Select::yes));
    if (finding.evidence.isEmpty())
        layout->addWidget(line(QStringLiteral("This finding cites no evidence."), 12, QFont::Normal,
                               Look::textSecondary()));
    // With no evidence this is 0 and the loop is skipped, leaving just the sentence added above.
    const int shown = std::min<int>(int(finding.evidence.size()), Model::evidenceShown);
    for (int i = 0; i < shown; ++i) {
        const LedgerEvidenceRow &row = finding.evidence[i];
        // Gives "relation: artifact", followed by a dash and the note when there is one.
        QString text = row.relation + QStringLiteral(": ") + row.artifactLabel();
        if (row.note)
            text += QStringLiteral(" \u2014 ") + *row.note;
        layout->addWidget(line(text, 11, QFont::Normal, Look::textTertiary(), Select::yes));
    }
    addMore(layout, shown, int(finding.evidence.size()));
    return box;
}

// The rows are plain labels without buttons or object names: nothing can be decided from here, and
// a rebuild has no focus to bring back to them.
QWidget *InvestigationsPage::decisions(const InvestigationDetail &detail) {
    auto *box = new QWidget;
    QVBoxLayout *layout =
        LedgerPieces::block(box, QStringLiteral("Decisions"), detail.decisions.isEmpty(),
                            QStringLiteral("This investigation has no decisions."));
    const int shown = std::min<int>(int(detail.decisions.size()), Model::decisionsShown);
    for (int i = 0; i < shown; ++i) {
        const NeedsDecision &decision = detail.decisions[i];
        auto *row = new QWidget;
        QVBoxLayout *rows = LedgerPieces::column(row, 2);
        rows->addWidget(
            line(decision.summary, 13, QFont::DemiBold, Look::textPrimary(), Select::yes));
        rows->addWidget(line(updatedLine(decision.status, decision.updatedAt), 11, QFont::Normal,
                             Look::textTertiary()));
        // An empty rationale gets no label, as a blank one would still take up a line.
        if (!decision.rationale.isEmpty())
            rows->addWidget(
                line(decision.rationale, 12, QFont::Normal, Look::textSecondary(), Select::yes));
        layout->addWidget(row);
    }
    addMore(layout, shown, int(detail.decisions.size()));
    return box;
}

QWidget *InvestigationsPage::lessons(const InvestigationDetail &detail) {
    auto *box = new QWidget;
    QVBoxLayout *layout =
        LedgerPieces::block(box, QStringLiteral("Lessons"), detail.lessons.isEmpty(),
                            QStringLiteral("This investigation has no lessons."));
    const int shown = std::min<int>(int(detail.lessons.size()), Model::lessonsShown);
    for (int i = 0; i < shown; ++i) {
        const NeedsLesson &lesson = detail.lessons[i];
        auto *row = new QWidget;
        QVBoxLayout *rows = LedgerPieces::column(row, 2);
        rows->addWidget(
            line(lesson.summary, 13, QFont::DemiBold, Look::textPrimary(), Select::yes));
        rows->addWidget(line(updatedLine(lesson.status, lesson.updatedAt), 11, QFont::Normal,
                             Look::textTertiary()));
        // Each condition has a line of its own. The cap applies to lessons, not to their
        // conditions, so a shown lesson lists all of them.
        for (const QString &condition : lesson.conditions)
            rows->addWidget(line(QStringLiteral("when: ") + condition, 11, QFont::Normal,
                                 Look::textSecondary(), Select::yes));
        layout->addWidget(row);
    }
    addMore(layout, shown, int(detail.lessons.size()));
    return box;
}

} // namespace overbrow
