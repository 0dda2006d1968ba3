// Getting a context its compiled description: from the process cache, else from the
// .BCS file, else by compiling the data file (which writes the .BCS file for the next
// process).
#pragma once
#include "description/bcs_file.h"
#include "zunt/context/driver_context.h"

#include <cstdint>

// The printer's compiled description, borrowed from the process cache (contexts never
// free it); null when the data file cannot be found, read or compiled. Runs under the
// settings lock unless the context was opened without it.
const CompiledDescription* DescLoadCompiled(DriverContext* ctx);

namespace zunt::desc {

// Compiles the data file into a new relocated image. When `mayWrite` holds and the
// image's FileVersion is the driver version (of the context's constants, or of the
// template's without a context), the unrelocated image is stored as the .BCS file
// first. Null when the file cannot be compiled or memory runs out.
DescImagePtr DescBuildImage(const DriverContext* ctx, const WCHAR* path, bool mayWrite);

// Compiles run by DescBuildImage in this process (for tests and diagnostics).
std::uint64_t DescBuildCount();

// The driver version text the .BCS files are kept for (ModelConstants slot 57).
const WCHAR* DescDriverVersion(const DriverContext* ctx);

}  // namespace zunt::desc
