#pragma once

// Starting a coroutine that nobody awaits. QCoro runs such a task to its end and frees it
// there, whether or not anyone still holds it; `detach` says so at the call, through QCoro's
// own callback form, where a dropped task would read as a mistake (the build refuses a task
// that is dropped). The coroutine must hold what it uses by value, or check it after every
// suspension (a QPointer to its object, a stop token): it may outlive whoever started it.
//
// A caller that acts on the result uses QCoro::connect with itself as the context instead: the
// callback then runs only while the caller still exists.

#include <QCoreApplication>
#include <QCoroTask>

#include <utility>

namespace overbrow {

template <typename T> void detach(QCoro::Task<T> &&task) {
    QCoro::connect(std::move(task), QCoreApplication::instance(), [] {});
}

} // namespace overbrow
