#pragma once

// The gate for actions suggested to the user (open a web page, reveal a file, keep a note,
// set a timer, send keystrokes, run a script): each is refused, only previewed, or kept. It
// never sends keystrokes or runs scripts, and opens nothing unless live opening is on. Notes
// and timers live in the value; nothing is written to disk.

#include "Overbrow/Intake/IntakeTypes.h"

#include <QUrl>

#include <functional>
#include <string>
#include <vector>

namespace overbrow {

struct SafeActions {
    struct Kind {
        enum class Case { openWeb, revealFile, note, timer, keys, scripts };
        Case kind = Case::note;
        QUrl url;         // openWeb
        std::string text; // revealFile: the path; note: the text
        IntakeTime date;  // timer

        static Kind openWeb(QUrl url) { return {Case::openWeb, std::move(url), {}, {}}; }
        static Kind revealFile(std::string path) {
            return {Case::revealFile, {}, std::move(path), {}};
        }
        static Kind note(std::string text) { return {Case::note, {}, std::move(text), {}}; }
        static Kind timer(IntakeTime date) { return {Case::timer, {}, {}, date}; }
        static Kind keys() { return {Case::keys, {}, {}, {}}; }
        static Kind scripts() { return {Case::scripts, {}, {}, {}}; }
        bool operator==(const Kind &) const = default;
    };

    struct Outcome {
        enum class Case { refused, preview, stored };
        Case kind = Case::stored;
        std::string text; // the refusal's reason or the preview

        static Outcome refused(std::string reason) { return {Case::refused, std::move(reason)}; }
        static Outcome preview(std::string text) { return {Case::preview, std::move(text)}; }
        static Outcome stored() { return {Case::stored, {}}; }
        bool operator==(const Outcome &) const = default;
    };

    bool allowLiveOpen = false;
    std::vector<std::string> notes;
    std::vector<IntakeTime> fireDates;

    Outcome perform(const Kind &kind, bool confirm);
    // Removes the most recent note, when there is one.
    void undo();

    // What opens a web address for real; tests replace it. Called only for http and https.
    static std::function<void(const QUrl &)> &liveOpener();

    bool operator==(const SafeActions &) const = default;
};

} // namespace overbrow
