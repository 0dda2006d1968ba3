/*
 * Sets, verifies and reads the status records for the user ID, the selector status 50, presets,
 * the printer login, load share and tray information. UserSet, UserVerify and UserGet switch on
 * the status id; a handler answers -1 for a refusal, a set 1, and a get the size of its record,
 * which a null record asks for without filling anything. A set checks its input, then changes
 * items of the context, and some texts are also handed to the job-control library. The two
 * authentication switches go through the store queue, so inside a set their printer data is
 * written only once the whole set has succeeded.
 */
#include "status/user_status.h"

#include "api/api_helpers.h"
#include "api/api_state.h"
#include "caps/caps_handlers.h"
#include "context/context.h"
#include "context/context_extensions.h"
#include "description/char_class.h"
#include "devmode/api_devmode.h"
#include "items/item_access.h"
#include "items/item_ids.h"
#include "items/model_predicates.h"
#include "items/units.h"
#include "settingsfiles/presets.h"
#include "settingsfiles/stamps.h"
#include "status/record_fields.h"
#include "status/service_record.h"
#include "status/single_value.h"
#include "status/status_engine.h"
#include "status/store_queue.h"
#include "storage/ini_access.h"
#include "storage/printer_data.h"
#include "storage/printer_paths.h"
#include "storage/system_info.h"
#include "validation/value_checks.h"
#include "zunt/api/zuntdrv_api.h"
#include "zunt/model/model_constants.h"
#include "zunt/model/model_tables.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

namespace zunt::api {
namespace {

// Each constant is a single bit that names one job-control value in calls to
// ApiStoreJobControlValue and ApiLoadJobControlValues.
constexpr std::uint32_t kJcUserCode = 0x1, kJcUserId = 0x8, kJcAuthUser = 0x800, kJcAuthPassword = 0x1000,
                        kJcNetworkKey = 0x2000;
// The row index is the record version. Rows 0 and 1 hold no size, and both preset handlers also
// refuse versions below 2 themselves.
constexpr StatusVersionRow kPresetVersions[] = {{0, 0}, {0, 0}, {sizeof(StatusPresetRecord), 11}};

// The fields of the public records, read and written in place (a caller's record may sit
// at any address).
constexpr std::int32_t kUserIdBytes = sizeof(StatusUserIdRecord);
constexpr std::size_t kUserIdFlags = offsetof(StatusUserIdRecord, flags), kUserId = offsetof(StatusUserIdRecord, userId),
                      kUserIdField = sizeof StatusUserIdRecord::userId;
constexpr std::size_t kSelector = offsetof(StatusServiceRecord, selector),
                      kDriverVersion = offsetof(StatusServiceRecord, driverVersion),
                      kDriverVersionField = sizeof StatusServiceRecord::driverVersion,
                      kServiceValue = offsetof(StatusServiceRecord, numbers) + offsetof(StatusServiceNumbers, value),
                      kServiceText = offsetof(StatusServiceRecord, text);
// A user code is eight digits and a terminator, hence 9. The tracking id has no room for a
// terminator: all 20 bytes may be characters.
constexpr std::size_t kUserCodeField = 9, kVersionTextField = 32, kTrackIdMost = 20;
constexpr std::int32_t kPresetBytes = sizeof(StatusPresetRecord);
constexpr std::size_t kPresetName = offsetof(StatusPresetRecord, name),
                      kPresetNameField = sizeof StatusPresetRecord::name,
                      kPresetComment = offsetof(StatusPresetRecord, comment),
                      kPresetCommentField = sizeof StatusPresetRecord::comment,
                      kPresetNumber = offsetof(StatusPresetRecord, number);
constexpr std::int32_t kAuthUserBytes = sizeof(StatusAuthUserRecord), kAuthModeBytes = sizeof(StatusAuthModeRecord);
constexpr std::size_t kAuthUserName = offsetof(StatusAuthUserRecord, userName),
                      kAuthUserNameField = sizeof StatusAuthUserRecord::userName,
                      kAuthPassword = offsetof(StatusAuthUserRecord, password),
                      kAuthPasswordField = sizeof StatusAuthUserRecord::password,
                      kAuthUserMode = offsetof(StatusAuthUserRecord, mode);
constexpr std::size_t kAuthMode = offsetof(StatusAuthModeRecord, mode),
                      kNetworkKey = offsetof(StatusAuthModeRecord, networkKey),
                      kNetworkKeyField = sizeof StatusAuthModeRecord::networkKey;
constexpr std::size_t kValue = offsetof(StatusValueRecord, value);
constexpr std::int32_t kValueBytes = sizeof(StatusValueRecord), kTrayInfoBytes = sizeof(StatusTrayInfoRecord);
constexpr std::size_t kTray = offsetof(StatusTrayInfoRecord, tray), kTrayPaper = offsetof(StatusTrayInfoRecord, paper),
                      kTrayOrientation = offsetof(StatusTrayInfoRecord, orientation),
                      kTrayMedia = offsetof(StatusTrayInfoRecord, media), kTrayLock = offsetof(StatusTrayInfoRecord, lock),
                      kTrayLimitsKind1 = offsetof(StatusTrayInfoRecord, limitsKind1),
                      kTrayLimitsOther = offsetof(StatusTrayInfoRecord, limitsOther);

std::uint32_t F(const void* r, std::size_t at) { return RecordU32(r, at); }
std::uint32_t Raw(DriverContext* ctx, std::uint16_t item) {
    return static_cast<std::uint32_t>(ItmGetRawValue(ctx, item));
}
void Write(DriverContext* ctx, std::uint16_t item, std::uint32_t v) { ItmSetRawValue(ctx, item, v); }
const std::uint8_t* At(const void* r, std::size_t at) { return static_cast<const std::uint8_t*>(r) + at; }

// A text written and handed to the job-control library: false (code 100) when it never
// got there, so the set fails with nothing kept.
bool WriteAndHand(DriverContext* ctx, std::uint16_t item, const void* field, std::size_t size, std::uint32_t bit) {
    // The item must hold the text before the next call, which receives only the bit and not the
    // text itself.
    if (!StatusWriteText(ctx, item, field, size)) return false;
    if (ApiStoreJobControlValue(ctx, bit)) return true;
    SetApiLastError(ctx, kZuntDrvErrorGeneral);
    return false;
}

// 0 off, 1 on, 2 secure (statuses 54, 59, 60).
std::uint32_t AuthenticationMode(DriverContext* ctx) {
    // The secure switch counts only while the main switch is on: main 0 with secure 1 still reads
    // as 0, main 1 with secure 0 as 1, and both on as 2.
    if (!Raw(ctx, ITM_zdmPrnFuncAuthenticationMode)) return 0;
    return Raw(ctx, ITM_zdmPrnFuncAuthenticationSecureMode) ? 2 : 1;
}

// --- Status 26 -------------------------------------------------------------------------------

std::int32_t SetUserId(DriverContext* ctx, const void* r) {
    std::string id;
    if (!StatusFieldText(r, kUserId, kUserIdField, id)) return -1;
    // An empty ID passes this test; whether it may be empty depends on the print method below.
    if (!id.empty() && !desc::DescIsAlnumString(id.c_str())) return -1;
    // Print methods 1 and 2 need a user ID, so it cannot be cleared while one of them is selected.
    // Under other methods an empty text clears it.
    const std::uint32_t method = Raw(ctx, ITM_zdmPrnMethod);
    if ((method == 1 || method == 2) && id.empty()) return -1;
    return WriteAndHand(ctx, ITM_zdmUserID, At(r, kUserId), kUserIdField, kJcUserId) ? 1 : -1;
}

std::int32_t GetUserId(DriverContext* ctx, void* r) {
    if (!r) return kUserIdBytes;
    // The flag and the field start out zeroed and are filled only when an ID exists and fits with
    // its terminator. The return value is the same either way, so the flag is what tells a caller
    // that an ID was reported.
    PutRecordU32(r, kUserIdFlags, 0);
    std::memset(static_cast<std::uint8_t*>(r) + kUserId, 0, kUserIdField);
    // The job-control value is loaded before the item is read, so the order of these two calls
    // matters.
    ApiLoadJobControlValues(ctx, kJcUserId);
    const std::string id = StatusItemText(ctx, ITM_zdmUserID);
    if (!id.empty() && id.size() < kUserIdField) {
        // The size test above is strict, which leaves room for the terminator copied by the extra
        // byte.
        std::memcpy(static_cast<std::uint8_t*>(r) + kUserId, id.c_str(), id.size() + 1);
        PutRecordU32(r, kUserIdFlags, kZuntDrvUserIdReported);
    }
    return kUserIdBytes;
}

// --- Status 50 -------------------------------------------------------------------------------

bool UserCodeUsable(DriverContext* ctx) { return ApiIsControlEnabled(ctx, 1010, 2570, 2) != 0; }

// Takes one to eight digits. The item is written in either case; after that the code goes to the
// job-control library, or, when reading the library's value succeeds, straight into the printer
// data as a wide string.
std::int32_t SetUserCode(DriverContext* ctx, const void* r) {
    if (!UserCodeUsable(ctx)) return -1;
    // The comma operator sets the error code first and then yields -1 as the result. The same form
    // is used for the other refusals that carry a code.
    if (!SysCheckAdminToken()) return SetApiLastError(ctx, kZuntDrvErrorNotAdministrator), -1;
    const auto* text = reinterpret_cast<const char*>(At(r, kServiceText));
    // Stops at the terminator or after eight characters, so "12a4" is refused at its third
    // character with the text code.
    for (int i = 0; i < 8 && text[i]; ++i)
        if (text[i] < '0' || text[i] > '9') return SetApiLastError(ctx, kZuntDrvErrorPrintMethodText), -1;
    // The loop never looks at index 8. With eight digits the terminator has to stand there, and
    // the byte must be zero for shorter codes too. An empty code is refused.
    if (!text[0] || text[8]) return -1;
    // Room for eight characters and a terminator. Only the result of the read decides the path;
    // the text read is not used.
    std::uint16_t held[9] = {};
    // The scope has to live until the end of the function, because its handle is used again for
    // the write of the printer data. A printer that cannot be opened takes the library path.
    ApiPrinterScope printer(ctx);
    const bool libraryHoldsOne = printer.Open() && ApiReadJobControlValue(printer.Handle(), 1, 1, held) == 1;
    if (!libraryHoldsOne) return WriteAndHand(ctx, ITM_zdmUserCode, text, kUserCodeField, kJcUserCode) ? 1 : -1;
    if (!StatusWriteText(ctx, ITM_zdmUserCode, text, kUserCodeField)) return -1;
    // Only digits can reach this point, so widening character by character is an exact conversion.
    std::u16string wide(text, text + std::strlen(text));
    // The length is in bytes and includes the terminator: eight digits give (8 + 1) * 2 = 18.
    if (!PrnSetTypedData(printer.Handle(), wide.c_str(), static_cast<DWORD>((wide.size() + 1) * 2), REG_SZ,
                         u"JCUserCode"))
        return SetApiLastError(ctx, kZuntDrvErrorGeneral), -1;
    return 1;
}

// Makes one of the printer's stamps the working stamp. The number must be among those capability
// 32 lists; the stamp is then applied and saved as 256 inside a snapshot, which is taken back
// afterwards.
std::int32_t SetStamp(DriverContext* ctx, const void* r) {
    const std::uint32_t stamp = F(r, kServiceValue);
    // 256 is the target of the save and cannot be its own source, and 0 would turn into index -1
    // below.
    if (stamp == 256 || stamp == 0) return -1;
    std::vector<std::uint32_t> ids;
    // The first call, with a null buffer, asks for the count; the second fills the buffer, which
    // has one spare element.
    const std::int32_t n = CapsHandleById(ctx, 32, nullptr);
    if (n <= 0) return -1;
    ids.assign(static_cast<std::size_t>(n) + 1, 0);
    const std::int32_t got = CapsHandleById(ctx, 32, ids.data());
    if (got <= 0) return -1;
    // The two calls may report different counts, so the smaller one holds: with n = 5, a second
    // answer of 7 keeps 5 ids and an answer of 3 keeps 3.
    ids.resize(static_cast<std::size_t>(std::min(got, n)));
    if (std::find(ids.begin(), ids.end(), stamp) == ids.end()) return -1;
    // The handle's watermark stays; stamp 256 of the settings INI becomes stamp s - 1.
    CtxPushSnapshot(ctx);
    // Both texts are cleared before the stamp is applied, so the saved stamp cannot carry over the
    // text or image path of the handle's own watermark.
    const char none = 0;
    StatusWriteText(ctx, ITM_wdmWmChar, &none, 1);
    StatusWriteText(ctx, ITM_wdmWmImage, &none, 1);
    // Public stamp numbers count from 1 and the stored ones from 0, so stamp 3 is applied as 2.
    UlistApplyStamp(ctx, static_cast<std::int32_t>(stamp - 1));
    // The save must come before the pop, which brings the handle's watermark back. The result is
    // kept in a variable so that the pop runs after a failed save too.
    const bool saved = UlistSaveStamp(ctx, 256);
    CtxPopSnapshot(ctx, 1);
    return saved ? 1 : (SetApiLastError(ctx, kZuntDrvErrorGeneral), -1);
}

// Dispatches on the selector in the record. A selector newer than the API version in use, or one
// not listed here, is accepted with 1 and changes nothing.
std::int32_t SetService(DriverContext* ctx, void* r) {
    const std::uint32_t selector = F(r, kSelector);
    const std::int32_t api = ApiGetVersion();
    switch (selector) {
        case kZuntDrvServiceUserCode: return api < 13 ? 1 : SetUserCode(ctx, r);
        case kZuntDrvServiceStamp: return api < 12 ? 1 : SetStamp(ctx, r);
        // These selectors cannot be set. From API version 12 on that is reported with a code;
        // below it the set is ignored like other selectors it does not know.
        case 248: case 249: case 250: case 251: case 252: case 253:
            return api < 12 ? 1 : (SetApiLastError(ctx, kZuntDrvErrorSelectorSet), -1);
        case kZuntDrvServicePrivateFlags:
            if (api < 12) return 1;
            // The value is checked against item 704 before the write, as Write itself does no
            // checking in this file.
            if (ItmCheckValue(704, F(r, kServiceValue), ctx) != 1) return -1;
            return Write(ctx, 704, F(r, kServiceValue)), 1;
        case kZuntDrvServiceTrackingId: {
            if (api < 10) return 1;
            // One byte longer than the field and zeroed, so an id that fills all 20 bytes without
            // a terminator still ends.
            char id[kTrackIdMost + 1] = {};
            std::memcpy(id, At(r, kServiceText), kTrackIdMost);
            id[ApiCutAnsi(id, kTrackIdMost)] = 0;
            return StatusWriteText(ctx, ITM_zdmTrackID, id, sizeof id) ? 1 : -1;
        }
        default: return 1;
    }
}

// Answers the size of the record even when the API version is too low for the selector; in that
// case the record is left as the caller passed it.
std::int32_t GetService(DriverContext* ctx, void* r) {
    if (!r) return kServiceRecordBytes;
    const std::uint32_t selector = F(r, kSelector);
    const std::int32_t api = ApiGetVersion();
    auto* bytes = static_cast<std::uint8_t*>(r);
    switch (selector) {
        case kZuntDrvServiceVersions: {
            static constexpr char kCore[] = "********CoreVersion=6.641********";
            constexpr int kDriverVersionTextSlot = 57;
            // Cleared first, so a context without a model reports an empty driver version.
            std::memset(bytes + kDriverVersion, 0, kDriverVersionField);
            if (ctx->model)
                ApiWideToAnsi(ModelText(*ctx->model, kDriverVersionTextSlot), reinterpret_cast<char*>(bytes + kDriverVersion),
                              kDriverVersionField);
            // Takes the part between the equals sign and the next asterisk: here "6.641", five
            // characters, copied into a field zeroed beforehand and therefore terminated.
            const char* from = std::strchr(kCore, '=') + 1;
            const std::size_t length = std::strcspn(from, "*");
            std::memset(bytes + kServiceText, 0, kVersionTextField);
            std::memcpy(bytes + kServiceText, from, length);
            return kServiceRecordBytes;
        }
        case kZuntDrvServiceUserCode: {
            if (api < 13) return kServiceRecordBytes;
            // The number tells whether the user code can be used at all, separately from the code
            // itself, which is placed in the text field.
            PutRecordU32(r, kServiceValue, UserCodeUsable(ctx) ? 1 : 0);
            ApiLoadJobControlValues(ctx, kJcUserCode);
            const std::string code = StatusItemText(ctx, ITM_zdmUserCode);
            if (!code.empty() && code.size() < kUserCodeField) std::memcpy(bytes + kServiceText, code.c_str(), code.size() + 1);
            return kServiceRecordBytes;
        }
        case kZuntDrvServiceStamp:
            return api < 12 ? kServiceRecordBytes : (SetApiLastError(ctx, kZuntDrvErrorSelectorRead), -1);
        case kZuntDrvServicePunchNames: return Status50Get(ctx, 50, r, 0);
        case 249: case 250: case 251: case 252: case 253: {
            if (api < 12) return kServiceRecordBytes;
            static constexpr std::uint16_t kItems[] = {ITM_zdmExtOutputIndexRotation, ITM_zdmFuncSelectReverseCover,
                                                       ITM_zdmScaleCentering, ITM_zdmFuncSelectChapter,
                                                       ITM_zdmFuncSelectBack};
            // The array is indexed by the distance from the first switch selector, so its order
            // must follow the case labels above, and a new label needs its own entry.
            const std::uint16_t item = kItems[selector - kZuntDrvServiceSwitchFirst];
            // A switch that is not available reads as 0 whatever its item holds.
            PutRecordU32(r, kServiceValue, ApiIsValueAvailable(ctx, item, 0, 3) ? Raw(ctx, item) : 0);
            return kServiceRecordBytes;
        }
        case kZuntDrvServicePrivateFlags:
            if (api >= 12) PutRecordU32(r, kServiceValue, Raw(ctx, 704));
            return kServiceRecordBytes;
        case kZuntDrvServiceTrackingId: {
            if (api < 10) return kServiceRecordBytes;
            // At most 20 characters: a 20-character id arrives without a terminator.
            const std::string id = StatusItemText(ctx, ITM_zdmTrackID);
            // Zeroing the field first pads a short id: five characters leave 15 zero bytes behind
            // them.
            std::memset(bytes + kServiceText, 0, kTrackIdMost);
            std::memcpy(bytes + kServiceText, id.data(), std::min(id.size(), kTrackIdMost));
            return kServiceRecordBytes;
        }
        default: return kServiceRecordBytes;
    }
}

// --- Status 56: presets --------------------------------------------------------------------

// ANSI of the system code page into a field, never ending inside a double-byte character.
void NarrowInto(const WCHAR* text, std::uint8_t* field, std::size_t size) {
    // Zeroed in full, so nothing of the caller's earlier content remains behind a shorter text.
    std::memset(field, 0, size);
    ApiWideToAnsi(text, reinterpret_cast<char*>(field), size);
}

// Selects a preset by its public number, which counts from 1, applies it and then saves the work
// items, so the save sees the values the preset brought in.
std::int32_t SetPreset(DriverContext* ctx, const void* r) {
    const std::uint32_t version = StatusSetVersion(56, r);
    const std::uint32_t number = F(r, kPresetNumber);
    if (version < 2 || !StatusVersionAllowed(kPresetVersions, std::size(kPresetVersions), version)) return -1;
    // A negative count is treated as 0, which refuses every number. With 4 presets, 1 to 4 pass
    // and 5 is refused.
    if (number == 0 || number > static_cast<std::uint32_t>(std::max(UlistGetPresetCount(ctx), 0))) return -1;
    // The item counts from 0, so preset 3 is stored as 2. UserVerify later compares the record
    // with this item.
    Write(ctx, ITM_zdmPresetNo, number - 1);
    ApiApplyPreset(ctx, static_cast<std::int32_t>(number - 1));
    ApiSaveWorkItems(ctx);
    return 1;
}

// Reads the name and comment of the preset whose number the caller put in the record. The number 0
// asks for the currently selected preset and is accepted from API version 14 on.
std::int32_t GetPreset(DriverContext* ctx, void* r, std::uint32_t version) {
    if (!ApiCapabilityAnswers(ctx, 85)) return -1;
    if (!r) return kPresetBytes;
    if (!StatusVersionAllowed(kPresetVersions, std::size(kPresetVersions), version) || version < 2)
        return SetApiLastError(ctx, kZuntDrvErrorVersionTooNew), -1;
    PutRecordU32(r, 0, version);
    const std::uint32_t asked = F(r, kPresetNumber);
    if (asked == 0 && ApiGetVersion() < 14) return SetApiLastError(ctx, kZuntDrvErrorRefused), -1;
    if (asked > static_cast<std::uint32_t>(std::max(UlistGetPresetCount(ctx), 0)))
        return SetApiLastError(ctx, kZuntDrvErrorRefused), -1;
    // The item counts from 0 and n from 1: with 2 stored, a request for 0 becomes preset 3, whose
    // keys are built from n - 1 = 2 again.
    const std::uint32_t n = asked ? asked : Raw(ctx, ITM_zdmPresetNo) + 1;
    // For 255, whether asked for or reached from a stored 254, the size is returned with the name
    // and comment fields untouched.
    if (n == 255) return kPresetBytes;
    WCHAR key[40] = {}, name[40] = {}, comment[520] = {};
    // The last argument picks the key: 1 for the name, 2 for the comment. The buffer is reused, so
    // each read must follow its own format call.
    UlistFormatPresetKey(key, static_cast<std::int32_t>(n - 1), 1);
    IniReadString(CtxGetSectionName(ctx), key, u"", name, kPresetNameField, CtxGetSettingsIniPath(ctx));
    UlistFormatPresetKey(key, static_cast<std::int32_t>(n - 1), 2);
    IniReadString(CtxGetSectionName(ctx), key, u"", comment, kPresetCommentField, CtxGetSettingsIniPath(ctx));
    // A stored comment keeps its line breaks as backslash and n.
    std::u16string text(comment);
    // The two characters backslash and n are replaced by carriage return and line feed, also two,
    // so the length stays the same and stepping on by 2 lands just behind the new pair.
    for (std::size_t at = 0; (at = text.find(u"\\n", at)) != std::u16string::npos; at += 2) text.replace(at, 2, u"\r\n");
    auto* bytes = static_cast<std::uint8_t*>(r);
    NarrowInto(name, bytes + kPresetName, kPresetNameField);
    NarrowInto(text.c_str(), bytes + kPresetComment, kPresetCommentField);
    return kPresetBytes;
}

// --- Statuses 59 and 60: authentication --------------------------------------------------------

// Each byte before the end within `most` must be a plain character of the kind (bytes of
// 128 and above fail); code 11 for one that is not.
int CheckLoginText(DriverContext* ctx, const char* text, std::size_t most, int kind) {
    std::size_t i = 0;
    for (; i < most && text[i]; ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        // The byte is sign-extended before it is widened: 0x41 is tested as 0x0041, but 0xE9 as
        // 0xFFE9 rather than 0x00E9.
        if (IsDBCSLeadByte(c) || !ItmIsValidInputChar(static_cast<std::uint16_t>(static_cast<std::int16_t>(static_cast<signed char>(c))), kind))
            return SetApiLastError(ctx, kZuntDrvErrorPrintMethodText), 0;
    }
    // Passes when the text ended within the limit or exactly at it. With a limit of 8, eight
    // characters pass and a ninth fails, without a code of its own.
    return i < most || !text[i] ? 1 : 0;
}

// Checks the user name and password against the printer's limits and then stores both. All checks
// come before the first write, so a refused password leaves the user name alone.
std::int32_t SetAuthUser(DriverContext* ctx, std::uint32_t id, const void* r) {
    const std::intptr_t userMost = ApiGetCapsOfContext(ctx, 90, nullptr), passwordMost = ApiGetCapsOfContext(ctx, 91, nullptr);
    if (!ApiCapabilityAnswers(ctx, 89) || userMost <= 0 || passwordMost <= 0) return -1;
    std::string user, password;
    // Both fields must yield a complete text before any character is judged.
    if (!StatusFieldText(r, kAuthUserName, kAuthUserNameField, user) ||
        !StatusFieldText(r, kAuthPassword, kAuthPasswordField, password))
        return -1;
    if (!CheckLoginText(ctx, user.c_str(), static_cast<std::size_t>(userMost), 1)) return -1;
    // CheckLoginText lets an empty text through, so an empty user name has to be refused here.
    if (user.empty() || user.size() > static_cast<std::size_t>(userMost)) return -1;
    // The record is zeroed and given a version before the read, so its mode is 0 if the read fills
    // nothing in.
    StatusAuthUserRecord current{};
    current.version = 1;
    GetStatusCore(ctx, id, &current, 1);
    // An empty password is normally accepted; only at API version 12 with secure mode on is it
    // refused.
    if (ApiGetVersion() == 12 && current.mode == kZuntDrvAuthSecure && password.empty()) return -1;
    if (!CheckLoginText(ctx, password.c_str(), static_cast<std::size_t>(passwordMost), 2)) return -1;
    if (password.size() > static_cast<std::size_t>(passwordMost)) return -1;
    if (!WriteAndHand(ctx, ITM_wdmAuthenticationUserName, At(r, kAuthUserName), kAuthUserNameField, kJcAuthUser))
        return -1;
    return WriteAndHand(ctx, ITM_wdmAuthenticationPassword, At(r, kAuthPassword), kAuthPasswordField, kJcAuthPassword)
               ? 1
               : -1;
}

// Switches authentication off (0), on (1) or to secure (2), which also needs a network key.
// Setting it takes an administrator token.
std::int32_t SetAuthMode(DriverContext* ctx, const void* r) {
    const std::int32_t allowed = CapsHandleById(ctx, 82, nullptr);
    if (allowed <= 0) return -1;
    if (!SysCheckAdminToken()) return SetApiLastError(ctx, kZuntDrvErrorNotAdministrator), -1;
    const std::uint32_t mode = F(r, kAuthMode);
    // Secure mode needs an answer of at least 2 from capability 82; an answer of 1 leaves only
    // modes 0 and 1.
    if (mode > kZuntDrvAuthSecure || (mode == kZuntDrvAuthSecure && allowed < 2)) return -1;
    if (mode == kZuntDrvAuthSecure) {
        const auto* key = reinterpret_cast<const char*>(At(r, kNetworkKey));
        std::size_t i = 0;
        // The key may hold printable ASCII only, 32 to 126. The loop is bounded by the field size,
        // so a key without a terminator ends it at the limit and is refused after it.
        for (; i < kNetworkKeyField && key[i]; ++i) {
            const auto c = static_cast<unsigned char>(key[i]);
            if (c < 32 || c > 126) return SetApiLastError(ctx, kZuntDrvErrorPrintMethodText), -1;
        }
        if (i >= kNetworkKeyField) return -1;
    }
    // Mode 0 writes 0 and 0, mode 1 writes 1 and 0, mode 2 writes 1 and 1, which
    // AuthenticationMode turns back into the mode. Both items must be written before they are
    // queued, because an entry keeps the bytes the item has at that moment.
    Write(ctx, ITM_zdmPrnFuncAuthenticationMode, mode == 2 ? 1 : mode);
    Write(ctx, ITM_zdmPrnFuncAuthenticationSecureMode, mode == 2 ? 1 : 0);
    // Both are stored as printer data when the set succeeds (in order, the first put back
    // when the second fails).
    ApiQueueItemStore(ctx, *ItmFindDescriptor(ctx, ITM_zdmPrnFuncAuthenticationMode), u"AuthenticationMode", nullptr);
    ApiQueueItemStore(ctx, *ItmFindDescriptor(ctx, ITM_zdmPrnFuncAuthenticationSecureMode),
                      u"AuthenticationSecureMode", nullptr);
    // Last on purpose of order: when the key cannot be handed over inside a set, the two switches
    // are still only queued and the failed set does not write them.
    if (mode == kZuntDrvAuthSecure &&
        !WriteAndHand(ctx, ITM_wdmAuthenticationNetworkKey, At(r, kNetworkKey), kNetworkKeyField, kJcNetworkKey))
        return -1;
    return 1;
}

// --- Status 61: load share; 63: tray information ---------------------------------------------

bool LoadShareAvailable(DriverContext* ctx, std::size_t row) {
    // Without an API state no row counts as available. The row index is that of
    // kLoadShareValueTable, so the flags and the table must keep the same order.
    const ApiState* state = ApiStateOf(ctx);
    return state && state->loadShareAvailable[row];
}

// Translates the public value into the driver's through the first available row that matches. A
// value with no such row is refused.
std::int32_t SetLoadShare(DriverContext* ctx, const void* r) {
    for (std::size_t i = 0; i < std::size(kLoadShareValueTable); ++i) {
        const LoadShareRow& row = kLoadShareValueTable[i];
        if (!LoadShareAvailable(ctx, i) || row.apiValue != F(r, kValue)) continue;
        // The old value is kept because the new one has to be in place before the paper judgement
        // can be recomputed; a nonzero answer puts the old one back.
        const std::uint32_t kept = Raw(ctx, ITM_zdmLoadShare);
        Write(ctx, ITM_zdmLoadShare, row.driverValue);
        if (ApiRecomputePaperJudge(ctx)) {
            Write(ctx, ITM_zdmLoadShare, kept);
            return SetApiLastError(ctx, kZuntDrvErrorHandler15), -1;
        }
        return 1;
    }
    return -1;
}

// Reports the paper, orientation, media, lock and size limits of the tray the caller named in the
// record.
std::int32_t GetTrayInfo(DriverContext* ctx, void* r, std::uint32_t version) {
    if (!r) return kTrayInfoBytes;
    PutRecordU32(r, offsetof(StatusTrayInfoRecord, version), version);
    const std::uint32_t tray = F(r, kTray);
    std::vector<std::uint32_t> trays;
    const std::int32_t n = CapsHandleById(ctx, 2, nullptr);
    if (n > 0) {
        trays.assign(static_cast<std::size_t>(n) + 1, 0);
        const std::int32_t got = CapsHandleById(ctx, 2, trays.data());
        trays.resize(got > 0 ? static_cast<std::size_t>(std::min(got, n)) : 0);
    }
    // If capability 2 lists nothing, the list is empty and every tray is refused here.
    if (std::find(trays.begin(), trays.end(), tray) == trays.end()) return SetApiLastError(ctx, kZuntDrvErrorRefused), -1;
    // Clears from the paper field to the end of the record, which spares the tray number the
    // caller supplied as input.
    std::memset(static_cast<std::uint8_t*>(r) + kTrayPaper, 0, sizeof(StatusTrayInfoRecord) - kTrayPaper);
    for (std::uint16_t slot = 0; slot < 32; ++slot) {
        // The value 0 marks a slot without a source, so such a slot is skipped even for a request
        // for tray 0.
        if (static_cast<std::uint32_t>(kTraySourceTable[slot]) != tray || kTraySourceTable[slot] == 0) continue;
        if (slot == 28 && ApiIsValueExcluded(ITM_dmDefaultSource, 8, ctx) != 0) continue;
        // Each property has a block of 32 item numbers, one per slot. Slot 3 reads paper from
        // 10178, orientation from 10146, media from 10210 and lock from 10242.
        PutRecordU32(r, kTrayPaper, Raw(ctx, static_cast<std::uint16_t>(10175 + slot)));
        PutRecordU32(r, kTrayOrientation, Raw(ctx, static_cast<std::uint16_t>(10143 + slot)));
        PutRecordU32(r, kTrayMedia, Raw(ctx, static_cast<std::uint16_t>(10207 + slot)));
        PutRecordU32(r, kTrayLock, Raw(ctx, static_cast<std::uint16_t>(10239 + slot)));
    }
    bool kind1 = false, other = false;
    // The table ends at a row with tray 0. The first fitting row of each paper kind wins, and the
    // walk stops early once both kinds are found.
    for (const FreeSizeLimitRow* row = ItmGetFreeSizeLimitTable(); row && row->tray != 0 && !(kind1 && other); ++row) {
        if (static_cast<std::uint32_t>(row->tray) != tray || (row->platform != 2 && row->platform != 3)) continue;
        const std::size_t at = row->paperKind == 1 ? kTrayLimitsKind1 : kTrayLimitsOther;
        if (row->paperKind == 1 ? kind1 : other) continue;
        const std::uint32_t limits[4] = {row->metricLength.maximum, row->metricLength.minimum, row->metricWidth.maximum,
                                         row->metricWidth.minimum};
        // Written four bytes apart in the order of the array: longest, shortest, widest,
        // narrowest. Each limit is converted to display units on the way.
        for (int i = 0; i < 4; ++i)
            PutRecordU32(r, at + 4 * i, ItmGetInDisplayUnits(ctx, 0, static_cast<std::int32_t>(limits[i])));
        (row->paperKind == 1 ? kind1 : other) = true;
    }
    return kTrayInfoBytes;
}

}  // namespace

// Statuses 54 and 63 can only be read, so a set of them ends in the default refusal.
std::int32_t UserSet(DriverContext* ctx, std::uint32_t id, void* r, std::uint8_t*, std::int32_t) {
    switch (id) {
        case 26: return SetUserId(ctx, r);
        case 50: return SetService(ctx, r);
        case 56: return SetPreset(ctx, r);
        case 59: return SetAuthUser(ctx, id, r);
        case 60: return SetAuthMode(ctx, r);
        case 61: return SetLoadShare(ctx, r);
        default: return -1;
    }
}

// Compares a record with the items as they stand: 1 when they agree, -1 when they do not.
std::int32_t UserVerify(DriverContext* ctx, std::uint32_t id, void* r, std::uint8_t* changed, std::int32_t mode) {
    switch (id) {
        case 26: case 59: return StatusVerifyAlways(ctx, id, r, changed, mode);
        case 50:
            // Only this selector has a plain number to compare with its item; the others are taken
            // as agreeing.
            if (F(r, kSelector) == kZuntDrvServicePrivateFlags && ApiGetVersion() >= 12)
                return F(r, kServiceValue) == Raw(ctx, 704) ? 1 : -1;
            return 1;
        case 56: return F(r, kPresetNumber) - 1 == Raw(ctx, ITM_zdmPresetNo) ? 1 : -1;
        case 60: {
            const std::uint32_t m = F(r, kAuthMode), on = Raw(ctx, ITM_zdmPrnFuncAuthenticationMode),
                                secure = Raw(ctx, ITM_zdmPrnFuncAuthenticationSecureMode);
            // The item pair must match the mode exactly, so mode 1 fails while the secure switch
            // is on. A mode above 2 is not compared.
            if (m == 0) return !on && !secure ? 1 : -1;
            if (m == 1) return on && !secure ? 1 : -1;
            if (m == 2) return on && secure ? 1 : -1;
            return 1;
        }
        case 61:
            // Fails only when an available row has the record's value but a different driver
            // value. A value found in no available row passes.
            for (std::size_t i = 0; i < std::size(kLoadShareValueTable); ++i)
                if (LoadShareAvailable(ctx, i) && kLoadShareValueTable[i].apiValue == F(r, kValue) &&
                    kLoadShareValueTable[i].driverValue != Raw(ctx, ITM_zdmLoadShare))
                    return -1;
            return 1;
        default: return -1;
    }
}

// With a null record just the size is returned, which lets a caller allocate first. The capability
// tests of 54 and 56 still apply to such a call.
std::int32_t UserGet(DriverContext* ctx, std::uint32_t id, void* r, std::uint32_t version) {
    switch (id) {
        case 26: return GetUserId(ctx, r);
        case 50: return GetService(ctx, r);
        case 54:
            if (!ApiCapabilityAnswers(ctx, 82)) return -1;
            if (r) PutRecordU32(r, kValue, AuthenticationMode(ctx));
            return kValueBytes;
        case 56: return GetPreset(ctx, r, version);
        case 59:
            // Only the mode is filled in; the user name and password are not given back. Status 60
            // likewise leaves out the network key.
            if (r) PutRecordU32(r, kAuthUserMode, AuthenticationMode(ctx));
            return kAuthUserBytes;
        case 60:
            if (r) PutRecordU32(r, kAuthMode, AuthenticationMode(ctx));
            return kAuthModeBytes;
        case 61:
            if (!r) return kValueBytes;
            // There is no early exit, so if several available rows share the driver value, the
            // last one decides the public value.
            for (std::size_t i = 0; i < std::size(kLoadShareValueTable); ++i)
                if (LoadShareAvailable(ctx, i) && kLoadShareValueTable[i].driverValue == Raw(ctx, ITM_zdmLoadShare))
                    PutRecordU32(r, kValue, kLoadShareValueTable[i].apiValue);
            return kValueBytes;
        case 63: return GetTrayInfo(ctx, r, version);
        default: return -1;
    }
}

}  // namespace zunt::api
