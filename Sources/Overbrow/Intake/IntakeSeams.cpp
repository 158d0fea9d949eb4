/*
 * Keeps four replaceable functions as function-local statics and returns references to them, so a
 * store installs its own by plain assignment and later calls through the same accessor see it.
 * Each static is built on first use, so installing does not depend on the order in which other
 * globals are initialised.
 */
#include "Overbrow/Intake/IntakeSeams.h"

#include "Overbrow/Intake/HookFeed.h"
#include "Overbrow/Intake/HookSink.h"

namespace overbrow::IntakeSeams {

std::function<LocalPolicyInForce()> &localPolicy() {
    static std::function<LocalPolicyInForce()> loader = [] {
        return LocalPolicyInForce{tarnwick::PolicyDocument::starter(), std::nullopt};
    };
    return loader;
}

std::function<HookFeed &()> &notchFeed() {
    static std::function<HookFeed &()> feed = []() -> HookFeed & {
        // Built only when this default is called, and not deleted, so references to it stay valid
        // during shutdown.
        static HookFeed *fallback = new HookFeed(std::make_shared<HookSink>());
        return *fallback;
    };
    return feed;
}

std::function<ReceiptsMigrationReport(const std::filesystem::path &,
                                      std::chrono::system_clock::time_point)> &
receiptsMigration() {
    // Starts empty; calling it in that state throws, so test it first.
    static std::function<ReceiptsMigrationReport(const std::filesystem::path &,
                                                 std::chrono::system_clock::time_point)>
        migration;
    return migration;
}

std::function<LedgerChainAppend(const std::filesystem::path &)> &chainWriter() {
    static std::function<LedgerChainAppend(const std::filesystem::path &)> writer =
        [](const std::filesystem::path &directory) -> LedgerChainAppend {
        // The folder is captured by value because the returned function can outlive the argument.
        return [directory](const tarnwick::LedgerChainEntry &entry,
                           std::chrono::system_clock::time_point now) {
            return tarnwick::LedgerChainStore::append(entry, directory,
                                                      tarnwick::LedgerStoreLimits::standard, now);
        };
    };
    return writer;
}

} // namespace overbrow::IntakeSeams
