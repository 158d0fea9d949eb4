/*
 * Keeps one process-wide map, empty until setDictionary replaces it whole; each reader gets its
 * own copy.
 */
#include "Overbrow/Platform/ApplicationInfo.h"

namespace overbrow::ApplicationInfo {

namespace {
QVariantMap &stored() {
    static QVariantMap map;
    return map;
}
} // namespace

QVariantMap dictionary() {
    return stored();
}

void setDictionary(const QVariantMap &dictionary) {
    stored() = dictionary;
}

} // namespace overbrow::ApplicationInfo
