#pragma once

// Fills the places where the hook intake reaches the stores built above it: the notch store's
// hook feed, the local policy document, the receipts migration and the chain writer of a
// ledger folder. Runs once, before anything of the notch shell reads them: when a program that
// holds the notch store starts, and again, harmlessly, on the store's first use.

namespace overbrow {

void installStoreSeams();

} // namespace overbrow
