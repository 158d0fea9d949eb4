/*
 * Holds the Work area's state and tells listeners about changes through Qt signals. Each setter
 * stores the new value before it emits, so a directly connected receiver reads the current state.
 * Equal values are dropped without a signal, except that setRoute() still reports the assignment.
 * The sample flag is fixed at construction and also picks the starting route when none is given.
 */
#include "Overbrow/Work/WorkUI.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTimer>

#include <array>

namespace overbrow {

namespace {
// The position in this array is the numeric value of the WorkSheet, so the order must match the
// enumerators and a new sheet needs its name at the same place.
constexpr std::array<const char *, 8> sheetNames{"newWork",      "decide",     "review",
                                                 "sessionState", "addContext", "settings",
                                                 "newWorkspace", "appUse"};
}

QString workSheetName(WorkSheet sheet) {
    return QString::fromLatin1(sheetNames[static_cast<std::size_t>(sheet)]);
}

std::optional<WorkSheet> workSheetFromName(const QString &raw) {
    for (std::size_t i = 0; i < sheetNames.size(); ++i) {
        if (raw == QLatin1String(sheetNames[i]))
            return static_cast<WorkSheet>(i);
    }
    return std::nullopt;
}

WorkUI &WorkUI::shared() {
    // Allocated once and never deleted, so no destructor runs during static teardown at exit.
    static WorkUI *instance = new WorkUI(processIsSample());
    return *instance;
}

WorkUI::WorkUI(bool isSample, std::optional<WorkRoute> route, QObject *parent)
    : QObject(parent), isSample_(isSample), route_(route ? *route : defaultRoute(isSample)) {}

bool WorkUI::sampleModeRule(const QStringList &arguments,
                            const std::optional<QByteArray> &sampleVariable) {
    // The whole argument has to match: "--sample=1" does not count, and neither does the variable
    // set to "true" or left empty.
    if (arguments.contains(QStringLiteral("--sample"), Qt::CaseSensitive))
        return true;
    return sampleVariable && *sampleVariable == "1";
}

bool WorkUI::processIsSample() {
    std::optional<QByteArray> variable;
    if (qEnvironmentVariableIsSet("TARNWICK_SAMPLE"))
        variable = qgetenv("TARNWICK_SAMPLE");
    // QCoreApplication::arguments() needs the application object, so it must exist before the
    // first call to shared().
    return sampleModeRule(QCoreApplication::arguments(), variable);
}

WorkRoute WorkUI::defaultRoute(bool isSample) {
    return isSample ? WorkRoute::thread(QStringLiteral("restore")) : WorkRoute::allWork();
}

void WorkUI::setRoute(const WorkRoute &route) {
    const bool changed = !(route_ == route);
    route_ = route;
    if (changed)
        emit routeChanged();
    emit routeAssigned();
}

void WorkUI::setSheet(std::optional<WorkSheet> sheet) {
    if (sheet_ == sheet)
        return;
    sheet_ = sheet;
    emit sheetChanged();
}

void WorkUI::setNotice(std::optional<QString> notice) {
    if (notice_ == notice)
        return;
    notice_ = std::move(notice);
    emit noticeChanged();
}

void WorkUI::setSubjectID(std::optional<QString> id) {
    if (subjectID_ == id)
        return;
    subjectID_ = std::move(id);
    emit subjectIDChanged();
}

void WorkUI::setSampleHandoff(bool on) {
    if (sampleHandoff_ == on)
        return;
    sampleHandoff_ = on;
    emit sampleHandoffChanged();
}

void WorkUI::sampleOnly(const QString &text) {
    setNotice(QStringLiteral("Sample data: ") + text);
    const std::optional<QString> kept = notice_;
    QPointer<WorkUI> self(this);
    // The timer clears only the text it was started for. With the default 3000 ms, if notice A is
    // replaced by B after one second, A's timer finds B and leaves it, and B's own timer clears it
    // a second later.
    QTimer::singleShot(noticeClearDelay_, this, [self, kept] {
        if (self && self->notice_ == kept)
            self->setNotice(std::nullopt);
    });
}

} // namespace overbrow
