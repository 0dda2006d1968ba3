#include "defaults/common_block.h"

int DmApplyCommonBlock(DriverContext* ctx, DevmodeRecord* record) {
    (void)ctx;
    (void)record;
    return 1;
}
