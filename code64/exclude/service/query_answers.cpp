/*
 * Copies query answers into a caller's buffer under one size convention. ExcAnswerBytes hands over
 * a block that is already built, while ExcAnswerWordList measures the chosen words first and then
 * packs them straight into the buffer. Both set the needed length before testing the buffer, so a
 * caller can ask with no buffer, allocate, and ask again.
 */
#include "service/query_answers.h"

#include "core/sys_memory.h"

#include <cstring>

std::int32_t ExcAnswerBytes(const void* bytes, std::int32_t needed, std::int32_t size, void* buffer,
                            std::int32_t* length) {
    if (needed < 0) return kExcReadFailed;
    if (length) *length = needed;
    if (needed == 0) return kExcReadDone;
    if (!buffer || size < needed) return kExcReadTooSmall;
    std::memcpy(buffer, bytes, static_cast<std::size_t>(needed));
    return kExcReadDone;
}

std::int32_t ExcAnswerWordList(const PjlValueList& list, const std::function<bool(const PjlValueRow&)>& counts,
                               std::int32_t size, void* buffer, std::int32_t* length) {
    if (length) *length = 0;
    if (list.count <= 0 || !list.rows) return kExcReadDone;
    const auto rows = static_cast<std::size_t>(list.count);
    // One length per row, 0 for a row that does not count: the copy needs no second
    // pass over the conditions.
    SysMemoryPtr<std::size_t> lengths(static_cast<std::size_t*>(SysAllocZeroed(sizeof(std::size_t) * rows)));
    if (!lengths) return kExcReadFailed;
    std::size_t needed = 0;
    for (std::size_t i = 0; i < rows; ++i) {
        const PjlValueRow& row = list.rows[i];
        // A row without text is dropped before the predicate is asked.
        if (!row.text || !counts(row)) continue;
        // With its NUL even an empty word counts 1, which keeps 0 free to mark a row left out.
        lengths.get()[i] = std::strlen(row.text) + 1;
        needed += lengths.get()[i];
    }
    if (needed == 0) return kExcReadDone;
    // The words "ON" and "OFF" need 3 + 4 + 1 = 8 bytes.
    ++needed;  // the final NUL
    if (length) *length = static_cast<std::int32_t>(needed);
    // The sign is tested before the cast, because a negative size would turn into a huge unsigned
    // one.
    if (!buffer || size < 0 || static_cast<std::size_t>(size) < needed) return kExcReadTooSmall;
    auto* out = static_cast<char*>(buffer);
    for (std::size_t i = 0; i < rows; ++i) {
        if (!lengths.get()[i]) continue;
        std::memcpy(out, list.rows[i].text, lengths.get()[i]);
        out += lengths.get()[i];
    }
    *out = '\0';
    return kExcReadDone;
}
