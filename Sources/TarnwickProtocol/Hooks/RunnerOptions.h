#pragma once

// What the options of a test runner make it do besides running the project's own tests, read
// as the runner's option parser reads them. Only options known to select, shape or report the
// tests are harmless: one that loads a plugin, sets an import path, names a program or a
// toolchain, or that the tables do not know, runs a program; one that names a file writes it.

#include <span>
#include <string>
#include <vector>

namespace tarnwick::ActionClassifier {

struct RunnerEffects {
    bool runsProgram = false;
    bool leavesMac = false; // it sends something off the machine (a paste service)
    std::vector<std::string> writes;
    // Folders (or files in them) whose code it runs or imports: tests, settings, import paths.
    std::vector<std::string> runsCodeFrom;
};

// The arguments after "pytest" (or "python -m pytest").
RunnerEffects pytestEffects(std::span<const std::string> args);
// The arguments after "python -m unittest".
RunnerEffects unittestEffects(std::span<const std::string> args);
// The arguments after "go test".
RunnerEffects goTestEffects(std::span<const std::string> args);
// The arguments after "swift test".
RunnerEffects swiftTestEffects(std::span<const std::string> args);

} // namespace tarnwick::ActionClassifier
