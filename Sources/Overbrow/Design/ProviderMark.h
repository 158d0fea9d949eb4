#pragma once

#include <QWidget>

namespace overbrow {

// The 30-point square that stands for a session's agent: a sparkle for "claude-code" (exact,
// case-sensitive), a terminal prompt for any other agent.
class ProviderMark : public QWidget {
    Q_OBJECT
public:
    explicit ProviderMark(QString agent, QWidget *parent = nullptr);

    QString agent() const { return agent_; }
    bool showsSparkle() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString agent_;
};

} // namespace overbrow
