#pragma once

// Registers the Geist and Geist Mono font files that are compiled into the application, once
// per process, so that the font tokens can ask for their faces.

#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <mutex>
#include <optional>

namespace overbrow {

class FontRegistration {
public:
    struct PostScript {
        static constexpr const char *geistRegular = "Geist-Regular";
        static constexpr const char *geistMedium = "Geist-Medium";
        static constexpr const char *geistSemiBold = "Geist-SemiBold";
        static constexpr const char *geistMonoRegular = "GeistMono-Regular";
        static constexpr const char *geistMonoMedium = "GeistMono-Medium";

        // The files that carry the five faces, in the order in which they are registered.
        static constexpr std::array<const char *, 5> fontFiles{
            "Geist-Regular.ttf", "Geist-Medium.ttf", "Geist-SemiBold.ttf", "GeistMono-Regular.ttf",
            "GeistMono-Medium.ttf"};
    };

    // The one registration of the process.
    static FontRegistration &shared();

    // A registration over other candidate folders, for tests; `candidates` is asked once, on
    // the attempt.
    explicit FontRegistration(std::function<QStringList()> candidates);

    // Makes the one registration attempt if it has not been made, and returns didRegister().
    // Fonts can only be registered once the application object exists: a call before that
    // returns false and leaves the attempt for a later call.
    bool registerIfNeeded();
    // The attempt registered at least one font file.
    bool didRegister() const;

    // The compiled-in resource folder of the application (":/Overbrow").
    static QString resourceFolder();
    // The folders to search, in order: "Fonts" inside the given resource folder. The fonts
    // come only from the compiled-in resources, never from a folder of the source tree.
    static QStringList fontDirectoryCandidates(const std::optional<QString> &resourceFolder);
    // Registers, for this process, every one of the five files found in the first folder that
    // exists and yields at least one registration; true when one did.
    static bool registerFirstAvailable(const QStringList &folders);
    // Registers one font file for this process and returns its id, -1 when it is no font. A
    // file compiled in without compression is handed over where it lies in the program's
    // memory: no copy of it is read, kept or read again when a face is loaded.
    static int addFont(const QString &path);

private:
    std::function<QStringList()> candidates_;
    mutable std::mutex lock_;
    bool didRegister_ = false;
    bool attempted_ = false;
};

} // namespace overbrow
