#include "Support/TempHome.h"

#include <filesystem>

namespace testsupport {

namespace {
const char* const kVariables[5] = {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME",
                                   "XDG_CACHE_HOME"};
const char* const kFolders[5] = {"", ".config", ".local/share", ".local/state", ".cache"};
} // namespace

TempHome::TempHome() {
    for (int i = 0; i < 5; ++i) {
        saved_[i] = qgetenv(kVariables[i]);
        const auto folder = dir_.path() / kFolders[i];
        std::filesystem::create_directories(folder);
        qputenv(kVariables[i], QByteArray::fromStdString(folder.string()));
    }
}

TempHome::~TempHome() {
    for (int i = 0; i < 5; ++i) {
        if (saved_[i].isEmpty())
            qunsetenv(kVariables[i]);
        else
            qputenv(kVariables[i], saved_[i]);
    }
}

} // namespace testsupport
