// overbrow-hook AGENT: the command an agent's hook runs. It reads the agent's hook payload on
// standard input, writes one frame to the application's hook socket and, for the events whose
// reply the agent waits for, prints the application's reply line on standard output.
//
// Whatever goes wrong on the application's side (no socket, nothing listening, the
// application quits, the wait runs out), the program prints nothing and exits 0, so that the
// agent goes on in its own way at once: asking its own question, stopping as it would.

#include "OverbrowHook/AgentProcess.h"
#include "OverbrowHook/HookRelay.h"

#include "TarnwickProtocol/Core/CanonicalJSON.h"
#include "TarnwickProtocol/Hooks/HookProtocol.h"
#include "TarnwickProtocol/Hooks/HookSocket.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <string>
#include <string_view>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;

// Past this much input the frame cannot fit the line whatever the payload's white space and
// escapes: reading stops keeping it.
constexpr std::size_t inputKeepBytes = 4 * tarnwick::hookLineCapBytes;
// How much longer than the application's own hold the program waits for a decision: the
// application closes the connection when its hold ends, this is only for one that stopped
// answering.
constexpr auto decisionGrace = 10s;
// The application answers a stop at once or closes the connection; this bounds the wait on
// one that stopped answering.
constexpr auto stopReplyWait = 10s;

void say(std::string_view text) {
    std::string line = "overbrow-hook: ";
    line += text;
    line += '\n';
    overbrowhook::writeAll(STDERR_FILENO, line);
}

// All of standard input; `whole` false when more came than is kept.
std::string readInput(bool &whole) {
    std::string input;
    whole = true;
    char buffer[65536];
    for (;;) {
        const ssize_t count = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            break;
        // The rest is still read, so that the agent's write of it does not fail.
        if (input.size() + static_cast<std::size_t>(count) > inputKeepBytes)
            whole = false;
        if (whole)
            input.append(buffer, static_cast<std::size_t>(count));
    }
    return input;
}

std::optional<std::chrono::milliseconds> replyWait(tarnwick::HookEventKind kind) {
    using tarnwick::HookEventKind;
    if (kind == HookEventKind::permissionRequest) {
        const double hold = tarnwick::resolveHookSinkWait(std::nullopt);
        return std::chrono::duration_cast<std::chrono::milliseconds>(
                   std::chrono::duration<double>(std::min(hold, 86400.0))) +
               decisionGrace;
    }
    if (kind == HookEventKind::stop || kind == HookEventKind::stopFailure)
        return stopReplyWait;
    return std::nullopt;
}

std::string tooLarge(std::size_t bytes) {
    return "the hook payload is too large for the hook socket (" + std::to_string(bytes) +
           " bytes in its frame, at most " + std::to_string(tarnwick::hookLineCapBytes) +
           "); nothing was sent";
}

} // namespace

int main(int argc, char **argv) {
    // A reader that went away is seen as a failed write, never as a signal.
    std::signal(SIGPIPE, SIG_IGN);
    if (argc != 2 || std::string_view(argv[1]).empty()) {
        say("usage: overbrow-hook AGENT  (the agent's hook payload on standard input)");
        return 1;
    }
    const std::string_view agent = argv[1];

    bool whole = true;
    const std::string input = readInput(whole);
    if (!whole) {
        say(tooLarge(inputKeepBytes));
        return 0;
    }
    auto payload = tarnwick::JSONValue::parseBytes(input);
    if (!payload || !payload->objectValue()) {
        say("the hook payload is not a JSON object; nothing was sent");
        return 0;
    }
    const tarnwick::JSONValue *name = (*payload)["hook_event_name"];
    const tarnwick::HookEventKind kind = name && name->stringValue()
                                             ? tarnwick::hookEventKindFromRaw(*name->stringValue())
                                             : tarnwick::HookEventKind::other;

    const overbrowhook::AgentProcess process = overbrowhook::findAgentProcess();
    const std::string frame = tarnwick::hookFrame(process.pid, process.tty, agent, *payload);
    if (frame.size() - 1 > tarnwick::hookLineCapBytes) {
        say(tooLarge(frame.size() - 1));
        return 0;
    }

    const auto result =
        overbrowhook::relayFrame(overbrowhook::socketPath(), frame, replyWait(kind));
    if (!result.message.empty())
        say(result.message);
    if (!result.reply.empty())
        overbrowhook::writeAll(STDOUT_FILENO, result.reply);
    return 0;
}
