#include "Overbrow/Platform/ProcessActivity.h"

namespace overbrow {

namespace {

// Linux neither naps nor throttles a background app the way this activity guards against,
// so there is nothing to hold: the token is empty and machine sleep stays untouched.
class LinuxProcessActivity final : public ProcessActivity {
public:
    std::unique_ptr<Token> begin(const QString &) override { return std::make_unique<Token>(); }
};

} // namespace

std::shared_ptr<ProcessActivity> ProcessActivity::system() {
    static const auto activity = std::make_shared<LinuxProcessActivity>();
    return activity;
}

} // namespace overbrow
