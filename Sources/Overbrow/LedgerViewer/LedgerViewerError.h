#pragma once

// Why a read from the companion tool's ledger viewer gave no records.

#include <QString>

#include <expected>

namespace overbrow {

enum class LedgerViewerError {
    unreachable, // no usable reply: no token, no valid or permitted URL, a transport failure
    denied,      // the viewer refused the caller
    notFound,    // the record does not exist
    unsupported, // the viewer does not know the method
    invalid,     // the reply or its result could not be read
    service,     // any other failure that the viewer reported
};

// What a failed read or write tells the user, and what to do about it.
struct LedgerFailureCopy {
    QString reason;
    QString hint;
    bool operator==(const LedgerFailureCopy &) const = default;
};

template <typename T> using LedgerResult = std::expected<T, LedgerViewerError>;

} // namespace overbrow
