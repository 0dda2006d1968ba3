// Device-mode copies between public versions and the conversion core: which bytes move,
// which header words stay, where the section starts go, and the last-error contract.
#include "devmode/devmode_copy.h"

#include "windows.h"

#include <array>
#include <cstring>
#include <gtest/gtest.h>
#include <vector>

namespace {

// Offset of the three section starts within the private part. The private part begins at dmSize,
// so in a whole device mode they stand at dmSize + kStartsAt and move with the public size.
constexpr std::size_t kStartsAt = offsetof(PrivateDevmode, sectionStart);

// A device mode of `size` public and `extra` private bytes in a buffer with room to spare,
// every byte after the header words numbered so that moved bytes can be told apart.
struct Devmode {
    std::vector<std::uint8_t> bytes;

    // The sizes are only written into the header words and are not checked against the room, so a
    // case can claim 4000 public bytes in a 1400-byte buffer. The default leaves 164 bytes behind
    // the usual 220 + 1016 = 1236.
    Devmode(std::uint16_t size, std::uint16_t extra, std::uint8_t seed, std::size_t room = 1400) : bytes(room) {
        // Two buffers with seeds such as 1 and 2 differ at every offset of the pattern, so equal
        // bytes at the same offset show that a copy took place. The header words are set after the
        // fill, which would otherwise overwrite them.
        for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(seed + i * 7);
        dm()->dmSpecVersion = 0x401;
        dm()->dmDriverVersion = 0x400;
        dm()->dmSize = size;
        dm()->dmDriverExtra = extra;
    }
    DEVMODEW* dm() { return reinterpret_cast<DEVMODEW*>(bytes.data()); }
    // Uses dmSize as it stands at the call, so the address changes when a copy changes the
    // target's public size.
    std::uint8_t* privatePart() { return bytes.data() + dm()->dmSize; }
    std::array<std::uint16_t, 3> startsAt(std::size_t at) {
        std::array<std::uint16_t, 3> s{};
        // Copied bytewise, so the position given needs no alignment.
        std::memcpy(s.data(), bytes.data() + at + kStartsAt, sizeof s);
        return s;
    }
};

// The starts the core writes into a target that receives a whole private part. The source holds
// numbered pattern bytes at that place, so finding these values shows they were written and not
// copied.
constexpr std::array<std::uint16_t, 3> kOwnStarts = {0, 1236, 6500};

TEST(DevmodeCopyTest, ReadableDevmodesByTheirSizeWords) {
    struct Case {
        const char* name;
        std::uint16_t size, extra;
        std::size_t length;
        bool readable;
    };
    // A readable public size lies between 72 and 220, and public plus private size must stay
    // within the length when one is known. 220 + 1016 = 1236 passes at a length of 1236 and fails
    // at 1235.
    const Case cases[] = {
        {"the driver's own", 220, 1016, kDmLengthUnknown, true},
        {"3.51 public part", 188, 1016, kDmLengthUnknown, true},
        {"header words only", 72, 0, kDmLengthUnknown, true},
        {"shorter than the header words", 71, 0, kDmLengthUnknown, false},
        {"no size at all", 0, 1016, kDmLengthUnknown, false},
        {"longer than any public part", 221, 0, kDmLengthUnknown, false},
        {"private part past the known length", 220, 1016, 1235, false},
        {"exactly the known length", 220, 1016, 1236, true},
        {"a length shorter than the header words", 72, 0, 71, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Devmode d(c.size, c.extra, 1);
        EXPECT_EQ(DmIsReadableDevmode(d.dm(), c.length), c.readable);
    }
    EXPECT_FALSE(DmIsReadableDevmode(nullptr));
}

TEST(DevmodeCopyTest, CoreTakesOnlyWholeAndOldPublicParts) {
    // Both sizes lie within the readable range, yet the core refuses them: it takes the whole 220
    // bytes or the old 188, nothing between.
    for (std::uint16_t size : {212, 200}) {
        Devmode source(size, 1016, 1), target(220, 1016, 2);
        // The snapshot covers the spare room as well, so a stray write behind the device mode
        // would show too.
        const auto before = target.bytes;
        EXPECT_EQ(DmCopyDevmodeCore(source.dm(), target.dm()), -1) << size;
        EXPECT_EQ(target.bytes, before);
    }
    Devmode source(220, 1016, 1), target(220, 1016, 2);
    EXPECT_EQ(DmCopyDevmodeCore(source.dm(), target.dm()), 220 + 1016);
    // The comparison begins 6 bytes after kStartsAt, past the three 16-bit starts that the core
    // replaces in the target.
    EXPECT_EQ(std::memcmp(target.privatePart() + kStartsAt + 6, source.privatePart() + kStartsAt + 6, 1016 - kStartsAt - 6), 0);
    EXPECT_EQ(target.startsAt(220), kOwnStarts);
}

TEST(DevmodeCopyTest, UnreadableSourceOrTargetIsRefusedUntouched) {
    // 0 and 60 fall short of the 72 header bytes, while 240 and 4000 exceed the largest public
    // part of 220. Each size is tried as the source and then as the target.
    for (std::uint16_t size : {0, 60, 240, 4000}) {
        Devmode bad(size, 1016, 1), good(220, 1016, 2);
        const auto before = good.bytes;
        EXPECT_EQ(DmCopyDevmodeCore(bad.dm(), good.dm()), -1) << size;
        EXPECT_EQ(DmCopyDevmode(bad.dm(), good.dm()), -1) << size;
        EXPECT_EQ(good.bytes, before) << size;
        const auto badBefore = bad.bytes;
        EXPECT_EQ(DmCopyDevmode(good.dm(), bad.dm()), -1) << size;
        EXPECT_EQ(bad.bytes, badBefore) << size;
    }
    Devmode source(220, 1016, 1), target(220, 1016, 2);
    // Both device modes are well formed here, but 1236 bytes do not fit the length of 1000 that is
    // passed.
    EXPECT_EQ(DmCopyDevmode(source.dm(), target.dm(), 1000), -1);
}

TEST(DevmodeCopyTest, IntoA351TargetTheStartsGoIntoItsOwnPrivateHeader) {
    // The answer is the number of bytes laid out, 188 + 1016 = 1204. Private bytes keep their
    // offset within the private part, not within the whole: offset 361 of the target comes from
    // 361 - 188 = 173 bytes into the source's private part.
    Devmode source(220, 1016, 1), target(188, 1016, 2);
    target.dm()->dmSpecVersion = 0x320;
    target.dm()->dmDriverVersion = 0x350;
    const auto before = target.bytes;
    EXPECT_EQ(DmCopyDevmodeCore(source.dm(), target.dm()), 188 + 1016);
    EXPECT_EQ(target.dm()->dmSpecVersion, 0x320);
    EXPECT_EQ(target.dm()->dmDriverVersion, 0x350);
    EXPECT_EQ(target.dm()->dmSize, 188);
    EXPECT_EQ(target.dm()->dmDriverExtra, 1016);
    EXPECT_EQ(target.startsAt(188), kOwnStarts);
    // Bytes 361-366 of the 3.51 layout are private items copied from the source.
    EXPECT_EQ(std::memcmp(target.bytes.data() + 361, source.privatePart() + 361 - 188, 6), 0);
    // The 100 bytes behind offset 1204 must be unchanged, since the target's layout ends there
    // although the source is 32 bytes longer.
    EXPECT_EQ(std::memcmp(target.bytes.data() + 188 + 1016, before.data() + 188 + 1016, 100), 0);
}

TEST(DevmodeCopyTest, APartialPrivatePartLeavesTheStartsAlone) {
    // Only 500 private bytes exist to copy, so the answer is 720. The first 500 match the source
    // with no start rewritten among them, and the remaining 1016 - 500 = 516 stay the target's
    // own.
    Devmode source(220, 500, 1), target(220, 1016, 2);
    const auto before = target.bytes;
    EXPECT_EQ(DmCopyDevmodeCore(source.dm(), target.dm()), 220 + 500);
    EXPECT_EQ(std::memcmp(target.privatePart(), source.privatePart(), 500), 0);
    EXPECT_EQ(std::memcmp(target.privatePart() + 500, before.data() + 220 + 500, 516), 0);
}

TEST(DevmodeCopyTest, MergeCopyKeepsThePublicPartWhenThePrivatePartIsRefused) {
    Devmode source(220, 1016, 1), target(220, 1016, 2);
    source.dm()->dmDriverVersion = 0x401;
    const auto before = target.bytes;
    // Here -1 does not mean an untouched target: the public part from offset 72 on has already
    // been copied when the differing driver version rules out the private part. A caller that
    // needs the old public part must save it first.
    EXPECT_EQ(DmCopyDevmode(source.dm(), target.dm()), -1);
    EXPECT_EQ(std::memcmp(target.bytes.data() + 72, source.bytes.data() + 72, 220 - 72), 0);
    EXPECT_EQ(target.dm()->dmDriverVersion, 0x400);
    EXPECT_EQ(std::memcmp(target.privatePart(), before.data() + 220, 1016), 0);

    // Another private size: the same.
    Devmode other(220, 1000, 3);
    EXPECT_EQ(DmCopyDevmode(other.dm(), target.dm()), -1);
    // A 3.51 source goes through the core and may bring fewer private bytes.
    Devmode old(188, 300, 4), fresh(220, 1016, 5);
    EXPECT_EQ(DmCopyDevmode(old.dm(), fresh.dm()), 188 + 300);
}

TEST(DevmodeCopyTest, LimitedCopyStaysWithinTheTarget) {
    Devmode source(220, 1016, 1);
    // Without a limit the source goes whole, only when it fits.
    Devmode small(220, 1016, 2, 1000);
    const auto before = small.bytes;
    EXPECT_EQ(DmCopyDevmodeLimited(source.dm(), nullptr, small.dm(), small.bytes.size()), -1);
    EXPECT_EQ(small.bytes, before);
    Devmode whole(220, 1016, 2);
    // Success is 1 here, not a byte count as with DmCopyDevmode.
    EXPECT_EQ(DmCopyDevmodeLimited(source.dm(), nullptr, whole.dm(), 1236), 1);
    // The comparison starts at byte 0: without a limit even the header words and the section
    // starts come over from the source unchanged.
    EXPECT_EQ(std::memcmp(whole.bytes.data(), source.bytes.data(), 1236), 0);

    // A 188-byte limit lays the target out as 188 + 1016.
    Devmode limit(188, 1016, 3), target(220, 1016, 4);
    limit.dm()->dmSpecVersion = 0x320;
    EXPECT_EQ(DmCopyDevmodeLimited(source.dm(), limit.dm(), target.dm(), 1204), 1);
    EXPECT_EQ(target.dm()->dmSize, 188);
    EXPECT_EQ(target.dm()->dmSpecVersion, 0x320);
    EXPECT_EQ(target.startsAt(188), kOwnStarts);
    // The layout the limit asks for does not fit: nothing written.
    Devmode tight(220, 1016, 4);
    const auto tightBefore = tight.bytes;
    EXPECT_EQ(DmCopyDevmodeLimited(source.dm(), limit.dm(), tight.dm(), 1203), -1);
    EXPECT_EQ(tight.bytes, tightBefore);
    EXPECT_EQ(DmCopyDevmodeLimited(source.dm(), limit.dm(), nullptr, 2000), -1);
}

TEST(DevmodeCopyTest, ConversionAnswersAndLastErrors) {
    struct Case {
        const char* name;
        std::uint32_t mode;
        bool output, sizePointer;
        std::int32_t size;
        std::int32_t result, sizeAfter;
        DWORD error;  // 0: left as it was
    };
    // A value set before every call, so that a successful conversion can be seen to leave the last
    // error alone.
    constexpr DWORD kUntouched = 0xABCD;
    // The plain conversion never changes the size and reports a short buffer as an invalid
    // parameter. The 3.51 and driver default modes instead store the size they need, 1204 or 1236,
    // and report an insufficient buffer. Calling the 3.51 mode without output is therefore a way
    // to ask for the size, even with 5000 passed in. The answer is 1 for a conversion and 2 for
    // the driver default, and also for an unknown mode, which leaves the size as it was.
    const Case cases[] = {
        {"no size pointer", kDmConvert, true, false, 0, 0, 0, ERROR_INVALID_PARAMETER},
        {"convert", kDmConvert, true, true, 1236, 1, 1236, kUntouched},
        {"convert, a byte short", kDmConvert, true, true, 1235, 0, 1235, ERROR_INVALID_PARAMETER},
        {"convert without output", kDmConvert, false, true, 5000, 0, 5000, ERROR_INVALID_PARAMETER},
        {"3.51, a byte short", kDmConvert351, true, true, 1203, 0, 1204, ERROR_INSUFFICIENT_BUFFER},
        {"3.51 without output", kDmConvert351, false, true, 5000, 0, 1204, ERROR_INSUFFICIENT_BUFFER},
        {"3.51", kDmConvert351, true, true, 1204, 1, 1204, kUntouched},
        {"driver default", kDmDriverDefault, true, true, 2000, 2, 1236, kUntouched},
        {"driver default, a byte short", kDmDriverDefault, true, true, 1235, 0, 1236, ERROR_INSUFFICIENT_BUFFER},
        {"an unknown mode", 3, true, true, 77, 2, 77, kUntouched},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Devmode input(220, 1016, 1), output(220, 1016, 2);
        std::int32_t size = c.size;
        // Set as the last step before the call, after the buffers are allocated, so nothing else
        // can change it in between.
        SetLastError(kUntouched);
        EXPECT_EQ(DmConvertDevModeCore(u"any", input.dm(), c.output ? output.dm() : nullptr,
                                       c.sizePointer ? &size : nullptr, c.mode),
                  c.result);
        EXPECT_EQ(GetLastError(), c.error);
        if (c.sizePointer) {
            EXPECT_EQ(size, c.sizeAfter);
        }
    }
    // A 3.51 conversion lays the output out as the old public part with the private part.
    Devmode input(220, 1016, 1), output(220, 1016, 2);
    std::int32_t size = 1204;
    ASSERT_EQ(DmConvertDevModeCore(u"any", input.dm(), output.dm(), &size, kDmConvert351), 1);
    EXPECT_EQ(output.dm()->dmSpecVersion, 0x320);
    EXPECT_EQ(output.dm()->dmDriverVersion, 0x350);
    EXPECT_EQ(output.dm()->dmSize, 188);
    // Compared only up to the section starts, which the conversion replaces in the output.
    EXPECT_EQ(std::memcmp(output.bytes.data() + 188, input.privatePart(), kStartsAt), 0);
    // A malformed input fails a conversion without touching *size.
    Devmode bad(20, 0, 3);
    // The output and size would suffice for a 3.51 conversion, so the failure can only come from
    // the 20-byte public part. The size must stay 1236 and not become the 1204 that a short buffer
    // would bring.
    size = 1236;
    SetLastError(0);
    EXPECT_EQ(DmConvertDevModeCore(u"any", bad.dm(), output.dm(), &size, kDmConvert351), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    EXPECT_EQ(size, 1236);
}

}  // namespace
