#pragma once

// Launch at login. Here an XDG autostart entry ("app.vantrel.notch.desktop" in
// $XDG_CONFIG_HOME/autostart) that starts the installed application when the user's session
// begins, by its path wherever it was installed. Only an installed application registers:
// an executable run from a build folder would be started from there at every login, so such
// a copy reports that it is not found.

#include <QString>

#include <expected>
#include <string>

namespace overbrow {

struct LoginItemError {
    std::string localizedDescription;
    bool operator==(const LoginItemError &) const = default;
};

class LoginItemService {
public:
    enum class Status { notRegistered, enabled, requiresApproval, notFound };

    virtual ~LoginItemService() = default;
    virtual Status status() const = 0;
    virtual std::expected<void, LoginItemError> registerApplication() = 0;
    virtual std::expected<void, LoginItemError> unregisterApplication() = 0;

    // The running application's entry.
    static LoginItemService &mainApplication();
};

class AutostartLoginItem : public LoginItemService {
public:
    static constexpr const char *entryName = "app.vantrel.notch.desktop";

    // The entry in `autostartFolder` starts `executable`; `installed` says whether that
    // executable is an installed application.
    AutostartLoginItem(QString autostartFolder, QString executable, bool installed);

    // $XDG_CONFIG_HOME/autostart (default ~/.config/autostart).
    static QString defaultFolder();

    QString entryPath() const;
    Status status() const override;
    std::expected<void, LoginItemError> registerApplication() override;
    std::expected<void, LoginItemError> unregisterApplication() override;

    // The Exec value for a program path: quoted, with the desktop entry escapes.
    static QString execValue(const QString &program);
    // What a login starts: the image file when the program runs out of an AppImage ($APPIMAGE),
    // whose own executable lies in a mount that is gone once the program ends; else the
    // program itself.
    static QString launchTarget(const QString &executable, const QString &appImage);

private:
    QString folder_;
    QString executable_;
    bool installed_;
};

} // namespace overbrow
