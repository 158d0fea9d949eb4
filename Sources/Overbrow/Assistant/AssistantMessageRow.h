#pragma once

#include "Overbrow/Assistant/AssistantChatModel.h"

#include <QWidget>

namespace overbrow {

// One message of the chat: the sender ("You", the model that answered, or "Assistant"), the
// unverified chip on model output, and the text. Read as one element.
class AssistantMessageRow : public QWidget {
    Q_OBJECT
public:
    explicit AssistantMessageRow(const AssistantChatModel::Row &row, QWidget *parent = nullptr);

    const AssistantChatModel::Row &row() const { return row_; }
    static QString senderLabel(const AssistantChatModel::Row &row);

private:
    AssistantChatModel::Row row_;
};

} // namespace overbrow
