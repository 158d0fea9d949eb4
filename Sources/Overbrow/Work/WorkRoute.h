#pragma once

#include <QString>

#include <optional>

namespace overbrow {

// What the Work window's centre column shows.
class WorkRoute {
public:
    enum class Kind { thread, needsYou, allWork };

    static WorkRoute thread(QString itemID) { return WorkRoute(Kind::thread, std::move(itemID)); }
    static WorkRoute needsYou() { return WorkRoute(Kind::needsYou, {}); }
    static WorkRoute allWork() { return WorkRoute(Kind::allWork, {}); }

    Kind kind() const { return kind_; }
    bool isThread() const { return kind_ == Kind::thread; }
    // The item id of a thread route; none for the list routes.
    std::optional<QString> threadID() const {
        if (kind_ == Kind::thread)
            return id_;
        return std::nullopt;
    }
    bool isThread(const QString &itemID) const { return kind_ == Kind::thread && id_ == itemID; }

    bool operator==(const WorkRoute &other) const {
        return kind_ == other.kind_ && (kind_ != Kind::thread || id_ == other.id_);
    }

private:
    WorkRoute(Kind kind, QString id) : kind_(kind), id_(std::move(id)) {}
    Kind kind_;
    QString id_;
};

// The Work dialogs.
enum class WorkSheet {
    newWork,
    decide,
    review,
    sessionState,
    addContext,
    settings,
    newWorkspace,
    appUse
};

// The raw value of a dialog: its case name.
QString workSheetName(WorkSheet sheet);
std::optional<WorkSheet> workSheetFromName(const QString &raw);

} // namespace overbrow
