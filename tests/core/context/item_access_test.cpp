// Typed access to the items of a context: every row's member, value maps both ways,
// sign extension, bits, strings, marks and the pending-update word.
#include "context_test_support.h"
#include "core/sys_memory.h"
#include "items/item_access.h"
#include "items/item_table.h"

#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <utility>
#include <vector>

namespace zunt::test {
namespace {

class ItemAccessTest : public SamplePrinterTest {
 protected:
  void SetUp() override {
    SamplePrinterTest::SetUp();
    ctx_ = OpenWithRecord();
    ASSERT_NE(ctx_, nullptr);
  }
  DriverContext* ctx() { return ctx_.get(); }
  const std::uint8_t* RecordBytes() { return reinterpret_cast<const std::uint8_t*>(ctx_->devmode); }

  ContextPtr ctx_;
};

// A value of the member's width with every byte set, so a write that spills into a
// neighbour shows.
std::uint64_t Pattern(std::uint32_t size) {
  if (size >= 4) return 0xA5C3E187u;
  if (size == 2) return 0xB4D2u;
  return 0x96u;
}

TEST_F(ItemAccessTest, EveryRowReadsBackWhatWasWrittenAndLeavesItsNeighboursAlone) {
  for (std::int64_t i = 0; i < ctx()->items->count; ++i) {
    ItemDescriptor* item = &ctx()->items->rows[i];
    const std::uint32_t t = ItmTypeValueType(item->type);
    const std::uint32_t size = ItmTypeSize(item->type);
    std::uint8_t* member = ItmGetMemberAddress(ctx(), item);
    if (ItmTypeSection(item->type) == 0) {
      EXPECT_EQ(member, nullptr);
      continue;
    }
    ASSERT_NE(member, nullptr) << item->id;
    const std::vector<std::uint8_t> before(RecordBytes(), RecordBytes() + sizeof(DevmodeRecord));
    const std::size_t at = static_cast<std::size_t>(member - RecordBytes());
    std::uint64_t expect;
    if (ItmTypeIsBit(item->type)) {
      ItmWriteMember(ctx(), item, 2);  // any non-zero value sets the bit
      expect = 1;
    } else if (t == kValueNarrowString || t == kValueWideString) {
      std::vector<std::uint8_t> bytes(size, 0x41);
      ItmWriteMemberBytes(ctx(), item, bytes.data(), bytes.size());
      expect = reinterpret_cast<std::uintptr_t>(member);
    } else {
      ItmWriteMember(ctx(), item, Pattern(size));
      expect = Pattern(size);
      if (t == kValueSigned8) expect = 0xFFFFFF96u;
      if (t == kValueSigned16) expect = 0xFFFFB4D2u;
    }
    if (item->id == 89 || item->id == 90) continue;  // the uniform-scale rule, below
    EXPECT_EQ(ItmReadMember(ctx(), item), expect) << item->id;
    const std::uint8_t* now = RecordBytes();
    for (std::size_t b = 0; b < sizeof(DevmodeRecord); ++b) {
      if (b >= at && b < at + size) {
        if (!ItmTypeIsBit(item->type)) continue;
        const std::uint32_t n = ItmTypeValueType(item->type) - kValueFirstBit;
        const std::uint8_t others = static_cast<std::uint8_t>(b == at + n / 8 ? ~(1u << (n % 8)) : 0xFF);
        ASSERT_EQ(now[b] & others, before[b] & others) << "item " << item->id << " byte " << b;
        continue;
      }
      ASSERT_EQ(now[b], before[b]) << "item " << item->id << " spilled into byte " << b;
    }
    if (ItmTypeIsBit(item->type)) {
      ItmWriteMember(ctx(), item, 0);
      EXPECT_EQ(ItmReadMember(ctx(), item), 0u) << item->id;
    }
  }
}

TEST_F(ItemAccessTest, ValueMapsTranslateBothWays) {
  struct Case {
    std::uint16_t item;
    std::int64_t orientation;
    std::uint64_t stored;
    std::uint64_t option;
    std::uint64_t writtenBack;
  };
  const Case cases[] = {
      {8, 1, 9, 41, 9},        // A4
      {8, 1, 1, 48, 1},        // Letter
      {8, 1, 7777, 7777, 7777},  // not listed: unchanged both ways
      {92, 1, 1, 6231, 1},     // N-up, portrait list
      {92, 2, 1, 6274, 1},     // the landscape list of the same stored value
      {94, 1, 1, 6321, 1},
      {94, 2, 1, 6331, 1},
      {94, 2, 2, 6332, 2},
      {12, 1, 5, 5, 5},        // no map
  };
  for (const Case& c : cases) {
    ItmSetRawValue(ctx(), 7, static_cast<std::uint64_t>(c.orientation));
    ItmSetRawValue(ctx(), c.item, c.stored);
    ItemDescriptor* found = nullptr;
    EXPECT_EQ(ItmGetValue(ctx(), c.item, &found), c.option) << c.item << " " << c.stored;
    EXPECT_EQ(found, ItmFindDescriptor(ctx(), c.item));
    EXPECT_EQ(ItmGetRawValue(ctx(), c.item), c.stored);
    ItmSetRawValue(ctx(), c.item, 0);
    ItmSetValue(ctx(), c.item, c.option);
    EXPECT_EQ(ItmGetRawValue(ctx(), c.item), c.writtenBack) << c.item << " " << c.option;
  }
}

TEST_F(ItemAccessTest, RowsNotOfferedAndManyToOneMaps) {
  // A map swapped in through the item's side block, as the sheet layer does.
  static const ValueMapRow kMap[] = {{2, kOptionValueNotOffered, 0}, {9, 41, 0}, {10, 41, 0}, {0, 0, 0}};
  ItemDescriptor* paper = ItmFindDescriptor(ctx(), 8);
  paper->side->map = kMap;
  ItmSetRawValue(ctx(), 8, 2);
  EXPECT_EQ(ItmGetValue(ctx(), 8), 2u);  // known, not offered: read unchanged
  EXPECT_FALSE(ItmIsMappedStoredValue(ctx(), paper, 2));
  EXPECT_TRUE(ItmIsMappedStoredValue(ctx(), paper, 10));
  ItmSetRawValue(ctx(), 8, 10);
  EXPECT_EQ(ItmGetValue(ctx(), 8), 41u);
  ItmSetValue(ctx(), 8, 41);
  EXPECT_EQ(ItmGetRawValue(ctx(), 8), 9u);  // the first listed stored value
  EXPECT_EQ(ItmToStoredValue(ctx(), paper, 0x10000 + 41), 9u);  // low 16 bits only
  EXPECT_FALSE(ItmIsMappedStoredValue(ctx(), ItmFindDescriptor(ctx(), 12), 1));
}

TEST_F(ItemAccessTest, SignedMembersAreSignExtendedTo32Bits) {
  struct Case {
    std::uint16_t item;  // value type noted
    std::uint64_t write;
    std::uint64_t read;
  };
  const Case cases[] = {
      {7, 0xFFFF, 0xFFFFFFFFu},  // signed 16
      {7, 0x7FFF, 0x7FFFu},
      {87, 0xFF, 0xFFu},         // unsigned 8
      {89, 0xFFFF, 0xFFFFu},     // unsigned 16
      {704, 0xFFFFFFFFu, 0xFFFFFFFFu},  // unsigned 32
  };
  for (const Case& c : cases) {
    ItmSetRawValue(ctx(), c.item, c.write);
    EXPECT_EQ(ItmGetRawValue(ctx(), c.item), c.read) << c.item;
  }
  // A signed 8-bit member, whichever row carries one first.
  for (std::int64_t i = 0; i < ctx()->items->count; ++i) {
    ItemDescriptor* item = &ctx()->items->rows[i];
    if (ItmTypeValueType(item->type) != kValueSigned8) continue;
    ItmWriteMember(ctx(), item, 0x80);
    EXPECT_EQ(ItmReadMember(ctx(), item), 0xFFFFFF80u);
    break;
  }
}

TEST_F(ItemAccessTest, InlineReadAndWriteFollowTheRecordsOwnSectionStarts) {
  // Every byte of the record tells its place, so a member read at the wrong byte shows.
  std::uint8_t* bytes = reinterpret_cast<std::uint8_t*>(ctx()->devmode);
  for (std::size_t b = 0; b < sizeof(DevmodeRecord); ++b) bytes[b] = static_cast<std::uint8_t>(b * 7 + b / 251);
  struct Layout {
    const char* name;
    std::uint16_t starts[3];
    std::uint16_t versionHigh;  // the private version's high half
    bool inlineRead;
  };
  const Layout layouts[] = {
      {"this build's own", {kDmSection1Start, kDmSection2Start, kDmSection3Start}, 0, true},
      {"own starts, a version past 16 bits", {kDmSection1Start, kDmSection2Start, kDmSection3Start}, 1, false},
      {"section 2 moved up", {kDmSection1Start, kDmSection2Start + 4, kDmSection3Start}, 0, false},
      {"section 3 moved down", {kDmSection1Start, kDmSection2Start, kDmSection3Start - 8}, 0, false},
      {"section 1 moved", {2, kDmSection2Start, kDmSection3Start}, 0, false},
      {"section 2 past the end", {kDmSection1Start, 0xFFF0, kDmSection3Start}, 0, false},
  };
  for (const Layout& layout : layouts) {
    std::memcpy(ctx()->devmode->priv.sectionStart, layout.starts, sizeof layout.starts);
    std::memcpy(bytes + kDmPrivateVersionAt + 2, &layout.versionHigh, sizeof layout.versionHigh);
    ASSERT_EQ(ItmInlineRecord(ctx()) != nullptr, layout.inlineRead) << layout.name;
    std::size_t inlineKinds[6] = {};
    for (std::int64_t i = 0; i < ctx()->items->count; ++i) {
      const ItemDescriptor* item = &ctx()->items->rows[i];
      ASSERT_EQ(item->readAt, ItmInlineReadAt(item->type, item->offset)) << item->id;
      if (item->readAt) ++inlineKinds[ItmInlineKindOf(item->readAt)];
      ASSERT_EQ(ItmReadMember(ctx(), item), ItmReadMemberOf(ctx(), item, ItmRecord::Current))
          << layout.name << ", item " << item->id;
    }
    for (std::int64_t i = 0; i < ctx()->items->count; ++i) {
      ItemDescriptor* item = &ctx()->items->rows[i];
      std::uint8_t* member = ItmGetMemberAddress(ctx(), item);
      if (!ItmInline32At(item->readAt) || !member) continue;
      const std::uint32_t value = 0x5A000000u + static_cast<std::uint32_t>(i);
      ItmWriteMember(ctx(), item, value);
      std::uint32_t stored;
      std::memcpy(&stored, member, sizeof stored);
      ASSERT_EQ(stored, value) << layout.name << ", item " << item->id;
      EXPECT_EQ(item->flags & kGroupChangeMarkMask, 1u);
    }
    // The inline path ran for each kind the sample's items have.
    for (std::uint32_t kind : {kItmInline32, kItmInlineSigned16, kItmInlineUnsigned16, kItmInlineBit, kItmInlineUnsigned8})
      EXPECT_GT(inlineKinds[kind], 0u) << kind;
  }
}

TEST_F(ItemAccessTest, InlineReadsAtTheRecordsEdgesReadWhatTheCheckedPathReads) {
  // Members of every kind at the first and last bytes a value may take, read from a record
  // whose bytes all differ, inline and checked.
  std::uint8_t* bytes = reinterpret_cast<std::uint8_t*>(ctx()->devmode);
  for (std::size_t b = 0; b < sizeof(DevmodeRecord); ++b)
    if (b < kDmSectionStartAt[0] || b >= kDmSectionStartAt[2] + 2) bytes[b] = static_cast<std::uint8_t>(b * 13 + 0x85);
  // The private version's high half and the starts as a driver writes them: the inline path reads.
  std::memset(bytes + kDmPrivateVersionAt + 2, 0, 2);
  ASSERT_NE(ItmInlineRecord(ctx()), nullptr);
  const std::uint64_t section1 = std::uint64_t{1} << 30, section3 = std::uint64_t{3} << 30;
  const std::int64_t lastOfSection3 = static_cast<std::int64_t>(kDmRecordSize - kDmSection3Start);
  // Type words without a section: value type and size.
  std::vector<std::uint64_t> types = {
      std::uint64_t{kValueSigned8} << 24 | 1,  std::uint64_t{kValueUnsigned8} << 24 | 1,
      std::uint64_t{kValueSigned16} << 24 | 2, std::uint64_t{kValueUnsigned16} << 24 | 2,
      std::uint64_t{kValue32} << 24 | 4,       std::uint64_t{kValueUnsigned32} << 24 | 4,
  };
  for (std::uint64_t bit = 0; bit < 16; ++bit) types.push_back((kValueFirstBit + bit) << 24 | 2);
  int inlined = 0;
  for (const std::uint64_t t : types)
    for (const auto& [section, offset] : {std::pair{section1, std::int64_t{1}}, {section1, 3}, {section1, 4}, {section1, 7},
                                          {section3, lastOfSection3 - 5}, {section3, lastOfSection3 - 4},
                                          {section3, lastOfSection3 - 2}, {section3, lastOfSection3 - 1}}) {
      ItemDescriptor d{};
      d.type = section | t;
      d.offset = offset;
      d.readAt = ItmInlineReadAt(d.type, d.offset);
      inlined += d.readAt != 0;
      EXPECT_EQ(ItmReadMember(ctx(), &d), ItmReadMemberOf(ctx(), &d, ItmRecord::Current))
          << std::hex << d.type << " at " << std::dec << offset;
    }
  EXPECT_GT(inlined, 100);
}

TEST(ItemInlineReadAt, WholeValueAndBitMembers) {
  const std::uint64_t section1 = std::uint64_t{1} << 30, section2 = std::uint64_t{2} << 30, section3 = std::uint64_t{3} << 30;
  const auto type = [](std::uint64_t section, std::uint64_t valueType, std::uint64_t size) {
    return section | valueType << 24 | size;
  };
  // The four bytes from `at`, shifted right and masked.
  const auto word = [](std::uint64_t at, std::uint64_t shift, std::uint64_t kind, std::uint64_t mask) {
    return (at + kItmInlineBias) | shift << 16 | kind << 24 | mask << 32;
  };
  const std::uint64_t all = 0xFFFFFFFF;
  struct Case {
    std::uint64_t type;
    std::int64_t offset;
    std::uint64_t readAt;
  };
  const Case cases[] = {
      {type(section1, kValueUnsigned32, 4), 224, word(224, 0, kItmInline32, all)},
      {type(section2, kValue32, 4), 8, word(kDmSection2Start + 8, 0, kItmInline32, all)},
      {type(section3, kValue32, 4), 3576, word(kDmRecordSize - 4, 0, kItmInline32, all)},  // the last bytes
      {type(section3, kValue32, 4), 3577, 0},
      {type(0, kValue32, 4), 8, 0},  // no member
      // A narrow value at the top of the four bytes read.
      {type(section1, kValueUnsigned16, 2), 8, word(6, 16, kItmInlineUnsigned16, 0xFFFF)},
      {type(section1, kValueSigned16, 2), 8, word(6, 16, kItmInlineSigned16, all)},
      {type(section3, kValueSigned16, 2), 3578, word(kDmRecordSize - 4, 16, kItmInlineSigned16, all)},
      {type(section3, kValueSigned16, 2), 3579, 0},
      {type(section3, kValueSigned16, 4), 3577, 0},  // its size word leaves the record
      {type(section1, kValueSigned8, 1), 8, word(5, 24, kItmInlineSigned8, all)},
      {type(section1, kValueUnsigned8, 1), 8, word(5, 24, kItmInlineUnsigned8, 0xFF)},
      {type(section1, kValueUnsigned8, 1), 3, 0},  // the four bytes would start at byte 0
      // A bit from its byte, or from the record's last four bytes.
      {type(section1, kValueFirstBit + 3, 4), 8, word(8, 3, kItmInlineBit, 1)},   // bit 3 of byte 8
      {type(section1, kValueFirstBit + 11, 4), 8, word(9, 3, kItmInlineBit, 1)},  // bit 3 of byte 9
      {type(section3, kValueFirstBit + 5, 1), 3579, word(kDmRecordSize - 4, 29, kItmInlineBit, 1)},
      {type(section3, kValueFirstBit + 11, 1), 3579, 0},  // its byte past the record
      {type(section1, kValueNarrowString, 4), 8, 0},     // strings take the checked path
      {type(section2, kValue32, 4), -4, 0},
      {type(section1, kValue32, 4), 0, 0},  // "none" and byte 0 look alike
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ItmInlineReadAt(c.type, c.offset), c.readAt) << std::hex << c.type << " " << c.offset;
    EXPECT_EQ(ItmInline32At(c.readAt), ItmInlineKindOf(c.readAt) == kItmInline32 && c.readAt ? (c.readAt & 0xFFFF) - kItmInlineBias : 0);
  }
}

TEST_F(ItemAccessTest, UniformScaleKeepsBothAxesEqual) {
  ItmSetRawValue(ctx(), 87, 1);
  ItmSetRawValue(ctx(), 89, 150);
  EXPECT_EQ(ItmGetRawValue(ctx(), 90), 150u);
  ItmSetRawValue(ctx(), 87, 2);
  ItmSetRawValue(ctx(), 89, 80);
  EXPECT_EQ(ItmGetRawValue(ctx(), 90), 150u);

  // A byte-wise write follows the same rule with the value written.
  ItmSetRawValue(ctx(), 87, 1);
  const std::uint16_t scale = 175;
  ItmWriteMemberBytes(ctx(), ItmFindDescriptor(ctx(), 89), &scale, sizeof scale);
  EXPECT_EQ(ItmGetRawValue(ctx(), 89), 175u);
  EXPECT_EQ(ItmGetRawValue(ctx(), 90), 175u);
}

TEST_F(ItemAccessTest, UnknownIdsAndMissingRecords) {
  ItemDescriptor* found = ItmFindDescriptor(ctx(), 8);
  EXPECT_EQ(ItmGetValue(ctx(), 5000, &found), 0u);
  EXPECT_EQ(found, nullptr);
  EXPECT_EQ(ItmSetRawValue(ctx(), 5000, 1), 0u);
  EXPECT_EQ(ItmGetValue(nullptr, 8), 0u);
  EXPECT_EQ(ItmGetMemberAddress(ctx(), nullptr), nullptr);
  // A record whose section bases point past its end has no members there.
  ctx()->devmode->priv.sectionStart[1] = 0xFFF0;
  EXPECT_EQ(ItmGetMemberAddress(ctx(), ItmFindDescriptor(ctx(), 10006)), nullptr);
  EXPECT_EQ(ItmSetRawValue(ctx(), 10006, 5), 0u);
  EXPECT_EQ(ItmGetRawValue(ctx(), 10006), 0u);

  ContextPtr bare(CtxCreate(Printer(), Printer(), nullptr, CTX_OPEN_BARE, CTX_KIND_GENERAL, 0, nullptr));
  EXPECT_EQ(ItmGetRawValue(bare.get(), 12), 0u);  // no record yet
  EXPECT_EQ(ItmSetRawValue(bare.get(), 12, 3), 0u);
}

TEST_F(ItemAccessTest, ShadowAndReferenceCopiesAreReadAndWrittenApart) {
  ItmSetRawValue(ctx(), 12, 4);
  ASSERT_EQ(CtxSaveShadowDevmode(ctx()), 1);
  ItmSetRawValue(ctx(), 12, 6);
  EXPECT_EQ(ItmGetShadowValue(ctx(), 12), 4u);
  ItemDescriptor* copies = ItmFindDescriptor(ctx(), 12);
  copies->flags &= ~std::uint64_t{3};
  ItmSetShadowRawValue(ctx(), 12, 9);
  EXPECT_EQ(ItmGetShadowValue(ctx(), 12), 9u);
  EXPECT_EQ(ItmGetRawValue(ctx(), 12), 6u);
  EXPECT_EQ(copies->flags & 3, 0u);  // shadow writes leave no mark

  std::memcpy(ctx()->work->defaultDevmode, ctx()->devmode, sizeof(DevmodeRecord));
  ItmSetRawValue(ctx(), 12, 1);
  EXPECT_EQ(ItmGetReferenceValue(ctx(), 12), 6u);
  EXPECT_EQ(ItmReadReferenceMember(ctx(), copies), 6u);
}

TEST_F(ItemAccessTest, WritesMarkTheItemAndPassItsRefreshRequests) {
  ItemDescriptor* item = ItmFindDescriptor(ctx(), 12);
  ctx()->work->changed = 0;
  EXPECT_EQ(ItmSetRawValue(ctx(), 12, 2), 0u);  // no requests: 0
  EXPECT_EQ(item->flags & 3, 1u);
  EXPECT_EQ(ctx()->work->changed, 1);
  EXPECT_EQ(item->flags & ~std::uint64_t{3}, ItmFindStaticRow(12)->groups & ~std::uint64_t{3});

  item->uiFlags = (1u << 16) | (1u << 24) | (1u << 31) | 0x5;  // only 16-20 and 24 are requests
  CtxAddPendingUpdates(ctx(), 3);
  EXPECT_EQ(ItmSetRawValue(ctx(), 12, 3), 3u | (1u << 16) | (1u << 24));
}

TEST_F(ItemAccessTest, PendingUpdateWord) {
  struct Step {
    bool add;
    std::uint32_t bits;
    std::uint32_t expect;
  };
  const Step steps[] = {
      {true, 3, 3},
      {true, (1u << 16) | 5, (1u << 16) | 5},  // a new number replaces the old one
      {true, 1u << 20, (1u << 16) | (1u << 20) | 5},
      {false, 1u << 16, (1u << 20) | 5},
      {true, 0, 0},  // adding 0 clears
  };
  for (const Step& s : steps) {
    if (s.add) CtxAddPendingUpdates(ctx(), s.bits);
    else CtxClearPendingUpdates(ctx(), s.bits);
    EXPECT_EQ(CtxGetPendingUpdates(ctx()), s.expect) << s.bits;
  }
  // Bits from 1 << 28 up are also cleared in the snapshot levels' saved words.
  for (std::int32_t& saved : ctx()->work->snapshotUpdates) saved = static_cast<std::int32_t>(0x30000001u);
  CtxClearPendingUpdates(ctx(), 0x1);
  EXPECT_EQ(static_cast<std::uint32_t>(ctx()->work->snapshotUpdates[0]), 0x30000001u);
  CtxClearPendingUpdates(ctx(), 0x10000000u);
  for (std::int32_t saved : ctx()->work->snapshotUpdates) EXPECT_EQ(static_cast<std::uint32_t>(saved), 0x20000001u);
}

TEST_F(ItemAccessTest, StringsKeepToTheirMembersAndTheCallersBuffers) {
  ItemDescriptor* narrow = ItmFindDescriptor(ctx(), 203);  // zdmUserCode, 9 bytes
  ItemDescriptor* wide = ItmFindDescriptor(ctx(), 1);      // dmDeviceName, 32 characters
  ASSERT_EQ(ItmTypeSize(narrow->type), 9u);
  WCHAR buffer[64];

  ItmSetString(ctx(), narrow, u"12345678901234");
  const std::uint8_t* member = ItmGetMemberAddress(ctx(), narrow);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(member), 9), "123456789");  // full, no terminator
  EXPECT_EQ(member[9], 0);  // nothing past the member
  ItmGetString(ctx(), narrow, buffer, 64);
  EXPECT_EQ(std::u16string(buffer), u"12345678");  // at most size - 1 characters
  ItmGetString(ctx(), narrow, buffer, 4);
  EXPECT_EQ(std::u16string(buffer), u"123");

  ItmSetString(ctx(), wide, u"A printer name that is far too long for the member");
  ItmGetString(ctx(), wide, buffer, 64);
  EXPECT_EQ(std::u16string(buffer), u"A printer name that is far too ");
  ItmGetString(ctx(), wide, buffer, 6);
  EXPECT_EQ(std::u16string(buffer), u"A pri");

  // Raw bytes: a short source is copied and the rest of the member zeroed; a bare
  // address is never taken as a source.
  ItmWriteMemberBytes(ctx(), narrow, "ab", 2);
  EXPECT_EQ(std::memcmp(member, "ab\0\0\0\0\0\0\0", 9), 0);
  const char longer[] = "zzzzzzzzzzzzzzzzzzzz";
  EXPECT_EQ(ItmWriteMember(ctx(), narrow, reinterpret_cast<std::uintptr_t>(longer)), 0u);
  EXPECT_EQ(member[0], 'a');
  ItmWriteMember(ctx(), narrow, 0);
  EXPECT_EQ(member[0], 0);

  ItmGetString(ctx(), ItmFindDescriptor(ctx(), 12), buffer, 64);
  EXPECT_EQ(std::u16string(buffer), u"wrong");
  ItmGetString(ctx(), ItmFindDescriptor(ctx(), 12), buffer, 3);
  EXPECT_EQ(std::u16string(buffer), u"wr");
  EXPECT_EQ(ItmGetString(ctx(), nullptr, buffer, 64), nullptr);
  EXPECT_EQ(ItmSetString(ctx(), narrow, nullptr), nullptr);
}

TEST_F(ItemAccessTest, ControlRecordsReachTheirItems) {
  ControlRecord controls[2] = {};
  controls[0].controlId = 2017;
  controls[0].item = ItmFindDescriptor(ctx(), 8);
  controls[1].controlId = 2001;
  controls[1].item = ItmFindDescriptor(ctx(), 1);
  PageRecord page = {1002, 0, 0, "Paper", 0, controls, 2, nullptr, 0};
  PageTable pages = {1, &page};
  PageTable* own = ctx()->pages;
  ctx()->pages = &pages;
  ItmSetControlValue(ctx(), &controls[0], 48);
  EXPECT_EQ(ItmGetRawValue(ctx(), 8), 1u);
  EXPECT_EQ(ItmGetControlValue(ctx(), &controls[0]), 48u);
  EXPECT_NE(ItmSetControlString(ctx(), 2001, u"Plotter"), nullptr);
  WCHAR buffer[40];
  EXPECT_NE(ItmGetControlString(ctx(), 2001, buffer, 40), nullptr);
  EXPECT_EQ(std::u16string(buffer), u"Plotter");
  EXPECT_EQ(ItmGetControlString(ctx(), 4242, buffer, 40), nullptr);
  ctx()->pages = own;
}

}  // namespace
}  // namespace zunt::test
