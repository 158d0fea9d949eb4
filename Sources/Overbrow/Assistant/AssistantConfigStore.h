#pragma once

// Each provider's model id and base URL in the preferences, under
// "tarnwick.shell.assistant.<id>.model" and ".baseURL". It keeps nothing itself: every read
// goes to the preferences, so what the settings pane writes a chat reads on its next look.

#include "Overbrow/Assistant/AssistantConfig.h"

#include <QString>

namespace overbrow {

class UserDefaults;

class AssistantConfigStore {
public:
    explicit AssistantConfigStore(UserDefaults &defaults) : defaults_(&defaults) {}

    UserDefaults &defaults() const { return *defaults_; }

    static QString modelKey(AssistantProviderID id);
    static QString baseURLKey(AssistantProviderID id);

    // The stored model when present and not empty (blanks included), else the catalogue's.
    QString model(AssistantProviderID id) const;
    // Stored exactly as given; an empty text then reads as absent.
    void setModel(const QString &model, AssistantProviderID id);
    // The stored text exactly as stored, or empty: no fallback.
    QString baseURL(AssistantProviderID id) const;
    void setBaseURL(const QString &baseURL, AssistantProviderID id);

    // The model as above; the stored base URL trimmed, or the catalogue's when that leaves
    // nothing.
    AssistantConfig config(AssistantProviderID id) const;

private:
    UserDefaults *defaults_;
};

} // namespace overbrow
