#pragma once
// What the run benchmarks share: an operation for every tool, processor time, and the
// input/output floor of a run, timed on this machine beside the run, so that a figure
// divided by it says the same on a fast machine and a slow one.
#include "analyzer/engine/run_services.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

namespace bench {

// Every tool has an operation, so that every move writes its motion record.
class EveryToolHasAnOperation : public vork::OperationTable {
public:
    int Tooltoopnum(double tool, bool) const override { return static_cast<int>(tool) % 50; }
    int CurrentOpcolor(int slot) const override { return slot % 15 + 1; }
    void SetCurrentTIM(int) override {}
    int OperationNumber(int slot) const override { return slot + 1; }
    vork::OperationHome Home(int) const override { return {0, 0, 5}; }
};

// Wall-clock and processor (user and system) time of this process since construction.
class Stopwatch {
public:
    Stopwatch() : m_start(std::chrono::steady_clock::now()), m_processor(processorNow()) {}
    double seconds() const { return std::chrono::duration<double>(std::chrono::steady_clock::now() - m_start).count(); }
    double processorSeconds() const { return processorNow() - m_processor; }

    static double processorNow()
    {
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        const auto seconds = [](const timeval& t) {
            return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) * 1e-6;
        };
        return seconds(usage.ru_utime) + seconds(usage.ru_stime);
    }

private:
    std::chrono::steady_clock::time_point m_start;
    double m_processor;
};

struct Floor {
    double seconds = 0;
    double processorSeconds = 0;
    bool ok = false;
};

// The least a run can cost in input and output: reading the program whole and writing
// `bytes` bytes (the motion file) to `out` through the page cache, in the blocks `cat`
// and `head` use. `out` is removed afterwards.
inline Floor MeasureFloor(const std::filesystem::path& program, std::uintmax_t bytes, const std::filesystem::path& out)
{
    constexpr std::size_t BlockSize = 128 * 1024;
    std::vector<char> buffer(BlockSize, '\0');
    Floor floor;
    const Stopwatch watch;
    const int in = ::open(program.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return floor;
    bool ok = true;
    for (ssize_t n; (n = ::read(in, buffer.data(), buffer.size())) != 0;)
        if (n < 0) {
            ok = false;
            break;
        }
    ::close(in);
    std::fill(buffer.begin(), buffer.end(), '\0');
    const int o = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (o < 0)
        return floor;
    for (std::uintmax_t left = bytes; ok && left > 0;) {
        const ssize_t n = ::write(o, buffer.data(), static_cast<std::size_t>(std::min<std::uintmax_t>(left, BlockSize)));
        ok = n > 0;
        left -= ok ? static_cast<std::uintmax_t>(n) : 0;
    }
    ok = ::close(o) == 0 && ok;
    floor.seconds = watch.seconds();
    floor.processorSeconds = watch.processorSeconds();
    std::error_code error;
    std::filesystem::remove(out, error);
    floor.ok = ok;
    return floor;
}

// "1.84x the floor (0.421 s; processor 2.51x its 0.398 s)": a run's times over the floor's.
inline std::string OverFloor(double seconds, double processorSeconds, const Floor& floor)
{
    if (!floor.ok || floor.seconds <= 0 || floor.processorSeconds <= 0)
        return "floor not measured";
    char text[160];
    std::snprintf(text, sizeof text, "%.2fx the floor (%.3f s; processor %.2fx its %.3f s)", seconds / floor.seconds,
                  floor.seconds, processorSeconds / floor.processorSeconds, floor.processorSeconds);
    return text;
}

// Copies `file` into `folder` under its own name when it exists; false when it cannot.
inline bool KeepCopy(const std::filesystem::path& file, const std::filesystem::path& folder)
{
    std::error_code error;
    if (!std::filesystem::exists(file, error))
        return true;
    std::filesystem::create_directories(folder, error);
    return std::filesystem::copy_file(file, folder / file.filename(), std::filesystem::copy_options::overwrite_existing,
                                      error);
}

} // namespace bench
