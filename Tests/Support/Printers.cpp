/*
 * Turns compared values into the text that GoogleTest shows when an expectation fails. Most
 * records go through a temporary Fields, which hands each member to PrintToString; that finds the
 * overload for the member's own type, so nested records print themselves in turn. Text in QString
 * and QByteArray ends in printQuoted, where control characters become visible. Each overload
 * stands in the namespace of its type, because GoogleTest finds it by argument-dependent lookup.
 */
#include "Support/Printers.h"

#include <QStringList>

using testsupport::Fields;

namespace {
// Quoted, with quotes, backslashes and control characters escaped and everything else as it
// reads (UTF-8 text shows as text).
void printQuoted(const QByteArray &bytes, std::ostream *os) {
    *os << '"';
    for (const char c : bytes) {
        // Where char is signed, the bytes of UTF-8 text from 0x80 up are negative and would pass
        // the test for control characters below; the unsigned copy keeps them out of it.
        const auto byte = static_cast<unsigned char>(c);
        switch (c) {
        case '"':
            *os << "\\\"";
            break;
        case '\\':
            *os << "\\\\";
            break;
        case '\n':
            *os << "\\n";
            break;
        case '\t':
            *os << "\\t";
            break;
        case '\r':
            *os << "\\r";
            break;
        default:
            // Two hex digits, high half first: 0x1b gives digits[1] and digits[11], so it prints
            // as \x1B. 0x7f is the one control character above the printable ASCII range.
            if (byte < 0x20 || byte == 0x7f) {
                static const char digits[] = "0123456789ABCDEF";
                *os << "\\x" << digits[byte >> 4] << digits[byte & 15];
            } else {
                *os << c;
            }
        }
    }
    *os << '"';
}
} // namespace

// Without a type name, unlike the other Qt types here. A null string and an empty one both print
// as "", and QString compares them equal too.
void PrintTo(const QString &value, std::ostream *os) {
    printQuoted(value.toUtf8(), os);
}

// The type name tells these bytes from a QString of the same content. Bytes that are not valid
// UTF-8 go out unchanged from 0x80 up.
void PrintTo(const QByteArray &value, std::ostream *os) {
    *os << "QByteArray ";
    printQuoted(value, os);
}

// The UTF-16 code unit in at least four hex digits, then the character itself: 'A' is 0x41 and
// prints as QChar U+0041 "A".
void PrintTo(QChar value, std::ostream *os) {
    *os << "QChar U+"
        << QString::number(value.unicode(), 16).toUpper().rightJustified(4, '0').toStdString()
        << ' ';
    PrintTo(QString(value), os);
}

// QUrl's default formatting decodes most percent escapes, so a %20 in a path shows as a space.
void PrintTo(const QUrl &value, std::ostream *os) {
    *os << "QUrl ";
    PrintTo(value.toString(), os);
}

// Milliseconds are kept so that two times within one second print differently. A UTC time ends in
// Z, while a local time carries no offset.
void PrintTo(const QDateTime &value, std::ostream *os) {
    if (!value.isValid()) {
        *os << "QDateTime(invalid)";
        return;
    }
    *os << "QDateTime " << value.toString(Qt::ISODateWithMs).toStdString();
}

// Alpha comes first, so colours that differ only in opacity differ in print: red at alpha 128 is
// #80ff0000. An invalid colour is named apart because its components would read as black.
void PrintTo(const QColor &value, std::ostream *os) {
    if (!value.isValid()) {
        *os << "QColor(invalid)";
        return;
    }
    *os << "QColor " << value.name(QColor::HexArgb).toStdString();
}

void PrintTo(const QSize &value, std::ostream *os) {
    *os << "QSize(" << value.width() << " x " << value.height() << ')';
}

// At a stream's default precision of six significant digits, 100.00001 and 100 both print as 100.
void PrintTo(const QSizeF &value, std::ostream *os) {
    *os << "QSizeF(" << value.width() << " x " << value.height() << ')';
}

// The pixels are not printed. Copies share a cache key until one is changed, but images made
// separately can hold equal pixels under different keys, so differing keys alone do not mean that
// the images are unequal.
void PrintTo(const QImage &value, std::ostream *os) {
    if (value.isNull()) {
        *os << "QImage(null)";
        return;
    }
    *os << "QImage(" << value.width() << " x " << value.height() << ", format " << value.format()
        << ", key " << value.cacheKey() << ')';
}

namespace overbrow {

void PrintTo(TarnwickHarnessID value, std::ostream *os) {
    *os << "TarnwickHarnessID(" << value.rawValue().toStdString() << ')';
}

void PrintTo(const WorkRoute &value, std::ostream *os) {
    // Writes "WorkRoute{", then "kind: " and its value, then ", thread: " and its value. The
    // temporary lives until the semicolon, and its destructor adds the closing brace.
    Fields(os, "WorkRoute")("kind", value.kind())("thread", value.threadID());
}

void PrintTo(const WorkPhase &value, std::ostream *os) {
    Fields(os, "WorkPhase")("kind", value.kind)("message", value.message);
}

// A member added to a record has to be added to its printer as well, or two values that differ
// only there print alike.
void PrintTo(const WorkAgentRow &value, std::ostream *os) {
    Fields(os, "WorkAgentRow")("id", value.id)("title", value.title)("status", value.status)(
        "working", value.working);
}

// Prints light() alone, without leading zeros: 0x00ff00 shows as 0xff00. Values that differ in
// anything else look the same.
void PrintTo(const WorkDynamicColor &value, std::ostream *os) {
    *os << "WorkDynamicColor(light 0x" << QString::number(value.light(), 16).toStdString() << ')';
}

void PrintTo(const WorkMessage &value, std::ostream *os) {
    Fields(os, "WorkMessage")("id", value.id)("workspaceId", value.workspaceId)(
        "createdAt", value.createdAt)("author", value.author)("text", value.text)("references",
                                                                                  value.references);
}

void PrintTo(const WorkMessage::Author &value, std::ostream *os) {
    Fields(os, "Author")("actorId", value.actorId)("actorType", value.actorType)("name",
                                                                                 value.name);
}

void PrintTo(const WorkMessage::Reference &value, std::ostream *os) {
    Fields(os, "Reference")("kind", value.kind)("id", value.id)("title", value.title);
}

void PrintTo(const WorkMessagePage &value, std::ostream *os) {
    Fields(os, "WorkMessagePage")("workspaceId", value.workspaceId)("items", value.items)(
        "total", value.total)("olderExist", value.olderExist);
}

// The kind does not choose what is printed: page and reason show in each state. The label is the
// bare type name, which TarnwickDeviceMirror's State shares, so the fields tell the two apart.
void PrintTo(const WorkMessagesModel::State &value, std::ostream *os) {
    Fields(os, "State")("kind", value.kind)("page", value.page)("reason", value.reason);
}

void PrintTo(const TarnwickObservedSession &value, std::ostream *os) {
    Fields(os, "TarnwickObservedSession")("id", value.id)("harness", value.harness)(
        "title", value.title)("activityAt", value.activityAt)("kind", value.kind)("directory",
                                                                                  value.directory);
}

void PrintTo(const TarnwickViewerError &value, std::ostream *os) {
    Fields(os, "TarnwickViewerError")("kind", value.kind())("message", value.message());
}

void PrintTo(const TarnwickAgentService::HarnessStatus &value, std::ostream *os) {
    Fields(os, "HarnessStatus")("kind", value.kind)("message", value.message);
}

void PrintTo(const TarnwickAgentCommand &value, std::ostream *os) {
    Fields(os, "TarnwickAgentCommand")("executableName", value.executableName)("arguments",
                                                                               value.arguments);
}

void PrintTo(const TarnwickHarnessFact &value, std::ostream *os) {
    Fields(os, "TarnwickHarnessFact")("harness", value.harness)("installed", value.installed)(
        "connect", value.connect);
}

void PrintTo(const TarnwickConnectOutcome &value, std::ostream *os) {
    Fields(os, "TarnwickConnectOutcome")("kind", value.kind)("message", value.message);
}

void PrintTo(const TarnwickUpOutcome &value, std::ostream *os) {
    Fields(os, "TarnwickUpOutcome")("kind", value.kind)("viewerURL",
                                                        value.viewerURL)("message", value.message);
}

void PrintTo(const TarnwickAgentRoster::Session &value, std::ostream *os) {
    Fields(os, "Session")("name", value.name)("harness", value.harness)("state", value.state);
}

void PrintTo(const DemoHookEvent &value, std::ostream *os) {
    Fields(os, "DemoHookEvent")("id", value.id)("stamp", value.stamp)("name", value.name)(
        "tool", value.tool)("summary", value.summary)("decision", value.decision);
}

void PrintTo(const DemoAgentSession &value, std::ostream *os) {
    Fields(os, "DemoAgentSession")("id", value.id)("agent", value.agent)("label", value.label)(
        "isRunning", value.isRunning)("hasPendingRequest", value.hasPendingRequest);
}

void PrintTo(const DemoLedgerEntry &value, std::ostream *os) {
    Fields(os, "DemoLedgerEntry")("index", value.index)("stamp", value.stamp)(
        "summary", value.summary)("prevHash", value.prevHash)("hash", value.hash);
}

void PrintTo(const HeldItem &value, std::ostream *os) {
    Fields(os, "HeldItem")("id", value.id)("kind", value.kind)("title", value.title)(
        "subtitle", value.subtitle)("timestamp", value.timestamp)("source", value.source)(
        "revealPath", value.revealPath);
}

namespace TarnwickActions {
// Has to be defined in the namespace where the header declares it: a definition in overbrow would
// be another function, and the declared one would fail to link.
void PrintTo(const ActionError &value, std::ostream *os) {
    Fields(os, "ActionError")("kind", value.kind())("message", value.message());
}
} // namespace TarnwickActions

namespace TarnwickDeviceMirror {
void PrintTo(const Call &value, std::ostream *os) {
    Fields(os, "Call")("kind", value.kind)("harness", value.harness)(
        "externalKey", value.externalKey)("title", value.title)("state", value.state);
}

void PrintTo(const State &value, std::ostream *os) {
    // A QMap iterates its values only: the keys are printed beside them here.
    std::vector<std::pair<QString, State::Sent>> sent;
    // The map's key order carries over, so equal maps print alike whatever the order of insertion.
    // GoogleTest shows each pair as (key, Sent{...}) and cuts a long vector short after 32
    // elements.
    for (auto it = value.sent.cbegin(); it != value.sent.cend(); ++it)
        sent.emplace_back(it.key(), it.value());
    Fields(os, "State")("workspaceId", value.workspaceId)("needsEnsure", value.needsEnsure)(
        "confirmedWorkspaceId", value.confirmedWorkspaceId)("writesStopped", value.writesStopped)(
        "sent", sent)("mirrorError", value.mirrorError);
}

// Called for the second half of each pair that State's printer collects; the header's declaration
// lets it be defined after that use.
void PrintTo(const State::Sent &value, std::ostream *os) {
    Fields(os, "Sent")("harness", value.harness)("title", value.title)("wire", value.wire)(
        "at", value.at)("exited", value.exited);
}
} // namespace TarnwickDeviceMirror

namespace TarnwickAlertPolicy {
void PrintTo(const AgentSnap &value, std::ostream *os) {
    Fields(os, "AgentSnap")("name", value.name)("state", value.state);
}

void PrintTo(const AgentChanges &value, std::ostream *os) {
    Fields(os, "AgentChanges")("finished", value.finished)("interrupted", value.interrupted);
}
} // namespace TarnwickAlertPolicy

namespace NotchChrome {
void PrintTo(const Shadow &value, std::ostream *os) {
    Fields(os, "Shadow")("opacity", value.opacity)("radius", value.radius)("x", value.x)("y",
                                                                                         value.y);
}
} // namespace NotchChrome

} // namespace overbrow

namespace tarnwick {
// Streams the canonical text as it is, without printQuoted, so any escapes in it are those of the
// JSON text.
void PrintTo(const JSONValue &value, std::ostream *os) {
    *os << "JSONValue " << value.canonical();
}
} // namespace tarnwick
