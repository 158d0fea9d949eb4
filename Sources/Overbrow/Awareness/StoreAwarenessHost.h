#pragma once

// The awareness host as the notch store holds it. The store makes it on first use through
// the factory that `installAwarenessSeams` puts in place, and keeps it for the process's life.

#include "Overbrow/Stores/AppStore.h"

#include <memory>

namespace overbrow {

class AwarenessHost;

class StoreAwarenessHost : public NotchAwarenessHost {
public:
    explicit StoreAwarenessHost(std::shared_ptr<AwarenessHost> host) : host_(std::move(host)) {}
    void aimReturn(const MainRoute &route) override;
    const std::shared_ptr<AwarenessHost> &host() const { return host_; }

    // The store's host, made with the live wiring the first time it is asked for.
    static std::shared_ptr<AwarenessHost> of(AppStore &store);

private:
    std::shared_ptr<AwarenessHost> host_;
};

// Lets the notch store make its awareness host (`AwarenessHost::live` over the store), unless
// a factory is in place already. A program that links the host has it done at start; running
// it again changes nothing.
void installAwarenessSeams();

} // namespace overbrow
