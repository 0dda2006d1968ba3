// The compiled-description image: layout, sharing, relocation, and the checks that
// keep a damaged image from being relocated.
#include "compile_helpers.h"
#include "core/library_kind.h"
#include "description/bcs_file.h"
#include "description/description_cache.h"
#include "description/image_writer.h"
#include "image_dump.h"
#include "image_queries_walk.h"
#include "lifecycle/context_life.h"
#include "support/machine_fixture.h"
#include "support/sample_printer.h"

#include "winspool.h"

#include <cstring>
#include <gtest/gtest.h>
#include <random>

namespace zunt::desc {
namespace {


std::string SampleText() { return zunt::test::SampleDescriptionText(); }
std::string TestData(const char* name) { return zunt::test::ReadTestFile(std::string(ZUNT_DESCRIPTION_TEST_DATA "/") + name); }

// An image written from the text: its bytes as the .BCS file holds them, and a
// relocated copy.
struct Image {
    std::vector<std::uint8_t> bytes;
    DescImagePtr relocated;
    const CompiledDescription* operator->() const { return relocated.get(); }
};

DescImagePtr CopyOf(const std::vector<std::uint8_t>& bytes) {
    DescImagePtr block(static_cast<CompiledDescription*>(SysAllocZeroed(bytes.size())));
    std::memcpy(block.get(), bytes.data(), bytes.size());
    return block;
}

Image Build(std::string_view text) {
    Image image;
    auto compiled = test::Compile(text);
    EXPECT_TRUE(compiled.builder);
    if (!compiled.builder) return image;
    const std::size_t size = DescImageSize(*compiled.builder);
    DescImagePtr block(static_cast<CompiledDescription*>(SysAllocZeroed(size)));
    EXPECT_TRUE(DescSerializeImage(block.get(), size, std::move(compiled.builder)));
    image.bytes.assign(reinterpret_cast<std::uint8_t*>(block.get()), reinterpret_cast<std::uint8_t*>(block.get()) + size);
    EXPECT_TRUE(DescRelocateImage(block.get(), size));
    image.relocated = std::move(block);
    return image;
}

// A member of a packed record, by value (test macros bind references).
template <class Value>
Value V(Value value) {
    return value;
}

template <class Record>
Record At(const std::vector<std::uint8_t>& bytes, std::uint64_t offset) {
    Record record;
    std::memcpy(&record, bytes.data() + offset, sizeof record);
    return record;
}
template <class Value>
void Put(std::vector<std::uint8_t>& bytes, std::uint64_t offset, Value value) {
    std::memcpy(bytes.data() + offset, &value, sizeof value);
}

std::vector<const ::OptionNode*> Nodes(const CompiledDescription* image) {
    std::vector<const ::OptionNode*> nodes;
    for (auto* n = DescLink<::OptionNode>(image->optionList); n; n = DescLink<::OptionNode>(n->next)) nodes.push_back(n);
    return nodes;
}

const ::OptionNode* Slot(const CompiledDescription* image, std::uint16_t itemId) {
    return DescLink<::OptionNode>(image->optionSlots[OptionSlotIndex(itemId)]);
}

TEST(DescImage, SampleLaysOutEveryRecordAndSharesWhatTheBuilderShares) {
    const std::string text = SampleText();
    auto compiled = test::Compile(text);
    ASSERT_TRUE(compiled.builder);
    const DescriptionBuilder& b = *compiled.builder;
    Image image = Build(text);
    ASSERT_TRUE(image.relocated);
    EXPECT_EQ(V(image->imageSize), image.bytes.size());
    EXPECT_EQ(image.bytes.size(), kDescHeaderSize + DescSizeRuleArea(b) + DescSizeOptionPart(b) + DescSizeOtherPart(b));
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(image.bytes.data())), u"8.61");

    // Every node, sharing nodes first, owners in file order after them.
    const auto nodes = Nodes(image.relocated.get());
    ASSERT_EQ(nodes.size(), b.options.size());
    std::size_t firstOwner = 0;
    while (firstOwner < nodes.size() && nodes[firstOwner]->shareFrom) ++firstOwner;
    std::size_t at = firstOwner;
    for (const auto& node : b.options) {
        if (node->SharesValues()) continue;
        ASSERT_LT(at, nodes.size());
        EXPECT_EQ(V(nodes[at]->uiNumber), V(node->uiNumber));
        EXPECT_EQ(V(nodes[at]->shareFrom), 0);
        ++at;
    }
    EXPECT_EQ(at, nodes.size());

    // Each slot holds the node the builder chose; each node's conditions are its own.
    for (const auto& node : b.options) {
        const int slot = OptionSlotIndex(node->itemId);
        if (slot < 0 || !b.slots[slot]) continue;
        const ::OptionNode* taken = Slot(image.relocated.get(), node->itemId);
        ASSERT_TRUE(taken);
        EXPECT_EQ(V(taken->uiNumber), b.slots[slot]->uiNumber);
        EXPECT_EQ(V(taken->shareFrom), b.slots[slot]->shareFrom);
    }
    for (const ::OptionNode* n : nodes) {
        if (const auto* record = DescLink<::ConditionRecord>(n->conditions)) {
            EXPECT_EQ(V(record->uiNumber), V(n->uiNumber));
        }
    }

    // The print-quality variant shows its base's values and has a command record of
    // its own; the Identity tray option shows the tray's slot entries.
    const ::OptionNode *quality = nullptr, *variant = nullptr, *tray = nullptr, *identity = nullptr;
    for (const ::OptionNode* n : nodes) {
        if (n->itemId == 14) (n->shareFrom ? variant : quality) = n;
        if (BaseType(n->type) == kTypePickSlot) ((n->type & kTypeIdentity) ? identity : tray) = n;
    }
    ASSERT_TRUE(quality && variant && tray && identity);
    EXPECT_EQ(V(variant->values), V(quality->values));
    EXPECT_NE(V(variant->commands), 0u);
    EXPECT_EQ(V(identity->values), V(tray->values));
    const auto* slot = DescLink<::SlotEntry>(tray->values);
    ASSERT_TRUE(slot);
    const ValueEntry& firstSlot = b.FindBaseNode(tray->uiNumber)->values->entries[0];
    ASSERT_EQ(V(slot->paperCount), static_cast<std::int32_t>(firstSlot.papers.size()));
    for (std::int32_t i = 0; i < slot->paperCount; ++i) EXPECT_EQ(DescSlotPaper(*slot, i), firstSlot.papers[i]);

    // The rule area: one record per Exclusive entry, the Transact that both an answer
    // and an Exclusive entry name relocated once and reached from both.
    std::vector<const ::ConditionRecord*> records;
    for (auto* r = DescLink<::ConditionRecord>(image->ruleArea); r; r = DescLink<::ConditionRecord>(r->next))
        records.push_back(r);
    ASSERT_EQ(records.size(), b.exclusives.size());
    const ::ConditionRecord* qualityRules = records[1];
    ASSERT_EQ(V(qualityRules->uiNumber), 14);
    const auto* alert = DescLink<::AlertEntry>(qualityRules->alerts);
    ASSERT_TRUE(alert && alert->answers);
    EXPECT_EQ(V(DescLink<::AlertAnswer>(alert->answers)->actions), V(qualityRules->actions));
    EXPECT_EQ(V(qualityRules->actions & 1), 0u);

    // Literals carry their command string with its length.
    const auto* jobEnd = DescLink<::CommandBlock>(image->jobEndGroup);
    ASSERT_TRUE(jobEnd);
    const auto* literal = reinterpret_cast<const CommandLiteral*>(DescLink<::CommandNode>(jobEnd->thenList));
    ASSERT_EQ(V(literal->head.kind), kCommandLiteral);
    const CommandString* six = b.FindCommandString(6);
    EXPECT_EQ(V(literal->length), six->text.size() + 1);
    EXPECT_EQ(std::string(DescText(literal->text), literal->length - 1), six->text);
    EXPECT_EQ(V(image->deviceFontCount), static_cast<std::int32_t>(b.deviceFonts.size()));
    EXPECT_EQ(V(image->fontCartridgeCount), 2);
}

TEST(DescImage, EdgesOfTheLayout) {
    // No options: an empty list and no slots; Judges that only a command group uses
    // stay, with no rule area.
    Image groupsOnly = Build(
        "*FileVersion: \"8.61\"\n*Judge 1=Hi: ZUD_PrintQuality == DMRESO_600DPI\n*CommandString 1: \"A\"\n"
        "*CommandGroup: JobStart {\n  Command : Hi {\n    Type : StringType 1 }\n}\n");
    ASSERT_TRUE(groupsOnly.relocated);
    EXPECT_EQ(V(groupsOnly->optionList), 0u);
    for (int i = 0; i < kDescSlotCount; ++i) EXPECT_EQ(V(groupsOnly->optionSlots[i]), 0u);
    EXPECT_EQ(V(groupsOnly->ruleArea), 0u);
    const auto* group = DescLink<::CommandBlock>(groupsOnly->jobStartGroup);
    ASSERT_TRUE(group);
    const auto* conditional = reinterpret_cast<const CommandConditional*>(DescLink<::CommandNode>(group->thenList));
    ASSERT_EQ(V(conditional->head.kind), kCommandConditional);
    const auto* program = DescLink<ConditionCell>(DescLink<::CommandBlock>(conditional->block)->condition);
    ASSERT_TRUE(program);
    EXPECT_EQ(reinterpret_cast<const std::uint8_t*>(program), reinterpret_cast<const std::uint8_t*>(groupsOnly.relocated.get()) + kDescHeaderSize);

    // Two Exclusive entries naming one Item block reach the same entries; an item
    // declared twice keeps its first node; an Identity option whose item has no owner
    // takes that item's slot.
    Image shared = Build(
        "*OpenUI *ZUD_PrintQuality: PickOne\n*ZUD_PrintQuality DMRESO_600DPI: \"first\"\n*CloseUI\n"
        "*OpenUI *ZUD_PrintQuality: PickOne\n*ZUD_PrintQuality DMRESO_300DPI: \"second\"\n*CloseUI\n"
        "*OpenUI *ZUD_MPInputTray: Identity *ZUD_PrintQuality\n*CloseUI\n"
        "*Judge 1=Hi: ZUD_PrintQuality == DMRESO_600DPI\n"
        "*Item 1=Both: {\n  DMRESO_600DPI Hi NULL NULL\n}\n"
        "*Exclusive: {\n  ZUD_PrintQuality NULL NULL Both NULL NULL NULL NULL\n"
        "  ZUD_Copies NULL NULL Both NULL NULL NULL NULL\n}\n");
    ASSERT_TRUE(shared.relocated);
    const auto* first = DescLink<::ConditionRecord>(shared->ruleArea);
    const auto* second = DescLink<::ConditionRecord>(first->next);
    ASSERT_TRUE(first && second);
    EXPECT_NE(V(first->valueConditions), 0u);
    EXPECT_EQ(V(first->valueConditions), V(second->valueConditions));
    EXPECT_EQ(V(DescLink<::ValueConditionEntry>(first->valueConditions)->exclusion & 1), 0u);
    const ::OptionNode* quality = Slot(shared.relocated.get(), 14);
    ASSERT_TRUE(quality);
    EXPECT_EQ(std::string(DescText(DescLink<::ValueEntry>(quality->values)->command)), "first");
    const auto nodes = Nodes(shared.relocated.get());
    ASSERT_EQ(nodes.size(), 3u);
    const ::OptionNode* identity = nodes[0];
    ASSERT_NE(V(identity->shareFrom), 0);
    EXPECT_EQ(Slot(shared.relocated.get(), identity->itemId), identity);
    EXPECT_EQ(V(identity->values), V(quality->values));
}

TEST(DescImage, AVariantKeepsItsCommandsWhenASecondBlockOfItsBaseReplacesTheBase) {
    // The variant was declared when its base had the command "P"; the second base block
    // works on the first node, whose OptionCommand then becomes "@".
    const std::string text = TestData("variant-before-second-base-block.zpd");
    ASSERT_FALSE(text.empty());
    Image image = Build(text);
    ASSERT_TRUE(image.relocated);
    std::vector<std::pair<std::uint16_t, std::string>> commands;  // shareFrom, first command
    for (const ::OptionNode* n : Nodes(image.relocated.get())) {
        const auto* c = DescLink<::OptionCommands>(n->commands);
        commands.emplace_back(n->shareFrom, c ? DescText(c->first) : "-");
    }
    // Sharing nodes first, then the two base nodes in file order.
    EXPECT_EQ(commands, (std::vector<std::pair<std::uint16_t, std::string>>{{3, "P"}, {0, "@"}, {0, "-"}}));
}

// Each damage to the sample's bytes is refused, and the image is left as it was.
TEST(DescImage, DamagedImagesAreRefusedWhole) {
    const Image good = Build(SampleText());
    ASSERT_TRUE(good.relocated);
    const auto& bytes = good.bytes;
    const auto header = At<CompiledDescription>(bytes, 0);
    const std::uint64_t firstNode = header.optionList;
    const auto node = At<::OptionNode>(bytes, firstNode);
    const auto record = At<::ConditionRecord>(bytes, header.ruleArea);
    std::uint64_t owner = firstNode;  // the first node that owns a PickOne list
    while (owner && !(At<::OptionNode>(bytes, owner).shareFrom == 0 && At<::OptionNode>(bytes, owner).type == kTypePickOne))
        owner = At<::OptionNode>(bytes, owner).next;
    ASSERT_NE(owner, 0u);
    const std::uint64_t entry = At<::OptionNode>(bytes, owner).values;
    const std::uint64_t program = kDescHeaderSize;  // the first Judge's program

    struct Case {
        const char* what;
        std::function<void(std::vector<std::uint8_t>&)> damage;
    };
    const Case cases[] = {
        {"size field", [](auto& b) { Put<std::uint32_t>(b, 32, static_cast<std::uint32_t>(b.size() + 8)); }},
        {"unterminated version", [](auto& b) { for (int i = 0; i < 16; ++i) Put<std::uint16_t>(b, 2 * i, u'9'); }},
        {"list past the end", [](auto& b) { Put<std::uint64_t>(b, 40, b.size()); }},
        {"record over the end", [](auto& b) { Put<std::uint64_t>(b, 40, b.size() - 8); }},
        {"link into the header", [](auto& b) { Put<std::uint64_t>(b, 40, 100); }},
        {"node linking itself", [&](auto& b) { Put<std::uint64_t>(b, firstNode, firstNode); }},
        {"slot to no node", [&](auto& b) { Put<std::uint64_t>(b, 48, firstNode + 8); }},
        {"values into a node", [&](auto& b) { Put<std::uint64_t>(b, owner + 24, firstNode); }},
        {"entry list looping", [&](auto& b) { Put<std::uint64_t>(b, entry, entry); }},
        {"rule link even", [&](auto& b) { Put<std::uint64_t>(b, header.ruleArea + 8, program * 16); }},
        {"rule link past the rule area", [&](auto& b) { Put<std::uint64_t>(b, header.ruleArea + 8, header.ruleArea * 16 + 1); }},
        {"rule link mid-record", [&](auto& b) { Put<std::uint64_t>(b, header.ruleArea + 8, (program + 2) * 16 + 1); }},
        {"program without end", [&](auto& b) {
             for (std::uint64_t at = program; at < header.ruleArea; at += 4) Put<std::uint32_t>(b, at, 0x00070001u);
         }},
        {"program not reducing to one value", [&](auto& b) { Put<std::uint32_t>(b, program, 0x00030003u); }},
        {"records not in a row", [&](auto& b) { Put<std::uint64_t>(b, header.ruleArea, header.ruleArea + 144); }},
        {"conditions not a record", [&](auto& b) { Put<std::uint64_t>(b, firstNode + 16, header.ruleArea + 8); }},
        {"unterminated text", [&](auto& b) {
             Put<std::uint64_t>(b, header.jobEndGroup + 8, 0);
             std::memset(b.data() + b.size() - 16, 'x', 16);
             Put<std::uint64_t>(b, entry + 16, b.size() - 16);
         }},
        {"font count too large", [](auto& b) { Put<std::int32_t>(b, 15944, 1 << 28); }},
        {"unknown command node", [&](auto& b) { Put<std::uint64_t>(b, At<::CommandBlock>(b, header.jobEndGroup).thenList + 8, 9); }},
        {"literal longer than the image", [&](auto& b) {
             Put<std::uint64_t>(b, At<::CommandBlock>(b, header.jobEndGroup).thenList + 16, b.size());
         }},
        // The readers take all `count` links of a font list; a hole would leave the links
        // after it unconverted.
        {"device-font link 0", [&](auto& b) { Put<std::uint64_t>(b, header.deviceFonts, 0); }},
        {"cartridge link 0", [&](auto& b) { Put<std::uint64_t>(b, header.fontCartridges + 8, 0); }},
    };
    (void)node;
    (void)record;
    for (const Case& c : cases) {
        std::vector<std::uint8_t> damaged = bytes;
        c.damage(damaged);
        DescImagePtr block = CopyOf(damaged);
        EXPECT_FALSE(DescRelocateImage(block.get(), damaged.size())) << c.what;
        EXPECT_EQ(std::memcmp(block.get(), damaged.data(), damaged.size()), 0) << c.what;
    }

    // A .BCS file found with a hole in its device-font array.
    const std::string hole = TestData("device-font-array-hole.bcs");
    ASSERT_GT(hole.size(), kDescHeaderSize);
    DescImagePtr block = CopyOf(std::vector<std::uint8_t>(hole.begin(), hole.end()));
    EXPECT_FALSE(DescRelocateImage(block.get(), hole.size()));
}

// Damaged images that relocation accepts are put under a context of the sample printer
// in place of its own description and every query is run on them.
class DescImageQueries : public zunt::test::MachineTest {
protected:
    void SetUp() override {
        MachineTest::SetUp();
        zunt::CoreSetLibraryKind(zunt::LibraryKind::Interface);
        DescFreeCache();
        ASSERT_TRUE(zunt::test::InstallSamplePrinter(SampleText(), &printer_));
        ctx_.reset(CtxCreate(printer_, printer_, nullptr, 0, CTX_KIND_GENERAL, 0, nullptr));
        ASSERT_TRUE(ctx_ && ctx_->description);
        own_ = ctx_->description;
    }
    void TearDown() override {
        if (ctx_) ctx_->description = own_;
        ctx_.reset();
        DescFreeCache();
        if (printer_) ClosePrinter(printer_);
    }
    // The walk on `image` in place of the context's description; 0 when relocation
    // refuses the image.
    std::uint64_t WalkIfAccepted(const std::vector<std::uint8_t>& bytes) {
        DescImagePtr block = CopyOf(bytes);
        if (!DescRelocateImage(block.get(), bytes.size())) return 0;
        ctx_->description = block.get();
        const std::uint64_t digest = test::WalkImageQueries(ctx_.get());
        ctx_->description = own_;
        return digest;
    }

    HANDLE printer_ = nullptr;
    ContextPtr ctx_;
    const CompiledDescription* own_ = nullptr;
};

TEST_F(DescImageQueries, WhatRelocationAcceptsSurvivesEveryQuery) {
    const Image good = Build(SampleText());
    ASSERT_TRUE(good.relocated);
    const std::vector<std::uint8_t>& bytes = good.bytes;
    EXPECT_NE(WalkIfAccepted(bytes), 0u);

    // Random bytes anywhere past the header's option slots, and zeroed words (links
    // that end a list or leave a hole), a few at a time.
    std::mt19937 random(8);
    int accepted = 0;
    for (int round = 0; round < 600; ++round) {
        std::vector<std::uint8_t> damaged = bytes;
        const std::size_t from = offsetof(CompiledDescription, uiResDllName);
        for (int hits = 1 + round % 4; hits > 0; --hits) {
            const std::size_t at = from + random() % (damaged.size() - from - 8);
            if (round % 2)
                std::memset(&damaged[at], 0, 8);
            else
                damaged[at] = static_cast<std::uint8_t>(random());
        }
        if (WalkIfAccepted(damaged)) ++accepted;
    }
    // Enough damage lands in command texts, numbers and ids to be accepted and walked.
    EXPECT_GT(accepted, 50);
}

}  // namespace
}  // namespace zunt::desc
