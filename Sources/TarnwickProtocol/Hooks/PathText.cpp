#include "TarnwickProtocol/Hooks/PathText.h"

#include <vector>

namespace tarnwick::path {

CollapsedPath collapse(std::string_view path) {
    const bool absolute = path.starts_with("/");
    std::vector<std::string_view> kept;
    std::size_t climbs = 0;
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t end = path.find('/', start);
        if (end == std::string_view::npos) {
            end = path.size();
        }
        const std::string_view piece = path.substr(start, end - start);
        if (piece.empty() || piece == ".") {
            // nothing
        } else if (piece == "..") {
            if (!kept.empty()) {
                kept.pop_back();
            } else if (!absolute) {
                ++climbs;
            }
        } else {
            kept.push_back(piece);
        }
        start = end + 1;
    }
    CollapsedPath result;
    result.climbsAbove = climbs > 0;
    if (absolute) {
        result.text.push_back('/');
    }
    for (std::size_t i = 0; i < kept.size(); ++i) {
        if (i) {
            result.text += '/';
        }
        result.text += kept[i];
    }
    return result;
}

bool isInsideGitFolder(std::string_view path) {
    const std::string collapsed = collapse(path).text;
    std::size_t start = 0;
    while (start <= collapsed.size()) {
        std::size_t end = collapsed.find('/', start);
        if (end == std::string::npos) {
            end = collapsed.size();
        }
        const std::string_view piece = std::string_view(collapsed).substr(start, end - start);
        if (piece.size() == 4 && piece[0] == '.' && (piece[1] | 0x20) == 'g' &&
            (piece[2] | 0x20) == 'i' && (piece[3] | 0x20) == 't') {
            return true;
        }
        start = end + 1;
    }
    return false;
}

} // namespace tarnwick::path
