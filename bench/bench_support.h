#pragma once
// What the run benchmarks share: an operation for every tool, and the
// input/output floor of a run, timed on this machine beside the run, so that a figure
// divided by it says the same on a fast machine and a slow one.
#include "analyzer/engine/run_services.h"

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/resource.h>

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

struct Floor {
    double seconds = 0;
    double processorSeconds = 0;
    bool ok = false;
};

// A word for the shell, quoted as it stands.
inline std::string ShellWord(const std::string& word)
{
    std::string quoted = "'";
    for (char c : word)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

// Processor time (user and system) of the children this process has waited for.
inline double ChildrenProcessorSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    const auto seconds = [](const timeval& t) {
        return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) * 1e-6;
    };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// The least a run can cost in input and output, as the shell's standard tools do it:
// `cat PROGRAM >/dev/null; head -c BYTES /dev/zero >OUT` (BYTES: the motion file's size),
// through the page cache. `out` is removed before and after.
inline Floor MeasureFloor(const std::filesystem::path& program, std::uintmax_t bytes, const std::filesystem::path& out)
{
    std::error_code error;
    std::filesystem::remove(out, error);
    const std::string command = "cat " + ShellWord(program.string()) + " >/dev/null && head -c " +
                                std::to_string(bytes) + " /dev/zero >" + ShellWord(out.string());
    Floor floor;
    const double processor = ChildrenProcessorSeconds();
    const auto start = std::chrono::steady_clock::now();
    floor.ok = std::system(command.c_str()) == 0;
    floor.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    floor.processorSeconds = ChildrenProcessorSeconds() - processor;
    std::filesystem::remove(out, error);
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
