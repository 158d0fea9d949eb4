#pragma once

// Event monitors in memory, for tests of what installs monitors: they keep every handler in
// installation order, record removals, and send a test's events to the monitors that ask for
// their kind, as the system does.

#include "Overbrow/Platform/EventMonitors.h"

#include <algorithm>
#include <vector>

namespace testsupport {

class FakeEventMonitors : public overbrow::EventMonitors {
public:
    struct Installed {
        Token token = 0;
        bool global = false;
        unsigned kinds = 0;
        GlobalHandler onGlobal;
        LocalHandler onLocal;
    };

    overbrow::GlobalMonitoring monitoring = overbrow::GlobalMonitoring::available;
    std::vector<Installed> installed;
    std::vector<Token> removed; // in the order of removal

    std::optional<Token> addGlobalMonitor(unsigned kinds, GlobalHandler handler) override {
        if (monitoring != overbrow::GlobalMonitoring::available)
            return std::nullopt;
        installed.push_back({next_, true, kinds, std::move(handler), {}});
        return next_++;
    }
    std::optional<Token> addLocalMonitor(unsigned kinds, LocalHandler handler) override {
        installed.push_back({next_, false, kinds, {}, std::move(handler)});
        return next_++;
    }
    void removeMonitor(Token token) override {
        const auto found = std::find_if(installed.begin(), installed.end(),
                                        [token](const Installed &m) { return m.token == token; });
        if (found == installed.end())
            return;
        installed.erase(found);
        removed.push_back(token);
    }
    overbrow::GlobalMonitoring globalMonitoring() override { return monitoring; }

    // Another application's event, to every global monitor of its kind.
    void sendGlobal(const overbrow::MonitoredEvent &event) {
        const std::vector<Installed> now = installed;
        for (const Installed &m : now)
            if (m.global && (m.kinds & event.kind))
                m.onGlobal(event);
    }
    // This application's event, through the local monitors of its kind until one swallows it;
    // true when one did.
    bool sendLocal(const overbrow::MonitoredEvent &event) {
        const std::vector<Installed> now = installed;
        for (const Installed &m : now)
            if (!m.global && (m.kinds & event.kind) && m.onLocal(event))
                return true;
        return false;
    }

private:
    Token next_ = 1;
};

} // namespace testsupport
