#pragma once
// Fatal errors of the program's stages as exceptions, for callers that run
// the stages inside a longer-lived process (the Python module).
//
// Every fatal path of the stages writes its message to the C stream stderr
// and then calls end_run. Inside a CaptureMessages scope the messages that
// the current thread writes to stderr are kept instead of printed, and
// end_run throws a RunFailure that carries them, so the process goes on.

#include <stdexcept>
#include <string>

namespace quelvar::frames {

// What a failure is about, told by its message.
enum class FailureKind {
    Memory,  // a table or scratch vector could not be obtained
    File,    // a file could not be opened, read or written
    Input,   // the input holds nothing the run can use
};

class RunFailure : public std::runtime_error {
public:
    RunFailure(int status, const std::string& message);
    int status() const { return status_; }
    FailureKind kind() const { return kind_; }

private:
    int status_;
    FailureKind kind_;
};

// The kind of a failure from the text of its message.
FailureKind classify_failure(const std::string& message);

// While an object of this class lives, what the current thread writes to
// stderr is kept (other threads still print theirs), and end_run throws a
// RunFailure with that text (its final line feed removed) instead of ending
// the process. Scopes may nest on one thread; the outermost one keeps the text.
class CaptureMessages {
public:
    CaptureMessages();
    ~CaptureMessages();
    CaptureMessages(const CaptureMessages&) = delete;
    CaptureMessages& operator=(const CaptureMessages&) = delete;

    // What the thread has written so far inside the scope.
    const std::string& text() const;

private:
    std::string text_;
    std::string* outer_;
};

}  // namespace quelvar::frames
