/*
 * Copies a device mode into the layout of another, where the target's own dmSize and dmDriverExtra
 * decide how much is taken and where the private part lands. The entry points check their records
 * with DmIsReadableDevmode, then CopyPublicPart runs and CopyPrivatePart after it.
 * DmCopyDevmodeLimited and the 3.51 conversion write the header words of the wanted layout into
 * the target first and then let DmCopyDevmodeCore fill it.
 */
#include "devmode/devmode_copy.h"

#include "defaults/derived_items.h"

#include "base/errors.h"

#include <algorithm>
#include <cstring>

namespace {

std::uint8_t* Bytes(DEVMODEW* devmode) { return reinterpret_cast<std::uint8_t*>(devmode); }
const std::uint8_t* Bytes(const DEVMODEW* devmode) { return reinterpret_cast<const std::uint8_t*>(devmode); }

// The public part of `source` over `target` as far as both reach; the target keeps its
// size and driver words and takes its own public version. n bytes.
std::size_t CopyPublicPart(const DEVMODEW* source, DEVMODEW* target) {
    // The four words are saved before the copy because it runs over them; CopyPrivatePart relies
    // on finding the target's own sizes afterwards.
    const std::uint16_t version = DmGetSpecVersion(target);
    const WORD driverVersion = target->dmDriverVersion;
    const WORD size = target->dmSize;
    const WORD extra = target->dmDriverExtra;
    // From a 220-byte source into a 188-byte target 188 bytes are copied; the other way round it
    // is also 188, and the target keeps its bytes 188 to 219.
    const std::size_t n = std::min(source->dmSize, target->dmSize);
    std::memmove(target, source, n);
    target->dmSpecVersion = version;
    target->dmDriverVersion = driverVersion;
    target->dmSize = size;
    target->dmDriverExtra = extra;
    return n;
}

// The private part behind the public one, as far as both reach. m bytes.
std::size_t CopyPrivatePart(const DEVMODEW* source, DEVMODEW* target) {
    const std::size_t m = std::min(source->dmDriverExtra, target->dmDriverExtra);
    // Each side is offset by its own dmSize: with a 220-byte source and a 188-byte target the
    // private part moves from offset 220 to 188.
    std::memmove(Bytes(target) + target->dmSize, Bytes(source) + source->dmSize, m);
    // A whole private part brings the section starts of the record it came from.
    if (m == kDmPrivateSize) DmRefreshSectionStartsAt(target, target->dmSize, target->dmDriverExtra);
    return m;
}

}  // namespace

bool DmIsReadableDevmode(const DEVMODEW* devmode, std::size_t length) {
    // The length is tested first, since dmSize may be read only when the header words are there.
    if (!devmode || length < kDmHeaderWordsSize) return false;
    const std::size_t size = devmode->dmSize;
    if (size < kDmHeaderWordsSize || size > kDmPublicSize) return false;
    return length == kDmLengthUnknown || size + devmode->dmDriverExtra <= length;
}

void DmRefreshSectionStartsAt(void* devmode, std::size_t at, std::size_t extra) {
    constexpr std::size_t kStartsAt = offsetof(PrivateDevmode, sectionStart);
    constexpr std::uint16_t kStarts[3] = {kDmSection1Start, kDmSection2Start, kDmSection3Start};
    // A private part too short to hold the three starts is left alone, so nothing is written past
    // its end.
    if (!devmode || extra < kStartsAt + sizeof kStarts) return;
    std::memcpy(static_cast<std::uint8_t*>(devmode) + at + kStartsAt, kStarts, sizeof kStarts);
}

std::int32_t DmCopyDevmodeCore(const DEVMODEW* source, DEVMODEW* target, std::size_t sourceLength) {
    if (!DmIsReadableDevmode(source, sourceLength) || !DmIsReadableDevmode(target)) return -1;
    const std::uint16_t sourceVersion = DmGetSpecVersion(source);
    if (DmGetSpecVersion(target) == 0 || sourceVersion == 0) return -1;
    // A public size other than 220 is accepted only from a 3.51 source. This is the last refusal,
    // and nothing has been written before it.
    if (source->dmSize != kDmPublicSize && sourceVersion != kDmSpecVersion351) return -1;
    const std::size_t n = CopyPublicPart(source, target);
    const std::size_t m = CopyPrivatePart(source, target);
    return static_cast<std::int32_t>(n + m);
}

std::int32_t DmCopyDevmode(const DEVMODEW* source, DEVMODEW* target, std::size_t sourceLength) {
    if (!DmIsReadableDevmode(source, sourceLength) || !DmIsReadableDevmode(target)) return -1;
    if (DmGetSpecVersion(source) == kDmSpecVersion351) return DmCopyDevmodeCore(source, target, sourceLength);
    const std::size_t n = CopyPublicPart(source, target);
    // Comes after the public copy on purpose: -1 here still means that the public fields were
    // taken over. Comparing dmDriverVersion still works because CopyPublicPart put the target's
    // own value back.
    if (source->dmDriverExtra != kDmPrivateSize || source->dmDriverVersion != target->dmDriverVersion) return -1;
    const std::size_t m = CopyPrivatePart(source, target);
    return static_cast<std::int32_t>(n + m);
}

std::int32_t DmCopyDevmodeLimited(const DEVMODEW* source, const DEVMODEW* limit, DEVMODEW* target,
                                  std::size_t capacity) {
    if (!target || capacity < kDmHeaderWordsSize || !DmIsReadableDevmode(source)) return -1;
    if (!limit) {
        const std::size_t bytes = static_cast<std::size_t>(source->dmSize) + source->dmDriverExtra;
        if (bytes > capacity) return -1;
        std::memmove(target, source, bytes);
        return 1;
    }
    if (!DmIsReadableDevmode(limit)) return -1;
    // The public and the private size are chosen separately, so the layout can take one from the
    // limit and the other from the source. On a tie the source is used.
    const DEVMODEW* publicFrom = limit->dmSize < source->dmSize ? limit : source;
    const DEVMODEW* privateFrom = limit->dmDriverExtra < source->dmDriverExtra ? limit : source;
    if (static_cast<std::size_t>(publicFrom->dmSize) + privateFrom->dmDriverExtra > capacity) return -1;
    // The target may hold anything until now; the core reads these four words as the target's
    // layout, so they must be set before the call and after the capacity test.
    target->dmSpecVersion = publicFrom->dmSpecVersion;
    target->dmSize = publicFrom->dmSize;
    target->dmDriverVersion = privateFrom->dmDriverVersion;
    target->dmDriverExtra = privateFrom->dmDriverExtra;
    return DmCopyDevmodeCore(source, target) > 0 ? 1 : 0;
}

std::int32_t DmConvertDevModeCore(const WCHAR*, const DEVMODEW* input, DEVMODEW* output, std::int32_t* size,
                                  std::uint32_t mode) {
    if (!size) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // No output, or fewer bytes than `need`: the needed size goes back with the error.
    const auto tooSmall = [&](std::int32_t need) {
        if (output && *size >= need) return false;
        *size = need;
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return true;
    };
    switch (mode) {
        case kDmConvert: {
            // In this mode the caller has already laid the output out, and its header words give
            // the size needed. An output that is missing, unreadable or too small and a refused
            // copy all end in the same error below.
            if (output && DmIsReadableDevmode(output)) {
                const std::int32_t need = output->dmSize + output->dmDriverExtra;
                if (*size >= need && DmCopyDevmodeCore(input, output) > 0) {
                    *size = need;
                    return 1;
                }
            }
            SetLastError(ERROR_INVALID_PARAMETER);
            return 0;
        }
        case kDmConvert351: {
            const std::int32_t need = kDmPublicSize351 + static_cast<std::int32_t>(kDmPrivateSize);
            if (tooSmall(need)) return 0;
            // These words make the output a 3.51 record before the copy: public bytes of the input
            // beyond 188 are dropped and the private part starts at offset 188. A null input is
            // refused by the core.
            output->dmSpecVersion = kDmSpecVersion351;
            output->dmSize = kDmPublicSize351;
            output->dmDriverVersion = kDmDriverVersion351;
            output->dmDriverExtra = kDmPrivateSize;
            if (DmCopyDevmodeCore(input, output) > 0) {
                *size = need;
                return 1;
            }
            SetLastError(ERROR_INVALID_PARAMETER);
            return 0;
        }
        // Settles only the size; with 2 the caller still has to build the defaults into the
        // output.
        case kDmDriverDefault: {
            const std::int32_t need = static_cast<std::int32_t>(kDmStoredSectionSize);
            if (tooSmall(need)) return 0;
            *size = need;
            return 2;
        }
        default:
            return 2;
    }
}
