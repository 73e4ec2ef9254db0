#pragma once
// The warnings of a plain run, scanned beside the run.
//
// The scan reads the file once more. On a machine with a second CPU it runs
// on a thread of its own from the start, while the reading passes (which
// use one CPU) read the same file, so the run takes no longer than without
// it. Elsewhere, or for input that is not a plain regular file (a pipe, a
// gzip file, whose reading can fail), it runs after the run.

#include <string>
#include <thread>
#include <vector>

namespace quelvar {

class WarningScan {
public:
    // Starts the scan of path now if it can run beside the run.
    explicit WarningScan(std::string path);
    ~WarningScan();
    WarningScan(const WarningScan&) = delete;
    WarningScan& operator=(const WarningScan&) = delete;

    // The warnings: the finished scan's, or a scan made now.
    std::vector<std::string> warnings();
    // Whether the calling thread is this scan's own.
    bool is_scan_thread() const { return thread_.get_id() == std::this_thread::get_id(); }

private:
    void finish();

    std::string path_;
    std::thread thread_;
    std::vector<std::string> warnings_;
    bool done_ = false;
};

}  // namespace quelvar
