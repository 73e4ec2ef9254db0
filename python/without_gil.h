#pragma once
// Work done without the GIL, for the extension's functions.
//
// pybind11's gil_scoped_release takes the GIL back in its destructor. A
// thread that takes the GIL while the interpreter exits (a daemon thread
// still computing) is ended by the interpreter there, by an unwinding that
// a destructor may not pass: the process aborted ("terminate called without
// an active exception"). These helpers take the GIL back in ordinary code,
// from which such an ending unwinds cleanly.

#include <pybind11/pybind11.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>
#include <utility>

namespace quelvar::python {

// The result of work(), computed without the GIL; a failure of work is
// thrown once the GIL is held again.
template <typename Work>
auto without_gil(Work work) -> decltype(work())
{
    std::exception_ptr failure;
    PyThreadState* state = PyEval_SaveThread();
    if constexpr (std::is_void_v<decltype(work())>) {
        try {
            work();
        } catch (...) {
            failure = std::current_exception();
        }
        PyEval_RestoreThread(state);
        if (failure) std::rethrow_exception(failure);
    } else {
        decltype(work()) result{};
        try {
            result = work();
        } catch (...) {
            failure = std::current_exception();
        }
        PyEval_RestoreThread(state);
        if (failure) std::rethrow_exception(failure);
        return result;
    }
}

// work(cancel) without the GIL, on a thread of its own, while this thread
// waits for it and every few milliseconds takes the GIL to let Python run
// its signal handlers. When one raises (KeyboardInterrupt on Ctrl-C),
// cancel becomes true, work stops at its next check (between frames), and
// the exception is raised here once work has stopped. Where no thread can
// be started, work runs on this one (and is not interrupted).
template <typename Work>
void interruptibly(Work work)
{
    using namespace std::chrono_literals;
    std::atomic<bool> cancel{false};
    std::exception_ptr failure;
    std::mutex mutex;
    std::condition_variable finished;
    bool done = false;
    auto body = [&] {
        try {
            work(cancel);
        } catch (...) {
            failure = std::current_exception();
        }
        const std::lock_guard<std::mutex> lock(mutex);
        done = true;
        finished.notify_all();
    };
    // Joins the worker on every way out, also when the exiting interpreter
    // ends this thread while it takes the GIL.
    struct Worker {
        std::thread thread;
        std::atomic<bool>& cancel;
        ~Worker()
        {
            if (!thread.joinable()) return;
            cancel = true;
            thread.join();
        }
    } worker{{}, cancel};

    PyThreadState* state = PyEval_SaveThread();
    try {
        worker.thread = std::thread(body);
    } catch (...) {
        body();  // no thread to be had: here, without interruption
    }
    bool interrupted = false;
    for (;;) {
        {
            std::unique_lock<std::mutex> lock(mutex);
            if (finished.wait_for(lock, 10ms, [&] { return done; })) break;
        }
        if (interrupted) continue;
        PyEval_RestoreThread(state);
        interrupted = PyErr_CheckSignals() != 0;
        state = PyEval_SaveThread();
        if (interrupted) cancel = true;
    }
    if (worker.thread.joinable()) worker.thread.join();
    PyEval_RestoreThread(state);
    if (interrupted) throw pybind11::error_already_set();
    if (failure) std::rethrow_exception(failure);
}

}  // namespace quelvar::python
