// A person's choices in the sample printer's preferences carried to the job: the sheet run
// on the application's device mode, that device mode printed, the job file decoded.
#pragma once

#include "run_host.h"
#include "sheet_machine_test.h"

#include <cstdint>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace zunt::test {

// The PJL lines of a decoded job: the job header's, and those of the first page's header,
// each as the printer reads it, ending in "\n".
struct PrintedJob {
  int code = -1;
  std::string out;     // the print and decode commands' output
  std::string header;  // job header lines
  std::string page;    // first page header lines
  std::vector<std::string> pages;    // every page's header lines, in page order
  std::vector<std::string> records;  // every page's begin-page record as decoded
};

class JobMachineTest : public SheetMachineTest {
 protected:
  // The device mode printed: `pages` pages of the test page, decoded.
  PrintedJob Print(const std::string& devmode, int pages = 1) {
    PrintedJob job;
    const HostResult printed = RunHost("print --pages " + std::to_string(pages) + " --devmode '" + devmode + "'");
    job.out = printed.out;
    job.code = printed.code;
    if (printed.code != 0 || JobFileOf(printed.out).empty()) return job;
    const HostResult decoded = RunHost("decode '" + JobFileOf(printed.out) + "'");
    job.out += decoded.out;
    job.code = decoded.code;
    // "block F3 job header", then its lines "    | ..."; the page header's are indented
    // once more under "  block F4 page header".
    std::istringstream lines(decoded.out);
    std::string line, * into = nullptr;
    while (std::getline(lines, line)) {
      if (line.find("block F3 job header") != std::string::npos) {
        into = &job.header;
      } else if (line.find("block F4 page header") != std::string::npos) {
        job.pages.emplace_back();
        into = &job.pages.back();
      } else if (const std::size_t record = line.find(": begin-page "); record != std::string::npos) {
        job.records.push_back(line.substr(record + 2));
        into = nullptr;
      } else if (const std::size_t bar = line.find("| "); into && bar != std::string::npos &&
                                                          line.find_first_not_of(' ') == bar) {
        *into += line.substr(bar + 2) + "\n";
      } else {
        into = nullptr;
      }
    }
    if (!job.pages.empty()) job.page = job.pages.front();
    return job;
  }
  std::string PrintedHeader(const std::string& devmode, int pages = 1) { return Print(devmode, pages).header; }

  static std::vector<std::uint8_t> ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  static void WriteBytes(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
  }
};

}  // namespace zunt::test
