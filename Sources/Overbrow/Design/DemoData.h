#pragma once

// The fixed demonstration content that the notch shell's tabs show when the user picks DEMO
// instead of LIVE. It is data to look at: nothing here is run, parsed for instructions or fed
// to the policy.

#include "Overbrow/Design/HeldItem.h"

#include <QDateTime>
#include <QHashFunctions>
#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <optional>

namespace overbrow {

// The decision shown for a demonstration hook event.
enum class DecisionState { allowed, denied, pending, none };
// "allowed", "denied", "pending", "none".
QString rawValue(DecisionState state);
// The raw values only: a label such as "awaiting (unwired)" gives none.
std::optional<DecisionState> decisionStateFromRawValue(QStringView raw);
// "allowed", "denied", "awaiting (unwired)", "—".
QString label(DecisionState state);

struct DemoHookEvent {
    qint64 id = 0;
    QString stamp; // a time offset such as "T+0:31"
    QString name;  // the hook event's name
    std::optional<QString> tool;
    QString summary; // the event's payload as compact JSON text, members in their given order
    DecisionState decision = DecisionState::none;
    bool operator==(const DemoHookEvent &) const = default;
};
size_t qHash(const DemoHookEvent &event, size_t seed = 0);

struct DemoAgentSession {
    QString id;
    QString agent; // a harness identifier
    QString label;
    bool isRunning = false;
    bool hasPendingRequest = false;
    bool operator==(const DemoAgentSession &) const = default;
};
size_t qHash(const DemoAgentSession &session, size_t seed = 0);

enum class DemoPolicyAction { allow, ask, deny };
// The raw value and the label are the same word: "allow", "ask", "deny".
QString rawValue(DemoPolicyAction action);
QString label(DemoPolicyAction action);
std::optional<DemoPolicyAction> demoPolicyActionFromRawValue(QStringView raw);

struct DemoPolicyRule {
    QString pattern; // a plain-language description of the actions it covers
    DemoPolicyAction action = DemoPolicyAction::ask;
    const QString &id() const { return pattern; }
    bool operator==(const DemoPolicyRule &) const = default;
};
size_t qHash(const DemoPolicyRule &rule, size_t seed = 0);

struct DemoPolicy {
    QList<DemoPolicyRule> rules;
    QStringList protectedPaths; // path patterns ending in "/**"
    bool operator==(const DemoPolicy &) const = default;
};

// A handoff packet shown only as its armoured text; it carries no signature.
struct DemoHandoffPacket {
    QString nonce;
    QString armor;
    bool operator==(const DemoHandoffPacket &) const = default;
};

// One entry of the demonstration ledger, a short chain of its own: each hash covers the
// previous hash, the index and the summary (not the stamp).
struct DemoLedgerEntry {
    qint64 index = 0;
    QString stamp;
    QString summary;
    QString prevHash;
    QString hash; // 16 lower-case hexadecimal digits
    bool operator==(const DemoLedgerEntry &) const = default;
};
size_t qHash(const DemoLedgerEntry &entry, size_t seed = 0);

namespace DemoData {

// The five hook events, oldest first.
const QList<DemoHookEvent> &events();
// The first event waiting for a decision, else the first event.
DemoHookEvent peekEvent();
DemoHookEvent peekEvent(const QList<DemoHookEvent> &events);
const QList<DemoAgentSession> &agentSessions();
const DemoPolicy &policy();
const DemoHandoffPacket &handoffPacket();
// The six held items, their timestamps counted back from now (or the moment given). The list
// keeps its fixed order, which is not the order of the timestamps.
QList<HeldItem> heldItems();
QList<HeldItem> heldItems(const QDateTime &now);

// "0000000000000000".
const QString &genesisPrevHash();
// The first 8 bytes of the SHA-256 of prevHash + "|" + index + "|" + summary (UTF-8), in
// lower-case hexadecimal.
QString chainHash(const QString &prevHash, qint64 index, const QString &summary);
QList<DemoLedgerEntry> buildLedger();
// buildLedger(), built once.
const QList<DemoLedgerEntry> &ledger();
// Whether every entry links to the one before (the first to the genesis value) and carries
// the hash of its own previous hash, index and summary. The empty list holds.
bool verifyChain(const QList<DemoLedgerEntry> &entries);

} // namespace DemoData

} // namespace overbrow
