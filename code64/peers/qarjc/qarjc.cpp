// Stand-in for the maker's job-control library QARJC64.DLL: it keeps the job values of
// each printer (user code, owner, passwords, ...) outside the driver. Interface version
// 517 only. Values live in the machine's registry under
// HKLM\SOFTWARE\TAVIK\JobControl\<printer>, one value "Kind<n>" per kind (UTF-16 text,
// or a DWORD for format 4), so other processes and the tests see the same values.
#include "zunt/api/job_control_interface.h"

#include "windows.h"

#include <cstring>
#include <string>

namespace {

constexpr WCHAR kRoot[] = u"SOFTWARE\\TAVIK\\JobControl\\";

struct Job {
    std::u16string printer;
};

std::u16string KeyOf(const Job* job) { return std::u16string(kRoot) + job->printer; }
std::u16string ValueName(std::uint32_t kind) {
    // One string for both iterators: two temporaries would give a range across two buffers.
    const std::string digits = std::to_string(kind);
    return u"Kind" + std::u16string(digits.begin(), digits.end());
}

std::uint32_t Open(const WCHAR* printerName, void** job) {
    if (!printerName || !printerName[0] || !job) return ERROR_INVALID_PARAMETER;
    *job = new Job{printerName};
    return 0;
}

std::uint32_t Close(void* job) {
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

std::uint32_t SetParameter(void* job, std::uint32_t selector, const void* record) {
    return job && selector == 1 && record ? 0 : ERROR_INVALID_PARAMETER;
}

std::uint32_t GetValueInfo(void* job, std::uint32_t kind, std::uint32_t* attributes) {
    if (!attributes) return ERROR_INVALID_PARAMETER;
    std::uint32_t needed = 0;
    *attributes = GetValue(job, kind, kJobValueText, nullptr, 0, &needed) == 0 && needed ? 1 : 0;
    return 0;
}

JobControlInterface kInterface = {Open, Close, GetValue, SetValue, DeleteValue, SetParameter, nullptr, nullptr,
                                  GetValueInfo};

}  // namespace

extern "C" __attribute__((visibility("default"))) std::uint32_t JCGetInterface(std::uint16_t version,
                                                                                JobControlInterface** table) {
    if (!table) return ERROR_INVALID_PARAMETER;
    *table = nullptr;
    if (version != kJobControlInterfaceVersion) return ERROR_NOT_SUPPORTED;
    *table = &kInterface;
    return 0;
}

extern "C" __attribute__((visibility("default"))) void JCDisposeInterface(JobControlInterface*) {}
