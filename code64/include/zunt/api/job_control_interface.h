// The interface of the maker's job-control library QARJC64.DLL in the driver directory:
// it keeps the job values (user code, owner, passwords, ...) of a printer outside the
// driver, for a job handle opened by printer name. Bound by name: JCGetInterface hands
// out the table of operations for an interface version, JCDisposeInterface takes it back.
#pragma once
#include "base/wintypes.h"

#include <cstdint>

inline constexpr std::uint16_t kJobControlInterfaceVersion = 517;
// JcIfGetValue: the buffer is too small (the needed size is still given).
inline constexpr std::uint32_t kJobControlMoreData = 0x20000001u;
// Value formats.
inline constexpr std::uint32_t kJobValueText = 1;    // UTF-16 text
inline constexpr std::uint32_t kJobValueNumber = 4;  // 32-bit number

extern "C" {
struct JobControlInterface {
    std::uint32_t (*JcIfOpen)(const WCHAR* printerName, void** job);
    std::uint32_t (*JcIfClose)(void* job);
    std::uint32_t (*JcIfGetValue)(void* job, std::uint32_t kind, std::uint32_t format, void* buffer,
                                  std::uint32_t bufferSize, std::uint32_t* neededSize);
    std::uint32_t (*JcIfSetValue)(void* job, std::uint32_t kind, std::uint32_t format, const void* data,
                                  std::uint32_t size);
    std::uint32_t (*JcIfDeleteValue)(void* job, std::uint32_t kind);
    std::uint32_t (*JcIfSetParameter)(void* job, std::uint32_t selector, const void* record);
    void* reserved7;
    void* reserved8;
    std::uint32_t (*JcIfGetValueInfo)(void* job, std::uint32_t kind, std::uint32_t* attributes);
};

// The second interface (version 642): transforms of the authentication password before
// it goes into the job. Open takes a mode (2 secure, 4 not secure, 1 the final
// encoding); Set hands the secure mode its record (selector 256: two UTF-16 texts, the
// user name and the network key); Transform with no output and size 0 reports the bytes
// needed. Every operation answers 0 on success.
struct JobControlTransformInterface {
    std::uint32_t (*JcTrOpen)(std::uint32_t mode, void** transform);
    std::uint32_t (*JcTrClose)(void* transform);
    std::uint32_t (*JcTrSet)(void* transform, std::uint32_t selector, const void* record, std::uint32_t size);
    std::uint32_t (*JcTrTransform)(void* transform, const void* input, std::uint32_t inputLength, void* output,
                                   std::uint32_t outputSize, std::uint32_t* outputLength);
};
// The record of selector 256.
struct JobControlIdentityRecord {
    const WCHAR* userName;
    const WCHAR* networkKey;
};
static_assert(sizeof(JobControlIdentityRecord) == 16);

// The table of `version` (JobControlInterface for 517, JobControlTransformInterface for
// 642) into *table: 0 when granted. Each table obtained goes back through
// JCDisposeInterface before the library is freed.
using JcGetInterfaceProc = std::uint32_t (*)(std::uint16_t version, void** table);
using JcDisposeInterfaceProc = void (*)(void* table);
}

inline constexpr std::uint16_t kJobControlTransformVersion = 642;
inline constexpr std::uint32_t kJobControlIdentitySelector = 256;
inline constexpr std::uint32_t kJobControlAbsent = 13;  // JcIfGetValue: no value of that kind

// One kind of job value: the mask bit that selects it, its item (0: written only) and
// its form (1 text, 2 number as decimal text, 3 driver text, 4 number).
struct JobValueKind {
    std::uint32_t kind;
    std::uint32_t maskBit;
    std::uint16_t item;
    std::uint16_t form;
};
inline constexpr JobValueKind kJobValueKinds[14] = {
    {1, 0x0001, 203, 1},   {2, 0x0002, 204, 1},   {3, 0x0004, 207, 1},    {4, 0x0008, 202, 1},
    {5, 0x0010, 206, 1},   {6, 0x0020, 231, 1},   {7, 0x0040, 232, 2},    {8, 0x0080, 208, 1},
    {256, 0x0100, 0, 3},   {257, 0x0200, 1250, 3}, {258, 0x0400, 169, 4}, {9, 0x0800, 1112, 1},
    {10, 0x1000, 1113, 1}, {11, 0x2000, 1114, 1}};
