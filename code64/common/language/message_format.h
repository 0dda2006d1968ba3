// Message texts from resource formats. A format comes from a resource library, so its
// conversions are not trusted to match what the caller supplies: only the conversions
// the caller has values for are filled (%s with a string insert, the integer
// conversions %d %i %u %x %X %o %c with numbers), in order; every other conversion
// (%n, %p, %f, a %s without a string, one more than supplied) is printed as it stands.
// "%%" is a percent sign. The result holds at most `limit` characters.
#pragma once
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

std::u16string ResFormatWithStrings(std::u16string_view format, std::span<const std::u16string_view> strings,
                                    std::size_t limit);
std::u16string ResFormatWithNumbers(std::u16string_view format, std::span<const std::int32_t> numbers,
                                    std::size_t limit);
