#pragma once

// One dictation at a time through Hex: reach Hex (opening it hidden when it does not answer),
// check that it may record, record until the user stops, and hand back the words. Every step
// that returns from a command compares the attempt it started with against the current one,
// so a cancel or a newer start turns whatever an older attempt still delivers into nothing.
// Lives on the GUI thread.

#include "Overbrow/Work/Sheets/Hex.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>

#include <chrono>
#include <functional>
#include <optional>

namespace overbrow {

class WorkDictation : public QObject {
    Q_OBJECT
public:
    class Phase {
    public:
        enum class Kind { failed, idle, starting, recording, transcribing };
        static Phase failed(QString text) { return Phase(Kind::failed, std::move(text)); }
        static Phase idle() { return Phase(Kind::idle); }
        static Phase starting() { return Phase(Kind::starting); }
        static Phase recording() { return Phase(Kind::recording); }
        static Phase transcribing() { return Phase(Kind::transcribing); }
        Kind kind() const { return kind_; }
        const QString &text() const { return text_; }
        bool operator==(const Phase &) const = default;

    private:
        explicit Phase(Kind kind, QString text = {}) : kind_(kind), text_(std::move(text)) {}
        Kind kind_;
        QString text_;
    };

    using Executable = std::function<std::optional<QString>()>;

    explicit WorkDictation(Hex::Runner run = Hex::run, Executable executable = &Hex::toolPath,
                           Hex::Launcher open = Hex::openInBackground, QObject *parent = nullptr);

    const Phase &phase() const { return phase_; }
    int attempt() const { return attempt_; }
    // The tool as found now.
    std::optional<QString> executable() const { return executable_(); }
    // The wait between status polls after Hex was opened (half a second); tests shorten it.
    void setPollInterval(std::chrono::milliseconds interval) { pollInterval_ = interval; }

    // One whole dictation; `deliver` receives the words once the phase is back to idle.
    QCoro::Task<> start(std::function<void(const QString &)> deliver);
    // Ends the recording so that Hex writes the words down.
    QCoro::Task<> stop();
    // Abandons whatever is under way, or clears a shown failure.
    QCoro::Task<> cancel();

    // The failure text of a recording that failed with Hex's standard error.
    static QString explanation(const QString &error, bool stillRunning);
    // The field's text with the words added after one space.
    static QString appending(const QString &words, const QString &existing);

signals:
    void phaseChanged();

private:
    void setPhase(const Phase &phase);
    static QCoro::Task<> runStart(QPointer<WorkDictation> self, int token, QString tool,
                                  Hex::Runner run, Hex::Launcher open,
                                  std::chrono::milliseconds poll,
                                  std::function<void(const QString &)> deliver);
    static QCoro::Task<> runIgnoring(Hex::Runner run, QString tool, QStringList arguments);

    Phase phase_ = Phase::idle();
    Hex::Runner run_;
    Executable executable_;
    Hex::Launcher open_;
    int attempt_ = 0;
    std::chrono::milliseconds pollInterval_{500};
};

} // namespace overbrow
