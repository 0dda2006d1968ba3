// Laying the records of a compile out as one compiled-description image.
#pragma once
#include "description/builder.h"
#include "description/image.h"

#include <cstddef>
#include <memory>

namespace zunt::desc {

// Bytes each part of the image takes; the image is kDescHeaderSize plus the three.
std::size_t DescSizeRuleArea(const DescriptionBuilder& builder);
std::size_t DescSizeOptionPart(const DescriptionBuilder& builder);
std::size_t DescSizeOtherPart(const DescriptionBuilder& builder);
std::size_t DescImageSize(const DescriptionBuilder& builder);

// A description that declares nothing (no option, rule, command string, group, font or
// library name; FileVersion lines alone, or no statement) gives no image: the header
// alone would be refused by relocation and never taken from a .BCS file, so it is
// refused here, before anything is written or stored.
bool DescDeclaresNothing(const DescriptionBuilder& builder);
inline constexpr const char* kDescDeclaresNothing =
    "the description declares nothing (no option, rule, command, font or library name), so it gives no image";

// Writes the rule area (from kDescHeaderSize), the option part and the other part into
// `block`, which must be zero-filled and DescImageSize(builder) bytes long, then the
// header at offset 0, with every link as an offset. The builder is dropped. False
// for a description that declares nothing, and when the sizes disagree with what was
// written (the block is then unusable).
bool DescSerializeImage(void* block, std::size_t size, std::unique_ptr<DescriptionBuilder> builder);

}  // namespace zunt::desc
