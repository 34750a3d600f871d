#pragma once

#include <exception>
#include <memory>
#include <thread>
#include <utility>

namespace common {

// A thread whose exception reaches the thread that joins it: join()
// throws what the work threw (memory that ran out, say), where a plain
// thread would end the program. A worker not joined is joined when it
// goes, so that leaving a scope by an exception never ends the program
// either.
class Worker {
public:
    Worker() = default;
    template <typename Work>
    explicit Worker(Work work) : failure_(std::make_unique<std::exception_ptr>())
    {
        thread_ = std::thread([work = std::move(work), failure = failure_.get()]() mutable {
            try {
                work();
            } catch (...) {
                *failure = std::current_exception();
            }
        });
    }
    Worker(Worker&&) noexcept = default;
    Worker& operator=(Worker&& other) noexcept
    {
        wait();
        thread_ = std::move(other.thread_);
        failure_ = std::move(other.failure_);
        return *this;
    }
    Worker(const Worker&) = delete;
    Worker& operator=(const Worker&) = delete;
    ~Worker() { wait(); }

    // Waits for the work to end; throws what it threw.
    void join()
    {
        wait();
        if (failure_ && *failure_) {
            std::rethrow_exception(std::exchange(*failure_, nullptr));
        }
    }

private:
    void wait()
    {
        if (thread_.joinable()) {
            thread_.join();
        }
    }

    std::unique_ptr<std::exception_ptr> failure_;  // where the thread leaves its exception
    std::thread thread_;
};

}  // namespace common
