/*
 * Turns an already loaded policy into display lines without touching the file itself; the error
 * comes last, so the first two lines keep their places whether or not there is one.
 */
#include "Overbrow/Desktop/TeamPolicyLabel.h"

#include "Overbrow/Design/DesktopWords.h"
namespace overbrow {

QStringList TeamPolicyLabel::lines(const LocalPolicyStore::Loaded &loaded) {
    QStringList lines;
    lines << (loaded.source == LocalPolicyStore::Source::file
                  ? DesktopWords::reword(u"Source: policy.json on this Mac.")
                  : QStringLiteral("Source: starter policy."));
    lines << QStringLiteral("Local policy.json or the starter policy. Not a team policy.");
    if (loaded.fileError && !loaded.fileError->empty())
        lines << QString::fromStdString(*loaded.fileError);
    return lines;
}

} // namespace overbrow
