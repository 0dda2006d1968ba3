// Compiling description text in tests, with the refused statements collected.
#pragma once
#include "description/compile.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace zunt::desc::test {

// Compile hands back the builder, reached through the arrow, with the diagnostics that Refused
// searches by line; Cells turns a condition program into text to compare.
struct Compiled {
    std::unique_ptr<DescriptionBuilder> builder;
    std::vector<DescDiagnostic> refused;
    DescriptionBuilder* operator->() const { return builder.get(); }
    bool Refused(std::uint32_t line) const {
        for (const auto& d : refused)
            if (d.line == line) return true;
        return false;
    }
};

inline Compiled Compile(std::string_view text, const PageTable* pages = nullptr) {
    Compiled result;
    DescCompileOptions options;
    options.pages = pages;
    // The callback refers to the local result, so it must not run after this function returns.
    options.diagnostics = [&](const DescDiagnostic& d) { result.refused.push_back(d); };
    result.builder = DescCompileText(text, options);
    return result;
}

// Cells follow one another in program order without a separator: (1, 5) then (2, 0) gives
// "{1,5}{2,0}", and an empty program gives an empty string.
inline std::string Cells(const ConditionProgram& program) {
    std::string out;
    for (const auto& cell : program) out += "{" + std::to_string(cell.kind) + "," + std::to_string(cell.argument) + "}";
    return out;
}

}  // namespace zunt::desc::test
