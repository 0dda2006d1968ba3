// A device mode handed to the interface library by the spooler or an application: as
// DrvConvertDevMode's input, as the input of document properties without a sheet, and as
// a queued job's device mode in DevQueryPrintEx, on the sample printer.
//
// Input: byte 0 picks the entry and its mode, byte 1 the output's room (in 16-byte steps
// of the stored size's neighbourhood); the rest is the device mode. Its buffer holds at
// least its size fields and as many bytes as they claim, as the spooler hands them.
#include "core/library_kind.h"
#include "docprops/document_properties.h"
#include "entry/workers.h"
#include "fuzz_machine.h"

#include <cstdint>
#include <cstring>
#include <vector>

using namespace zunt;

namespace {

constexpr std::size_t kStored = 1236;
constexpr DWORD kConvertModes[] = {CDM_CONVERT, CDM_CONVERT351, CDM_DRIVER_DEFAULT, 0x80};
constexpr DWORD kDocumentModes[] = {DM_MODIFY | DM_COPY, DM_MODIFY | DM_UPDATE, DM_MODIFY, DM_COPY,
                                    DM_MODIFY | DM_COPY | DM_USER_DEFAULT | DM_NOPERMISSION};

std::vector<std::uint8_t> AsHandedIn(const std::uint8_t* data, std::size_t size) {
    std::vector<std::uint8_t> bytes(data, data + size);
    // At least the fields that hold its sizes.
    if (!bytes.empty() && bytes.size() < offsetof(DEVMODEW, dmFields)) bytes.resize(offsetof(DEVMODEW, dmFields), 0);
    if (!bytes.empty()) {
        const auto* dm = reinterpret_cast<const DEVMODEW*>(bytes.data());
        const std::size_t claimed = std::size_t{dm->dmSize} + dm->dmDriverExtra;
        if (claimed > bytes.size()) bytes.resize(claimed, 0);
    }
    return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::FuzzSamplePrinter();
    CoreSetLibraryKind(LibraryKind::Interface);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    HANDLE printer = fuzz::FuzzSamplePrinter();
    const std::uint8_t pick = data[0];
    const std::size_t room = kStored - 512 + std::size_t{data[1]} * 4;
    std::vector<std::uint8_t> bytes = AsHandedIn(data + 2, size - 2);
    auto* incoming = bytes.empty() ? nullptr : reinterpret_cast<DEVMODEW*>(bytes.data());
    // Guard bytes past the room the caller gives, so any write past it is seen.
    std::vector<std::uint8_t> out(room);
    auto* output = reinterpret_cast<DEVMODEW*>(out.data());
    WCHAR name[] = u"ZUNT Sample";
    switch (pick % 3) {
    case 0: {
        LONG needed = static_cast<LONG>(room);
        UiConvertDevMode(name, incoming, output, &needed, kConvertModes[(pick >> 2) % std::size(kConvertModes)]);
        break;
    }
    case 1: {
        DOCUMENTPROPERTYHEADER header{sizeof header, 0, printer, name, incoming, output, static_cast<DWORD>(room),
                                      kDocumentModes[(pick >> 2) % std::size(kDocumentModes)]};
        UiDocumentPropertySheets(nullptr, reinterpret_cast<LPARAM>(&header));
        break;
    }
    default: {
        DEVQUERYPRINT_INFO info{sizeof(DEVQUERYPRINT_INFO), 1, printer, incoming, nullptr, 0, 0};
        UiDevQueryPrintEx(&info);
        break;
    }
    }
    return 0;
}
