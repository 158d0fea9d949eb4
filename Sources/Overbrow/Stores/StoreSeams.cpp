/*
 * Connects the intake's hooks to the stores by assigning a callable to each IntakeSeams slot.
 * Installing only stores these callables; the policy is loaded, and the shared store and chain
 * writers are reached, when a slot is called.
 */
#include "Overbrow/Stores/StoreSeams.h"

#include "Overbrow/Intake/IntakeSeams.h"
#include "Overbrow/Stores/AppStore.h"
#include "Overbrow/Stores/LedgerChainWriter.h"
#include "Overbrow/Stores/LocalPolicyStore.h"
#include "Overbrow/Stores/ReceiptsMigration.h"

#include <memory>

namespace overbrow {

void installStoreSeams() {
    // The initialiser of a function-local static runs once, even when several threads arrive
    // together, so later calls leave the slots as they are.
    static const bool installed = [] {
        IntakeSeams::localPolicy() = [] {
            LocalPolicyStore::Loaded loaded = LocalPolicyStore::defaultStore().load();
            return LocalPolicyInForce{std::move(loaded.document), std::move(loaded.fileProblem)};
        };
        // The explicit return type keeps this a reference; a deduced one would drop it.
        IntakeSeams::notchFeed() = []() -> HookFeed & { return AppStore::shared().hookFeed(); };
        IntakeSeams::receiptsMigration() = &ReceiptsMigration::migrateIfNeeded;
        IntakeSeams::chainWriter() =
            [](const std::filesystem::path &directory) -> LedgerChainAppend {
            // The returned closure shares ownership of the writer, which therefore lives as long
            // as any copy of the closure, and all copies append through the same one.
            auto writer = std::make_shared<LedgerChainWriter>(
                directory, tarnwick::LedgerStoreLimits::standard);
            return [writer](const tarnwick::LedgerChainEntry &entry,
                            std::chrono::system_clock::time_point now) {
                return writer->append(entry, now);
            };
        };
        return true;
    }();
    (void)installed;
}

} // namespace overbrow
