#pragma once

#include <QImage>
#include <QObject>
#include <QRect>
#include <QString>

#include <memory>
#include <optional>

class QSystemTrayIcon;

namespace overbrow {

// What the status item shows: the brand image, the needs-you count beside it, a dimmed look
// while the workspace is out of reach, and the text read out for it.
struct WorkStatusBadge {
    std::optional<QImage> image;
    QString title;
    bool imageLeading = false;
    bool disabled = false;
    QString accessibilityLabel;
    bool operator==(const WorkStatusBadge &) const = default;
};

// The app's item in the desktop's status area. Clicking it emits `clicked`.
class WorkStatusItem : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    virtual bool isVisible() const = 0;
    virtual void setVisible(bool visible) = 0;
    virtual void setBadge(const WorkStatusBadge &badge) = 0;
    // The item's place on the screen, for a popup that hangs from it; empty when unknown.
    virtual QRect anchor() const = 0;

    // An item in the system tray, or none when the desktop has no tray.
    static std::unique_ptr<WorkStatusItem> systemTray();

signals:
    void clicked();
};

// The status item over the system tray: the badge is drawn into the tray icon, and the text
// read out becomes its tooltip.
class WorkTrayStatusItem : public WorkStatusItem {
    Q_OBJECT
public:
    explicit WorkTrayStatusItem(QObject *parent = nullptr);
    ~WorkTrayStatusItem() override;

    bool isVisible() const override;
    void setVisible(bool visible) override;
    void setBadge(const WorkStatusBadge &badge) override;
    QRect anchor() const override;

    // The tray icon's picture for a badge, at a side of `side` pixels.
    static QImage render(const WorkStatusBadge &badge, int side);

private:
    QSystemTrayIcon *tray_;
};

} // namespace overbrow
