/*
 * Builds the row's widgets once and afterwards updates them in place as the session, held record
 * or status override changes. The setters compare with the stored value first, then call just the
 * refresh methods that depend on it: refreshStatus for the activity line, refreshControls for the
 * approval controls and tick for the clock. The timer runs only between the show and hide events.
 * The row keeps a reference to the ApprovalCenter, which must therefore outlive it.
 */
#include "Overbrow/Tabs/Agents/AgentSessionRow.h"

#include "Overbrow/Design/Look.h"
#include "Overbrow/Design/LookLabel.h"
#include "Overbrow/Design/ProviderMark.h"
#include "Overbrow/Tabs/Agents/AgentActivityLine.h"
#include "Overbrow/Tabs/Agents/AgentsPageModel.h"
#include "Overbrow/Tabs/Agents/AgentsPieces.h"
#include "Overbrow/Tabs/Agents/PendingApprovalControls.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace overbrow {

AgentSessionRow::AgentSessionRow(RegistrySession session, std::optional<ApprovalRecord> pending,
                                 ApprovalCenter &center, std::optional<QString> statusOverride,
                                 std::function<void()> onOpenHistory, QWidget *parent)
    : QWidget(parent), session_(std::move(session)), pending_(std::move(pending)), center_(center),
      statusOverride_(std::move(statusOverride)), onOpenHistory_(std::move(onOpenHistory)) {
    column_ = new QVBoxLayout(this);
    column_->setContentsMargins(0, 0, 0, 0);
    column_->setSpacing(8);

    auto *top = new QHBoxLayout;
    top->setContentsMargins(0, 0, 0, 0);
    top->setSpacing(12);
    mark_ = new ProviderMark(QString::fromStdString(session_.key.agent));
    top->addWidget(mark_, 0, Qt::AlignVCenter);

    auto *texts = new QVBoxLayout;
    texts->setContentsMargins(0, 0, 0, 0);
    texts->setSpacing(3);
    auto *titleLine = new QHBoxLayout;
    titleLine->setContentsMargins(0, 0, 0, 0);
    titleLine->setSpacing(8);
    title_ = new SelectableLabel(QString::fromStdString(session_.title()),
                                 Look::sans(14.5, QFont::Medium), Look::textPrimary());
    clock_ = new LookLabel(QString(), Look::sans(12, QFont::Medium), Look::textSecondary());
    clock_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    titleLine->addWidget(title_, 1, Qt::AlignBottom);
    titleLine->addSpacing(8);
    titleLine->addWidget(clock_, 0, Qt::AlignBottom);
    texts->addLayout(titleLine);
    // Created with an empty text; refreshStatus fills it at the end of the constructor.
    activity_ = new AgentActivityLine(QString(), session_.state);
    texts->addWidget(activity_);
    top->addLayout(texts, 1);

    chevron_ = new SymbolButton(QStringLiteral("chevron.right"), 11, Look::textTertiary(), 24,
                                QStringLiteral("Open focused view"));
    chevron_->setToolTip(QStringLiteral(u"Open this session's focused view — the pending "
                                        u"operation, steering, and the persisted timeline"));
    connect(chevron_, &QAbstractButton::clicked, this, [this] {
        if (onOpenHistory_) {
            // Calls a copy, because the action may replace onOpenHistory_ through
            // setOnOpenHistory, and that would destroy the function while it is still running.
            const auto action = onOpenHistory_;
            action();
        }
    });
    top->addWidget(chevron_, 0, Qt::AlignVCenter);
    column_->addLayout(top);

    ticker_.setInterval(1000);
    connect(&ticker_, &QTimer::timeout, this, &AgentSessionRow::tick);
    // These three calls use the activity line, the column and the clock label, so they must come
    // after all of those are built.
    refreshStatus();
    refreshControls();
    tick();
}

void AgentSessionRow::setSession(const RegistrySession &session) {
    if (session == session_)
        return;
    // Must be compared before session_ is overwritten on the next line, or the agent would never
    // seem to have changed.
    const bool agentChanged = session.key.agent != session_.key.agent;
    session_ = session;
    title_->setFullText(QString::fromStdString(session_.title()));
    if (agentChanged) {
        auto *mark = new ProviderMark(QString::fromStdString(session_.key.agent));
        // The parent's layout is the outer column, while the mark sits in the nested top row;
        // replaceWidget finds it there because it searches nested layouts by default.
        mark_->parentWidget()->layout()->replaceWidget(mark_, mark);
        mark_->deleteLater();
        mark_ = mark;
    }
    // The controls are not refreshed here, as they depend on the held record alone.
    refreshStatus();
    tick();
}

void AgentSessionRow::setPending(const std::optional<ApprovalRecord> &pending) {
    if (pending == pending_)
        return;
    pending_ = pending;
    // The held record can name the tool shown in the status words, so a new record affects the
    // activity line as well as the controls.
    refreshStatus();
    refreshControls();
}

void AgentSessionRow::setStatusOverride(const std::optional<QString> &statusOverride) {
    if (statusOverride == statusOverride_)
        return;
    statusOverride_ = statusOverride;
    refreshStatus();
}

void AgentSessionRow::setOnOpenHistory(std::function<void()> action) {
    onOpenHistory_ = std::move(action);
}

void AgentSessionRow::setClock(IntakeClock clock) {
    clockSource_ = std::move(clock);
    tick();
}

// An override replaces the words only; refreshStatus still passes the session's own state, so the
// colour and tooltip follow that state.
QString AgentSessionRow::statusText() const {
    if (statusOverride_)
        return *statusOverride_;
    std::optional<QString> tool;
    if (pending_ && pending_->request.toolName)
        tool = QString::fromStdString(*pending_->request.toolName);
    return AgentsPageModel::statusText(session_.state, tool);
}

QString AgentSessionRow::durationText(IntakeTime now) const {
    return AgentsPageModel::relativeDuration(session_.firstActivity, now);
}

// The clock shows the time since the first event, so the tooltip adds the time since the latest
// one to keep the two apart.
QString AgentSessionRow::durationHelp(IntakeTime now) const {
    return QStringLiteral("Session duration — how long this session has existed (since its first "
                          "event). ") +
           QStringLiteral("Distinct from last activity: the latest event was ") +
           AgentsPageModel::relativeDuration(session_.lastActivity, now) + QStringLiteral(" ago.");
}

void AgentSessionRow::refreshStatus() {
    activity_->setLine(statusText(), session_.state);
}

void AgentSessionRow::refreshControls() {
    const bool wanted = pending_ && pending_->isPending();
    // Controls are matched to the record by id, so a record that changed but kept its id leaves
    // the widget in place. For a change from record A to a pending record B, this block removes
    // A's controls and the next one adds B's in the same call.
    if (controls_ && (!wanted || controls_->record().id != pending_->id)) {
        controls_->hide();
        // Deletion waits for the event loop, so this may run from a signal of the controls
        // themselves; hiding them first takes them off the screen at once.
        controls_->deleteLater();
        controls_ = nullptr;
    }
    if (wanted && !controls_) {
        controls_ = new PendingApprovalControls(*pending_, center_);
        column_->addWidget(controls_);
    }
}

void AgentSessionRow::tick() {
    // One moment serves both the text and the tooltip, so the two durations agree.
    const IntakeTime now = intakeNow(clockSource_);
    clock_->setText(durationText(now));
    clock_->setToolTip(durationHelp(now));
}

void AgentSessionRow::showEvent(QShowEvent *event) {
    // The timer first fires after a full second, and the text may be stale from the time the row
    // was hidden, so it is renewed at once.
    tick();
    ticker_.start();
    QWidget::showEvent(event);
}

void AgentSessionRow::hideEvent(QHideEvent *event) {
    ticker_.stop();
    QWidget::hideEvent(event);
}

} // namespace overbrow
