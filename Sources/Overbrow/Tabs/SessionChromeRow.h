#pragma once

// One agent session as a list row: the agent's mark, the session's title with the time since
// its first event (ticking every second while on screen), and under them either the caller's
// subtitle (a folder, a count) in the tertiary mono face or the session's status line; a
// hairline runs along its bottom edge from beside the mark. It has no controls of its own:
// callers put their buttons beside it or make it the face of one.

#include "Overbrow/Intake/IntakeTypes.h"
#include "Overbrow/Intake/SessionRegistry.h"

#include <QString>
#include <QTimer>
#include <QWidget>

#include <optional>

namespace overbrow {

class AgentActivityLine;
class LookLabel;
class ProviderMark;

class SessionChromeRow : public QWidget {
    Q_OBJECT
public:
    SessionChromeRow(RegistrySession session, std::optional<QString> subtitle,
                     QWidget *parent = nullptr);

    const RegistrySession &session() const { return session_; }
    const std::optional<QString> &subtitle() const { return subtitle_; }
    void setSession(const RegistrySession &session);
    void setSubtitle(const std::optional<QString> &subtitle);

    // Where "now" comes from for the elapsed time; tests fix it.
    void setClock(IntakeClock clock);

    // Where the hairline begins, from the row's leading edge.
    static constexpr int hairlineInset = 42;

    LookLabel *titleLabel() const { return title_; }
    LookLabel *elapsedLabel() const { return elapsed_; }
    // The subtitle's line while there is a subtitle, else none.
    LookLabel *subtitleLabel() const;
    // The status line while there is no subtitle, else none.
    AgentActivityLine *statusLine() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void tick();
    void refreshSecondLine();

    RegistrySession session_;
    std::optional<QString> subtitle_;
    IntakeClock clock_;

    ProviderMark *mark_;
    LookLabel *title_;
    LookLabel *elapsed_;
    LookLabel *subtitleLine_;
    AgentActivityLine *status_;
    QTimer ticker_;
};

} // namespace overbrow
