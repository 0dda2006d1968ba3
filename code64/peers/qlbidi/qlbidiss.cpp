// Stand-in for the maker's print-server configuration library QLBIDISS.dll, which a
// terminal server's printer uses to reach the print server's printer behind it.
//
// Its picture of the network: a local printer whose port names a printer a server offers
// ("\\SERVER\Name", as ZuntOfferRemotePrinter records it) prints through that server
// printer. The server's type is the server printer's printer-data value "QLServerType"
// (REG_DWORD; none: 0, no pull). The server printer's printer data and device mode are
// those of its record; the server's files are a folder of this machine standing for its
// system drive, "C:\ZuntServers\<SERVER>" ("%SystemDrive%" there, "%SystemRoot%" its
// "Windows" folder, "%%Driver%%" its driver directory, "X:\..." its drive): a server
// whose folder is missing cannot be reached (the connection fails with
// ERROR_BAD_NETPATH). Destinations are local paths whose "%SystemDrive%" is this
// machine's system drive.
//
// While the text value "TestLog" of HKLM\SOFTWARE\TAVIK\QLBidiTest exists, each call
// appends a word to it (type, clear<type>, connect, os, size:<file>, get:<file>, devmode,
// setdevmode:<entry>, disconnect); the printer-data reads, one per stored item, are not
// logged.
#include "peer_test_log.h"
#include "zunt/api/print_server_interface.h"

#include "windows.h"
#include "winspool.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr WCHAR kTestKey[] = u"SOFTWARE\\TAVIK\\QLBidiTest";
constexpr WCHAR kServersRoot[] = u"C:\\ZuntServers\\";
constexpr std::int32_t kBadNetPath = ERROR_BAD_NETPATH;
constexpr std::int32_t kNotFound = ERROR_FILE_NOT_FOUND;

void Log(const std::u16string& word) { zunt::peers::TestLog(kTestKey, word); }

std::u16string Wide(const char* text) {
    if (!text) return {};
    const int n = MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0);
    std::u16string out(n > 0 ? static_cast<std::size_t>(n) : 1, u'\0');
    if (n > 0) MultiByteToWideChar(CP_ACP, 0, text, -1, out.data(), n);
    out.resize(std::char_traits<char16_t>::length(out.c_str()));
    return out;
}

bool StartsWithNoCase(const std::u16string& text, const std::u16string& prefix) {
    return text.size() >= prefix.size() && lstrcmpiW(text.substr(0, prefix.size()).c_str(), prefix.c_str()) == 0;
}

// One connection: the server's name ("\\SERVER").
struct Connection {
    std::u16string server;
};

std::u16string ServerFolder(const std::u16string& server) {
    return kServersRoot + (server.size() > 2 ? server.substr(2) : server);
}

// A path of the server mapped into its folder.
std::u16string ServerPath(const Connection& c, const std::u16string& path) {
    const std::u16string root = ServerFolder(c.server);
    for (const auto& [prefix, folder] : {std::pair<std::u16string, std::u16string>{u"%SystemDrive%", u""},
                                         {u"%SystemRoot%", u"\\Windows"},
                                         {u"%%Driver%%", u"\\Windows\\System32\\spool\\drivers\\x64\\3"}})
        if (StartsWithNoCase(path, prefix)) return root + folder + path.substr(prefix.size());
    if (path.size() > 2 && path[1] == u':') return root + path.substr(2);
    return {};
}

// A local destination with "%SystemDrive%" made this machine's system drive.
std::u16string LocalPath(const std::u16string& path) {
    if (!StartsWithNoCase(path, u"%SystemDrive%")) return path;
    WCHAR windows[MAX_PATH] = {};
    GetWindowsDirectoryW(windows, MAX_PATH);
    return std::u16string(windows, 2) + path.substr(13);
}

// The server printer of a connection, opened.
HANDLE OpenServerPrinter(const Connection* c, const char* name) {
    if (!c || !name) return nullptr;
    std::u16string full = c->server + u"\\" + Wide(name);
    HANDLE printer = nullptr;
    return OpenPrinterW(full.data(), &printer, nullptr) ? printer : nullptr;
}

std::vector<BYTE> PrinterInfo2(HANDLE printer) {
    DWORD needed = 0;
    GetPrinterW(printer, 2, nullptr, 0, &needed);
    std::vector<BYTE> info(needed);
    if (!needed || !GetPrinterW(printer, 2, info.data(), needed, &needed)) info.clear();
    return info;
}

}  // namespace

#define QL_EXPORT extern "C" __attribute__((visibility("default")))

QL_EXPORT std::int32_t QLGetServerType(const WCHAR* printer, std::uint32_t, std::uint32_t infoBytes,
                                       WCHAR* serverPrinter, BYTE* serverInformation) {
    Log(u"type");
    HANDLE local = nullptr;
    if (!printer || !serverPrinter || !serverInformation ||
        !OpenPrinterW(const_cast<LPWSTR>(printer), &local, nullptr))
        return 0;
    const std::vector<BYTE> info = PrinterInfo2(local);
    ClosePrinter(local);
    if (info.empty()) return 0;
    const auto* i2 = reinterpret_cast<const PRINTER_INFO_2W*>(info.data());
    const std::u16string port = i2->pPortName ? i2->pPortName : u"";
    const std::size_t slash = port.find(u'\\', 2);
    if (port.size() < 4 || port.substr(0, 2) != u"\\\\" || slash == std::u16string::npos) return 0;
    HANDLE remote = nullptr;
    if (!OpenPrinterW(const_cast<LPWSTR>(port.c_str()), &remote, nullptr)) return 0;
    DWORD type = 0, valueType = 0, needed = 0;
    const DWORD read = GetPrinterDataW(remote, const_cast<LPWSTR>(u"QLServerType"), &valueType,
                                       reinterpret_cast<BYTE*>(&type), sizeof type, &needed);
    ClosePrinter(remote);
    if (read != ERROR_SUCCESS) return 0;
    const std::u16string name = port.substr(slash + 1), server = port.substr(0, slash);
    lstrcpynW(serverPrinter, name.c_str(), static_cast<int>(kServerPrinterNameChars));
    std::memset(serverInformation, 0, infoBytes);
    std::memcpy(serverInformation, server.c_str(),
                std::min<std::size_t>((server.size() + 1) * sizeof(WCHAR), infoBytes - sizeof(WCHAR)));
    return static_cast<std::int32_t>(type & 0xFF);
}

QL_EXPORT std::int32_t QLSaveInformationClear(const WCHAR*, std::uint32_t type) {
    Log(u"clear" + zunt::peers::Digits(type));
    return 0;
}

QL_EXPORT std::int32_t QLPrintConfigConnectEx(std::uint32_t, void** connection, BYTE* connectionInformation,
                                              BYTE* serverInformation, std::uint32_t* unused) {
    Log(u"connect");
    if (!connection || !serverInformation) return ERROR_INVALID_PARAMETER;
    const std::u16string server(reinterpret_cast<const WCHAR*>(serverInformation));
    if (GetFileAttributesW(ServerFolder(server).c_str()) == INVALID_FILE_ATTRIBUTES) return kBadNetPath;
    *connection = new Connection{server};
    if (connectionInformation) std::memset(connectionInformation, 0, kServerConnectionBytes);
    if (unused) *unused = 0;
    return 0;
}

QL_EXPORT std::int32_t QLClientOSType(void* connection, std::uint32_t, OSVERSIONINFOW* version) {
    Log(u"os");
    if (!connection || !version) return ERROR_INVALID_PARAMETER;
    std::memset(version, 0, sizeof *version);
    version->dwOSVersionInfoSize = sizeof *version;
    version->dwMajorVersion = 10;
    version->dwBuildNumber = 19045;
    version->dwPlatformId = 2;
    return 0;
}

QL_EXPORT std::int32_t QLRegFileGetSize(void* connection, std::uint32_t, const char* source, std::uint8_t,
                                        const char*, std::uint32_t* size) {
    const auto* c = static_cast<Connection*>(connection);
    const std::u16string file = c && source ? ServerPath(*c, Wide(source)) : std::u16string();
    Log(u"size:" + Wide(source));
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (file.empty() || !size || !GetFileAttributesExW(file.c_str(), GetFileExInfoStandard, &data)) return kNotFound;
    *size = data.nFileSizeLow;
    return 0;
}

QL_EXPORT std::int32_t QLGetDataFile(void* connection, std::uint32_t, const char* source, const char* destination,
                                     void*, void*, std::uint32_t) {
    const auto* c = static_cast<Connection*>(connection);
    Log(u"get:" + Wide(source));
    const std::u16string from = c && source ? ServerPath(*c, Wide(source)) : std::u16string();
    if (from.empty() || !destination) return kNotFound;
    return CopyFileW(from.c_str(), LocalPath(Wide(destination)).c_str(), FALSE) ? 0 : static_cast<std::int32_t>(GetLastError());
}

QL_EXPORT std::int32_t QLGetPrinterDataSize(void* connection, std::uint32_t, const char* printer, const char* key,
                                            const char* value, std::uint32_t* size) {
    HANDLE p = OpenServerPrinter(static_cast<Connection*>(connection), printer);
    if (!p || !key || !value || !size) {
        if (p) ClosePrinter(p);
        return kNotFound;
    }
    DWORD type = 0, needed = 0;
    const DWORD r = GetPrinterDataExW(p, Wide(key).c_str(), Wide(value).c_str(), &type, nullptr, 0, &needed);
    ClosePrinter(p);
    if (r != ERROR_SUCCESS && r != ERROR_MORE_DATA) return static_cast<std::int32_t>(r);
    *size = needed;
    return 0;
}

QL_EXPORT std::int32_t QLGetPrinterData(void* connection, std::uint32_t, const char* printer, const char* key,
                                        const char* value, std::uint32_t size, void* buffer) {
    HANDLE p = OpenServerPrinter(static_cast<Connection*>(connection), printer);
    if (!p || !key || !value || !buffer) {
        if (p) ClosePrinter(p);
        return kNotFound;
    }
    DWORD type = 0, needed = 0;
    const DWORD r = GetPrinterDataExW(p, Wide(key).c_str(), Wide(value).c_str(), &type, static_cast<BYTE*>(buffer),
                                      size, &needed);
    ClosePrinter(p);
    return static_cast<std::int32_t>(r);
}

QL_EXPORT std::int32_t QLDevmodeSize(void* connection, std::uint32_t, const char* printer, std::uint32_t* size) {
    HANDLE p = OpenServerPrinter(static_cast<Connection*>(connection), printer);
    if (!p || !size) {
        if (p) ClosePrinter(p);
        return kNotFound;
    }
    const std::vector<BYTE> info = PrinterInfo2(p);
    ClosePrinter(p);
    const DEVMODEW* dm = info.empty() ? nullptr : reinterpret_cast<const PRINTER_INFO_2W*>(info.data())->pDevMode;
    if (!dm) return kNotFound;
    *size = dm->dmSize + dm->dmDriverExtra;
    return 0;
}

QL_EXPORT std::int32_t QLDevmode(void* connection, std::uint32_t, const char* printer, std::uint32_t size,
                                 void* buffer) {
    Log(u"devmode");
    HANDLE p = OpenServerPrinter(static_cast<Connection*>(connection), printer);
    if (!p || !buffer) {
        if (p) ClosePrinter(p);
        return kNotFound;
    }
    const std::vector<BYTE> info = PrinterInfo2(p);
    ClosePrinter(p);
    const DEVMODEW* dm = info.empty() ? nullptr : reinterpret_cast<const PRINTER_INFO_2W*>(info.data())->pDevMode;
    if (!dm || dm->dmSize + dm->dmDriverExtra != size) return ERROR_INSUFFICIENT_BUFFER;
    std::memcpy(buffer, dm, size);
    return 0;
}

QL_EXPORT std::int32_t QLSetDevmode(std::uint32_t, const WCHAR* printer, const WCHAR* library, const WCHAR* entry,
                                    std::uint32_t, std::uint32_t) {
    if (!printer || !library || !entry) return ERROR_INVALID_PARAMETER;
    Log(u"setdevmode:" + std::u16string(entry));
    return 0;
}

QL_EXPORT std::int32_t QLPrintConfigDisConnect(void* connection, BYTE*, std::uint32_t) {
    Log(u"disconnect");
    delete static_cast<Connection*>(connection);
    return 0;
}

// Present for the driver's binding; the driver never calls them.
QL_EXPORT std::int32_t QLRegFileGetData() { return ERROR_NOT_SUPPORTED; }
QL_EXPORT std::int32_t QLSaveDevmodeClear() { return ERROR_NOT_SUPPORTED; }
QL_EXPORT std::int32_t QLPrintConfigConnect() { return ERROR_NOT_SUPPORTED; }
