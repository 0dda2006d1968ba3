// A context of the sample printer with a zeroed record that borrows the sample
// description, and a feature module whose event hook a test sets.
#pragma once
#include "context/feature_modules.h"
#include "description_fixture.h"
#include "items/item_access.h"
#include "items/item_ids.h"

#include <array>
#include <cstdint>
#include <initializer_list>
#include <utility>

namespace zunt::test {

class PaperTest : public DescriptionTest {
protected:
    void SetUp() override;
    void TearDown() override;
    DriverContext* Ctx() { return ctx_.get(); }
    std::uint64_t Raw(std::uint16_t item) { return ItmGetRawValue(Ctx(), item); }
    void Set(std::initializer_list<std::pair<std::uint16_t, std::uint64_t>> values) {
        for (const auto& [item, value] : values) ItmSetRawValue(Ctx(), item, value);
    }
    // The six paper items from `first` (40 source, 47 output).
    std::array<std::uint64_t, 6> Six(std::uint16_t first) {
        std::array<std::uint64_t, 6> v{};
        for (std::uint16_t i = 0; i < 6; ++i) v[i] = Raw(static_cast<std::uint16_t>(first + i));
        return v;
    }
    // One module whose event hook answers as the test says.
    void InstallModule(UcfEventHook hook);

private:
    UcfModuleEntry entry_{};
    UcfModuleHolder holder_{};
    UcfModuleHolder* saved_ = nullptr;
    bool installed_ = false;
};

}  // namespace zunt::test
