#pragma once

#include <QObject>
#include <QString>

#include <array>
#include <optional>

namespace overbrow {

// The five sections of the Work settings, in their sidebar order.
class WorkSettingsTab {
public:
    enum Value { general, agents, notifications, permissions, about };

    constexpr WorkSettingsTab(Value value) : value_(value) {}
    constexpr operator Value() const { return value_; }

    static constexpr std::array<WorkSettingsTab, 5> allCases() {
        return {general, agents, notifications, permissions, about};
    }

    // The sidebar's text, also the section's identity.
    QString rawValue() const;
    // The page header's text.
    QString title() const;
    QString symbol() const;
    QString subtitle() const;
    // The case's own name ("general"), as other parts of the window name a section.
    QString caseName() const;

    static std::optional<WorkSettingsTab> fromRawValue(const QString &raw);
    static std::optional<WorkSettingsTab> fromCaseName(const QString &name);

private:
    Value value_;
};

// The section the settings show, shared by every part that opens them: a caller chooses the
// section first and then asks the window for the settings. It stays where it was last put.
class WorkSettingsRoute : public QObject {
    Q_OBJECT
public:
    static WorkSettingsRoute &shared();
    explicit WorkSettingsRoute(QObject *parent = nullptr);

    WorkSettingsTab tab() const { return tab_; }
    void setTab(WorkSettingsTab tab);

signals:
    void tabChanged();

private:
    WorkSettingsTab tab_ = WorkSettingsTab::general;
};

} // namespace overbrow
