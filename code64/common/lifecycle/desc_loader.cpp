#include "lifecycle/desc_loader.h"

#include "description/compile.h"
#include "description/desc_source.h"
#include "description/description_cache.h"
#include "description/image_writer.h"
#include "storage/settings_lock.h"

#include "strings/strings.h"

#include <atomic>
#include <cstring>
#include <new>
#include <string>

namespace zunt::desc {
namespace {

constexpr int kDriverVersionSlot = 57;

std::atomic<std::uint64_t> g_builds{0};

bool SameVersion(const WCHAR* a, const WCHAR* b) { return lstrcmpiW(a ? a : u"", b ? b : u"") == 0; }

// The FileVersion of an image header, read only inside its 16 characters (a loaded
// header is not checked yet); a text without its terminator never matches.
std::u16string HeaderVersion(const CompiledDescription& image) {
    WCHAR text[kDescFileVersionChars];
    std::memcpy(text, reinterpret_cast<const std::uint8_t*>(&image), sizeof text);
    const std::u16string_view field(text, kDescFileVersionChars);
    const std::size_t end = field.find(u'\0');
    return end == std::u16string_view::npos ? std::u16string(u"\uFFFF") : std::u16string(field.substr(0, end));
}

}  // namespace

const WCHAR* DescDriverVersion(const DriverContext* ctx) {
    const ModelConstants* model = ctx && ctx->model ? ctx->model : CtxGetTemplate().model;
    const WCHAR* version = model ? ModelText(*model, kDriverVersionSlot) : nullptr;
    return version ? version : u"";
}

std::uint64_t DescBuildCount() { return g_builds.load(std::memory_order_relaxed); }

DescImagePtr DescBuildImage(const DriverContext* ctx, const WCHAR* path, bool mayWrite) {
    g_builds.fetch_add(1, std::memory_order_relaxed);
    // The template's page and message tables: the image is shared by every context, so
    // it never depends on one context's copies.
    DescCompileOptions options;
    options.pages = CtxGetTemplate().pages;
    options.messages = CtxGetTemplate().messages;
    // The data file's state before the compile reads it: a change made while it runs
    // leaves a stamp that no longer matches, so the next load reads the file again.
    FILETIME dataTime{};
    const std::uint32_t stamp = BcsStampDataFile(path, dataTime);
    std::unique_ptr<DescriptionBuilder> builder = DescCompileFile(path, options);
    if (!builder) return nullptr;
    std::size_t size;
    try {
        if (DescDeclaresNothing(*builder)) return nullptr;
        size = DescImageSize(*builder);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    DescImagePtr image(static_cast<CompiledDescription*>(SysAllocZeroed(size)));
    if (!image) return nullptr;
    bool serialized;
    try {
        serialized = DescSerializeImage(image.get(), size, std::move(builder));
    } catch (const std::bad_alloc&) {
        serialized = false;
    }
    if (!serialized) return nullptr;
    image->dataFileStamp = stamp;
    if (mayWrite && SameVersion(HeaderVersion(*image).c_str(), DescDriverVersion(ctx))) BcsWrite(image.get(), path);
    if (!DescRelocateImage(image.get(), size)) return nullptr;
    return image;
}

}  // namespace zunt::desc

const CompiledDescription* DescLoadCompiled(DriverContext* ctx) {
    using namespace zunt::desc;
    if (!ctx) return nullptr;
    const std::u16string path = DescGetDataFilePath(ctx->hDescriptionPrinter);
    if (path.empty()) return nullptr;
    // A cached image touches no .BCS file, which is what the settings mutex serialises
    // between processes: the cache's own lock is enough for a hit.
    if (const CompiledDescription* cached = DescCacheLookup(path.c_str())) return cached;
    SettingsLockGuard settings(ctx);
    // Another thread may have added it while this one waited for the mutex.
    if (const CompiledDescription* cached = DescCacheLookup(path.c_str())) return cached;

    const WCHAR* driverVersion = DescDriverVersion(ctx);
    // A .BCS file at least as new as the data file and stamped with the data file's
    // present size and time was compiled from that very file: its FileVersion is the
    // data file's, which is then neither opened nor read.
    FILETIME stampTime{};
    const std::uint32_t stamp = BcsStampDataFile(path.c_str(), stampTime);
    DescImagePtr image;
    if (stamp) image = BcsLoadFresh(path.c_str(), stampTime);
    std::u16string dataVersion;
    if (image && image->dataFileStamp == stamp) {
        dataVersion = HeaderVersion(*image);
    } else {
        // Otherwise (no stamp, another one, no .BCS yet) the data file decides: one open
        // gives both its time (against the .BCS file's) and its FileVersion.
        FILETIME dataTime{};
        if (!DescReadFileTimeAndVersion(path.c_str(), dataTime, dataVersion)) image.reset();
        else if (!image || !stamp || CompareFileTime(&dataTime, &stampTime) != 0)
            image = BcsLoadFresh(path.c_str(), dataTime);
    }
    bool mayWrite = true;
    if (image) {
        mayWrite = SameVersion(driverVersion, dataVersion.c_str());
        // A .BCS file is outside input: one that fails the checks of relocation is
        // treated like one of the wrong version, deleted and rebuilt.
        if (!mayWrite || !SameVersion(HeaderVersion(*image).c_str(), dataVersion.c_str()) || !DescRelocateImage(image.get(), image->imageSize)) {
            image.reset();
            BcsDelete(path.c_str());
        }
    }
    if (!image) image = DescBuildImage(ctx, path.c_str(), mayWrite);
    return DescCacheAdd(std::move(image), path.c_str());
}
