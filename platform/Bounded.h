#pragma once
// A call that may wait on a share, made on a thread of its own and waited for a bounded time: a
// call that never returns keeps its thread, and nothing else.
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>

namespace Platform {

// The answer of call within bound, or nullopt when it has not come by then: late, when given,
// gets it as it comes, on the call's thread.
template <typename T>
std::optional<T> CallWithin(std::function<T()> call, std::chrono::milliseconds bound,
                            std::function<void(T&&)> late = {}) {
    struct Answer {
        std::mutex mutex;
        std::condition_variable done;
        std::optional<T> value;
        bool abandoned = false;
    };
    auto answer = std::make_shared<Answer>();
    std::thread([answer, call = std::move(call), late = std::move(late)]() mutable {
        T value = call();
        std::unique_lock lock(answer->mutex);
        if (!answer->abandoned) {
            answer->value = std::move(value);
            answer->done.notify_all();
            return;
        }
        lock.unlock();
        if (late) late(std::move(value));
    }).detach();
    std::unique_lock lock(answer->mutex);
    if (answer->done.wait_for(lock, bound, [&] { return answer->value.has_value(); }))
        return std::move(answer->value);
    answer->abandoned = true;
    return std::nullopt;
}

} // namespace Platform
