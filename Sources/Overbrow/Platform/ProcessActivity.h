#pragma once

#include <QString>

#include <functional>
#include <memory>

namespace overbrow {

// A declaration to the system that the app is doing user-initiated work and should not be
// idled meanwhile (idle sleep of the machine stays allowed). Holding the token keeps the
// activity; releasing it ends it.
class ProcessActivity {
public:
    class Token {
    public:
        virtual ~Token() = default;
    };

    virtual ~ProcessActivity() = default;
    // Never fails: where the system has no such facility, the token holds nothing.
    virtual std::unique_ptr<Token> begin(const QString &reason) = 0;

    // This machine's implementation.
    static std::shared_ptr<ProcessActivity> system();
};

} // namespace overbrow
