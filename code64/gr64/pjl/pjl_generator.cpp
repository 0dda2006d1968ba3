// The walk over a command group: blocks choose their then- or else-list by their
// condition, lists put their nodes in order, and a failing node (-1) ends every
// enclosing list and block, so the whole group fails.
#include "pjl/pjl_generator.h"

#include "description/option_nodes.h"
#include "items/item_access.h"
#include "rules/evaluator.h"

namespace {

// Nesting the walk follows at most. A compiled image is outside input (it may come from
// a .BCS file), and its blocks could otherwise nest deep enough to exhaust the stack.
constexpr int kMaxNesting = 256;

// State of one walk over a group, passed by reference so that nested lists and blocks share one
// output position. The depth counts the blocks open at the moment.
struct Walk {
  DriverContext* ctx;
  PjlOutput out;
  int depth = 0;
};

int WalkBlock(Walk& w, const CommandBlock* block);

// The item gives the current value, the node its type and command texts; if either is missing, -1
// fails the whole group.
int OptionReference(Walk& w, const CommandItemRef& ref) {
  const ItemDescriptor* item = ItmFindDescriptorByNode(w.ctx, ref.uiNumber);
  const OptionNode* node =
      PjlFindOptionNode(w.ctx->description, ref.uiNumber, static_cast<std::uint16_t>(ref.variant));
  if (!item || !node) return -1;
  // The writer table is matched on the bare type, so the Identity bit has to go first.
  const std::uint16_t type = node->type & static_cast<std::uint16_t>(~kOptionTypeIdentity);
  const std::uint64_t value = ItmGetOptionValue(w.ctx, item);
  // Special writers come before the unknown-type test, so an item they handle is written whatever
  // type its node has.
  if (item->writerKind && PjlWriteSpecialItem(w.ctx, item, value, node, w.out)) return 0;
  if (type & kOptionTypeUnknown) return 0;
  // A type without a row keeps this 0: nothing is written and the walk goes on.
  int result = 0;
  for (const PjlValueWriterRow* row = PjlValueWriterTable; row->writer; ++row)
    if (row->type == static_cast<std::int16_t>(type)) {
      result = row->writer(w.ctx, item, node, value, w.out);
      break;
    }
  if (type == kOptionFontTable) PjlWriteFontSubstitution(w.ctx, node, value, w.out);
  return result;
}

int WalkList(Walk& w, std::uint64_t first) {
  int result = 0;
  for (const CommandNode* node = DescLink<CommandNode>(first); node; node = DescLink<CommandNode>(node->next)) {
    switch (node->kind) {
      case kCommandItemRef:
        result = OptionReference(w, *reinterpret_cast<const CommandItemRef*>(node));
        break;
      case kCommandLiteral: {
        const auto& literal = *reinterpret_cast<const CommandLiteral*>(node);
        // The stored length counts one byte more than is put: 6 puts 5 bytes. The test for more
        // than 1 also keeps length - 1 from wrapping to a huge size.
        const auto length = static_cast<std::int64_t>(literal.length);
        if (DescText(literal.text) && length > 1)
          PjlPut(w.out, std::string_view(DescText(literal.text), static_cast<std::size_t>(length - 1)));
        break;
      }
      case kCommandConditional:
        result = WalkBlock(w, DescLink<CommandBlock>(reinterpret_cast<const CommandConditional*>(node)->block));
        break;
      case kCommandDeviceFontList:
        PjlWriteDeviceFonts(w.ctx, w.out);
        result = 0;
        break;
      default:
        // An unknown node kind fails the group rather than being skipped.
        result = -1;
    }
    if (result == -1) break;
  }
  return result;
}

int WalkBlock(Walk& w, const CommandBlock* block) {
  if (!block) return 0;
  // Depths 0 to 255 may enter, so 256 blocks can be open at once and one nested deeper fails the
  // group.
  if (w.depth >= kMaxNesting) return -1;
  ++w.depth;
  const bool taken = !block->condition || RuleEvaluate(block->condition, w.ctx) != 0;
  const int result = WalkList(w, taken ? block->thenList : block->elseList);
  --w.depth;
  return result;
}

const CommandBlock* Group(const DriverContext* ctx, std::uint64_t CompiledDescription::*group) {
  return ctx && ctx->description ? DescLink<CommandBlock>(ctx->description->*group) : nullptr;
}

}  // namespace

// List order decides: an Identity node standing before an exact sub-number match is the one
// returned.
const OptionNode* PjlFindOptionNode(const CompiledDescription* description, std::uint16_t optionNumber,
                                    std::uint16_t subNumber) {
  if (!description) return nullptr;
  for (const OptionNode* node = DescLink<OptionNode>(description->optionList); node;
       node = DescLink<OptionNode>(node->next))
    if (node->uiNumber == optionNumber && (node->shareFrom == subNumber || (node->type & kOptionTypeIdentity)))
      return node;
  return nullptr;
}

// The size leaves out the closing zero: for a measured count of 120 the caller passes 120 with a
// buffer of 121 bytes, and the zero lands at index 120. If a node fails without overflow, the
// count and the text still cover what was put before it, so the result must be checked first.
int PjlBuildGroup(DriverContext* ctx, const CommandBlock* root, std::uint32_t fillSize, char* buffer,
                  std::uint32_t* count) {
  const bool filling = fillSize != 0 && buffer != nullptr;
  Walk w{ctx, {}};
  if (filling) {
    w.out.buffer = buffer;
    w.out.size = fillSize;
  }
  int result = ctx ? WalkBlock(w, root) : -1;
  // A filling pass asked for more than it was given would send a cut header: the group
  // fails instead.
  if (w.out.overflow) result = -1;
  if (count) *count = filling && w.out.overflow ? 0 : w.out.position;
  // After an overflow the position has run past the size, so the zero goes to index 0 and the text
  // reads as empty.
  if (filling) buffer[w.out.overflow ? 0 : w.out.position] = '\0';
  else if (result == 0 && w.out.position > 0) result = 1;
  return result;
}

// With a context but no description the group is null, which gives 0 and a count of 0; a null
// context gives -1.
int PjlBuildJobStart(DriverContext* ctx, std::uint32_t fillSize, char* buffer, std::uint32_t* count) {
  return PjlBuildGroup(ctx, Group(ctx, &CompiledDescription::jobStartGroup), fillSize, buffer, count);
}

int PjlBuildPageStart(DriverContext* ctx, std::uint32_t fillSize, char* buffer, std::uint32_t* count) {
  return PjlBuildGroup(ctx, Group(ctx, &CompiledDescription::pageStartGroup), fillSize, buffer, count);
}

int PjlBuildPageEnd(DriverContext* ctx, std::uint32_t fillSize, char* buffer, std::uint32_t* count) {
  return PjlBuildGroup(ctx, Group(ctx, &CompiledDescription::pageEndGroup), fillSize, buffer, count);
}
