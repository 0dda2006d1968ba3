// `zunthost print`, the README's main command's last step: a test page of the sample
// printer through the graphics library into a job file that the decoder reads back.
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "run_host.h"
#include "support/machine_fixture.h"
#include "zunt_decode.h"

namespace zunt::test {
namespace {

class PrintCommandTest : public MachineTest {};

// The host path after "Job file: " in the output, up to " (".
std::string JobFileOf(const std::string& out) {
  const std::string label = "Job file: ";
  const std::size_t at = out.find(label);
  if (at == std::string::npos) return {};
  const std::size_t start = at + label.size();
  return out.substr(start, out.find(" (", start) - start);
}

TEST_F(PrintCommandTest, PrintsATestPageThatDecodes) {
  ASSERT_EQ(RunHost("install").code, 0);
  HostResult r = RunHost("print");
  ASSERT_EQ(r.code, 0) << r.out;
  EXPECT_NE(r.out.find("Printed 1 page of \"ZUNT Sample\" as job "), std::string::npos) << r.out;
  const std::string path = JobFileOf(r.out);
  ASSERT_FALSE(path.empty()) << r.out;
  std::ifstream in(path, std::ios::binary);
  ASSERT_TRUE(in) << path;
  std::stringstream bytes;
  bytes << in.rdbuf();
  const std::string text = bytes.str();
  const auto decoded = zuntdecode::Decode(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
  EXPECT_TRUE(decoded.ok()) << decoded.dump;
  EXPECT_EQ(decoded.pages.size(), 1u);
  EXPECT_EQ(decoded.jobName, "Test page");
  std::vector<std::uint8_t> opcodes;
  for (const auto& b : decoded.blocks) opcodes.push_back(b.opcode);
  EXPECT_EQ(opcodes, (std::vector<std::uint8_t>{0xF3, 0xF3, 0xF4, 0xF0, 0xF5, 0xF1}));
  EXPECT_NE(r.out.find(decoded.summary), std::string::npos) << r.out;

  // Two pages, and a printer that does not exist.
  HostResult two = RunHost("print --pages 2");
  ASSERT_EQ(two.code, 0) << two.out;
  EXPECT_NE(two.out.find("Printed 2 pages"), std::string::npos) << two.out;
  HostResult missing = RunHost("print 'No Such Printer'");
  EXPECT_EQ(missing.code, 1);
  EXPECT_NE(missing.out.find("cannot open printer \"No Such Printer\""), std::string::npos) << missing.out;
}

}  // namespace
}  // namespace zunt::test
