#include "frames/run_failure.h"

#include <stdio.h>  // fopencookie

#include <unistd.h>

#include <cstdio>
#include <mutex>

#include "support/end_run.h"

namespace quelvar::frames {

namespace {

// The text the current thread's innermost scope keeps, or null.
thread_local std::string* captured = nullptr;

// stderr is replaced, while at least one scope lives on any thread, by a
// stream of our own that hands each write to the writing thread's kept
// text, or to the original stream when that thread keeps none. The stream
// is made once and never closed: a thread may still hold it after it was
// taken out again, and its writes must stay valid.
std::mutex stream_mutex;
std::once_flag handler_installed;
int activeScopes = 0;
std::FILE* originalStream = nullptr;
std::FILE* forwardingStream = nullptr;

ssize_t forward_write(void* /*cookie*/, const char* data, size_t size)
{
    if (captured != nullptr) {
        captured->append(data, size);
        return static_cast<ssize_t>(size);
    }
    if (originalStream == nullptr) return ::write(2, data, size);
    return static_cast<ssize_t>(std::fwrite(data, 1, size, originalStream));
}

std::FILE* make_forwarding_stream()
{
    cookie_io_functions_t functions{};
    functions.write = forward_write;
    std::FILE* stream = fopencookie(nullptr, "w", functions);
    // Unbuffered: every piece reaches the thread that wrote it at once.
    if (stream != nullptr) std::setvbuf(stream, nullptr, _IONBF, 0);
    return stream;
}

std::string without_final_line_feed(std::string text)
{
    while (!text.empty() && text.back() == '\n') text.pop_back();
    return text;
}

// end_run's handler: inside a scope the failed run leaves by an exception;
// elsewhere end_run goes on to end the process as in the program.
void leave_by_exception(int status)
{
    if (captured == nullptr) return;
    throw RunFailure(status, without_final_line_feed(*captured));
}

bool contains(const std::string& text, const char* part) { return text.find(part) != std::string::npos; }

}  // namespace

RunFailure::RunFailure(int status, const std::string& message)
    : std::runtime_error(message), status_(status), kind_(classify_failure(message))
{
}

FailureKind classify_failure(const std::string& message)
{
    if (contains(message, "allocation failure")) return FailureKind::Memory;
    if (contains(message, "Error opening") || contains(message, "read error") ||
        contains(message, "cannot be opened") || contains(message, "changed while") ||
        contains(message, "There is no such file") || contains(message, "Error writing"))
        return FailureKind::File;
    return FailureKind::Input;
}

CaptureMessages::CaptureMessages() : outer_(captured)
{
    {
        std::call_once(handler_installed, [] { set_end_run_handler(leave_by_exception); });
        const std::lock_guard<std::mutex> lock(stream_mutex);
        if (forwardingStream == nullptr) forwardingStream = make_forwarding_stream();
        if (activeScopes++ == 0 && forwardingStream != nullptr) {
            originalStream = stderr;
            stderr = forwardingStream;
        }
    }
    captured = &text_;
}

CaptureMessages::~CaptureMessages()
{
    captured = outer_;
    if (outer_ != nullptr) outer_->append(text_);
    const std::lock_guard<std::mutex> lock(stream_mutex);
    if (--activeScopes == 0 && forwardingStream != nullptr && stderr == forwardingStream) stderr = originalStream;
}

const std::string& CaptureMessages::text() const { return text_; }

}  // namespace quelvar::frames
