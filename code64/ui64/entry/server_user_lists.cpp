#include "entry/server_user_lists.h"

#include "entry/user_migration.h"
#include "printserver/server_pull.h"
#include "storage/server_library.h"

bool SrvApplyServerUserLists(DriverContext* ctx) {
    // Only a pulled printer has lists to merge: without one the migration is not asked here.
    if (!ctx || SrvGetPullState(ctx) != 1) return false;
    // The migration check without its connection part (flags 0): the lists go into a
    // user's settings only once those are the user's own and current.
    if (InstMigrateUserSettings(ctx->hPrinter, 0, nullptr) != 1) return false;
    return SrvTakeServerUserLists(ctx);
}
