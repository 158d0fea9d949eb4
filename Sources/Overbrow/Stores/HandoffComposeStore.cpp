/*
 * Turns a pending hand-over request into a signed packet and starts an agent with it.
 * consumePendingRequest clears the previous state and starts the begin coroutine, which waits for
 * git; finishBegin then fixes signer, id and nonce in context_, and rebuild makes draft_ from that
 * context and the two edited texts. start refreshes the draft, puts the command through the policy
 * gate and runs it. publish ties a stored value to its change signal, and two generation counters
 * let a late git answer or process exit notice that it is outdated.
 */
#include "Overbrow/Stores/HandoffComposeStore.h"

#include "Overbrow/Design/AppCopy.h"
#include "Overbrow/Foundation/Text.h"
#include "Overbrow/Stores/HandoffDraft.h"
#include "Overbrow/Stores/HandoffInspector.h"
#include "Overbrow/Stores/HandoffLauncher.h"
#include "Overbrow/Stores/HandoffSigningKey.h"
#include "Overbrow/Stores/LocalPolicyStore.h"

#include "TarnwickProtocol/Core/UnicodeText.h"
#include "TarnwickProtocol/Handoff/HandoffArmor.h"

#include <QDir>
#include <QSysInfo>
#include <QUuid>

#include <algorithm>

namespace overbrow {

namespace {

using HandoffCompose::Failure;

bool isPacketID(const std::string &id) {
    return id.size() == 12 && std::all_of(id.begin(), id.end(), [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
           });
}

std::string trimmed(std::string_view text) {
    return tarnwick::text::trimmedWhitespaceAndNewlines(text);
}

} // namespace

// The object is allocated and never deleted, so it is not torn down among other statics at process
// exit and its destructor does not run there.
HandoffComposeStore &HandoffComposeStore::shared() {
    static HandoffComposeStore *store = new HandoffComposeStore;
    return *store;
}

HandoffComposeStore::HandoffComposeStore(QObject *parent)
    : QObject(parent),
      policyDocumentProvider_([] { return LocalPolicyStore::defaultStore().load().document; }),
      launcher_(std::make_shared<ProcessHandoffLauncher>()) {}

HandoffComposeStore::~HandoffComposeStore() {
    // A child still running is ended with the store.
    launchStop_.request_stop();
}

// Compares first, so setting an equal value emits nothing, and stores before emitting, so a slot
// reads the new value. T is deduced from both field and value, which must agree exactly; callers
// therefore wrap a plain value as std::optional(...) when the field is optional.
template <typename T>
void HandoffComposeStore::publish(T &field, T value, void (HandoffComposeStore::*changed)()) {
    if (field == value)
        return;
    field = std::move(value);
    emit(this->*changed)();
}

void HandoffComposeStore::setPendingRequest(std::optional<HandoffComposeRequest> request) {
    publish(pendingRequest_, std::move(request), &HandoffComposeStore::pendingRequestChanged);
}

void HandoffComposeStore::setDependenciesText(const QString &text) {
    publish(dependenciesText_, text, &HandoffComposeStore::dependenciesTextChanged);
}

void HandoffComposeStore::setContractText(const QString &text) {
    publish(contractText_, text, &HandoffComposeStore::contractTextChanged);
}

void HandoffComposeStore::setComposing(bool composing) {
    publish(composing_, composing, &HandoffComposeStore::composingChanged);
}

// Read from context_, not from draft_, so the folder stays known when a rebuild fails, and is
// absent until the commit and the signing key have been obtained.
std::optional<QString> HandoffComposeStore::workingDirectory() const {
    if (!context_)
        return std::nullopt;
    return context_->workingDirectory;
}

void HandoffComposeStore::setPolicyDocumentProvider(PolicyProvider provider) {
    policyDocumentProvider_ = std::move(provider);
}

void HandoffComposeStore::setLauncher(std::shared_ptr<HandoffAgentLaunching> launcher) {
    launcher_ = std::move(launcher);
}

void HandoffComposeStore::setClock(IntakeClock clock) {
    clock_ = std::move(clock);
}

void HandoffComposeStore::consumePendingRequest() {
    if (!pendingRequest_)
        return;
    HandoffComposeRequest request = std::move(*pendingRequest_);
    pendingRequest_.reset();
    emit pendingRequestChanged();

    discard();
    publish(request_, std::optional(request), &HandoffComposeStore::requestChanged);
    const QString folder =
        QString::fromStdString(trimmed(request.session.workingDirectory.value_or(std::string())));
    if (folder.isEmpty()) {
        fail(HandoffCompose::message(Failure::noWorkingDirectory));
        return;
    }
    setComposing(true);
    // An earlier begin still waiting for git finishes on its own and finds its generation
    // passed.
    beginning_.emplace(begin(this, std::move(request), beginGeneration_));
}

// Static, with a QPointer and by-value arguments, because the coroutine can outlive both the store
// and the caller's variables while git runs. The generation settles which answer counts: in a
// fresh store the first request begins with 1, a second one raises the counter to 2 through
// discard, and the first then resumes, sees 1 against 2 and leaves without touching anything.
QCoro::Task<> HandoffComposeStore::begin(QPointer<HandoffComposeStore> self,
                                         HandoffComposeRequest request, quint64 generation) {
    const QString folder =
        QString::fromStdString(trimmed(request.session.workingDirectory.value_or(std::string())));
    std::optional<std::string> commit = co_await HandoffDraft::headCommit(folder);
    if (!self || self->beginGeneration_ != generation)
        co_return;
    self->setComposing(false);
    self->finishBegin(request, folder, std::move(commit));
}

void HandoffComposeStore::finishBegin(const HandoffComposeRequest &request,
                                      const QString &workingDirectory,
                                      std::optional<std::string> commit) {
    if (!commit) {
        fail(HandoffCompose::message(Failure::noCommit));
        return;
    }
    // Only a key that is saved signs: a new one that could not be written would leave this
    // packet signed by an identity that no later packet shares.
    auto signer = HandoffSigningKey::loadOrCreate();
    if (!signer) {
        fail(QString::fromStdString(signer.error().message));
        return;
    }
    // Twelve digits are kept from the 32 of a UUID: 1b4e28ba-2fa1-4c3d-… gives 1b4e28ba2fa1. Id
    // and nonce are drawn once per request and kept in context_, so recomposing after an edit
    // keeps the packet id, the branch and the nonce.
    const std::string id = QUuid::createUuid()
                               .toString(QUuid::WithoutBraces)
                               .remove(QLatin1Char('-'))
                               .toLower()
                               .left(12)
                               .toStdString();
    const std::string nonce =
        tarnwick::nonceFromUUID(QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString());
    context_.emplace(Context{request.session, request.summaries, request.kinds, workingDirectory,
                             std::move(*commit), QDir(workingDirectory).dirName().toStdString(),
                             macSenderName(), std::move(*signer), id, nonce});
    setDependenciesText(QString());
    setContractText(QString());
    // Forced because both texts now equal the applied ones, which discard emptied; an unforced
    // call would return without a draft.
    rebuild(true);
}

// Draft and error exclude each other: this drops the draft, and a successful rebuild clears the
// error. context_ is left alone, so after a failed rebuild an edited text can still produce a
// draft.
void HandoffComposeStore::fail(const QString &message) {
    publish(draft_, std::optional<HandoffCompose::Draft>(), &HandoffComposeStore::draftChanged);
    publish(composeError_, std::optional(message), &HandoffComposeStore::composeErrorChanged);
}

// Also the first step of taking up a new request, hence it must leave the state of a fresh store,
// apart from the counters and the installed provider, launcher and clock.
void HandoffComposeStore::discard() {
    ++beginGeneration_;
    // An outdated begin leaves without resetting this flag, so it has to happen here.
    setComposing(false);
    // A launch still running is ended, and its exit is no longer this store's news.
    ++launchGeneration_;
    launchStop_.request_stop();
    launchStop_ = std::stop_source();
    publish(pendingRequest_, std::optional<HandoffComposeRequest>(),
            &HandoffComposeStore::pendingRequestChanged);
    publish(request_, std::optional<HandoffComposeRequest>(), &HandoffComposeStore::requestChanged);
    publish(draft_, std::optional<HandoffCompose::Draft>(), &HandoffComposeStore::draftChanged);
    publish(composeError_, std::optional<QString>(), &HandoffComposeStore::composeErrorChanged);
    publish(launchState_, HandoffLaunch::State::idle(), &HandoffComposeStore::launchStateChanged);
    setDependenciesText(QString());
    setContractText(QString());
    appliedDependenciesText_.clear();
    appliedContractText_.clear();
    context_.reset();
}

// Builds the packet from context_ and the current texts, signs it and checks the result before a
// draft is published. Each failed check goes through fail and leaves the applied texts as they
// were, so an edit that failed still counts as unapplied.
void HandoffComposeStore::rebuild(bool force) {
    if (!context_)
        return;
    if (!force && dependenciesText_ == appliedDependenciesText_ &&
        contractText_ == appliedContractText_)
        return;
    const Context &context = *context_;
    const RegistrySession &session = context.session;
    const std::string taskSource = session.taskTitle ? *session.taskTitle : session.title();
    const std::string sessionID = session.sessionID.value_or(std::string());
    std::vector<std::string> dependencies = lines(dependenciesText_);
    std::vector<std::string> contract = lines(contractText_);
    const IntakeTime now = intakeNow(clock_);

    if (!isPacketID(context.id))
        return fail(HandoffCompose::message(Failure::badPacketID));
    const std::string task = tarnwick::truncateChars(tarnwick::flatten(taskSource), 4000);
    const std::string sender = tarnwick::text::graphemePrefix(
        trimmed(context.senderName.toStdString()), tarnwick::HandoffCaps::senderName);
    if (HandoffDraft::containsSecretMarker(task))
        return fail(HandoffCompose::message(Failure::secretMarker));
    if (!tarnwick::HandoffCaps::isCommit(context.baseCommit))
        return fail(HandoffCompose::message(Failure::noCommit));
    const std::string trimmedSession = trimmed(sessionID);
    // A missing or blank session id becomes "local", giving the target "session local"; an id of "
    // a1 " gives "session a1".
    const std::string fromSession = trimmedSession.empty() ? "local" : trimmedSession;
    const std::string target = "session " + fromSession;
    auto [claims, omitted] = HandoffCompose::claims(context.summaries, context.kinds, target);

    tarnwick::HandoffPacket packet;
    packet.schemaVersion = 1;
    packet.id = context.id;
    // Seconds since the epoch, taken anew at each rebuild, so a recomposed draft also gets a new
    // expiry.
    packet.createdAt = std::chrono::duration<double>(now.time_since_epoch()).count();
    packet.expiresAt = packet.createdAt + tarnwick::handoffLifetimeSeconds;
    packet.task = task;
    packet.repoName = context.repoName;
    packet.baseCommit = context.baseCommit;
    packet.branch = std::string(tarnwick::handoffBranchPrefix) + context.id;
    packet.code = {packet.branch, context.baseCommit, tarnwick::CodeLocationKind::thisMac,
                   std::nullopt};
    packet.diff = {0, {}, 0, 0};
    packet.context = std::move(claims);
    packet.remaining = {"(to be determined by the receiving agent)"};
    packet.dependencies = std::move(dependencies);
    packet.contract = std::move(contract);
    packet.receivingInstructions = AppCopy::Handoff::receivingInstructions().toStdString();
    packet.fromAgent = HandoffDraft::agentKind(session.key.agent);
    packet.fromSession = fromSession;
    packet.reason = HandoffCompose::reason(session.lastKind, context.summaries);
    packet.destination = {packet.fromAgent, tarnwick::DestinationKind::localAgent, std::nullopt,
                          std::nullopt};
    packet.senderName = sender;

    // Signing follows the last field assignment, since the signature has to match the finished
    // contents. Verifying at once keeps a packet with an invalid signature from becoming a draft.
    tarnwick::HandoffPacket signedPacket = context.signer.signDeterministic(packet);
    if (tarnwick::HandoffSigner::verify(signedPacket) != tarnwick::HandoffVerification::valid)
        return fail(HandoffCompose::message(Failure::signingFailed));
    // Measured after signing so that the signature's own bytes count; the armour around it does
    // not.
    if (signedPacket.encoded().size() > tarnwick::handoffMaxEncodedBytes)
        return fail(HandoffCompose::message(Failure::tooLarge));

    HandoffCompose::Draft draft;
    draft.armored = signedPacket.armored(context.nonce);
    draft.nonce = tarnwick::cleanNonce(context.nonce);
    // Exceeded caps are recorded in the draft and do not stop it, unlike the checks above.
    draft.capsProblems = HandoffInspector::capsProblems(signedPacket);
    draft.omittedSummaries = omitted;
    draft.packet = std::move(signedPacket);
    publish(draft_, std::optional(std::move(draft)), &HandoffComposeStore::draftChanged);
    publish(composeError_, std::optional<QString>(), &HandoffComposeStore::composeErrorChanged);
    appliedDependenciesText_ = dependenciesText_;
    appliedContractText_ = contractText_;
}

// Returns false without a new launch state while a launch is busy or when there is no draft; in
// the latter case composeError_ may hold the reason. Refusals and launch errors are published in
// launchState_.
bool HandoffComposeStore::start(HandoffAgentLaunching *launcher) {
    if (launchState_.isBusy())
        return false;
    rebuild(false);
    if (!draft_ || !context_)
        return false;
    const auto &agent = draft_->packet.destination.agent;
    const std::optional<QString> word = HandoffLaunch::cliWord(agent);
    if (!word) {
        publish(launchState_,
                HandoffLaunch::State::refused(
                    QStringLiteral("no CLI mapping for ") + HandoffLaunch::unmappedName(agent) +
                    QStringLiteral(" \u2014 the packet stays composed and previewable")),
                &HandoffComposeStore::launchStateChanged);
        return false;
    }
    // The gate judges this same command object that run receives below; building a second one
    // would let the two differ.
    const HandoffLaunch::Command command = HandoffLaunch::command(
        *word, QString::fromStdString(draft_->armored), context_->workingDirectory);
    const tarnwick::PolicyVerdict verdict =
        HandoffLaunch::gateVerdict(policyDocumentProvider_(), command);
    if (auto decision = HandoffLaunch::gateDecision(verdict); !decision) {
        publish(launchState_, HandoffLaunch::State::refused(decision.error()),
                &HandoffComposeStore::launchStateChanged);
        return false;
    }
    publish(launchState_, HandoffLaunch::State::launching(),
            &HandoffComposeStore::launchStateChanged);
    HandoffAgentLaunching *runner = launcher ? launcher : launcher_.get();
    // The number and the stop source belong to this launch alone. With number 2 given here, a
    // discard raises it to 3, and the exit of launch 2 is then ignored by the callback.
    const quint64 generation = ++launchGeneration_;
    launchStop_ = std::stop_source();
    QPointer<HandoffComposeStore> self(this);
    auto ran = runner->run(
        command, launchStop_.get_token(), [self, generation](int status, const QString &tail) {
            if (!self || self->launchGeneration_ != generation)
                return;
            HandoffLaunch::State next = HandoffLaunch::State::completed();
            if (status != 0) {
                const QString reason = Text::trimmed(tail);
                next = HandoffLaunch::State::failed(
                    status, reason.isEmpty() ? QStringLiteral("(no stderr output)") : reason);
            }
            self->publish(self->launchState_, std::move(next),
                          &HandoffComposeStore::launchStateChanged);
        });
    if (!ran) {
        publish(launchState_,
                HandoffLaunch::State::failed(std::nullopt,
                                             QStringLiteral("launch failed: ") + ran.error()),
                &HandoffComposeStore::launchStateChanged);
        return false;
    }
    publish(launchState_, HandoffLaunch::State::running(),
            &HandoffComposeStore::launchStateChanged);
    return true;
}

QString HandoffComposeStore::macSenderName() {
    const QString name = QSysInfo::machineHostName();
    return name.isEmpty() ? QStringLiteral("this Mac") : name;
}

// Blank lines vanish in two steps: split drops empty pieces, and the check after trimming drops
// those made of spaces. "one\n\n  two " gives "one" and "two".
std::vector<std::string> HandoffComposeStore::lines(const QString &text) {
    std::vector<std::string> items;
    for (const QString &piece : text.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const QString item = Text::trimmed(piece);
        if (!item.isEmpty())
            items.push_back(item.toStdString());
    }
    return items;
}

} // namespace overbrow
