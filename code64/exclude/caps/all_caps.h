// The all-capabilities record: every capability the handle's supported statuses need,
// gathered in one call and freed in another.
#pragma once
#include "zunt/api/zuntdrv_api.h"
#include "zunt/context/driver_context.h"

namespace zunt::api {

// Null when any part fails (the handle's last error is then 100); nothing partial is
// ever handed out.
AllCapsRecord* GatherAllCaps(DriverContext* ctx);
// Frees every array and the record; a null record is accepted. Always 1.
std::int32_t FreeAllCaps(AllCapsRecord* record);

}  // namespace zunt::api
