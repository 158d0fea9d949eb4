#pragma once

#include <QPointer>
#include <QScrollArea>

namespace overbrow {

class WorkUI;

// The vertical scroll of the Work lists and the thread. It keeps the window's subject in
// view: on first showing, and whenever the subject changes while no dialog is open, it
// scrolls the child whose identity is the subject id to the middle of the visible area.
class WorkSubjectScroll : public QScrollArea {
    Q_OBJECT
public:
    explicit WorkSubjectScroll(WorkUI &ui, QWidget *parent = nullptr);

    // The scrolled content, whose background the scroll's column shows through.
    void setContent(QWidget *content);
    QWidget *content() const { return widget(); }

    // The child whose identity is the id, if any.
    QWidget *childWithIdentity(const QString &id) const;
    // Scrolls that child to the vertical centre; false when no child has the id.
    bool scrollToIdentity(const QString &id);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void subjectChanged();

    WorkUI &ui_;
    bool shownOnce_ = false;
};

} // namespace overbrow
