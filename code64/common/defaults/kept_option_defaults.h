// The option-default pass of a record, kept per process. Every item's option default
// comes from the compiled description, string defaults from the resource library of the
// context's language, narrow strings through the ANSI code page: a new context of the
// same printer family gets the same bytes each time. The pass is the largest part of
// opening a context with a cached description, so its outcome (the record's bytes and the
// rows it wrote) is kept and laid over the next record that starts out the same.
#pragma once
#include "zunt/context/driver_context.h"

#include <functional>

// Runs `pass` (which fills the context's record from the option defaults through the item
// writers) or lays a kept outcome of it over the record. A kept outcome is used only when
// the record before the pass is byte for byte the one it was taken from, with the same
// description image, library, language code, ANSI code page, and no resource library
// loaded into the context yet. Each row the pass wrote gets its change mark and its
// refresh requests, as the writers give them.
void ItmRunOptionDefaultPass(DriverContext* ctx, const std::function<void()>& pass);

// Forgets the kept outcomes (tests).
void ItmForgetOptionDefaults();
