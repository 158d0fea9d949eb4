#pragma once

// The application's information dictionary: the usage texts that gate protected reads
// (calendars, reminders, Focus). This platform's executables carry no such dictionary, so the
// one answered is empty unless a test puts one in place.

#include <QVariantMap>

namespace overbrow::ApplicationInfo {

QVariantMap dictionary();
// Replaces the dictionary for everything that asks afterwards (tests).
void setDictionary(const QVariantMap &dictionary);

} // namespace overbrow::ApplicationInfo
