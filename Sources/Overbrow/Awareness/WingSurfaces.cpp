/*
 * Chooses the one surface the closed wing shows and builds its symbol, short caption and spoken
 * label. Each surface asks its source for a reading and turns it into a view, or into nothing when
 * there is no source or no reading. The chain sorts the surfaces by the priorities in its table
 * and takes the first that has a view. Turning a reading into a view is kept apart from fetching
 * it, so a view can be built from a given reading without a source.
 */
#include "Overbrow/Awareness/WingSurfaces.h"

#include "Overbrow/Awareness/ClosedWings.h"
#include "Overbrow/Platform/PasteboardReader.h"

#include <algorithm>
#include <limits>

namespace overbrow {

namespace WingSurfaceKinds {

QString rawValue(WingSurfaceKind kind) {
    switch (kind) {
    case WingSurfaceKind::liveActivity:
        return QStringLiteral("liveActivity");
    case WingSurfaceKind::nowPlaying:
        return QStringLiteral("nowPlaying");
    case WingSurfaceKind::shelf:
        return QStringLiteral("shelf");
    case WingSurfaceKind::windows:
        return QStringLiteral("windows");
    case WingSurfaceKind::battery:
        return QStringLiteral("battery");
    case WingSurfaceKind::clipboard:
        return QStringLiteral("clipboard");
    case WingSurfaceKind::bridge:
        return QStringLiteral("bridge");
    case WingSurfaceKind::calendar:
        return QStringLiteral("calendar");
    case WingSurfaceKind::device:
        return QStringLiteral("device");
    case WingSurfaceKind::lock:
        return QStringLiteral("lock");
    }
    return {};
}

QList<WingSurfaceKind> all() {
    return {WingSurfaceKind::liveActivity, WingSurfaceKind::nowPlaying, WingSurfaceKind::shelf,
            WingSurfaceKind::windows,      WingSurfaceKind::battery,    WingSurfaceKind::clipboard,
            WingSurfaceKind::bridge,       WingSurfaceKind::calendar,   WingSurfaceKind::device,
            WingSurfaceKind::lock};
}

std::optional<WingSurfaceKind> fromRawValue(const QString &text) {
    // Compares exactly against the listed kinds, so a kind missing from the list cannot be found
    // by its name.
    for (WingSurfaceKind kind : all())
        if (rawValue(kind) == text)
            return kind;
    return std::nullopt;
}

} // namespace WingSurfaceKinds

QString rawValue(WingSurfaceStatus status) {
    switch (status) {
    case WingSurfaceStatus::wired:
        return QStringLiteral("wired");
    case WingSurfaceStatus::additive:
        return QStringLiteral("additive");
    case WingSurfaceStatus::deferred:
        return QStringLiteral("deferred");
    }
    return {};
}

QString rawValue(ClipboardKindLabel label) {
    switch (label) {
    case ClipboardKindLabel::text:
        return QStringLiteral("text");
    case ClipboardKindLabel::image:
        return QStringLiteral("image");
    case ClipboardKindLabel::file:
        return QStringLiteral("file");
    case ClipboardKindLabel::url:
        return QStringLiteral("url");
    case ClipboardKindLabel::other:
        return QStringLiteral("other");
    case ClipboardKindLabel::unknown:
        return QStringLiteral("unknown");
    }
    return {};
}

namespace WingChain {

const QList<WingChainSlot> &table() {
    using K = WingSurfaceKind;
    using S = WingSurfaceStatus;
    // A lower number wins. Built once and shared, so the reference stays valid for callers. Rows 0
    // to 6 carry no reason; the three deferred rows say what keeps them back.
    static const QList<WingChainSlot> rows{
        {K::liveActivity, 0, S::wired, std::nullopt},
        {K::nowPlaying, 1, S::wired, std::nullopt},
        {K::shelf, 2, S::wired, std::nullopt},
        {K::windows, 3, S::wired, std::nullopt},
        {K::battery, 4, S::wired, std::nullopt},
        {K::clipboard, 5, S::additive, std::nullopt},
        {K::bridge, 6, S::additive, std::nullopt},
        {K::calendar, 7, S::deferred,
         QStringLiteral("EventKit permission — NSCalendars usage strings are absent from the "
                        "plist; deferred (permission-first)")},
        {K::device, 8, S::deferred,
         QStringLiteral("Bluetooth/USB device enumeration needs "
                        "NSBluetoothAlwaysUsageDescription; deferred (permission-first)")},
        {K::lock, 9, S::deferred,
         QStringLiteral("No prompt-free verifiable lock-state source; the recovered LockPeekRow "
                        "stays disconnected")},
    };
    return rows;
}

std::optional<qint64> priority(WingSurfaceKind kind) {
    for (const WingChainSlot &slot : table())
        if (slot.kind == kind)
            return slot.priority;
    return std::nullopt;
}

std::optional<QString> deferralReason(WingSurfaceKind kind) {
    for (const WingChainSlot &slot : table())
        if (slot.kind == kind)
            return slot.reason;
    // No value here can mean two things: the kind has no row, or its row has no reason because it
    // is not deferred.
    return std::nullopt;
}

// Picks by priority and availability together. If live activity and now playing have no view while
// the battery and the shelf do, the shelf wins, since its priority is 2 and the battery's 4. The
// status column plays no part: a deferred surface is passed over only when it gives no view.
std::optional<Choice> choose(const std::vector<WingSurface *> &surfaces) {
    std::vector<WingSurface *> ordered;
    for (WingSurface *surface : surfaces)
        if (surface != nullptr)
            ordered.push_back(surface);
    // The stable sort leaves surfaces of equal priority in the order the caller gave them. A kind
    // without a row gets the largest number and goes last.
    std::stable_sort(ordered.begin(), ordered.end(), [](WingSurface *a, WingSurface *b) {
        return priority(a->kind()).value_or(std::numeric_limits<qint64>::max()) <
               priority(b->kind()).value_or(std::numeric_limits<qint64>::max());
    });
    // Surfaces are asked one at a time, and the search stops at the first view, so sources further
    // down are not queried.
    for (WingSurface *surface : ordered)
        if (std::optional<WingSurfaceView> view = surface->currentView())
            return Choice{surface, *view};
    return std::nullopt;
}

} // namespace WingChain

namespace {

QString capped(qint64 n) {
    // Keeps captions to two digits: 150 becomes "99", without a plus sign, and -4 becomes "0".
    return n > 99 ? QStringLiteral("99") : QString::number(std::max<qint64>(n, 0));
}

} // namespace

std::optional<WingSurfaceView> BatteryWingSurface::view(const std::optional<BatteryReading> &r) {
    if (!r)
        return std::nullopt;
    ClosedWingChooser::Input input;
    // Only the battery is filled in, as the label is requested for the battery wing alone.
    input.battery = r;
    return WingSurfaceView{WingSurfaceKind::battery,
                           ClosedWingChooser::batterySymbol(r->percent, r->charging),
                           QString::number(std::clamp<qint64>(r->percent, 0, 100)),
                           ClosedWingChooser::accessibilityLabel(ClosedWingID::battery, input)};
}

std::optional<WingSurfaceView> BatteryWingSurface::currentView() const {
    // A surface without a source gives no view, which lets the chain move on to the next one.
    return source_ ? view(source_()) : std::nullopt;
}

// The second number of the pair is not used. The caption is "LIVE" for 0 or less, "5" for 5 and
// "99" for 120, while the label is built from the uncapped number.
WingSurfaceView LiveActivityWingSurface::view(qint64 r, qint64) {
    ClosedWingChooser::Input input;
    input.runningOrWaiting = r;
    return {WingSurfaceKind::liveActivity, QStringLiteral("waveform"),
            r < 1 ? QStringLiteral("LIVE") : capped(r),
            ClosedWingChooser::accessibilityLabel(ClosedWingID::liveActivity, input)};
}

std::optional<WingSurfaceView> LiveActivityWingSurface::currentView() const {
    if (!source_)
        return std::nullopt;
    const auto pair = source_();
    // A missing pair hides the surface. A pair whose first number is 0 does not: it shows "LIVE"
    // and, at priority 0, comes before the other kinds in the table.
    if (!pair)
        return std::nullopt;
    return view(pair->first, pair->second);
}

std::optional<WingSurfaceView>
NowPlayingWingSurface::view(const std::optional<NowPlayingReading> &reading) {
    if (!reading)
        return std::nullopt;
    ClosedWingChooser::Input input;
    // The same reading supplies the caption, through the track's initial, and the spoken label, so
    // the two describe the same track.
    input.nowPlaying = reading;
    return WingSurfaceView{WingSurfaceKind::nowPlaying, QStringLiteral("music.note"),
                           ClosedWingChooser::trackInitial(*reading),
                           ClosedWingChooser::accessibilityLabel(ClosedWingID::nowPlaying, input)};
}

std::optional<WingSurfaceView> NowPlayingWingSurface::currentView() const {
    return source_ ? view(source_()) : std::nullopt;
}

WingSurfaceView ShelfWingSurface::view(qint64 count) {
    // The caption is capped but the label is not: 150 items show "99" and are spoken as "Shelf,
    // 150 caught". A negative count is 0 in both.
    return {WingSurfaceKind::shelf, QStringLiteral("tray"), capped(count),
            QStringLiteral("Shelf, ") + QString::number(std::max<qint64>(count, 0)) +
                QStringLiteral(" caught")};
}

std::optional<WingSurfaceView> ShelfWingSurface::currentView() const {
    if (!source_)
        return std::nullopt;
    const auto count = source_();
    // A count of 0 still makes a view. To leave the wing to a lower priority, the source has to
    // return no value.
    return count ? std::optional(view(*count)) : std::nullopt;
}

WingSurfaceView WindowsWingSurface::view(qint64 count) {
    // Capped in the caption and exact in the label, as for the shelf: 120 windows show "99" and
    // are spoken as 120.
    return {WingSurfaceKind::windows, QStringLiteral("macwindow"), capped(count),
            QStringLiteral("Windows, ") + QString::number(std::max<qint64>(count, 0)) +
                QStringLiteral(" stashed")};
}

std::optional<WingSurfaceView> WindowsWingSurface::currentView() const {
    if (!source_)
        return std::nullopt;
    const auto count = source_();
    // As with the shelf, 0 is a reading and takes the wing; only a missing value gives it up.
    return count ? std::optional(view(*count)) : std::nullopt;
}

std::optional<ClipboardStatus> PasteboardStatusProvider::currentStatus() {
    PasteboardReader &reader = PasteboardReader::shared();
    // Takes just the change count and the type identifiers. The label tells the user that contents
    // are not read, so nothing here may start fetching them.
    return ClipboardStatus{reader.changeCount(), reader.typeIdentifiers()};
}

// One copy often offers several types, so the order of the tests decides, from the most specific
// to plain text. A list holding both "public.utf8-plain-text" and "public.file-url" is a file, not
// text. An empty list is unknown, and a list with no familiar type is other.
ClipboardKindLabel ClipboardWingSurface::kindLabel(const QStringList &kinds) {
    if (kinds.isEmpty())
        return ClipboardKindLabel::unknown;
    // True when at least one identifier is in the list; whole strings are compared, so a type that
    // merely conforms to a listed one does not match.
    auto any = [&](std::initializer_list<const char *> ids) {
        for (const char *id : ids)
            if (kinds.contains(QLatin1String(id)))
                return true;
        return false;
    };
    if (any({"public.file-url", "NSFilenamesPboardType"}))
        return ClipboardKindLabel::file;
    if (any({"public.url"}))
        return ClipboardKindLabel::url;
    if (any({"public.tiff", "public.png", "public.image"}))
        return ClipboardKindLabel::image;
    if (any({"public.utf8-plain-text", "public.utf16-plain-text",
             "public.utf16-external-plain-text", "public.text", "NSStringPboardType"}))
        return ClipboardKindLabel::text;
    return ClipboardKindLabel::other;
}

std::optional<WingSurfaceView> ClipboardWingSurface::view(const ClipboardStatus &status) {
    // Nothing has been copied yet as far as the count shows, so the clipboard stays out of the
    // chain.
    if (status.changeCount < 1)
        return std::nullopt;
    // These starting values stand for the other and unknown kinds. Text and URL each replace only
    // part of them: text keeps the symbol, a URL changes all three.
    QString symbol = QStringLiteral("doc.on.doc");
    QString caption = QStringLiteral("CLIP");
    QString words = QStringLiteral("an item");
    switch (kindLabel(status.kinds)) {
    case ClipboardKindLabel::text:
        caption = QStringLiteral("TEXT");
        words = QStringLiteral("text");
        break;
    case ClipboardKindLabel::image:
        symbol = QStringLiteral("photo.on.rectangle");
        caption = QStringLiteral("IMAGE");
        words = QStringLiteral("an image");
        break;
    case ClipboardKindLabel::file:
        symbol = QStringLiteral("doc.on.doc.fill");
        caption = QStringLiteral("FILE");
        words = QStringLiteral("a file");
        break;
    case ClipboardKindLabel::url:
        symbol = QStringLiteral("link");
        caption = QStringLiteral("URL");
        words = QStringLiteral("a URL");
        break;
    case ClipboardKindLabel::other:
    case ClipboardKindLabel::unknown:
        break;
    }
    // The count is this process's own: the clipboard changes it has seen since it started.
    return WingSurfaceView{WingSurfaceKind::clipboard, symbol, caption,
                           QStringLiteral("Clipboard — latest copy is ") + words +
                               QStringLiteral("; ") + QString::number(status.changeCount) +
                               QStringLiteral(" pasteboard changes since launch; contents are "
                                              "not read")};
}

std::optional<WingSurfaceView> ClipboardWingSurface::currentView() const {
    if (!source_)
        return std::nullopt;
    const std::optional<ClipboardStatus> status = source_->currentStatus();
    // A provider may have no status to give, which hides the surface just like a missing provider.
    return status ? view(*status) : std::nullopt;
}

WingSurfaceView BridgeStatusSurface::view(const BridgeStatusReading &reading) {
    switch (reading.state) {
    case BridgeStatusReading::State::idle:
        // Idle and up look the same on the wing; only the spoken label tells them apart.
        return {WingSurfaceKind::bridge, QStringLiteral("arrow.left.arrow.right"),
                QStringLiteral("BRIDGE"),
                QStringLiteral("Desktop bridge idle — nothing bridged yet")};
    case BridgeStatusReading::State::up:
        return {WingSurfaceKind::bridge, QStringLiteral("arrow.left.arrow.right"),
                QStringLiteral("BRIDGE"), QStringLiteral("Desktop bridge up")};
    case BridgeStatusReading::State::down:
        break;
    }
    // Down is built after the switch, so a state outside the listed ones also reads as down and
    // the function returns on every path.
    return {WingSurfaceKind::bridge, QStringLiteral("pause.circle"), QStringLiteral("OFF"),
            QStringLiteral("Desktop bridge down")};
}

std::optional<WingSurfaceView> BridgeStatusSurface::currentView() const {
    if (!source)
        return std::nullopt;
    const std::optional<BridgeStatusReading> reading = source();
    // Any reading makes a view, down included, so a stopped bridge still shows as "OFF" when its
    // turn comes.
    return reading ? std::optional(view(*reading)) : std::nullopt;
}

const QString &AppleScriptNowPlayingSurface::reason() const {
    // Static because the function returns a reference, which has to outlive the call.
    static const QString text = QStringLiteral(
        "Apple Events — NSAppleEventsUsageDescription absent; the first send would fire the "
        "Automation prompt; deferred (permission-first), surface stays dim");
    return text;
}

} // namespace overbrow
