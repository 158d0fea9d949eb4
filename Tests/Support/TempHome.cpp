/*
 * Points the home and XDG variables at folders in a temporary directory on construction and puts
 * the earlier values back on destruction. Both tables and saved_ share one index, so their entries
 * must stay in the same order.
 */
#include "Support/TempHome.h"

#include <filesystem>
#include <string_view>

namespace testsupport {

namespace {
const char *const kVariables[kHomeVariables] = {"HOME",           "XDG_CONFIG_HOME",
                                                "XDG_DATA_HOME",  "XDG_STATE_HOME",
                                                "XDG_CACHE_HOME", "XDG_RUNTIME_DIR"};
const char *const kFolders[kHomeVariables] = {"",       ".config", ".local/share", ".local/state",
                                              ".cache", ".runtime"};
} // namespace

TempHome::TempHome() {
    for (int i = 0; i < kHomeVariables; ++i) {
        saved_[i] = qgetenv(kVariables[i]);
        // The empty name for HOME yields the temporary folder itself.
        const auto folder = dir_.path() / kFolders[i];
        std::filesystem::create_directories(folder);
        // The runtime folder must be private, or Qt refuses it.
        if (std::string_view(kVariables[i]) == "XDG_RUNTIME_DIR")
            std::filesystem::permissions(folder, std::filesystem::perms::owner_all);
        qputenv(kVariables[i], QByteArray::fromStdString(folder.string()));
    }
}

TempHome::~TempHome() {
    for (int i = 0; i < kHomeVariables; ++i) {
        // qgetenv gives an empty array for an unset variable, so empty is restored by unsetting.
        if (saved_[i].isEmpty())
            qunsetenv(kVariables[i]);
        else
            qputenv(kVariables[i], saved_[i]);
    }
}

} // namespace testsupport
