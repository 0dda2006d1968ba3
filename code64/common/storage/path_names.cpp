/*
 * Finds the parts of a file name as pointers into the caller's own text, with lengths instead of
 * terminators, and builds names with a new extension from them.
 */
#include "storage/path_names.h"

#include "storage/path_compose.h"

#include <algorithm>
#include <string>
#include <string_view>

const WCHAR* PathFindLeaf(const WCHAR* path) {
    if (!path) return nullptr;
    const WCHAR* leaf = path;
    for (const WCHAR* p = path; *p; ++p)
        if (*p == u'\\') leaf = p + 1;
    return leaf;
}

const WCHAR* PathFindExtension(const WCHAR* path, std::uint32_t* length) {
    if (length) *length = 0;
    if (!path) return nullptr;
    const WCHAR* leaf = PathFindLeaf(path);
    if (!*leaf) return path;
    const std::u16string_view text(leaf);
    const std::size_t dot = text.rfind(u'.');
    if (dot == std::u16string_view::npos) return leaf;
    // For a.tar.gz this is 2 (gz); for a name ending in a dot it is 0 and the result points at the
    // terminator.
    if (length) *length = static_cast<std::uint32_t>(text.size() - dot - 1);
    return leaf + dot + 1;
}

const WCHAR* PathFindBaseName(const WCHAR* path, std::uint32_t* length) {
    if (length) *length = 0;
    if (!path) return nullptr;
    const WCHAR* leaf = PathFindLeaf(path);
    if (!*leaf) return path;
    const std::u16string_view text(leaf);
    // Without a dot find gives npos, the largest value, so min picks the whole length.
    if (length) *length = static_cast<std::uint32_t>(std::min(text.find(u'.'), text.size()));
    return leaf;
}

bool PathHasShortExtension(const WCHAR* path) {
    std::uint32_t base = 0, extension = 0;
    PathFindBaseName(path, &base);
    PathFindExtension(path, &extension);
    // A null path leaves both lengths 0 and fails; .ini fails for its empty base.
    return base != 0 && extension >= 1 && extension <= 3;
}

bool PathReplaceExtension(WCHAR* destination, std::uint32_t size, const WCHAR* source, const WCHAR* extension) {
    if (!destination || !source || !extension || !source[0]) return false;
    // The extension pointer lies within the source, so the difference counts the characters kept:
    // 7 for C:\d\a.ini, dot included.
    const std::size_t keep = static_cast<std::size_t>(PathFindExtension(source) - source);
    const std::u16string result = std::u16string(source, keep) + extension;
    if (result.size() + 1 > size) return false;
    PathPutText(destination, size, result);
    return true;
}

bool PathSetQualityExtension(WCHAR* destination, const WCHAR* source, std::uint32_t size) {
    return PathReplaceExtension(destination, size, source, u"zsq");
}
