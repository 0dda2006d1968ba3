/*
 * Builds device-mode records in memory and checks their byte layout, the tests that tell whether a
 * record belongs to a model, and the copy and clearing steps that keep secrets out of stored
 * records. MakeRecord supplies a zeroed record with a valid header, and each test then spoils or
 * fills just the part it is about. Member turns an item id into an address inside such a record by
 * way of the static item table. The last test needs no record: it follows list references from Add
 * through Resolve to Release.
 */
#include "items/devmode_copies.h"
#include "items/devmode_identity.h"
#include "items/item_table.h"
#include "zunt/devmode/devmode_record.h"

#include <cstring>
#include <gtest/gtest.h>
#include <memory>

namespace {

// A record with the header the driver writes, for the model given.
std::unique_ptr<DevmodeRecord> MakeRecord(std::uint8_t modelCode = 89, std::uint32_t version = 322,
                                          std::uint8_t driverType = 1) {
    auto record = std::make_unique<DevmodeRecord>();
    std::memset(record.get(), 0, sizeof(DevmodeRecord));
    std::memcpy(record->priv.signature, "ZUNT", 4);
    record->priv.modelWord = kDmModelWord;
    record->priv.privateSize = kDmPrivateSize;
    record->priv.privateVersion = version;
    // These are the same starts that Member adds to an offset, so bytes found through Member and
    // through the record's own header agree until a test moves a section.
    record->priv.sectionStart[0] = kDmSection1Start;
    record->priv.sectionStart[1] = kDmSection2Start;
    record->priv.sectionStart[2] = kDmSection3Start;
    auto* bytes = reinterpret_cast<std::uint8_t*>(record.get());
    bytes[kDmMachineIdAt] = modelCode;
    bytes[kDmDriverTypeAt] = driverType;
    return record;
}

TEST(DevmodeRecord, HeaderBytesSitWhereTheStoredFormatPutsThem) {
    // The positions below are plain numbers, not the constants MakeRecord writes with, so a member
    // that shifts inside the structure fails here even if everything still compiles.
    auto record = MakeRecord();
    const auto* b = reinterpret_cast<const std::uint8_t*>(record.get());
    EXPECT_EQ(std::memcmp(b + 220, "ZUNT", 4), 0);
    const std::uint8_t word[] = {0x70, 0x72, 0x69, 0x76};
    EXPECT_EQ(std::memcmp(b + 349, word, 4), 0);
    // The field lies at an odd byte, so it is put together low byte first: 1016 is stored as 0xF8,
    // 0x03, and 0xF8 + 3 * 256 = 1016.
    EXPECT_EQ(b[353] | b[354] << 8, 1016);
    EXPECT_EQ(b[357] | b[358] << 8, 322);
    EXPECT_EQ(b[361] | b[362] << 8, 0);
    EXPECT_EQ(b[363] | b[364] << 8, 1236);
    EXPECT_EQ(b[365] | b[366] << 8, 6500);
}

TEST(DevmodeIdentity, Tests) {
    struct Case {
        const char* what;
        std::uint8_t modelCode;
        std::uint32_t version;
        std::uint8_t driverType;
        std::uint32_t variant;
        int sameVersion, same, sameSize;
    };
    // The three results are nested. The same model is the widest test, the size test also needs
    // the private size, and the version test needs the version on top, so a 1 in sameVersion comes
    // with a 1 in the other two.
    const Case cases[] = {
        {"this model and version", 89, 322, 1, 1, 1, 1, 1},
        {"another version", 89, 321, 1, 1, 0, 1, 1},
        {"another model", 90, 322, 1, 1, 0, 0, 0},
        {"another model and version", 90, 100, 1, 1, 0, 0, 0},
        {"variant 1, driver type 0", 89, 322, 0, 1, 0, 0, 0},
        {"variant 0, driver type 0", 89, 322, 0, 0, 1, 1, 1},
        {"variant 0, driver type 1", 89, 322, 1, 0, 0, 0, 0},
        {"variant 2 takes any driver type", 89, 322, 0, 2, 1, 1, 1},
    };
    for (const Case& c : cases) {
        auto record = MakeRecord(c.modelCode, c.version, c.driverType);
        // Only the variant changes in this copy, so the model code and version compared are still
        // the driver's own.
        DmModelIdentity model = kDriverModelIdentity;
        model.variant = c.variant;
        EXPECT_EQ(DmIsSameModelVersion(record.get(), model), c.sameVersion) << c.what;
        EXPECT_EQ(DmIsSameModel(record.get(), model), c.same) << c.what;
        EXPECT_EQ(DmIsSameModelSize(record.get(), model), c.sameSize) << c.what;
    }
    // The private size alone is wrong here, which separates the model test, still 1, from the two
    // stricter ones.
    auto wrongSize = MakeRecord();
    wrongSize->priv.privateSize = 1024;
    EXPECT_EQ(DmIsSameModel(wrongSize.get()), 1);
    EXPECT_EQ(DmIsSameModelSize(wrongSize.get()), 0);
    EXPECT_EQ(DmIsSameModelVersion(wrongSize.get()), 0);
    // The signature stays valid, so it is the cleared model word alone that makes the record
    // foreign.
    auto wrongWord = MakeRecord();
    wrongWord->priv.modelWord = 0;
    EXPECT_EQ(DmIsSameModel(wrongWord.get()), 0);
    EXPECT_EQ(DmIsSameModelVersion(nullptr), 0);
    EXPECT_EQ(DmIsSameModel(nullptr), 0);
    EXPECT_EQ(DmIsSameModelSize(nullptr), 0);
}

// Sections count from 1, hence the - 1. A row at offset 860 of section 2 is found at 1236 + 860 =
// 2096. The id must exist, since the row is used unchecked, and the built-in starts are used even
// if the record's header says otherwise.
std::uint8_t* Member(DevmodeRecord* record, std::uint16_t id) {
    const StaticItemRow* row = ItmFindStaticRow(id);
    const std::size_t starts[] = {kDmSection1Start, kDmSection2Start, kDmSection3Start};
    return reinterpret_cast<std::uint8_t*>(record) + starts[ItmTypeSection(row->type) - 1] + row->offset;
}

TEST(DevmodeCopies, StorageCopyDropsSecretsAndListReferencesOnly) {
    auto from = MakeRecord();
    auto* bytes = reinterpret_cast<std::uint8_t*>(from.get());
    // The fill begins after the stored section to leave the header intact. Only one byte in 256
    // comes out as 0, so zeros found in the copy are the work of the clearing.
    for (std::size_t i = kDmStoredSectionSize; i < kDmRecordSize; ++i) bytes[i] = static_cast<std::uint8_t>(i * 7 + 1);
    for (std::uint16_t id : {ITM_zdmJOBPassword, ITM_zdmStoredPassword, ITM_zdmSavePrintPassword,
                             ITM_zdmPrintAndSavePassword})
        std::memcpy(Member(from.get(), id), "secret1", 8);
    std::memcpy(Member(from.get(), ITM_zdmUserCode), "1234", 5);

    auto to = std::make_unique<DevmodeRecord>();
    DmCopyRecordForStorage(to.get(), from.get());
    for (std::uint16_t id : kDmSecretItems) {
        // The full width is checked, because text left behind the terminator would still be
        // stored.
        const auto size = ItmTypeSize(ItmFindStaticRow(id)->type);
        for (std::uint32_t i = 0; i < size; ++i) ASSERT_EQ(Member(to.get(), id)[i], 0) << id;
    }
    for (std::uint16_t id : kDmListReferenceItems)
        for (int i = 0; i < 4; ++i) ASSERT_EQ(Member(to.get(), id)[i], 0) << id;
    // Everything else is copied as it was: the user code, the list counts, the rest.
    EXPECT_STREQ(reinterpret_cast<const char*>(Member(to.get(), ITM_zdmUserCode)), "1234");
    EXPECT_EQ(std::memcmp(Member(to.get(), ITM_zdmFontTableNum), Member(from.get(), ITM_zdmFontTableNum), 2), 0);
    // The private header starts at byte 220, so 148 bytes reach to 368, where the private item
    // rows begin.
    EXPECT_EQ(std::memcmp(&to->priv, &from->priv, 148), 0);
    // The user name is kept; of the two authentication members it is the password that gets
    // cleared.
    EXPECT_EQ(Member(to.get(), ITM_wdmAuthenticationUserName)[0], Member(from.get(), ITM_wdmAuthenticationUserName)[0]);
    // The source keeps its secrets.
    EXPECT_STREQ(reinterpret_cast<const char*>(Member(from.get(), ITM_zdmJOBPassword)), "secret1");
}

TEST(DevmodeCopies, ZeroingFollowsTheRecordsOwnSectionStarts) {
    auto record = MakeRecord();
    record->priv.sectionStart[2] = 6000;  // the work section moved
    std::uint8_t* password = reinterpret_cast<std::uint8_t*>(record.get()) + 6000 +
                             ItmFindStaticRow(ITM_wdmAuthenticationPassword)->offset;
    // The text lies at 6000 plus the offset, not at the usual 6500, so clearing by the built-in
    // start would miss it.
    std::memcpy(password, "pw", 3);
    DmZeroStoredSecrets(record.get());
    EXPECT_EQ(password[0], 0);
    // Section starts that would put a member past the record are ignored, not followed.
    record->priv.sectionStart[2] = 0xFFFF;
    DmZeroStoredSecrets(record.get());
}

TEST(ListReferences, OnlyLiveReferencesOfTheirOwnTableResolve) {
    ListReferenceTable table;
    ListReferenceTable other;
    int a = 1, b = 2;
    const std::uint32_t ra = table.Add(&a);
    const std::uint32_t rb = table.Add(&b);
    // 0 is kept for "no list", which is also what Add returns for a null pointer at the end of
    // this test.
    ASSERT_NE(ra, 0u);
    ASSERT_NE(rb, ra);
    EXPECT_EQ(table.Resolve(ra), &a);
    EXPECT_EQ(table.Resolve(rb), &b);
    EXPECT_EQ(table.Resolve(0), nullptr);
    EXPECT_EQ(other.Resolve(ra), nullptr);  // another context's reference
    // Values as a stored record might hold them: never a list.
    for (std::uint32_t forged : {1u, 0xFFFFFFFFu, ra + 0x100, ra ^ 0x00100000u, ra | 0xFF})
        EXPECT_EQ(table.Resolve(forged), nullptr) << forged;
    // Release hands the pointer back once and ends the reference, so a second release gets null
    // and cannot lead to freeing the list twice.
    EXPECT_EQ(table.Release(ra), &a);
    EXPECT_EQ(table.Resolve(ra), nullptr);
    EXPECT_EQ(table.Release(ra), nullptr);
    // The slot is reused under a new generation; the old reference stays dead.
    const std::uint32_t rc = table.Add(&a);
    // The pointer is the same as the first time, so the reference has to differ through its
    // generation and not through what it points to.
    EXPECT_NE(rc, ra);
    EXPECT_EQ(table.Resolve(ra), nullptr);
    EXPECT_EQ(table.Resolve(rc), &a);
    EXPECT_EQ(table.Add(nullptr), 0u);
}

}  // namespace
