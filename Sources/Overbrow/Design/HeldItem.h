#pragma once

// One searchable item that the shell holds (a clip, a link, an approval, an event, a prompt or
// a session), as the search lists it and as the demonstration content fills it.

#include <QDateTime>
#include <QString>
#include <QStringView>

#include <array>
#include <optional>

namespace overbrow {

struct HeldItem {
    enum class Kind { clip, link, approval, event, prompt, session };

    QString id;
    Kind kind = Kind::clip;
    QString title;
    QString subtitle;
    std::optional<QDateTime> timestamp;
    // Where the item was held: "shelf", "approvals", "hooks", "queue" or "history".
    QString source;
    // The file to reveal, for shelf items that are files.
    std::optional<QString> revealPath;

    bool operator==(const HeldItem &) const = default;
};

inline constexpr std::array<HeldItem::Kind, 6> allHeldItemKinds{
    HeldItem::Kind::clip,  HeldItem::Kind::link,   HeldItem::Kind::approval,
    HeldItem::Kind::event, HeldItem::Kind::prompt, HeldItem::Kind::session};

// "clip", "link", "approval", "event", "prompt", "session".
QString rawValue(HeldItem::Kind kind);
// Exactly one of the six raw values, case-sensitive; none for any other text.
std::optional<HeldItem::Kind> heldItemKindFromRawValue(QStringView raw);
// "Clips", "Links", "Approvals", "Events", "Prompts", "Sessions".
QString label(HeldItem::Kind kind);
// The symbol name of the kind's icon.
QString symbol(HeldItem::Kind kind);

} // namespace overbrow
