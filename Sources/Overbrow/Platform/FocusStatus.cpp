/*
 * Passes each question to the installed reader, or answers nullopt without one; the count rises
 * either way and is not reset by a new reader.
 */
#include "Overbrow/Platform/FocusStatus.h"

namespace overbrow::FocusStatus {

namespace {
std::function<std::optional<bool>()> &reader() {
    static std::function<std::optional<bool>()> r;
    return r;
}
int g_reads = 0;
} // namespace

std::optional<bool> isFocused() {
    ++g_reads;
    if (reader())
        return reader()();
    return std::nullopt;
}

void setReader(std::function<std::optional<bool>()> r) {
    reader() = std::move(r);
}

int readCount() {
    return g_reads;
}

} // namespace overbrow::FocusStatus
