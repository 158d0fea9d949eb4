/*
 * Stacks the chat above a small note that says where the provider, key and model are set. The
 * services pass straight through to the chat, and the default constructor only supplies the
 * standard ones.
 */
#include "Overbrow/Assistant/AssistantPageView.h"

#include "Overbrow/Assistant/AssistantPieces.h"
#include "Overbrow/Assistant/AssistantView.h"
#include "Overbrow/Design/Look.h"
#include "Overbrow/Design/LookLabel.h"
#include "Overbrow/Design/Symbol.h"
#include "Overbrow/Work/WorkAccessibility.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace overbrow {

AssistantPageView::AssistantPageView(QWidget *parent)
    : AssistantPageView(AssistantServices::standard(), parent) {}

AssistantPageView::AssistantPageView(AssistantServices services, QWidget *parent)
    : QWidget(parent) {
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    chat_ = new AssistantView(std::move(services), this);
    // The stretch of 1 gives the chat all the spare height; the note below, added without one,
    // keeps to its own.
    column->addWidget(chat_, 1);

    const QString pointer =
        QStringLiteral(u"Provider, API key and model are configured in Settings › Assistant.");
    auto *note = new QWidget(this);
    auto *row = new QHBoxLayout(note);
    row->setContentsMargins(12, 0, 12, 8);
    row->setSpacing(8);
    auto *key = new SymbolView(QStringLiteral("key"), 10, Look::textTertiary(), note);
    row->addWidget(key, 0, Qt::AlignVCenter);
    row->addWidget(AssistantPieces::text(pointer, 10, QFont::Normal, Look::textTertiary(), 2, note),
                   1, Qt::AlignVCenter);
    // The icon and label are read as one element, so the note itself carries the sentence.
    note->setAccessibleName(pointer);
    WorkAccessibility::markCombined(note);
    column->addWidget(note);
}

} // namespace overbrow
