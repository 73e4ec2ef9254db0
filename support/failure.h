#pragma once
// A failed run as a value. Code that meets a failure throws one Failure
// carrying the exact text the program writes to standard error (some texts
// end without a line feed, some are three-line reports), the exit status,
// and what kind of failure it is; `main` catches it, writes the text and
// returns the status, and the Python module maps the kind to an exception
// type. No library code ends the process.

#include <exception>
#include <string>

namespace quelvar {

enum class FailureKind {
    Memory,  // a table or scratch vector could not be obtained
    File,    // a file could not be opened, read or written
    Input,   // the input holds nothing the run can use, or is not what it claims to be
};

class Failure : public std::exception {
public:
    Failure(FailureKind kind, std::string text, int status = 1, int errorNumber = 0);

    FailureKind kind() const { return kind_; }
    int status() const { return status_; }
    // The system's error number of a file failure (errno), 0 where none.
    int error_number() const { return errorNumber_; }
    // The bytes for standard error, exactly.
    const std::string& text() const { return text_; }
    // The text without its final line feeds, for a message shown elsewhere.
    std::string message() const;
    const char* what() const noexcept override { return text_.c_str(); }

private:
    FailureKind kind_;
    std::string text_;
    int status_;
    int errorNumber_;
};

// Throws a Failure of kind whose text is format filled in with printf's rules.
[[noreturn, gnu::format(printf, 2, 3)]] void fail(FailureKind kind, const char* format, ...);

// What main does with a failure: its text on standard error, byte for byte;
// returns its status.
int report_failure(const Failure& failure);

}  // namespace quelvar
