#pragma once

// Composes one handoff from an agent session and carries it out: finds the session's
// repository and HEAD commit, loads this user's signing key, builds, signs, verifies, armours
// and caps-checks the packet, and on Start launches a fresh agent of the same kind with the
// armour as its prompt, through the policy gate. One shared store, on the GUI thread; the Agents
// tab hands it requests and the Handoff tab shows and drives it.

#include "Overbrow/Intake/IntakeTypes.h"
#include "Overbrow/Stores/HandoffCompose.h"
#include "Overbrow/Stores/HandoffLaunch.h"

#include "TarnwickProtocol/Handoff/HandoffSigner.h"
#include "TarnwickProtocol/Policy/Policy.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <stop_token>

namespace overbrow {

class HandoffAgentLaunching;

class HandoffComposeStore : public QObject {
    Q_OBJECT
public:
    using PolicyProvider = std::function<tarnwick::PolicyDocument()>;

    // The one store, made on first use.
    static HandoffComposeStore &shared();
    explicit HandoffComposeStore(QObject *parent = nullptr);
    ~HandoffComposeStore() override;

    const std::optional<HandoffComposeRequest> &pendingRequest() const { return pendingRequest_; }
    // The Agents tab's hand-over; the Handoff tab takes it up.
    void setPendingRequest(std::optional<HandoffComposeRequest> request);
    const std::optional<HandoffComposeRequest> &request() const { return request_; }
    const std::optional<HandoffCompose::Draft> &draft() const { return draft_; }
    const std::optional<QString> &composeError() const { return composeError_; }
    const QString &dependenciesText() const { return dependenciesText_; }
    void setDependenciesText(const QString &text);
    const QString &contractText() const { return contractText_; }
    void setContractText(const QString &text);
    const HandoffLaunch::State &launchState() const { return launchState_; }
    // While the commit of a taken-up request is being read.
    bool isComposing() const { return composing_; }
    // The working folder of the composed draft.
    std::optional<QString> workingDirectory() const;

    // The policy the launch gate evaluates; by default policy.json read afresh at each use.
    void setPolicyDocumentProvider(PolicyProvider provider);
    // The store's own launcher (the default runs the child process).
    void setLauncher(std::shared_ptr<HandoffAgentLaunching> launcher);
    // The clock of the packets' times.
    void setClock(IntakeClock clock);

    // Takes up the pending request, if any: everything before is dropped, then the session's
    // commit is read (off the GUI thread) and the draft composed.
    void consumePendingRequest();
    // Drops everything, stopping a launched child that still runs; nothing more is launched.
    void discard();
    // Recomposes the draft: always with `force`, otherwise only when an edited text differs
    // from the one the draft was built with.
    void rebuild(bool force);
    // Recomposes if needed, then gates and launches; true when a process was started.
    bool start(HandoffAgentLaunching *launcher = nullptr);

    // This computer's name, or "this Mac".
    static QString macSenderName();
    // One item per non-empty line, trimmed.
    static std::vector<std::string> lines(const QString &text);

signals:
    // Each after its value changed.
    void pendingRequestChanged();
    void requestChanged();
    void draftChanged();
    void composeErrorChanged();
    void dependenciesTextChanged();
    void contractTextChanged();
    void launchStateChanged();
    void composingChanged();

private:
    struct Context {
        RegistrySession session;
        std::vector<std::string> summaries;
        std::vector<tarnwick::HookEventKind> kinds;
        QString workingDirectory;
        std::string baseCommit;
        std::string repoName;
        QString senderName;
        tarnwick::HandoffSigner signer;
        std::string id;    // 12 lower-case hex digits
        std::string nonce; // 8 upper-case hex digits
    };

    static QCoro::Task<> begin(QPointer<HandoffComposeStore> self, HandoffComposeRequest request,
                               quint64 generation);
    void finishBegin(const HandoffComposeRequest &request, const QString &workingDirectory,
                     std::optional<std::string> commit);
    void fail(const QString &message);
    void setComposing(bool composing);
    template <typename T> void publish(T &field, T value, void (HandoffComposeStore::*changed)());

    std::optional<HandoffComposeRequest> pendingRequest_;
    std::optional<HandoffComposeRequest> request_;
    std::optional<HandoffCompose::Draft> draft_;
    std::optional<QString> composeError_;
    QString dependenciesText_;
    QString contractText_;
    HandoffLaunch::State launchState_;
    bool composing_ = false;

    PolicyProvider policyDocumentProvider_;
    std::shared_ptr<HandoffAgentLaunching> launcher_;
    IntakeClock clock_;
    QString appliedDependenciesText_;
    QString appliedContractText_;
    std::optional<Context> context_;

    // Each begin and each discard draws the next value, so that a commit read for an earlier
    // request never lands on a later one.
    quint64 beginGeneration_ = 0;
    std::optional<QCoro::Task<>> beginning_;
    // Each launch and each discard draws the next value, so that an earlier launch's exit never
    // lands on a later draft.
    quint64 launchGeneration_ = 0;
    std::stop_source launchStop_;
};

} // namespace overbrow
