#pragma once

#include "Overbrow/Assistant/AssistantServices.h"

#include <QWidget>

namespace overbrow {

class AssistantView;

// The assistant tab's page: the chat, with a one-line pointer to the settings under it.
class AssistantPageView : public QWidget {
    Q_OBJECT
public:
    explicit AssistantPageView(QWidget *parent = nullptr);
    AssistantPageView(AssistantServices services, QWidget *parent = nullptr);

    AssistantView *chat() const { return chat_; }

private:
    AssistantView *chat_;
};

} // namespace overbrow
