// The job header, page header and page trailer blocks, whose texts the PJL header
// generator makes from the printer description.
#include "output/out_stream.h"
#include "pjl/chapter_lines.h"

BOOL OutWriteJobHeader(OutputStream* stream, DriverContext* context) {
  return OutWriteTextBlock(stream, context, OUT_BLOCK_JOB_HEADER, PjlBuildJobStart);
}

BOOL OutWritePageHeader(OutputStream* stream, DriverContext* context, std::int32_t page) {
  if (!OutWriteTextBlock(stream, context, OUT_BLOCK_PAGE_HEADER, PjlBuildPageStart, PjlWriteChapterStart, page))
    return FALSE;
  std::uint8_t marker[kOutBlockHeaderSize];
  OutPutBlockHeader(marker, OUT_BLOCK_PAGE_MARK, 0);
  return OutWrite(stream, marker, sizeof marker);
}

BOOL OutWritePageTrailer(OutputStream* stream, DriverContext* context) {
  return OutWriteTextBlock(stream, context, OUT_BLOCK_PAGE_TRAILER, PjlBuildPageEnd);
}
