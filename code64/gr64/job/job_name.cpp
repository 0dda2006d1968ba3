/*
 * Assembles the quoted PJL job-name line in the caller's fixed buffer, cleaning the name byte by
 * byte.
 */
#include "job/job_name.h"

#include "pjl/pjl_output.h"

#include <cstring>
#include <string_view>

std::size_t JobNameLine(const char* name, std::size_t length, char (&line)[kJobNameLineMax]) {
  static constexpr char kPrefix[] = "@PJL SET JOBNAME = \"";
  static_assert(sizeof kPrefix - 1 == kJobNamePrefixSize);
  std::memcpy(line, kPrefix, kJobNamePrefixSize);
  std::size_t at = kJobNamePrefixSize;
  const std::string_view text = name ? std::string_view(name, length) : std::string_view();
  const std::size_t taken = PjlWholeCharacterLength(text, kJobNameMaxBytes);
  for (std::size_t i = 0; i < taken; ++i) {
    char c = text[i];
    if (c == '"') c = '\'';
    else if (PjlIsControlByte(static_cast<unsigned char>(c))) c = ' ';
    line[at++] = c;
  }
  // No terminating zero is added, so the returned size is the only end mark. The longest name ends
  // at 252, and these bytes fill the buffer to 255.
  std::memcpy(line + at, "\"\r\n", 3);
  return at + 3;
}
