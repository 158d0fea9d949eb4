// A child process for the receipts migration tests: runs the migration over the ledger folder
// given as its argument, so that a test can end it in the middle.

#include "Overbrow/Stores/ReceiptsMigration.h"

#include <chrono>

int main(int argc, char **argv) {
    if (argc != 2)
        return 2;
    const auto report =
        overbrow::ReceiptsMigration::migrateIfNeeded(argv[1], std::chrono::system_clock::now());
    return report.error ? 1 : 0;
}
