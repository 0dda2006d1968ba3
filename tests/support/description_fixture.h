// Descriptions for the option-node and query tests: text compiled into a relocated
// image, and contexts of the sample printer that borrow it.
#pragma once
#include "context_test_support.h"
#include "description/bcs_file.h"
#include "lifecycle/context_life.h"

#include <gtest/gtest.h>
#include <string_view>

namespace zunt::test {

// The relocated image of description text; null when it does not compile.
desc::DescImagePtr BuildImage(std::string_view text);

// Item id and option value by the symbols the description uses.
std::uint16_t ItemOf(const char* symbol);
std::uint16_t ValueOf(const char* symbol);

// A context of the sample printer with a zeroed record of its own that borrows the
// image compiled from the text. The image outlives the context.
class DescriptionTest : public SamplePrinterTest {
protected:
    DriverContext* Open(std::string_view text);
    void TearDown() override;
    desc::DescImagePtr image_;
    ContextPtr ctx_;
};

}  // namespace zunt::test
