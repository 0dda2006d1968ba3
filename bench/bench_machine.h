// The machine a benchmark runs on: a folder of its own under the temporary folder, made
// the current machine, and removed when the program ends (also after a failed run that
// still returns from main).
#pragma once
#include "base/machine.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

namespace zunt::bench {

inline std::filesystem::path& BenchMachineFolder() {
    static std::filesystem::path folder;
    return folder;
}

// Makes the machine "zunt-<name>-<pid>"; aborts when it cannot be made.
inline std::filesystem::path MakeBenchMachine(const char* name) {
    auto dir = std::filesystem::temp_directory_path() / ("zunt-" + std::string(name) + "-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    setenv("ZUNT_MACHINE", dir.c_str(), 1);
    if (!ZuntMachineCreate(dir.c_str())) std::abort();
    BenchMachineFolder() = dir;
    std::atexit([] {
        std::error_code ignored;
        std::filesystem::remove_all(BenchMachineFolder(), ignored);
    });
    return dir;
}

#ifdef ZUNT_BENCH_PACKAGE_DIR
// The sample model's printer description, as the package ships it.
inline std::string SampleDescriptionText() {
    std::ifstream in(ZUNT_BENCH_PACKAGE_DIR "/zunt510.zpd", std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}
#endif

}  // namespace zunt::bench
