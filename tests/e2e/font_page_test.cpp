// The fonts page of the sample printer's properties as its manager uses it: a printer font
// chosen for a TrueType face is kept in the printer's substitution table, which a second
// program reads; faces left on the first printer font are not stored; the page's button
// brings back the printer's own table.
#include "run_host.h"
#include "support/machine_fixture.h"

#include <cstdio>
#include <fstream>
#include <gtest/gtest.h>
#include <string>

namespace zunt::test {
namespace {

class FontPageTest : public MachineTest {
 protected:
  HostResult DeviceSheet(const std::string& script) {
    const std::string path = MachineRoot() + "/script.txt";
    std::ofstream(path, std::ios::binary) << script;
    return RunHost("sheet --device --out '" + MachineRoot() + "/pictures' --script '" + path + "'");
  }
  // A printer-data value of the sample printer as `show` prints it, up to its first bytes.
  static std::string Value(const std::string& shown, const std::string& name) {
    const std::size_t at = shown.find("  " + name + " ");
    return at == std::string::npos ? std::string() : shown.substr(at, shown.find('\n', at) - at);
  }
};

// UTF-16LE bytes as `show` prints them.
std::string Utf16Bytes(const std::string& text) {
  std::string bytes;
  char hex[8];
  for (char c : text) {
    std::snprintf(hex, sizeof hex, "%02x 00 ", static_cast<unsigned char>(c));
    bytes += hex;
  }
  return bytes;
}

TEST_F(FontPageTest, AChosenPrinterFontIsStoredForTheFaceAndTheButtonRestoresThePrintersTable) {
  ASSERT_EQ(RunHost("install").code, 0);
  // The faces list in the machine's order: Arial first; its printer's default is Helvetica.
  const HostResult chosen = DeviceSheet("page 1009\nchoose 2385 #0\nchoose 2384 Times\nok\n");
  ASSERT_EQ(chosen.code, 0) << chosen.out;
  EXPECT_NE(chosen.out.find("OK: the printer's settings are stored\n"), std::string::npos) << chosen.out;
  std::string shown = RunHost("show 'ZUNT Sample'").out;
  // Arial to Times and Times New Roman to Times stay; Courier New shows the first printer
  // font (Courier) and is not stored.
  EXPECT_NE(Value(shown, "FontTableNum").find("REG_BINARY 02 00 "), std::string::npos) << shown;
  EXPECT_NE(Value(shown, "TTFontTable1").find(Utf16Bytes("Arial") + "00 00"), std::string::npos) << shown;
  EXPECT_NE(Value(shown, "DevFontTable1").find(Utf16Bytes("Times") + "00 00"), std::string::npos) << shown;
  EXPECT_NE(Value(shown, "TTFontTable2").find(Utf16Bytes("Times New")), std::string::npos) << shown;

  const HostResult reset = DeviceSheet("page 1009\nclick 2386\nok\n");
  ASSERT_EQ(reset.code, 0) << reset.out;
  shown = RunHost("show 'ZUNT Sample'").out;
  EXPECT_NE(Value(shown, "FontTableNum").find("REG_BINARY 03 00 "), std::string::npos) << shown;
  EXPECT_NE(Value(shown, "DevFontTable1").find(Utf16Bytes("Helvetica")), std::string::npos) << shown;
}

// Cancel keeps the printer's table as it was.
TEST_F(FontPageTest, CancelStoresNothing) {
  ASSERT_EQ(RunHost("install").code, 0);
  const std::string before = RunHost("show 'ZUNT Sample'").out;
  const HostResult r = DeviceSheet("page 1009\nchoose 2385 #0\nchoose 2384 Times\ncancel\n");
  ASSERT_EQ(r.code, 0) << r.out;
  EXPECT_NE(r.out.find("Cancel: nothing stored\n"), std::string::npos) << r.out;
  const std::string after = RunHost("show 'ZUNT Sample'").out;
  EXPECT_EQ(Value(after, "DevFontTable1"), Value(before, "DevFontTable1"));
  EXPECT_EQ(Value(after, "FontTableNum"), Value(before, "FontTableNum"));
}

}  // namespace
}  // namespace zunt::test
