// A copy of the sample driver package with another description in it: what a sister
// model's package, or a package with a maker's edited description, brings to
// `zunthost install --package`.
#pragma once

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

namespace zunt::test {

// Copies the package's files (not its folders: the install takes none) into `into` and
// writes `description` as its zunt510.zpd. Returns `into`; throws on a file it cannot write.
inline std::filesystem::path CopyPackageWithDescription(const std::filesystem::path& into,
                                                        std::string_view description) {
    namespace fs = std::filesystem;
    fs::create_directories(into);
    for (const fs::directory_entry& entry : fs::directory_iterator(ZUNT_TEST_PACKAGE_DIR))
        if (entry.is_regular_file())
            fs::copy_file(entry.path(), into / entry.path().filename(), fs::copy_options::overwrite_existing);
    std::ofstream out(into / "zunt510.zpd", std::ios::binary | std::ios::trunc);
    out.write(description.data(), static_cast<std::streamsize>(description.size()));
    if (!out.flush()) throw fs::filesystem_error("cannot write the description", into / "zunt510.zpd",
                                                 std::make_error_code(std::errc::io_error));
    return into;
}

// Copies the package's files into `into` with its manifest naming the German help file, so
// that the printer installed from it speaks German (the help file names the language).
// Returns `into`; throws when the manifest lacks a line it must change.
inline std::filesystem::path CopyGermanPackage(const std::filesystem::path& into) {
    namespace fs = std::filesystem;
    fs::create_directories(into);
    for (const fs::directory_entry& entry : fs::directory_iterator(ZUNT_TEST_PACKAGE_DIR))
        if (entry.is_regular_file())
            fs::copy_file(entry.path(), into / entry.path().filename(), fs::copy_options::overwrite_existing);
    std::stringstream whole;
    whole << std::ifstream(into / "manifest.ini", std::ios::binary).rdbuf();
    std::string manifest = whole.str();
    for (const auto& [from, to] : {std::pair<std::string, std::string>{"HelpFile=zunthpus.hlp", "HelpFile=zunthpgm.hlp"},
                                   {"zunthpus.hlp=zunthpus.hlp", "zunthpgm.hlp=zunthpus.hlp"}}) {
        const std::size_t at = manifest.find(from);
        if (at == std::string::npos) throw std::runtime_error("the manifest has no line " + from);
        manifest.replace(at, from.size(), to);
    }
    std::ofstream(into / "manifest.ini", std::ios::binary | std::ios::trunc) << manifest;
    return into;
}

}  // namespace zunt::test
