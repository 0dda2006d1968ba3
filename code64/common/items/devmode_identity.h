// Whether the private part of a device mode (the bytes at 220 of a record-shaped
// buffer) is this driver's, and for which model and version.
#pragma once
#include <cstddef>
#include <cstdint>

// The model numbers the tests compare with.
struct DmModelIdentity {
    std::uint32_t modelWord;       // 'p' 'r' 'i' 'v'
    std::uint32_t privateVersion;  // major * 100 + minor
    std::uint8_t modelCode;        // compared with zdmMachineID
    std::uint32_t variant;         // 0 or 1 require that zdmDriverType; others take any
};

// This driver: version 3.22, model code 89, variant 1.
inline constexpr DmModelIdentity kDriverModelIdentity = {0x76697270u, 322, 89, 1};

struct DevmodeRecord;

// 1 or 0; 0 for a null record. A whole record, as a context holds it.
int DmIsSameModelVersion(const DevmodeRecord* record, const DmModelIdentity& model = kDriverModelIdentity);
int DmIsSameModel(const DevmodeRecord* record, const DmModelIdentity& model = kDriverModelIdentity);
int DmIsSameModelSize(const DevmodeRecord* record, const DmModelIdentity& model = kDriverModelIdentity);
// The same for `length` bytes handed in from elsewhere: 0 when they end before the
// members the test reads.
int DmIsSameModelVersion(const void* bytes, std::size_t length, const DmModelIdentity& model = kDriverModelIdentity);
int DmIsSameModel(const void* bytes, std::size_t length, const DmModelIdentity& model = kDriverModelIdentity);
int DmIsSameModelSize(const void* bytes, std::size_t length, const DmModelIdentity& model = kDriverModelIdentity);
