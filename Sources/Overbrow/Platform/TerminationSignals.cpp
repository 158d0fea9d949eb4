#include "Overbrow/Platform/TerminationSignals.h"

#include <csignal>

namespace overbrow {

TerminationSignals::TerminationSignals(QObject *parent) : QObject(parent) {
    for (const int number : {SIGTERM, SIGINT, SIGHUP}) {
        auto source = std::make_unique<SignalSource>(
            number, [this, number] { emit terminationRequested(number); });
        if (!source->isActive()) {
            sources_.clear();
            return;
        }
        sources_.push_back(std::move(source));
    }
}

// The sources go before the object does, so that no arrival reaches a half-destroyed one; the
// last listener of a signal gives it back its earlier disposition.
TerminationSignals::~TerminationSignals() = default;

} // namespace overbrow
