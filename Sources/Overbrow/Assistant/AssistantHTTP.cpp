#include "Overbrow/Assistant/AssistantHTTP.h"

#include "Overbrow/Assistant/AssistantWire.h"

namespace overbrow {

bool AssistantHTTPResponse::contentTypeIsEventStream() const {
    const std::string_view head(body.constData(),
                                static_cast<std::size_t>(std::min<qsizetype>(body.size(), 64)));
    std::size_t start = 0;
    while (start < head.size()) {
        std::size_t end = head.find('\n', start);
        if (end == std::string_view::npos)
            end = head.size();
        if (end > start) {
            // Bytes that do not decode are neither blanks nor a marker, so they are read as
            // they stand.
            const std::string_view first =
                AssistantWire::trimmedHorizontal(head.substr(start, end - start));
            return first.starts_with("data:") || first.starts_with("event:");
        }
        start = end + 1;
    }
    return false;
}

} // namespace overbrow
