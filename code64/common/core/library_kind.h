// Which deliverable this copy of the core is linked into. The three builds of the core
// differ in a few places; each library sets its kind at process attach, tests set it to
// cover all three.
#pragma once

namespace zunt {

enum class LibraryKind { Interface = 1, Graphics = 2, Service = 3 };

void CoreSetLibraryKind(LibraryKind kind);
LibraryKind CoreLibraryKind();

}  // namespace zunt
