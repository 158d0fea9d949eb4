#include "Overbrow/Stores/HandoffLauncher.h"

#include "Overbrow/Foundation/CommandRunner.h"
#include "Overbrow/Foundation/Text.h"

namespace overbrow {

namespace {

// Four bytes for each kept character at most, so that a cut in the middle of a character
// falls outside the characters kept.
constexpr qsizetype kTailBytes = 4 * ProcessHandoffLauncher::tailCharacters + 64;

} // namespace

ProcessHandoffLauncher::ProcessHandoffLauncher(QObject *parent) : QObject(parent) {}

std::expected<void, QString> ProcessHandoffLauncher::run(const HandoffLaunch::Command &command,
                                                         std::stop_token stop, ExitHandler onExit) {
    CommandRequest request;
    request.launch = HandoffLaunch::launchRequest(command);
    request.captureLimit = kTailBytes;
    request.keep = PipeBuffer::Keep::tail;
    request.stop = std::move(stop);
    auto started = CommandRunner::start(std::move(request));
    if (!started)
        return std::unexpected(started.error());
    started->then(this, [onExit = std::move(onExit)](const TarnwickCommandResult &result) {
        // Without a deadline a status is always known; a child reaped elsewhere has none.
        onExit(result.exitCode.value_or(-1), stderrTail(result.standardErrorBytes));
    });
    return {};
}

QString ProcessHandoffLauncher::stderrTail(const QByteArray &bytes) {
    const QString text = Text::fromUtf8Lossy(bytes);
    const QStringList characters = Text::graphemes(text);
    if (characters.size() <= tailCharacters)
        return text;
    return characters.mid(characters.size() - tailCharacters).join(QString());
}

} // namespace overbrow
