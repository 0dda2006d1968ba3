// Item access addresses the context's record; operations handed another record point
// the context at it for their duration.
#pragma once
#include "zunt/context/driver_context.h"

class RecordScope {
public:
    RecordScope(DriverContext* ctx, DevmodeRecord* record) : ctx_(ctx), saved_(ctx ? ctx->devmode : nullptr) {
        if (ctx_ && record) ctx_->devmode = record;
    }
    ~RecordScope() {
        if (ctx_) ctx_->devmode = saved_;
    }
    RecordScope(const RecordScope&) = delete;
    RecordScope& operator=(const RecordScope&) = delete;
    // False without a context or a record to work on.
    explicit operator bool() const { return ctx_ && ctx_->devmode; }

private:
    DriverContext* ctx_;
    DevmodeRecord* saved_;
};
