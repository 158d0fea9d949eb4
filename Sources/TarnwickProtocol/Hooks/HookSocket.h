#pragma once

// What both ends of the hook socket agree on: where the socket lives, the longest line the
// server takes, and how long it holds a permission request. The application's socket server
// and the agents' hook program read these from here, so that the two never drift apart.

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string_view>

namespace tarnwick {

// The longest frame line, without its line feed, that the socket server reads whole; a longer
// one is cut off and rejected.
inline constexpr std::size_t hookLineCapBytes = 1048576;
// The most bytes of a Unix-domain socket path that the server binds.
inline constexpr std::size_t hookSocketPathMaxBytes = 104;
// Sets, in seconds, how long the socket server holds a permission request.
inline constexpr std::string_view hookSinkWaitEnvKey = "NOTCH_SINK_WAIT";
inline constexpr double hookSinkDefaultWaitSeconds = 300;

// The explicit wait when it is finite and above zero; else NOTCH_SINK_WAIT when its whole text
// is such a number (decimal or hexadecimal, no white space); else 300 seconds.
double resolveHookSinkWait(std::optional<double> explicitWait);

// The application folder: `dataHome`/TarnwickVantrel when `dataHome` is an absolute path
// (the value of XDG_DATA_HOME), else `home`/.local/share/TarnwickVantrel.
std::filesystem::path applicationFolder(std::string_view home,
                                        std::optional<std::string_view> dataHome);
// The application folder's "agents/hook.sock".
std::filesystem::path hookSocketPath(std::string_view home,
                                     std::optional<std::string_view> dataHome);

} // namespace tarnwick
