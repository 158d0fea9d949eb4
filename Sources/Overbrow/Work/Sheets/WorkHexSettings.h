#pragma once

// The "Voice and meetings" section of the Work settings: Hex's row, one meeting-transcripts
// row per coding agent whose tool is found, the OpenCode row, and the banner of a failed
// change. Without Hex, only the row that offers it.

#include <QString>
#include <QWidget>

#include <functional>
#include <memory>

class QVBoxLayout;

namespace overbrow {

class WorkHexMeetings;

class WorkHexSettings : public QWidget {
    Q_OBJECT
public:
    // `meetings`: the model to show (made with the defaults when null). `installed`: whether
    // the program runs as an installed application, the only case in which the agents' tools
    // are asked.
    explicit WorkHexSettings(std::unique_ptr<WorkHexMeetings> meetings = nullptr,
                             std::function<bool()> installed = {}, QWidget *parent = nullptr);
    ~WorkHexSettings() override;

    WorkHexMeetings &meetings() const { return *meetings_; }
    // The OpenCode entry for a Hex tool at `hex`, one line of JSON.
    static QString openCodeEntry(const QString &hex);
    void rebuild();

protected:
    void showEvent(QShowEvent *event) override;

private:
    std::unique_ptr<WorkHexMeetings> meetings_;
    std::function<bool()> installed_;
    QVBoxLayout *column_ = nullptr;
    QWidget *content_ = nullptr;
    bool appeared_ = false;
};

} // namespace overbrow
