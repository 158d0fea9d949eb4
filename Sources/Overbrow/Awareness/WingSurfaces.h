#pragma once

// The wing surfaces: small sources of something the closed notch's wing could show, each of
// a kind that the wing chain ranks. The chain's choice is the first surface, by the kind's
// priority and then by list order, that has a view to show.

#include "Overbrow/Awareness/BridgeStatusReading.h"
#include "Overbrow/Awareness/MacReadings.h"
#include "Overbrow/Awareness/NowPlayingLocal.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace overbrow {

struct NotchBridgeState;

enum class WingSurfaceKind {
    liveActivity,
    nowPlaying,
    shelf,
    windows,
    battery,
    clipboard,
    bridge,
    calendar,
    device,
    lock
};

enum class WingSurfaceStatus { wired, additive, deferred };

namespace WingSurfaceKinds {
QString rawValue(WingSurfaceKind kind);
std::optional<WingSurfaceKind> fromRawValue(const QString &text);
QList<WingSurfaceKind> all();
} // namespace WingSurfaceKinds

QString rawValue(WingSurfaceStatus status);

struct WingChainSlot {
    WingSurfaceKind kind;
    qint64 priority;
    WingSurfaceStatus status;
    std::optional<QString> reason;
    bool operator==(const WingChainSlot &) const = default;
};

struct WingSurfaceView {
    WingSurfaceKind kind;
    QString symbol;
    QString caption;
    QString accessibilityLabel;
    bool operator==(const WingSurfaceView &) const = default;
};

class WingSurface {
public:
    virtual ~WingSurface() = default;
    virtual WingSurfaceKind kind() const = 0;
    virtual std::optional<WingSurfaceView> currentView() const = 0;
    // Stored, never called by the surfaces themselves.
    std::function<void()> onChange;
};

namespace WingChain {
const QList<WingChainSlot> &table();
std::optional<qint64> priority(WingSurfaceKind kind);
std::optional<QString> deferralReason(WingSurfaceKind kind);
struct Choice {
    WingSurface *surface = nullptr;
    WingSurfaceView view;
};
std::optional<Choice> choose(const std::vector<WingSurface *> &surfaces);
} // namespace WingChain

class BatteryWingSurface : public WingSurface {
public:
    using Source = std::function<std::optional<BatteryReading>()>;
    explicit BatteryWingSurface(Source source) : source_(std::move(source)) {}
    WingSurfaceKind kind() const override { return WingSurfaceKind::battery; }
    std::optional<WingSurfaceView> currentView() const override;
    static std::optional<WingSurfaceView> view(const std::optional<BatteryReading> &reading);

private:
    Source source_;
};

class LiveActivityWingSurface : public WingSurface {
public:
    using Source = std::function<std::optional<std::pair<qint64, qint64>>()>;
    explicit LiveActivityWingSurface(Source source) : source_(std::move(source)) {}
    WingSurfaceKind kind() const override { return WingSurfaceKind::liveActivity; }
    std::optional<WingSurfaceView> currentView() const override;
    static WingSurfaceView view(qint64 runningOrWaiting, qint64 pendingApprovals);

private:
    Source source_;
};

class NowPlayingWingSurface : public WingSurface {
public:
    using Source = std::function<std::optional<NowPlayingReading>()>;
    explicit NowPlayingWingSurface(Source source) : source_(std::move(source)) {}
    WingSurfaceKind kind() const override { return WingSurfaceKind::nowPlaying; }
    std::optional<WingSurfaceView> currentView() const override;
    static std::optional<WingSurfaceView> view(const std::optional<NowPlayingReading> &reading);

private:
    Source source_;
};

class ShelfWingSurface : public WingSurface {
public:
    using Source = std::function<std::optional<qint64>()>;
    explicit ShelfWingSurface(Source source) : source_(std::move(source)) {}
    WingSurfaceKind kind() const override { return WingSurfaceKind::shelf; }
    std::optional<WingSurfaceView> currentView() const override;
    static WingSurfaceView view(qint64 count);

private:
    Source source_;
};

class WindowsWingSurface : public WingSurface {
public:
    using Source = std::function<std::optional<qint64>()>;
    explicit WindowsWingSurface(Source source) : source_(std::move(source)) {}
    WingSurfaceKind kind() const override { return WingSurfaceKind::windows; }
    std::optional<WingSurfaceView> currentView() const override;
    static WingSurfaceView view(qint64 count);

private:
    Source source_;
};

struct ClipboardStatus {
    qint64 changeCount = 0;
    QStringList kinds; // pasteboard type ids, in the pasteboard's order
    bool operator==(const ClipboardStatus &) const = default;
};

class ClipboardStatusProviding {
public:
    virtual ~ClipboardStatusProviding() = default;
    virtual std::optional<ClipboardStatus> currentStatus() = 0;
};

// The desktop clipboard's change count and formats; its contents are never read.
class PasteboardStatusProvider : public ClipboardStatusProviding {
public:
    std::optional<ClipboardStatus> currentStatus() override;
};

enum class ClipboardKindLabel { text, image, file, url, other, unknown };
QString rawValue(ClipboardKindLabel label);

class ClipboardWingSurface : public WingSurface {
public:
    explicit ClipboardWingSurface(std::shared_ptr<ClipboardStatusProviding> source)
        : source_(std::move(source)) {}
    WingSurfaceKind kind() const override { return WingSurfaceKind::clipboard; }
    std::optional<WingSurfaceView> currentView() const override;
    static std::optional<WingSurfaceView> view(const ClipboardStatus &status);
    static ClipboardKindLabel kindLabel(const QStringList &kinds);

private:
    std::shared_ptr<ClipboardStatusProviding> source_;
};

class BridgeStatusSurface : public WingSurface {
public:
    using Source = std::function<std::optional<BridgeStatusReading>()>;
    explicit BridgeStatusSurface(Source source) : source(std::move(source)) {}
    WingSurfaceKind kind() const override { return WingSurfaceKind::bridge; }
    std::optional<WingSurfaceView> currentView() const override;
    static WingSurfaceView view(const BridgeStatusReading &reading);
    static BridgeStatusReading reading(const NotchBridgeState &state) {
        return BridgeStatusReading::from(state);
    }

    Source source; // may be replaced or left empty
};

class DeferredWingSurface : public WingSurface {
public:
    DeferredWingSurface(WingSurfaceKind kind, QString reason)
        : kind_(kind), reason_(std::move(reason)) {}
    WingSurfaceKind kind() const override { return kind_; }
    std::optional<WingSurfaceView> currentView() const override { return std::nullopt; }
    const QString &reason() const { return reason_; }

private:
    WingSurfaceKind kind_;
    QString reason_;
};

// Reading the playing track from another application would need a permission this system
// never asks for: the surface stays dim.
class AppleScriptNowPlayingSurface : public WingSurface {
public:
    static inline const QString deferredCaption = QStringLiteral("(needs Automation permission)");
    WingSurfaceKind kind() const override { return WingSurfaceKind::nowPlaying; }
    std::optional<WingSurfaceView> currentView() const override { return std::nullopt; }
    const QString &reason() const;
};

} // namespace overbrow
