// Every query of the description on one image: the option nodes of every item and
// every node of the option list, the value records by type, paper geometry and
// extents, device fonts, cartridges and font substitutes, the resource-library name,
// and the rule area's conditions, alerts and actions; the command groups' conditions
// and texts as the job-header generator reads them.
//
// Tests and fuzz targets run it on images that relocation accepted, so that whatever
// the image check lets through is also safe for the readers. It depends on the core
// only.
#pragma once
#include "zunt/context/driver_context.h"

#include <cstdint>

namespace zunt::desc::test {

// Runs the queries on the image `ctx` borrows (ctx->description) with the context's
// settings. The context needs its item table, record, work area and evaluation stack
// (a context opened in modes 0-3 has them all). Action lists run, so the context's
// items may change; the image does not. Returns a digest of the answers, so the
// calls cannot be dropped and two walks of equal images can be compared.
std::uint64_t WalkImageQueries(DriverContext* ctx);

}  // namespace zunt::desc::test
