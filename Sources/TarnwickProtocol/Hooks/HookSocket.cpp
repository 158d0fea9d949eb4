/*
 * Works out where the hook socket lives, from folders the caller passes in, and how long a
 * permission request is held, the one value that may come from the environment.
 */
#include "TarnwickProtocol/Hooks/HookSocket.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string>

namespace tarnwick {

namespace {

constexpr std::string_view folderName = "TarnwickVantrel";

// The whole text as a decimal or hexadecimal ("0x…") floating-point number, independent of
// the locale; no white space anywhere, nothing after the number.
std::optional<double> parseWholeNumber(std::string_view text) {
    std::string_view rest = text;
    bool negative = false;
    if (!rest.empty() && (rest.front() == '+' || rest.front() == '-')) {
        negative = rest.front() == '-';
        rest.remove_prefix(1);
    }
    auto format = std::chars_format::general;
    // from_chars takes no "0x" in hex format, so the prefix is cut first. A bare "0x" stays
    // decimal and fails below, its "x" left unread.
    if (rest.size() > 2 && rest[0] == '0' && (rest[1] == 'x' || rest[1] == 'X')) {
        rest.remove_prefix(2);
        format = std::chars_format::hex;
    }
    // from_chars reads a minus itself: without this check "--5" would give 5 and "0x-5" would
    // pass.
    if (rest.empty() || rest.front() == '+' || rest.front() == '-')
        return std::nullopt;
    double value = 0;
    const auto [end, error] =
        std::from_chars(rest.data(), rest.data() + rest.size(), value, format);
    if (error != std::errc() || end != rest.data() + rest.size())
        return std::nullopt;
    return negative ? -value : value;
}

} // namespace

double resolveHookSinkWait(std::optional<double> explicitWait) {
    if (explicitWait && std::isfinite(*explicitWait) && *explicitWait > 0)
        return *explicitWait;
    if (const char *text = std::getenv(std::string(hookSinkWaitEnvKey).c_str())) {
        // from_chars also reads "inf" and "nan", so a parsed value still needs the finite test.
        if (const auto value = parseWholeNumber(text); value && std::isfinite(*value) && *value > 0)
            return *value;
    }
    return hookSinkDefaultWaitSeconds;
}

std::filesystem::path applicationFolder(std::string_view home,
                                        std::optional<std::string_view> dataHome) {
    // An empty or relative `dataHome` counts as absent.
    if (dataHome && dataHome->starts_with('/'))
        return std::filesystem::path(*dataHome) / folderName;
    return std::filesystem::path(home) / ".local/share" / folderName;
}

std::filesystem::path hookSocketPath(std::string_view home,
                                     std::optional<std::string_view> dataHome) {
    // With home "/home/u" and no `dataHome`:
    // /home/u/.local/share/TarnwickVantrel/agents/hook.sock.
    return applicationFolder(home, dataHome) / "agents" / "hook.sock";
}

} // namespace tarnwick
