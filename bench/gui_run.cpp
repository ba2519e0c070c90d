// Runs an NC program in the analyzer's real main window (offscreen) at full speed,
// drawing as it goes, then repaints the picture once from the display file; prints
// blocks per second beside a headless run of the same program (every tool with an
// operation, so that it writes the motion file), and each run's ratio to the
// input/output floor timed just after the headless run: reading the program and writing
// a file the size of that motion file through the page cache.
//   bench_gui_run [--keep FOLDER] PROGRAM.TAP [MACHINE.MCH]   (default: the example mill, examples/Mill 1.MCH)
// --keep FOLDER keeps the window's display file and motion file in FOLDER, with its
// picture after the run (RUN.PNG) and after the Refresh (REFRESH.PNG).
#include "analyzer/engine/machine_setup.h"
#include "analyzer/engine/run_loop.h"
#include "analyzer/ui/main_window.h"
#include "analyzer/ui/qt_canvas.h"
#include "bench/bench_support.h"
#include "bench/offscreen.h"

#include <QApplication>

#include <chrono>
#include <ctime>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>
#include <unistd.h>

namespace {

// Answers every question No and shows nothing.
class QuietPrompter : public platform::Prompter {
public:
    platform::Button message(const std::string&, const std::string&, platform::MessageKind,
                             platform::Buttons) override
    {
        return platform::Button::No;
    }
    bool inputString(const std::string&, const std::string&, std::string&) override { return false; }
};

double secondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Processor time of this process: on a busy machine it says more than the wall clock.
double processorSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

} // namespace

int main(int argc, char** argv)
{
    namespace fs = std::filesystem;
    std::vector<std::string> files;
    std::string keepFolder;
    bool unknownOption = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--keep" && i + 1 < argc)
            keepFolder = argv[++i];
        else if (!arg.empty() && arg[0] == '-')
            unknownOption = true;
        else
            files.push_back(arg);
    }
    if (unknownOption || files.empty() || files.size() > 2) {
        std::fprintf(stderr, "usage: %s [--keep FOLDER] PROGRAM.TAP [MACHINE.MCH]\n", argv[0]);
        return 2;
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    bench::dropOffscreenSizeHintWarning();
    QApplication app(argc, argv);
    const std::string programFile = files[0];
    const std::string machineFile = files.size() > 1 ? files[1] : "examples/Mill 1.MCH";
    if (!fs::exists(machineFile)) {
        std::fprintf(stderr, "no machine file %s\n", machineFile.c_str());
        return 2;
    }
    const fs::path folder = fs::temp_directory_path() / ("vork_gui_bench_" + std::to_string(::getpid()));
    fs::create_directories(folder);
    const fs::path program = folder / fs::path(programFile).filename();
    fs::copy_file(programFile, program, fs::copy_options::overwrite_existing);
    fs::copy_file(machineFile, folder / "BENCH.MCH", fs::copy_options::overwrite_existing);
    std::ofstream(folder / "ZV.INI") << "[DV]\r\nDEFMCH=BENCH.MCH\r\nSPEED=0\r\nSKIP=1\r\n";
    QuietPrompter prompter;

    // Headless: the same run session with no window behind it.
    long headlessBlocks = 0;
    double headlessSeconds = 0, headlessProcessor = 0;
    bench::Floor floor;
    {
        vork::TMachineSetup machine;
        vork::LoadMachineFile(machine, (folder / "BENCH.MCH").string());
        vork::RunServices services;
        services.prompter = &prompter;
        bench::EveryToolHasAnOperation everyTool;
        services.operations = &everyTool;
        const fs::path scratch = folder / "headless";
        fs::create_directories(scratch);
        vork::RunSession run(machine, services, scratch.string() + "/");
        run.settings.skip = true;
        run.LoadFile(program.string());
        const auto start = std::chrono::steady_clock::now();
        const double processor = processorSeconds();
        while (!run.state.EndOfProgram)
            run.Start();
        headlessSeconds = secondsSince(start);
        headlessProcessor = processorSeconds() - processor;
        headlessBlocks = run.state.BlockCount;
        run.Close();
        std::error_code ec;
        const auto motionBytes = fs::file_size(scratch / "VORK.MOT", ec);
        floor = bench::MeasureFloor(programFile, ec ? 0 : motionBytes, scratch / "FLOOR.OUT");
    }
    bool keptAll = true;
    const auto keep = [&](const fs::path& file) { keptAll = bench::KeepCopy(file, keepFolder) && keptAll; };
    const auto keepPicture = [&](vork::Tmdvform& window, const char* name) {
        std::error_code ec;
        fs::create_directories(keepFolder, ec);
        keptAll = window.canvas().image().save(QString::fromStdString((fs::path(keepFolder) / name).string())) && keptAll;
    };

    long blocks = 0;
    double runSeconds = 0, repaintSeconds = 0, runProcessor = 0, repaintProcessor = 0;
    {
        vork::Tmdvform window(folder.string() + "/", &prompter);
        window.resize(1600, 900);
        window.show();
        QApplication::processEvents();
        window.LoadFile(program.string());
        const auto start = std::chrono::steady_clock::now();
        const double processor = processorSeconds();
        while (!window.session().state.EndOfProgram)
            window.Start();
        runSeconds = secondsSince(start);
        runProcessor = processorSeconds() - processor;
        blocks = window.session().state.BlockCount;
        if (!keepFolder.empty())
            keepPicture(window, "RUN.PNG");
        const auto repaint = std::chrono::steady_clock::now();
        const double repaintStart = processorSeconds();
        window.RepaintDrawing();
        repaintSeconds = secondsSince(repaint);
        repaintProcessor = processorSeconds() - repaintStart;
        // Read after the repaint: the replay has the run's buffered records written first.
        std::error_code ec;
        std::printf("display file: %lld bytes\n",
                    static_cast<long long>(fs::file_size(fs::path(window.workFolder()) / "DVW.DI~", ec)));
        if (!keepFolder.empty()) {
            keepPicture(window, "REFRESH.PNG");
            keep(fs::path(window.workFolder()) / "DVW.DI~");
            keep(fs::path(window.workFolder()) / "VORK.MOT");
        }
        window.close();
    }
    fs::remove_all(folder);

    const double headlessRate = headlessSeconds > 0 ? headlessBlocks / headlessSeconds : 0.0;
    const double rate = runSeconds > 0 ? blocks / runSeconds : 0.0;
    std::printf("headless: %ld blocks in %.3f s, %.0f blocks per second, %s\n", headlessBlocks, headlessSeconds,
                headlessRate, bench::OverFloor(headlessSeconds, headlessProcessor, floor).c_str());
    std::printf("window:   %ld blocks in %.3f s, %.0f blocks per second (%.2fx headless), %s\n", blocks, runSeconds,
                rate, headlessRate > 0 ? rate / headlessRate : 0.0,
                bench::OverFloor(runSeconds, runProcessor, floor).c_str());
    std::printf("refresh:  %.3f s (%.2fx the window's run), %s\n", repaintSeconds,
                runSeconds > 0 ? repaintSeconds / runSeconds : 0.0,
                bench::OverFloor(repaintSeconds, repaintProcessor, floor).c_str());
    std::printf("processor time: headless %.3f s, window %.3f s (%.2fx headless), refresh %.3f s\n",
                headlessProcessor, runProcessor, runProcessor > 0 ? headlessProcessor / runProcessor : 0.0,
                repaintProcessor);
    if (!keptAll) {
        std::fprintf(stderr, "%s: cannot keep the outputs in %s\n", argv[0], keepFolder.c_str());
        return 1;
    }
    return 0;
}
