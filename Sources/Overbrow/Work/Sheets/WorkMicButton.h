#pragma once

#include "Overbrow/Work/Sheets/WorkDictation.h"
#include "Overbrow/Work/WorkColor.h"

#include <QString>
#include <QWidget>

#include <functional>
#include <memory>

class QHBoxLayout;

namespace overbrow {

// The dictation control beside a text: it shows the phase of its own dictation, offers the
// buttons that fit, and appends the words to the bound text. When it goes away (its dialog
// closes) a recording under way is abandoned and Hex is told to cancel it.
class WorkMicButton : public QWidget {
    Q_OBJECT
public:
    // The bound text: how to read it and how to write it.
    WorkMicButton(std::function<QString()> text, std::function<void(const QString &)> setText,
                  std::unique_ptr<WorkDictation> dictation = nullptr, QWidget *parent = nullptr);
    ~WorkMicButton() override;

    WorkDictation &dictation() const { return *dictation_; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void rebuild();
    QWidget *button(const QString &title, const QString &help, WorkDynamicColor tint,
                    std::function<void()> run);

    std::function<QString()> text_;
    std::function<void(const QString &)> setText_;
    std::unique_ptr<WorkDictation> dictation_;
    QHBoxLayout *row_ = nullptr;
};

} // namespace overbrow
