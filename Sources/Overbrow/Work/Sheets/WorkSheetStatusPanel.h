#pragma once

#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

namespace overbrow {

// A card that states a situation: a glyph on a small tile, a title, a sentence and, when
// `action` is given, a plain button that runs `run`.
class WorkSheetStatusPanel : public QWidget {
    Q_OBJECT
public:
    WorkSheetStatusPanel(const QString &glyph, const QString &title, const QString &text,
                         const std::optional<QString> &action, std::function<void()> run,
                         QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace overbrow
