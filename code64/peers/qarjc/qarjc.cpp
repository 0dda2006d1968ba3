// Stand-in for the maker's job-control library QARJC64.DLL: it keeps the job values of
// each printer (user code, owner, passwords, ...) outside the driver, and transforms the
// authentication password. Interface versions 517 (the values) and 642 (the transform).
// Values live in the machine's registry under HKLM\SOFTWARE\TAVIK\JobControl\<printer>,
// one value "Kind<n>" per kind (UTF-16 text, or a DWORD for format 4), so other processes
// and the tests see the same values.
//
// The transforms are fixed: mode 4 XORs each byte with 0x5A; mode 2 XORs each byte with
// the low bytes of the user name and then the network key that Set handed over (cycled;
// 0x5A when both are empty) and fails without them; mode 1 encodes the bytes in base 64.
//
// The tests steer it through values of the key HKLM\SOFTWARE\TAVIK\JobControl itself:
// "TestRefuse517" and "TestRefuse642" (not 0: that version is refused), "TestOpenFails" (not 0: Open answers
// 5), "TestNeededZeroKind" (Get reports 0 bytes needed for that kind),
// "TestNoAttributesKind" (Attributes clears bit 0 for that kind), "TestTransformFails"
// and "TestLongOutput" (the transform of that mode fails, or gives 600 bytes). While the
// text value "TestLog" exists, each call appends a word to it (get517, get642,
// refuse517, refuse642, dispose517, dispose642, open, close, language<primary>/<sub>,
// tropen<mode>, set<selector>/<size>: <user name>|<the network key's length>, trclose, detach).
#include "peer_test_log.h"
#include "zunt/api/job_control_interface.h"
#include "zunt/dllmain.h"

#include "windows.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr WCHAR kControlKey[] = u"SOFTWARE\\TAVIK\\JobControl";
constexpr WCHAR kRoot[] = u"SOFTWARE\\TAVIK\\JobControl\\";

DWORD TestSetting(const WCHAR* name) { return zunt::peers::TestSetting(kControlKey, name); }
void Log(const std::u16string& word) { zunt::peers::TestLog(kControlKey, word); }
using zunt::peers::Digits;

struct Job {
    std::u16string printer;
};

std::u16string KeyOf(const Job* job) { return std::u16string(kRoot) + job->printer; }
std::u16string ValueName(std::uint32_t kind) { return u"Kind" + Digits(kind); }

std::uint32_t Open(const WCHAR* printerName, void** job) {
    if (!printerName || !printerName[0] || !job) return ERROR_INVALID_PARAMETER;
    Log(u"open");
    if (TestSetting(u"TestOpenFails")) return ERROR_ACCESS_DENIED;
    *job = new Job{printerName};
    return 0;
}

std::uint32_t Close(void* job) {
    Log(u"close");
    delete static_cast<Job*>(job);
    return 0;
}

std::uint32_t GetValue(void* job, std::uint32_t kind, std::uint32_t, void* buffer, std::uint32_t size,
                       std::uint32_t* needed) {
    if (!job || !needed) return ERROR_INVALID_PARAMETER;
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, KeyOf(static_cast<Job*>(job)).c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return 13;  // no value of that kind
    DWORD type = 0, bytes = 0;
    const std::u16string name = ValueName(kind);
    LONG r = RegQueryValueExW(key, name.c_str(), nullptr, &type, nullptr, &bytes);
    if (r != ERROR_SUCCESS) {
        RegCloseKey(key);
        *needed = 0;
        return 13;
    }
    *needed = bytes;
    if (kind == TestSetting(u"TestNeededZeroKind")) *needed = 0;
    if (!buffer) {
        RegCloseKey(key);
        return 0;
    }
    if (size < bytes) {
        RegCloseKey(key);
        return kJobControlMoreData;
    }
    r = RegQueryValueExW(key, name.c_str(), nullptr, &type, static_cast<LPBYTE>(buffer), &bytes);
    RegCloseKey(key);
    return r == ERROR_SUCCESS ? 0 : static_cast<std::uint32_t>(r);
}

std::uint32_t SetValue(void* job, std::uint32_t kind, std::uint32_t format, const void* data, std::uint32_t size) {
    if (!job || (!data && size)) return ERROR_INVALID_PARAMETER;
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, KeyOf(static_cast<Job*>(job)).c_str(), 0, nullptr, 0, KEY_WRITE, nullptr,
                        &key, nullptr) != ERROR_SUCCESS)
        return ERROR_ACCESS_DENIED;
    const std::u16string name = ValueName(kind);
    const LONG r = RegSetValueExW(key, name.c_str(), 0, format == kJobValueNumber ? REG_DWORD : REG_SZ,
                                  static_cast<const BYTE*>(data), size);
    RegCloseKey(key);
    return r == ERROR_SUCCESS ? 0 : static_cast<std::uint32_t>(r);
}

std::uint32_t DeleteValue(void* job, std::uint32_t kind) {
    if (!job) return ERROR_INVALID_PARAMETER;
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, KeyOf(static_cast<Job*>(job)).c_str(), 0, KEY_WRITE, &key) != ERROR_SUCCESS)
        return 0;
    RegDeleteValueW(key, ValueName(kind).c_str());
    RegCloseKey(key);
    return 0;
}

// Selector 1: the driver's display language {u32 size, u16 primary, u16 sub}.
std::uint32_t SetParameter(void* job, std::uint32_t selector, const void* record) {
    if (!job || selector != 1 || !record) return ERROR_INVALID_PARAMETER;
    std::uint16_t language[2] = {};
    std::memcpy(language, static_cast<const std::uint8_t*>(record) + 4, sizeof language);
    Log(u"language" + Digits(language[0]) + u"/" + Digits(language[1]));
    return 0;
}

std::uint32_t GetValueInfo(void* job, std::uint32_t kind, std::uint32_t* attributes) {
    if (!attributes) return ERROR_INVALID_PARAMETER;
    std::uint32_t needed = 0;
    *attributes = GetValue(job, kind, kJobValueText, nullptr, 0, &needed) == 0 && needed ? 1 : 0;
    if (kind == TestSetting(u"TestNoAttributesKind")) *attributes &= ~1u;
    return 0;
}

JobControlInterface kInterface = {Open, Close, GetValue, SetValue, DeleteValue, SetParameter, nullptr, nullptr,
                                  GetValueInfo};

// ---- The password transforms (version 642) ----

struct Transform {
    std::uint32_t mode;
    std::vector<std::uint8_t> key;  // mode 2: from the identity record
    bool keyed = false;
};

std::uint32_t TrOpen(std::uint32_t mode, void** transform) {
    if (!transform || (mode != 1 && mode != 2 && mode != 4)) return ERROR_INVALID_PARAMETER;
    Log(u"tropen" + Digits(mode));
    *transform = new Transform{mode, {}, false};
    return 0;
}

std::uint32_t TrClose(void* transform) {
    Log(u"trclose");
    delete static_cast<Transform*>(transform);
    return 0;
}

std::uint32_t TrSet(void* transform, std::uint32_t selector, const void* record, std::uint32_t size) {
    auto* t = static_cast<Transform*>(transform);
    if (!t || !record) return ERROR_INVALID_PARAMETER;
    const auto* identity = static_cast<const JobControlIdentityRecord*>(record);
    std::u16string user, key;
    if (selector == kJobControlIdentitySelector && size == sizeof *identity) {
        if (identity->userName) user = identity->userName;
        if (identity->networkKey) key = identity->networkKey;
    }
    // The network key is a secret: the log shows its length only.
    Log(u"set" + Digits(selector) + u"/" + Digits(size) + u":" + user + u"|" +
        Digits(static_cast<std::uint32_t>(key.size())));
    if (selector != kJobControlIdentitySelector || size != sizeof *identity) return ERROR_INVALID_PARAMETER;
    for (char16_t c : user + key) t->key.push_back(static_cast<std::uint8_t>(c));
    t->keyed = true;
    return 0;
}

std::vector<std::uint8_t> Base64(const std::uint8_t* in, std::uint32_t n) {
    static const char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::vector<std::uint8_t> out;
    for (std::uint32_t i = 0; i < n; i += 3) {
        const std::uint32_t b = (in[i] << 16) | (i + 1 < n ? in[i + 1] << 8 : 0) | (i + 2 < n ? in[i + 2] : 0);
        out.push_back(kDigits[(b >> 18) & 63]);
        out.push_back(kDigits[(b >> 12) & 63]);
        out.push_back(i + 1 < n ? kDigits[(b >> 6) & 63] : '=');
        out.push_back(i + 2 < n ? kDigits[b & 63] : '=');
    }
    return out;
}

std::uint32_t TrTransform(void* transform, const void* input, std::uint32_t inputLength, void* output,
                          std::uint32_t outputSize, std::uint32_t* outputLength) {
    auto* t = static_cast<Transform*>(transform);
    if (!t || !outputLength || (!input && inputLength)) return ERROR_INVALID_PARAMETER;
    if (t->mode == TestSetting(u"TestTransformFails")) return ERROR_INVALID_DATA;
    const auto* in = static_cast<const std::uint8_t*>(input);
    std::vector<std::uint8_t> out;
    if (t->mode == TestSetting(u"TestLongOutput")) {
        out.assign(600, 'L');
    } else if (t->mode == 1) {
        out = Base64(in, inputLength);
    } else {
        if (t->mode == 2 && !t->keyed) return ERROR_INVALID_FUNCTION;
        const std::vector<std::uint8_t> key = t->key.empty() ? std::vector<std::uint8_t>{0x5A} : t->key;
        for (std::uint32_t i = 0; i < inputLength; ++i)
            out.push_back(static_cast<std::uint8_t>(in[i] ^ (t->mode == 2 ? key[i % key.size()] : 0x5A)));
    }
    *outputLength = static_cast<std::uint32_t>(out.size());
    if (!output && outputSize == 0) return 0;
    if (!output || outputSize < out.size()) return kJobControlMoreData;
    std::memcpy(output, out.data(), out.size());
    return 0;
}

JobControlTransformInterface kTransformInterface = {TrOpen, TrClose, TrSet, TrTransform};

}  // namespace

extern "C" __attribute__((visibility("default"))) std::uint32_t JCGetInterface(std::uint16_t version, void** table) {
    if (!table) return ERROR_INVALID_PARAMETER;
    *table = nullptr;
    if (version == kJobControlInterfaceVersion) {
        if (TestSetting(u"TestRefuse517")) {
            Log(u"refuse517");
            return ERROR_NOT_SUPPORTED;
        }
        Log(u"get517");
        *table = &kInterface;
        return 0;
    }
    if (version == kJobControlTransformVersion) {
        if (TestSetting(u"TestRefuse642")) {
            Log(u"refuse642");
            return ERROR_NOT_SUPPORTED;
        }
        Log(u"get642");
        *table = &kTransformInterface;
        return 0;
    }
    return ERROR_NOT_SUPPORTED;
}

extern "C" __attribute__((visibility("default"))) void JCDisposeInterface(void* table) {
    if (table == &kInterface) Log(u"dispose517");
    else if (table == &kTransformInterface) Log(u"dispose642");
}

extern "C" __attribute__((visibility("default"))) BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_DETACH) Log(u"detach");
    return TRUE;
}
