// What placing hydrogens costs a run: --add-hydrogens on structures without
// hydrogens, against the same run without it.
//
//   hydrogen_bench [--data DIR] [--work DIR] [--atoms N] [--repeat R]
//
// Inputs: 2btv.pdb (49,061 atoms of a crystal structure, no hydrogens) and
// 1ubq.pdb tiled by tile_structure to N atoms (default 1,000,000) in WORK.
// For each it times, best of R runs:
// - the input layer on the file's text (select_structure_text), each time
//   in a fresh child of this process, as in a run, without and with the
//   placement: the difference is the placement itself (finding the
//   residues' atoms, the geometry, the placed records), set against the
//   whole run with it, in wall-clock and in processor time (twice as many
//   runs: they are short);
// - the whole program as a process: with --hydrogen-names classic (the
//   input layer, no placement), with --add-hydrogens as well, and with
//   --hydrogen-names classic on the records --add-hydrogens writes (the
//   same atoms, the hydrogens already there). The run with placement
//   computes more than the one without: the amide hydrogens are query atoms
//   of S2, so its contact sums grow; the run on its records computes just
//   as much, without placing anything.
// Prints a Markdown table.

#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "input/structure_records.h"
#include "pdb/source.h"

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

struct Times {
    double wall = 1e300, cpu = 1e300;  // best of the runs
};

double cpu_seconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + 1e-9 * static_cast<double>(now.tv_nsec);
}

// The wall-clock and processor seconds work takes in a child of this
// process, as in a run of its own: its memory is touched for the first
// time, as a run's is (the same work repeated in one process reuses memory
// and hides that cost). The best of the calls so far is kept in times.
void time_in_child(const std::function<void()>& work, Times& times)
{
    int channel[2];
    if (pipe(channel) != 0) return;
    std::fflush(stdout);
    const pid_t pid = fork();
    if (pid == 0) {
        const Clock::time_point start = Clock::now();
        const double cpuStart = cpu_seconds();
        work();
        const double seconds[2] = {seconds_since(start), cpu_seconds() - cpuStart};
        _exit(write(channel[1], seconds, sizeof seconds) == sizeof seconds ? 0 : 1);
    }
    close(channel[1]);
    double seconds[2];
    const bool read = pid > 0 && ::read(channel[0], seconds, sizeof seconds) == sizeof seconds;
    close(channel[0]);
    if (pid > 0) waitpid(pid, nullptr, 0);
    if (!read) return;
    times.wall = std::min(times.wall, seconds[0]);
    times.cpu = std::min(times.cpu, seconds[1]);
}

// Runs program with args in dir; its exit status (-1: it did not exit),
// and its wall and processor seconds (all threads) into times.
int run_process(const std::string& program, const std::vector<std::string>& args, const fs::path& dir,
                Times* times = nullptr)
{
    std::fflush(stdout);
    const Clock::time_point start = Clock::now();
    const pid_t pid = fork();
    if (pid < 0) return -1;
    if (pid == 0) {
        if (chdir(dir.c_str()) != 0) _exit(127);
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(program.c_str()));
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(program.c_str(), argv.data());
        _exit(127);
    }
    int status = 0;
    struct rusage usage {};
    if (wait4(pid, &status, 0, &usage) < 0) return -1;
    if (times != nullptr) {
        times->wall = std::min(times->wall, seconds_since(start));
        const auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + 1e-6 * t.tv_usec; };
        times->cpu = std::min(times->cpu, seconds(usage.ru_utime) + seconds(usage.ru_stime));
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Best times of a whole run; exits on a failed run.
Times timed_run(int repeat, std::vector<std::string> args, const fs::path& dir)
{
    args.insert(args.begin(), {"-q", "-o", dir.string()});
    Times times;
    for (int i = 0; i < repeat; ++i)
        if (run_process(QUELVAR_EXECUTABLE, args, dir, &times) != 0) {
            std::fprintf(stderr, "hydrogen_bench: Quelvar failed on %s\n", args.back().c_str());
            std::exit(1);
        }
    return times;
}

}  // namespace

int main(int argc, char** argv)
{
    fs::path data = QUELVAR_BENCH_DATA;
    fs::path work = fs::path(argv[0]).parent_path() / "bench-data";
    long atoms = 1000000;
    int repeat = 3;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const char* value = i + 1 < argc ? argv[i + 1] : "";
        if (arg == "--data")
            data = value, ++i;
        else if (arg == "--work")
            work = value, ++i;
        else if (arg == "--atoms")
            atoms = std::atol(value), ++i;
        else if (arg == "--repeat")
            repeat = std::max(1, std::atoi(value)), ++i;
        else {
            std::fprintf(stderr, "usage: hydrogen_bench [--data DIR] [--work DIR] [--atoms N] [--repeat R]\n");
            return 2;
        }
    }
    fs::create_directories(work);
    work = fs::absolute(work);

    const fs::path tiled = work / ("tiled_1ubq_" + std::to_string(atoms) + ".pdb");
    if (!fs::exists(tiled) &&
        run_process(TILE_STRUCTURE_EXECUTABLE,
                    {fs::absolute(data / "1ubq.pdb").string(), std::to_string(atoms), tiled.string()}, work) != 0) {
        std::fprintf(stderr, "hydrogen_bench: tile_structure failed\n");
        return 1;
    }

    std::printf(
        "--add-hydrogens against the same run without it; best of %d runs; ms of wall-clock time, and of "
        "processor time of all threads in brackets\n\n",
        repeat);
    std::printf(
        "| input | atoms | hydrogens placed | input layer without / with placement | placement | whole run "
        "with placement | placement's share of it | run of its records (hydrogens there) | whole run without "
        "placement |\n");
    std::printf("|---|---:|---:|---:|---:|---:|---:|---:|---:|\n");
    for (const fs::path& input : {data / "2btv.pdb", tiled}) {
        const std::string text = quelvar::read_structure_text(quelvar::Source::file(input.string()));
        quelvar::Selection without;
        quelvar::Selection with;
        with.addHydrogens = true;
        const auto layer = [&](const quelvar::Selection& selection) {
            return quelvar::select_structure_text(text, quelvar::InputFormat::Pdb, "in", selection).records.size();
        };
        const std::size_t records = layer(without) / 81, placed = layer(with) / 81 - records;
        Times layerWithout, layerWith;
        for (int i = 0; i < 2 * repeat; ++i) {
            time_in_child([&] { layer(without); }, layerWithout);
            time_in_child([&] { layer(with); }, layerWith);
        }

        const fs::path dir = work / "hydrogen_bench_run";
        fs::create_directories(dir);
        const fs::path written = dir / "with_hydrogens.pdb";
        if (run_process(
                QUELVAR_EXECUTABLE,
                {"-q", "-o", dir.string(), "--add-hydrogens", "--write-input", written.string(), input.string()},
                dir) != 0)
            return 1;
        const Times runWith =
            timed_run(repeat, {"--hydrogen-names", "classic", "--add-hydrogens", input.string()}, dir);
        const Times runOfRecords = timed_run(repeat, {"--hydrogen-names", "classic", written.string()}, dir);
        const Times runWithout = timed_run(repeat, {"--hydrogen-names", "classic", input.string()}, dir);
        const double placement = layerWith.wall - layerWithout.wall;
        const double placementCpu = layerWith.cpu - layerWithout.cpu;
        std::printf(
            "| %s | %zu | %zu | %.1f / %.1f (%.1f / %.1f) | %.1f (%.1f) | %.1f (%.1f) | %.1f%% (%.1f%%) | %.1f "
            "(%.1f) | %.1f (%.1f) |\n",
            input.filename().c_str(), records, placed, 1e3 * layerWithout.wall, 1e3 * layerWith.wall,
            1e3 * layerWithout.cpu, 1e3 * layerWith.cpu, 1e3 * placement, 1e3 * placementCpu, 1e3 * runWith.wall,
            1e3 * runWith.cpu, 100.0 * placement / runWith.wall, 100.0 * placementCpu / runWith.cpu,
            1e3 * runOfRecords.wall, 1e3 * runOfRecords.cpu, 1e3 * runWithout.wall, 1e3 * runWithout.cpu);
        std::fflush(stdout);
    }
    return 0;
}
