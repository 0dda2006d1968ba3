// Whole-record copies of the device-mode record (snapshots, shadow copies and the
// copy kept in printer data), and the references to heap lists that three
// extension items hold.
#pragma once
#include "zunt/devmode/devmode_record.h"

#include <array>
#include <cstdint>

void DmCopyRecord(DevmodeRecord* to, const DevmodeRecord* from);

// A copy meant for storage: the passwords and the network key are zeroed and the
// list references cleared, since neither may leave the process.
void DmCopyRecordForStorage(DevmodeRecord* to, const DevmodeRecord* from);
// Zeroes, in place, the secret members (207, 208, 610, 682, and 1113-1116: the
// authentication password and network key with their check copies).
void DmZeroStoredSecrets(DevmodeRecord* record);
// Clears the list references (10005, 10007, 10009): a record read from storage or
// from another context holds none that mean anything here.
void DmClearListReferences(DevmodeRecord* record);

// The items whose members the functions above clear.
inline constexpr std::array<std::uint16_t, 8> kDmSecretItems = {207, 208, 610, 682, 1113, 1114, 1115, 1116};
inline constexpr std::array<std::uint16_t, 3> kDmListReferenceItems = {10005, 10007, 10009};

// A context's lists behind the list references. A reference is a checked 32-bit
// handle: table tag, slot generation and slot number. Resolving a value that this
// table did not hand out, or one whose list was released, yields null, so a
// reference read from a stored record can never reach freed or foreign memory.
class ListReferenceTable {
public:
    ListReferenceTable();
    ListReferenceTable(const ListReferenceTable&) = delete;
    ListReferenceTable& operator=(const ListReferenceTable&) = delete;

    // A new reference for list (not null); 0 when the table is full.
    std::uint32_t Add(void* list);
    // The list, or null for 0, a stale reference or one from elsewhere.
    void* Resolve(std::uint32_t reference) const;
    // Forgets the reference and returns its list for the caller to free (null
    // when the reference is not live).
    void* Release(std::uint32_t reference);
    // Forgets every live reference, handing each list to freeList.
    void ReleaseAll(void (*freeList)(void*));
    // How many references are live.
    std::size_t LiveCount() const;

    static constexpr std::size_t kSlots = 64;

private:
    struct Slot {
        void* list = nullptr;
        std::uint16_t generation = 0;
    };
    bool Decode(std::uint32_t reference, std::size_t* slot) const;

    std::uint16_t tag_;
    std::array<Slot, kSlots> slots_{};
};
