/*
 * Takes a job's print method and the texts that go with it from a caller's versioned record,
 * compares the method, and reports it all back. A set works in strict phases: it settles the
 * version, copies the flagged texts out of the record, checks them against the method, and only
 * then writes the method and texts to the driver's items. Some texts are also handed to the
 * job-control library, and a few items are queued for the settings file. A get runs the other way,
 * refreshing the items from the file and the library before it fills the record. Flag bits say
 * which texts a record carries, and the version limits which bits and bytes count.
 */
#include "status/print_method_status.h"

#include "api/api_helpers.h"
#include "api/api_state.h"
#include "description/char_class.h"
#include "items/item_access.h"
#include "items/item_ids.h"
#include "status/record_fields.h"
#include "status/status_engine.h"
#include "status/store_queue.h"
#include "storage/item_store.h"
#include "storage/printer_paths.h"
#include "validation/public_field_tests.h"
#include "validation/value_checks.h"
#include "zunt/api/zuntdrv_api.h"

#include <iterator>
#include <string>
#include <vector>

namespace zunt::api {
namespace {

using desc::DescIsAlnumString;
using desc::DescIsDigitString;

using Record = StatusPrintMethodRecord;

// Version 1 ends two bytes into the 8-digit job password (the user-ID record of status 26
// keeps that size), version 2 where the get's copies begin, version 3 is the whole record.
constexpr auto kVersion1Bytes = static_cast<std::uint32_t>(sizeof(StatusUserIdRecord));
constexpr auto kVersion2Bytes = static_cast<std::uint32_t>(offsetof(Record, documentName2));
constexpr auto kVersion3Bytes = static_cast<std::uint32_t>(sizeof(Record));
// Indexed by version number. The second value is the lowest API version that may use the row, so a
// version 3 record needs API 14.
constexpr StatusVersionRow kVersions[] = {{0, 0}, {kVersion1Bytes, 1}, {kVersion2Bytes, 10}, {kVersion3Bytes, 14}};

// Field offsets and sizes of the print-method record.
struct Field {
    // The set and the get both reach the record through these offset and size pairs, so bounds
    // checks and copies use the same limits.
    std::size_t at, size;
};
constexpr Field kUserId{offsetof(Record, userId), sizeof Record::userId},
    kJobPassword4{offsetof(Record, jobPassword4), sizeof Record::jobPassword4},
    kStoredPassword4{offsetof(Record, storedPassword4), sizeof Record::storedPassword4},
    kOwner{offsetof(Record, ownerName), sizeof Record::ownerName},
    kDocument{offsetof(Record, documentName), sizeof Record::documentName},
    kMerge{offsetof(Record, mergeFileName), sizeof Record::mergeFileName},
    kOverlay{offsetof(Record, overlayPath), sizeof Record::overlayPath},
    kJobPassword8{offsetof(Record, jobPassword8), sizeof Record::jobPassword8},
    kStoredPassword8{offsetof(Record, storedPassword8), sizeof Record::storedPassword8};
// The copies a version 3 get fills.
constexpr Field kDocumentCopies[] = {{offsetof(Record, documentName2), sizeof Record::documentName2},
                                     {offsetof(Record, documentName3), sizeof Record::documentName3},
                                     {offsetof(Record, documentName4), sizeof Record::documentName4}};
constexpr Field kStoredPasswordCopies[] = {{offsetof(Record, storedPassword2), sizeof Record::storedPassword2},
                                           {offsetof(Record, storedPassword3), sizeof Record::storedPassword3}};
// kTextsEnd is where a version 3 get stops clearing. The shared-data value is written on its own
// after that.
constexpr std::size_t kMethod = offsetof(Record, method), kFlags = offsetof(Record, flags),
                      kTextsEnd = offsetof(Record, reserved), kSharedData = offsetof(Record, sharedPrinterData);

constexpr std::uint16_t kCustomPaperStoredAlert = 10075;
// An output paper size of this value means the job's own paper size decides.
constexpr std::uint32_t kSameAsInput = 1024;

// Job-control kinds by mask bit.
constexpr std::uint32_t kJcOwner = 0x2, kJcJobPassword = 0x4, kJcUserId = 0x8, kJcDocument = 0x10,
                        kJcStoredPassword = 0x80;

// Falls back to 4 when the capability query gives -1 or 0. A result of 8 rules out version 1
// records and lets a method 1 or 3 password run from 4 to 8 digits.
std::int32_t PasswordLength(DriverContext* ctx) {
    const auto n = ApiGetCapsOfContext(ctx, 83, nullptr);
    return n == -1 || n == 0 ? 4 : static_cast<std::int32_t>(n);
}

// Both bounds are inclusive, so Digits(s, 4, 4) takes "1234" and refuses "123" and "12a4".
bool Digits(const std::string& s, std::size_t low, std::size_t high) {
    return s.size() >= low && s.size() <= high && DescIsDigitString(s.c_str());
}

// The texts of one set, read from the record before anything is checked or written.
struct Texts {
    std::string userId, jobPassword4, storedPassword4, owner, document, merge, overlay, jobPassword8, storedPassword8;
};

// A flagged text field: terminated within its field and within its item's capacity.
bool Take(DriverContext* ctx, const void* record, Field field, std::uint16_t item, std::string& out) {
    // The terminator must be found inside the field first, then the text must also fit the item,
    // which may be smaller than the record field.
    if (!StatusFieldText(record, field.at, field.size, out)) return false;
    return StatusTextFits(ctx, item, static_cast<const std::uint8_t*>(record) + field.at, field.size);
}

// A flagged user ID must be non-empty and alphanumeric. Without the flag the ID already held has
// to serve, so the set passes only if that one is not empty.
bool UserIdCheck(DriverContext* ctx, std::uint32_t method, std::uint32_t flags, const Texts& t) {
    if (flags & 0x1) {
        if (t.userId.empty()) return false;
        if (!DescIsAlnumString(t.userId.c_str())) {
            // Only methods 8 and up report a specific error for a bad character. An empty ID fails
            // without setting one here.
            if (method >= 8) SetApiLastError(ctx, kZuntDrvErrorPrintMethodText);
            return false;
        }
        return true;
    }
    // The load has to come before the item is read, so that the ID judged is the one job control
    // holds.
    ApiLoadJobControlValues(ctx, kJcUserId);
    return !StatusItemText(ctx, ITM_zdmUserID).empty();
}

// A text item written and handed to the job-control library; false when it never got there.
bool WriteAndHand(DriverContext* ctx, std::uint16_t item, const std::string& text, std::uint32_t bit) {
    // The extra byte carries the terminator, so a shorter text fully replaces a longer one. A bit
    // of 0 means the item is the only destination.
    ItmWriteMemberBytes(ctx, ItmFindDescriptor(ctx, item), text.c_str(), text.size() + 1);
    if (!bit) return true;
    if (ApiStoreJobControlValue(ctx, bit)) return true;
    SetApiLastError(ctx, kZuntDrvErrorGeneral);
    return false;
}

// Used for items the set stores itself; an item without a descriptor is skipped.
void QueueStore(DriverContext* ctx, std::uint16_t item) {
    if (ItemDescriptor* d = ItmFindDescriptor(ctx, item)) ApiQueueItemStore(ctx, *d, nullptr, CtxGetSettingsIniPath(ctx));
}

}  // namespace

// Returns 1 when the method and its texts were taken, otherwise -1. Keep each new check above the
// first item write, so that a refused record leaves the method as it was.
std::int32_t Status10Set(DriverContext* ctx, std::uint32_t id, void* record, std::uint8_t*, std::int32_t) {
    const std::uint32_t version = StatusSetVersion(id, record);
    if (!StatusVersionAllowed(kVersions, std::size(kVersions), version)) return -1;
    const std::int32_t passwordLength = PasswordLength(ctx);
    // An 8-digit password cannot fit a version 1 record, which ends inside that field.
    if (passwordLength == 8 && version == 1) return -1;
    const std::uint32_t method = RecordU32(record, kMethod);
    if (ItmCheckValue(ITM_zdmPrnMethod, method, ctx) != 1) return -1;
    // Method 3 is refused for a custom paper when the alert matches. The paper tested is the
    // output paper, or the job's paper if the output is 1024.
    if (method == 3) {
        const auto out = static_cast<std::uint32_t>(ItmGetRawValue(ctx, ITM_zdmOutPaperSize));
        const auto paper = out == kSameAsInput ? static_cast<std::uint32_t>(ItmGetRawValue(ctx, ITM_dmPaperSize)) : out;
        if (ItmIsCustomPaperCode(paper, ctx) &&
            ApiAlertMatches(ctx, ITM_zdmPrnMethod, kCustomPaperStoredAlert, 3, 1) == 1)
            return -1;
    }
    // Bits above the version's range are dropped before any text is read. Without this, bit 0x80
    // in a version 1 record would make the set read the 8-digit password past the record's end.
    std::uint32_t flags = RecordU32(record, kFlags);
    if (version == 1) flags &= 0x7F;
    else if (version == 2) flags &= 0x1FF;

    // Every flagged text is read and bounded before any check.
    Texts t;
    // Bits in one row share a field and a destination: method 3 flags the document name with 0x10
    // and method 10 with 0x1000, yet both read documentName.
    const struct {
        std::uint32_t bits;
        Field field;
        std::uint16_t item;
        std::string* out;
    } texts[] = {
        {0x1, kUserId, ITM_zdmUserID, &t.userId},
        {0x2, kJobPassword4, ITM_zdmJOBPassword, &t.jobPassword4},
        {0x4, kStoredPassword4, ITM_zdmStoredPassword, &t.storedPassword4},
        {0x8, kOwner, ITM_zdmOwnerName, &t.owner},
        {0x10 | 0x200 | 0x400 | 0x1000, kDocument, ITM_zdmDocumentName, &t.document},
        {0x20, kMerge, ITM_zdmMergeFileName, &t.merge},
        {0x40, kOverlay, ITM_wdmOvlPath, &t.overlay},
        {0x80, kJobPassword8, ITM_zdmJOBPassword, &t.jobPassword8},
        {0x100 | 0x800 | 0x2000, kStoredPassword8, ITM_zdmStoredPassword, &t.storedPassword8},
    };
    // A flagged text that is unterminated or too long refuses the whole set, even if the chosen
    // method has no use for it.
    for (const auto& text : texts)
        if ((flags & text.bits) && !Take(ctx, record, text.field, text.item, *text.out)) return -1;

    bool writeShared = false;
    // Shorter records end before this value, so it is read for version 3 only.
    const std::uint32_t shared = version == 3 ? RecordU32(record, kSharedData) : 0;
    switch (method) {
        case 0:
            // Method 0 accepts an empty user ID, unlike the methods that go through UserIdCheck.
            if ((flags & 0x1) && !t.userId.empty() && !DescIsAlnumString(t.userId.c_str())) return -1;
            break;
        case 1:
            if (!UserIdCheck(ctx, method, flags, t)) return -1;
            // The 4-digit field wins when both password bits are set. The write step below tests
            // the bits in the same order, and the two must stay matched.
            if (flags & 0x2) {
                if (!Digits(t.jobPassword4, 4, 4)) return -1;
            } else if (flags & 0x80) {
                // With a password length of 4, "12345" is refused; with 8, anything from "1234" to
                // "12345678" passes.
                if (!Digits(t.jobPassword8, 4, passwordLength == 4 ? 4 : 8)) return -1;
            } else {
                // With no password in the record, the one job control holds must have at least 4
                // characters.
                ApiLoadJobControlValues(ctx, kJcJobPassword);
                if (StatusItemText(ctx, ITM_zdmJOBPassword).size() < 4) return -1;
            }
            break;
        case 2:
            if (!UserIdCheck(ctx, method, flags, t)) return -1;
            break;
        case 3:
            // Method 3 needs no user ID: without the flag the stored one is not looked at.
            if ((flags & 0x1) && (t.userId.empty() || !DescIsAlnumString(t.userId.c_str()))) return -1;
            if (flags & 0x4) {
                // An empty password passes and is written later, which lets a caller clear the
                // stored one.
                if (!t.storedPassword4.empty() && !Digits(t.storedPassword4, 4, 4)) return -1;
            } else if (flags & 0x100) {
                if (!t.storedPassword8.empty() && !Digits(t.storedPassword8, 4, passwordLength == 4 ? 4 : 8)) return -1;
            }
            if ((flags & 0x8) && !StatusIsHeaderSafe(t.owner)) return -1;
            if ((flags & 0x10) && !StatusIsHeaderSafe(t.document)) return -1;
            break;
        case 5:
            if ((flags & 0x20) && (!ApiIsValidFileName(t.merge.c_str()) || !StatusIsHeaderSafe(t.merge))) return -1;
            break;
        case 7:
            // Method 7 cannot be combined with a selected watermark. It also needs an overlay
            // path, either a flagged one or one the item already holds.
            if (ItmGetRawValue(ctx, ITM_zdmFuncSelectWaterMark)) return -1;
            if (flags & 0x40) {
                if (t.overlay.empty() || !ApiIsStatusFilePath(t.overlay.c_str())) return -1;
            } else if (StatusItemText(ctx, ITM_wdmOvlPath).empty()) {
                return -1;
            }
            break;
        case 8:
            if (!UserIdCheck(ctx, method, flags, t)) return -1;
            if ((flags & 0x200) && !StatusIsHeaderSafe(t.document))
                return SetApiLastError(ctx, kZuntDrvErrorPrintMethodText), -1;
            break;
        case 9:
        case 10: {
            // Methods 9 and 10 follow the same rules and differ only in the bits that flag their
            // document name and stored password.
            const std::uint32_t documentBit = method == 9 ? 0x400 : 0x1000, passwordBit = method == 9 ? 0x800 : 0x2000;
            if (!UserIdCheck(ctx, method, flags, t)) return -1;
            if ((flags & documentBit) && !StatusIsHeaderSafe(t.document))
                return SetApiLastError(ctx, kZuntDrvErrorPrintMethodText), -1;
            if (flags & passwordBit) {
                const std::size_t n = t.storedPassword8.size();
                // A wrong length such as "123" fails without an error code, while "12a4" also sets
                // the print-method text error. Empty is accepted.
                if (n != 0 && (n < 4 || n > 8)) return -1;
                if (n != 0 && !DescIsDigitString(t.storedPassword8.c_str()))
                    return SetApiLastError(ctx, kZuntDrvErrorPrintMethodText), -1;
            }
            // If the value is not available it is ignored and the set goes on; if it is available
            // but invalid, the set fails.
            if ((flags & 0x4000) && ApiIsValueAvailable(ctx, ITM_zdmSharedPrnData, static_cast<std::uint16_t>(shared), 3)) {
                if (ItmCheckValue(ITM_zdmSharedPrnData, shared, ctx) != 1) return -1;
                writeShared = true;
            }
            break;
        }
        default:
            return -1;
    }
    // The overlay path is expanded before the first write, since this step can still fail.
    std::string fullOverlay;
    if (method == 7 && (flags & 0x40)) {
        char full[MAX_PATH] = {};
        if (!ApiGetFullPath(t.overlay.c_str(), full)) return -1;
        fullOverlay = full;
        // Take measured the path as the caller gave it. The full path can be longer, so it is
        // measured again with its terminator.
        if (fullOverlay.size() + 1 > kOverlay.size) return -1;
    }

    // Writes: the method (its store follows with the engine's after-set step), then the
    // texts the method takes; a text the job-control library keeps must reach it.
    ItmSetRawValue(ctx, ITM_zdmPrnMethod, method);
    // Methods 5 and 7 leave the user ID alone even when its bit is set.
    const bool takesUserId = method == 0 || method == 1 || method == 2 || method == 3 || method >= 8;
    if (takesUserId && (flags & 0x1) && !WriteAndHand(ctx, ITM_zdmUserID, t.userId, kJcUserId)) return -1;
    switch (method) {
        case 1:
            // The password that was checked is the one written.
            if (flags & 0x2) {
                if (!WriteAndHand(ctx, ITM_zdmJOBPassword, t.jobPassword4, kJcJobPassword)) return -1;
            } else if ((flags & 0x80) && !WriteAndHand(ctx, ITM_zdmJOBPassword, t.jobPassword8, kJcJobPassword)) {
                return -1;
            }
            break;
        case 3:
            if (flags & 0x4) {
                if (!WriteAndHand(ctx, ITM_zdmStoredPassword, t.storedPassword4, kJcStoredPassword)) return -1;
            } else if ((flags & 0x100) && !WriteAndHand(ctx, ITM_zdmStoredPassword, t.storedPassword8, kJcStoredPassword)) {
                return -1;
            }
            if ((flags & 0x8) && !WriteAndHand(ctx, ITM_zdmOwnerName, t.owner, kJcOwner)) return -1;
            if ((flags & 0x10) && !WriteAndHand(ctx, ITM_zdmDocumentName, t.document, kJcDocument)) return -1;
            break;
        case 5:
            if (flags & 0x20) WriteAndHand(ctx, ITM_zdmMergeFileName, t.merge, 0);
            break;
        case 7:
            if (flags & 0x40) {
                // The item receives the expanded path, not the text from the record.
                WriteAndHand(ctx, ITM_wdmOvlPath, fullOverlay, 0);
                QueueStore(ctx, ITM_wdmOvlPath);
            }
            break;
        case 8:
            if (flags & 0x200) WriteAndHand(ctx, ITM_zdmDocumentName, t.document, 0);
            break;
        case 9:
        case 10:
            // For these methods the texts stay in the items; the bit of 0 keeps them from the
            // job-control library, unlike in method 3.
            if (flags & (method == 9 ? 0x400 : 0x1000)) WriteAndHand(ctx, ITM_zdmDocumentName, t.document, 0);
            if (flags & (method == 9 ? 0x800 : 0x2000)) WriteAndHand(ctx, ITM_zdmStoredPassword, t.storedPassword8, 0);
            if (writeShared) {
                ItmSetRawValue(ctx, ITM_zdmSharedPrnData, shared);
                QueueStore(ctx, ITM_zdmSharedPrnData);
            }
            break;
        default:
            break;
    }
    return 1;
}

// Compares the method alone; differing texts do not make it fail.
std::int32_t Status10Verify(DriverContext* ctx, std::uint32_t, void* record, std::uint8_t*, std::int32_t) {
    return static_cast<std::uint32_t>(ItmGetRawValue(ctx, ITM_zdmPrnMethod)) == RecordU32(record, kMethod) ? 1 : -1;
}

std::int32_t Status10Get(DriverContext* ctx, std::uint32_t, void* record, std::uint32_t version) {
    if (!StatusVersionAllowed(kVersions, std::size(kVersions), version) || (version == 1 && PasswordLength(ctx) == 8)) {
        SetApiLastError(ctx, kZuntDrvErrorVersionTooNew);
        return -1;
    }
    const std::uint32_t size = kVersions[version].size;
    // A null record asks for the size the version needs, and nothing is read or written.
    if (!record) return static_cast<std::int32_t>(size);
    // Another program may have changed the method or the shared-data switch.
    for (std::uint16_t item : {ITM_zdmPrnMethod, ITM_zdmSharedPrnData})
        if (ItemDescriptor* d = ItmFindDescriptor(ctx, item)) IniReadItem(ctx, d, CtxGetSettingsIniPath(ctx));
    // Versions 2 and 3 leave out 0x2 and 0x4, the 4-digit passwords, so even "1234" is returned in
    // the 8-digit fields.
    const std::uint32_t flags = version == 1 ? 0x7F : version == 2 ? 0x1F9 : 0x7FF9;
    auto* bytes = static_cast<std::uint8_t*>(record);
    PutRecordU32(record, kMethod, static_cast<std::uint32_t>(ItmGetRawValue(ctx, ITM_zdmPrnMethod)));
    PutRecordU32(record, kFlags, flags);
    // Clearing stops at the version's own size, so a caller's shorter buffer is not overrun. The
    // zeros also serve as the terminators for the texts copied below.
    std::memset(bytes + kUserId.at, 0, (version == 3 ? kTextsEnd : size) - kUserId.at);
    // A text that fits its field with its terminator; any other leaves the field zero.
    auto put = [&](Field field, const std::string& text) {
        if (!text.empty() && text.size() < field.size) std::memcpy(bytes + field.at, text.data(), text.size());
    };
    ApiLoadJobControlValues(ctx, kJcUserId);
    put(kUserId, StatusItemText(ctx, ITM_zdmUserID));
    ApiLoadJobControlValues(ctx, kJcJobPassword);
    const std::string job = StatusItemText(ctx, ITM_zdmJOBPassword);
    // In version 1, a stored "12345678" is too long for the 4-digit field and 0x80 is not set, so
    // the password comes back as zeros.
    if ((flags & 0x2) && !job.empty() && job.size() <= 4) put(kJobPassword4, job);
    else if (flags & 0x80) put(kJobPassword8, job);
    ApiLoadJobControlValues(ctx, kJcStoredPassword);
    const std::string stored = StatusItemText(ctx, ITM_zdmStoredPassword);
    if ((flags & 0x4) && !stored.empty() && stored.size() <= 4) put(kStoredPassword4, stored);
    else if (flags & 0x100) put(kStoredPassword8, stored);
    ApiLoadJobControlValues(ctx, kJcOwner);
    put(kOwner, StatusItemText(ctx, ITM_zdmOwnerName));
    ApiLoadJobControlValues(ctx, kJcDocument);
    const std::string document = StatusItemText(ctx, ITM_zdmDocumentName);
    put(kDocument, document);
    put(kMerge, StatusItemText(ctx, ITM_zdmMergeFileName));
    put(kOverlay, StatusItemText(ctx, ITM_wdmOvlPath));
    // The copies begin where version 2 ends, so they may be written only to a version 3 record.
    if (version == 3) {
        for (Field copy : kDocumentCopies) put(copy, document);
        for (Field copy : kStoredPasswordCopies) put(copy, stored);
        PutRecordU32(record, kSharedData, static_cast<std::uint32_t>(ItmGetRawValue(ctx, ITM_zdmSharedPrnData)));
    }
    return static_cast<std::int32_t>(size);
}

}  // namespace zunt::api
