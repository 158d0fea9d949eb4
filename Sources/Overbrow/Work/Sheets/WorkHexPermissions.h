#pragma once

// The "Microphone for voice input" row of the Work settings: whether Hex may record, with
// Check (which opens Hex hidden when it does not answer) and Manage.

#include "Overbrow/Work/Sheets/Hex.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

#include <chrono>
#include <functional>
#include <optional>

class QVBoxLayout;

namespace overbrow {

class WorkHexPermissions : public QWidget {
    Q_OBJECT
public:
    // Every change of `reread` reads Hex's status again (only for an installed application,
    // see `installed`); `manage` is what "Manage" does.
    WorkHexPermissions(int reread, std::function<void()> manage,
                       std::function<bool()> installed = {}, QWidget *parent = nullptr);

    void setReread(int reread);
    const std::optional<Hex::State> &state() const { return state_; }
    bool isChecking() const { return checking_; }
    // The row's text for what Hex last reported.
    static QString text(const std::optional<Hex::State> &state);
    // Reads Hex's status; with `opening`, launches Hex hidden and polls when it does not answer.
    QCoro::Task<> check(QString hex, bool opening);
    void setPollInterval(std::chrono::milliseconds interval) { pollInterval_ = interval; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void rebuild();
    void readAgain();
    static QCoro::Task<> runCheck(QPointer<WorkHexPermissions> self, QString hex, bool opening,
                                  std::chrono::milliseconds poll);

    int reread_;
    std::function<void()> manage_;
    std::function<bool()> installed_;
    std::optional<Hex::State> state_;
    bool checking_ = false;
    bool appeared_ = false;
    std::chrono::milliseconds pollInterval_{500};
    QVBoxLayout *column_ = nullptr;
    QWidget *content_ = nullptr;
};

} // namespace overbrow
