#pragma once

#include <QCoroTask>

#include <chrono>
#include <functional>
#include <stop_token>

namespace overbrow::AgentTasks {

// Sleeps for `duration` on the calling (GUI) thread, ending early once `token` is stopped.
QCoro::Task<> sleepFor(std::chrono::milliseconds duration, std::stop_token token = {});

// Runs `work` on the global thread pool and resumes the caller with its value.
template <typename T> QCoro::Task<T> offThread(std::function<T()> work);

} // namespace overbrow::AgentTasks

#include "Overbrow/Agents/AgentTasks.inl"
