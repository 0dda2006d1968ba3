/*
 * Turns the first chapter row for a page into option lines, the pages text leading. The later
 * values go through WriteOption, which converts each stored value and picks a writer by the node's
 * type. An option without descriptor, node or matching writer is skipped; the rest still go out.
 */
#include "pjl/chapter_lines.h"

#include "description/option_nodes.h"
#include "items/item_access.h"
#include "items/item_ids.h"
#include "pjl/pjl_generator.h"
#include "settingsfiles/chapters.h"

#include <string>

namespace {

// The option of `item` with the value given as stored, through the option's value writer.
void WriteOption(DriverContext* ctx, std::uint16_t item, std::uint64_t stored, PjlOutput& out) {
  const ItemDescriptor* descriptor = ItmFindDescriptor(ctx, item);
  const OptionNode* node = DescFindOptionNode(item, ctx);
  if (!descriptor || !node) return;
  const std::uint64_t option = ItmToOptionValue(ctx, descriptor, stored);
  // A row with no writer ends the table. Types match on the low byte, so 0x0102 finds row type 2.
  for (const PjlValueWriterRow* row = PjlValueWriterTable; row->writer; ++row)
    if (row->type == static_cast<std::int16_t>(node->type & 0xFF)) {
      row->writer(ctx, descriptor, node, option, out);
      return;
    }
}

}  // namespace

void PjlWriteChapterStart(DriverContext* ctx, std::int32_t page, PjlOutput& out) {
  if (!ctx || page < 1 || ItmGetRawValue(ctx, ITM_zdmFuncSelectChapter) == 0) return;
  for (std::int32_t i = 0; const ChapterEntry* row = UcfGetChapterEntry(ctx, i); ++i) {
    if (row->page != page) continue;
    // The pages as the list shows them: a range's text, else the page.
    std::string pages;
    if (row->kind == 3 && row->text[0])
      for (const WCHAR* c = row->text; *c && c < row->text + 16; ++c) pages += static_cast<char>(*c);
    else
      pages = std::to_string(row->page);
    if (const OptionNode* node = DescFindOptionNode(ITM_wdmChapterPage, ctx))
      PjlPutCommand(node->commands, pages, out, PjlText::Value);
    WriteOption(ctx, ITM_wdmChapterKind, row->kind, out);
    if (row->kind == 0 || row->kind == 3) {
      // Through 16 bits a tray of -1 goes in as 65535, not sign-extended to 64 bits.
      WriteOption(ctx, ITM_wdmChapterTray, static_cast<std::uint16_t>(row->tray), out);
      WriteOption(ctx, ITM_wdmChapterPrint, row->print, out);
      // Media type comes from the context's settings, not the row.
      WriteOption(ctx, ITM_zdmChapterMediaType, ItmGetRawValue(ctx, ITM_zdmChapterMediaType), out);
    }
    // Later rows for the same page are ignored.
    return;
  }
}
