/*
 * Lists the assistant providers between fixed explanatory texts. Each show event takes the
 * services from the stores again, derives the statuses from the provider catalogue, the
 * configuration and the key store, and has the whole list of rows built anew and swapped into the
 * content slot. The rows are drawn from the statuses alone, so these must be updated before the
 * content is built.
 */
#include "Overbrow/Desktop/ModelsStatusPage.h"

#include "Overbrow/Assistant/AssistantProviderCatalog.h"
#include "Overbrow/Assistant/AssistantServices.h"
#include "Overbrow/Design/AppCopy.h"
#include "Overbrow/Design/DesktopWords.h"
#include "Overbrow/Design/Look.h"
#include "Overbrow/Design/LookEmptyState.h"
#include "Overbrow/Design/LookLabel.h"
#include "Overbrow/Desktop/DesktopPieces.h"
#include "Overbrow/Desktop/LedgerContentSlot.h"
#include "Overbrow/Desktop/LedgerPieces.h"

#include <QLabel>
#include <QVBoxLayout>

namespace overbrow {

ModelsStatusPage::ModelsStatusPage(const DesktopStores &stores, QWidget *parent)
    : QWidget(parent), stores_(stores) {
    setAccessibleName(QStringLiteral("Models"));
    QVBoxLayout *column = LedgerPieces::pageColumn(this, 16);
    column->addWidget(DesktopPieces::wrapped(AppCopy::Destinations::models().headline, 15,
                                             QFont::Medium, Look::textSecondary()));
    column->addWidget(DesktopPieces::wrapped(
        DesktopWords::reword(u"The BYOK assistant registry: per-provider model and base-URL config "
                             u"stored on this Mac, readiness resolved from the stored state. The "
                             u"connection probe runs only when YOU press \"Test connection\" in "
                             u"Settings › Assistant — no page here touches the network."),
        13, QFont::Normal, Look::textTertiary()));
    content_ = new LedgerContentSlot(column->parentWidget(), column);
    column->addWidget(DesktopPieces::wrapped(
        QStringLiteral(u"Model-server auto-discovery (the recovered port probe over 11434 / "
                       u"1234 / 8000 …, spec §4.18) is NOT built — this page would only ever "
                       u"show ports probed on your say-so."),
        12, QFont::Normal, Look::textTertiary()));
    column->addStretch(1);
    // No statuses have been read yet, so this first content is the empty state; the first show
    // event replaces it.
    content_->replace(content());
}

// Qt also sends a show event when a minimised window is restored, so the statuses are read again
// then too.
void ModelsStatusPage::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    reload();
}

void ModelsStatusPage::reload() {
    // Held in a local so that the configuration and the key store passed on come from the same
    // services value. The key store is dereferenced and must not be null.
    const AssistantServices services = stores_.assistant();
    statuses_ = ProviderStatusModel::statuses(AssistantProviderCatalog::all(), services.configStore,
                                              *services.keyStore);
    content_->replace(content());
}

// Returns a box without a parent, built from the current statuses; both callers pass it straight
// to the content slot. Calling it does not read the stores.
QWidget *ModelsStatusPage::content() {
    auto *box = new QWidget;
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);
    for (const ProviderStatusModel::Status &status : statuses_) {
        auto *row = new QWidget;
        // Lets a row be found by its provider: a display name of Alpha gives "provider:Alpha".
        row->setObjectName(QStringLiteral("provider:") + status.displayName);
        auto *lines = new QVBoxLayout(row);
        lines->setContentsMargins(0, 4, 0, 4);
        lines->setSpacing(4);
        lines->addWidget(
            DesktopPieces::line(status.displayName, 14, QFont::DemiBold, Look::textPrimary()));
        QLabel *config = DesktopPieces::selectable(QStringLiteral("Model ") + status.model +
                                                       QStringLiteral(u" · ") + status.baseURL,
                                                   11, QFont::Normal, Look::textSecondary());
        // Set after the label is made, since this replaces the font it was created with.
        config->setFont(Look::mono(11));
        lines->addWidget(config);
        lines->addWidget(
            DesktopPieces::wrapped(status.stateLine(), 12, QFont::Normal,
                                   status.isReady() ? Look::doneFill() : Look::textTertiary()));
        column->addWidget(row);
    }
    // With no statuses the loop above added nothing, so this is the only thing in the box.
    if (statuses_.empty())
        column->addWidget(new LookEmptyState(
            QStringLiteral("cpu"), Look::textTertiary(),
            QStringLiteral("No model providers registered"),
            QStringLiteral(u"The assistant registry is empty — nothing is configured, so nothing "
                           u"is claimed as reachable.")));
    return box;
}

} // namespace overbrow
