#pragma once

// How the application tests print the values they compare, so that a failing EXPECT_EQ shows
// what differed instead of the bytes of the objects. Every application test sees these
// declarations through the test support's precompiled header, so that each value type prints
// the same way in every test (a printer seen by only some would differ between them).

#include "Overbrow/Agents/TarnwickAgentService.h"
#include "Overbrow/Agents/TarnwickAgents.h"
#include "Overbrow/Agents/TarnwickAlertPolicy.h"
#include "Overbrow/Design/DemoData.h"
#include "Overbrow/Design/HeldItem.h"
#include "Overbrow/Design/NotchChrome.h"
#include "Overbrow/Work/WorkBoard.h"
#include "Overbrow/Work/WorkColor.h"
#include "Overbrow/Work/WorkMessage.h"
#include "Overbrow/Work/WorkMessagesModel.h"
#include "Overbrow/Work/WorkRoute.h"
#include "Overbrow/Workspace/TarnwickActions.h"
#include "Overbrow/Workspace/TarnwickDeviceMirror.h"
#include "Overbrow/Workspace/TarnwickDeviceSessions.h"
#include "Overbrow/Workspace/TarnwickHarnessID.h"
#include "Overbrow/Workspace/TarnwickViewerClient.h"
#include "TarnwickProtocol/Core/CanonicalJSON.h"

#include <QByteArray>
#include <QChar>
#include <QColor>
#include <QDateTime>
#include <QImage>
#include <QSize>
#include <QSizeF>
#include <QString>
#include <QUrl>

#include <gtest/gtest.h>

#include <ostream>
#include <string_view>
#include <type_traits>
#include <utility>

// Qt's value types: found through their own (the global) namespace.
void PrintTo(const QString &value, std::ostream *os);
void PrintTo(const QByteArray &value, std::ostream *os);
void PrintTo(QChar value, std::ostream *os);
void PrintTo(const QUrl &value, std::ostream *os);
void PrintTo(const QDateTime &value, std::ostream *os);
void PrintTo(const QColor &value, std::ostream *os);
void PrintTo(const QSize &value, std::ostream *os);
void PrintTo(const QSizeF &value, std::ostream *os);
void PrintTo(const QImage &value, std::ostream *os);

namespace testsupport {

// The spelling of one enumerator as the compiler names it in a template argument:
// "ns::Type::name", or "(ns::Type)7" for a value that no enumerator has.
template <auto V> constexpr std::string_view enumeratorSpelling() {
    constexpr std::string_view f = __PRETTY_FUNCTION__;
    constexpr auto start = f.find("V = ") + 4;
    return f.substr(start, f.find_first_of(";]", start) - start);
}

template <typename E, std::size_t... I>
std::string_view enumeratorName(E value, std::index_sequence<I...>) {
    std::string_view name;
    const auto raw = static_cast<long long>(std::to_underlying(value));
    ((raw == static_cast<long long>(I) ? (name = enumeratorSpelling<static_cast<E>(I)>(), true)
                                       : false) ||
     ...);
    return name.starts_with('(') ? std::string_view() : name;
}

// A scoped enumeration by its enumerator's name (values 0 to 63), else as its type and number.
template <typename E> void printEnumerator(E value, std::ostream *os) {
    const std::string_view name = enumeratorName(value, std::make_index_sequence<64>());
    if (!name.empty())
        *os << name;
    else
        *os << ::testing::internal::GetTypeName<E>() << '('
            << static_cast<long long>(std::to_underlying(value)) << ')';
}

// Writes "Type{name: value, ...}", each value printed as the tests print it.
class Fields {
public:
    Fields(std::ostream *os, const char *type) : os_(os) { *os_ << type << '{'; }
    ~Fields() { *os_ << '}'; }
    Fields(const Fields &) = delete;
    Fields &operator=(const Fields &) = delete;

    template <typename T> Fields &operator()(const char *name, const T &value) {
        *os_ << (first_ ? "" : ", ") << name << ": " << ::testing::PrintToString(value);
        first_ = false;
        return *this;
    }

private:
    std::ostream *os_;
    bool first_ = true;
};

} // namespace testsupport

namespace overbrow {

// Every scoped enumeration of the application, nested ones included. Argument-dependent
// lookup searches only a type's innermost namespace, so the namespaces inside this one that
// hold enumerations name this printer again below.
template <typename E>
requires std::is_scoped_enum_v<E>
void PrintTo(const E &value, std::ostream *os) {
    testsupport::printEnumerator(value, os);
}

void PrintTo(TarnwickHarnessID value, std::ostream *os);
void PrintTo(const WorkRoute &value, std::ostream *os);
void PrintTo(const WorkPhase &value, std::ostream *os);
void PrintTo(const WorkAgentRow &value, std::ostream *os);
void PrintTo(const WorkDynamicColor &value, std::ostream *os);
void PrintTo(const WorkMessage &value, std::ostream *os);
void PrintTo(const WorkMessage::Author &value, std::ostream *os);
void PrintTo(const WorkMessage::Reference &value, std::ostream *os);
void PrintTo(const WorkMessagePage &value, std::ostream *os);
void PrintTo(const WorkMessagesModel::State &value, std::ostream *os);
void PrintTo(const TarnwickObservedSession &value, std::ostream *os);
void PrintTo(const TarnwickViewerError &value, std::ostream *os);
void PrintTo(const TarnwickAgentService::HarnessStatus &value, std::ostream *os);
void PrintTo(const TarnwickAgentCommand &value, std::ostream *os);
void PrintTo(const TarnwickHarnessFact &value, std::ostream *os);
void PrintTo(const TarnwickConnectOutcome &value, std::ostream *os);
void PrintTo(const TarnwickUpOutcome &value, std::ostream *os);
void PrintTo(const TarnwickAgentRoster::Session &value, std::ostream *os);
void PrintTo(const DemoHookEvent &value, std::ostream *os);
void PrintTo(const DemoAgentSession &value, std::ostream *os);
void PrintTo(const DemoLedgerEntry &value, std::ostream *os);
void PrintTo(const HeldItem &value, std::ostream *os);

namespace TarnwickActions {
using overbrow::PrintTo;
void PrintTo(const ActionError &value, std::ostream *os);
} // namespace TarnwickActions

namespace TarnwickDeviceMirror {
using overbrow::PrintTo;
void PrintTo(const Call &value, std::ostream *os);
void PrintTo(const State &value, std::ostream *os);
void PrintTo(const State::Sent &value, std::ostream *os);
} // namespace TarnwickDeviceMirror

namespace TarnwickAlertPolicy {
using overbrow::PrintTo;
void PrintTo(const AgentSnap &value, std::ostream *os);
void PrintTo(const AgentChanges &value, std::ostream *os);
} // namespace TarnwickAlertPolicy

namespace NotchChrome {
using overbrow::PrintTo;
void PrintTo(const Shadow &value, std::ostream *os);
} // namespace NotchChrome

namespace Look {
using overbrow::PrintTo;
} // namespace Look

namespace TarnwickAgents {
using overbrow::PrintTo;
} // namespace TarnwickAgents

} // namespace overbrow

namespace tarnwick {
// In its canonical text.
void PrintTo(const JSONValue &value, std::ostream *os);
} // namespace tarnwick
