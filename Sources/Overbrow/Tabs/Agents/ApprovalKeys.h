#pragma once

// The keyboard of the held-request controls: Return or Y approves once, N denies with the
// typed reason, Alt+Return (the platform's Option-Return) arms and then sends the session rule.
// The keys belong to the window, as default-button shortcuts do, and act on the first pending
// controls the window shows (top first), once per press; several blocks on one page never
// all act. A letter never acts while a text field has the keyboard focus, nor does Return,
// which the field keeps (the deny-reason field denies with it); Return also stays with a row
// that opens on it, and presses a button that has the focus. Held keys do not repeat a
// decision.

class QUuid;
class QWidget;

namespace overbrow {

class PendingApprovalControls;

namespace ApprovalKeys {

// Controls take part while they exist; the first enrolment installs the keys.
void enroll(PendingApprovalControls *controls);
void withdraw(PendingApprovalControls *controls);

// A decision on the request went out (or found it settled): no key goes to it again, even
// before the centre reports it settled.
void noteDecided(const QUuid &id);

// The controls a key pressed in `window` goes to: the first shown, pending ones, top first.
PendingApprovalControls *target(QWidget *window);

// A widget that takes typed text (an editable line, text, spin box or combo box): no letter
// and no Return decides anything while it has the focus.
bool isTextInput(const QWidget *widget);

// The property by which a widget keeps Return for itself (a row that opens on Return).
inline constexpr const char *takesReturnProperty = "overbrowTakesReturn";

} // namespace ApprovalKeys

} // namespace overbrow
