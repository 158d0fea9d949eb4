#include "Overbrow/Work/Glance/WorkUpdateCheck.h"

namespace overbrow {

namespace {

std::optional<QString> text(const tarnwick::JSONObject &object, std::string_view key) {
    const auto *value = object.find(key);
    if (value == nullptr)
        return std::nullopt;
    const auto *s = value->stringValue();
    if (s == nullptr)
        return std::nullopt;
    return QString::fromStdString(*s);
}

} // namespace

WorkUpdateSummary WorkUpdateCheck::summary(const tarnwick::JSONObject &result) {
    const QString installed = text(result, "installed").value_or(QStringLiteral("this version"));
    const auto target = text(result, "target");
    bool available = false;
    if (const auto *value = result.find("updateAvailable"))
        available = value->boolValue().value_or(false);
    // Release notes open in the browser, so only an address over https is kept.
    std::optional<QUrl> notes;
    if (const auto address = text(result, "notesUrl")) {
        // QUrl lower-cases the scheme it reads, so the written scheme is compared as text.
        const QUrl url(*address, QUrl::StrictMode);
        if (address->startsWith(QStringLiteral("https:")) && url.isValid() && !url.host().isEmpty())
            notes = url;
    }
    if (available && target)
        return {QStringLiteral("Tarnwick ") + *target + QStringLiteral(" is available. You have ") +
                    installed + QStringLiteral("."),
                notes};
    return {QStringLiteral("Tarnwick ") + installed + QStringLiteral(" is up to date."),
            std::nullopt};
}

} // namespace overbrow
