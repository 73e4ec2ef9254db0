#include "driver/warning_scan.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>

#include "input/selection.h"
#include "input/structure_warnings.h"
#include "support/end_run.h"
#include "support/thread_count.h"

namespace quelvar {

namespace {

// A plain regular file: its reading cannot fail but by an I/O error, so the
// scan beside the run never has a message of its own to give.
bool plain_regular_file(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat status {};
    unsigned char magic[2] = {0, 0};
    const bool regular = ::fstat(fd, &status) == 0 && S_ISREG(status.st_mode);
    const bool gzip = ::pread(fd, magic, 2, 0) == 2 && magic[0] == 0x1f && magic[1] == 0x8b;
    ::close(fd);
    return regular && !gzip;
}

// The scan running beside the run, if any: a run that fails ends the
// process, and the process must not end under a thread that still reads.
std::atomic<WarningScan*> running{nullptr};
EndRunHandler previous_handler = nullptr;

[[noreturn]] void end_after_scan(int status)
{
    // (A failure of the scan itself, an I/O error, just ends the process.)
    WarningScan* scan = running.load();
    if (scan != nullptr && !scan->is_scan_thread() && running.compare_exchange_strong(scan, nullptr)) scan->warnings();
    if (previous_handler != nullptr) previous_handler(status);
    std::exit(status);
}

}  // namespace

WarningScan::WarningScan(std::string path) : path_(std::move(path))
{
    if (available_cpus() < 2 || !plain_regular_file(path_)) return;
    thread_ = std::thread([this] { warnings_ = structure_warnings(path_.c_str(), Selection{}); });
    running = this;
    previous_handler = current_end_run_handler();
    set_end_run_handler(end_after_scan);
}

WarningScan::~WarningScan() { finish(); }

void WarningScan::finish()
{
    if (thread_.joinable()) {
        thread_.join();
        done_ = true;
        WarningScan* self = this;
        if (running.compare_exchange_strong(self, nullptr)) set_end_run_handler(previous_handler);
    }
}

std::vector<std::string> WarningScan::warnings()
{
    finish();
    if (!done_) {
        warnings_ = structure_warnings(path_.c_str(), Selection{});
        done_ = true;
    }
    return warnings_;
}

}  // namespace quelvar
