// The .BCS file beside a printer description's data file: the compiled image with every
// link as an offset, shared by every process that loads the description.
#pragma once
#include "core/sys_memory.h"
#include "description/image.h"

#include "base/wintypes.h"

#include <cstdint>
#include <string>

namespace zunt::desc {

// An image block; one allocation, freed whole.
using DescImagePtr = SysMemoryPtr<CompiledDescription>;

// The .BCS name of a data file: the extension of the file name (the text after its
// last '.') becomes "BCS", or ".BCS" is appended to a file name without one. Only the
// leaf counts, so a '.' in a folder name never moves the file elsewhere. False when
// there is no file name, the result does not fit in 260 characters, or it names the
// data file itself (a data file named *.bcs, in any case): such a data file has no
// .BCS file, so it is never written over, deleted or read as an image.
bool BcsFileName(const WCHAR* dataPath, std::u16string& name);

// A copy of the .BCS bytes, not relocated, when the file is at least as new as the
// data file and its length is more than the header and equal to its ImageSize; null
// otherwise. A stale or damaged file stays on disk.
DescImagePtr BcsLoadFresh(const WCHAR* dataPath);
// The same against the data file's last-write time the caller already took.
DescImagePtr BcsLoadFresh(const WCHAR* dataPath, const FILETIME& dataTime);

// The stamp of a data file of `size` bytes last written at `lastWrite`: a 32-bit mix of
// both, never 0 (0 marks an image whose data file is not known).
std::uint32_t BcsDataFileStamp(std::uint64_t size, const FILETIME& lastWrite);
// The data file's stamp as it stands now, from one attribute query, with its last-write
// time; 0 (time untouched) when it cannot be asked or names a folder.
std::uint32_t BcsStampDataFile(const WCHAR* dataPath, FILETIME& lastWrite);

// Stores the unrelocated image: written to a temporary file in the same folder and
// renamed over the .BCS file, so no reader ever sees a partial file. Failures are
// silent (the next load compiles again).
void BcsWrite(const CompiledDescription* image, const WCHAR* dataPath);

// Deletes the .BCS file; a failure is silent.
void BcsDelete(const WCHAR* dataPath);

}  // namespace zunt::desc
