// The maker's model registry qardb.ini in the system directory, shared by the maker's
// drivers: for each model it names the model's loadable library, its resource library and
// their version, so companion components find them. The model name is the device's own
// name of the model, which the model INI gives under the printer's driver name.
#pragma once
#include "zunt/context/driver_context.h"

#include <cstdint>

inline constexpr std::size_t kModelNameChars = 33;  // 32 characters and the zero

// The model name of the model INI's [Models] (key: the printer's driver name, leading
// blanks skipped) into the work area. Null when it reads empty.
const WCHAR* InstGetModelName(DriverContext* ctx);
// The same from the numbered section "Models<n>" of the multi-model form (n from 1).
const WCHAR* InstGetModelNameOf(DriverContext* ctx, std::int32_t n);

// Writes "LoadDll", "ResDll" and "Version" of each model of the printer's driver into
// qardb.ini: the models of "Models1", "Models2", ... up to the first that names none, or
// else the one of [Models]. A value is written only when it is not empty, and nothing when
// the model has no resource library (ModelConstants slot 55). False when no model name
// exists or a path cannot be built.
bool InstRegisterModel(DriverContext* ctx);
// Compares what qardb.ini holds for each model with the install INI and the model INI,
// letters compared without regard to case, and registers again when any differs. False
// when no model name exists or a path cannot be built.
bool InstVerifyModelRegistration(DriverContext* ctx);

// Starts the programs of the model INI's [Expand File] ("SystemDir<n>" relative to the
// system directory, then "DriverDir<n>" relative to the driver directory), hidden, one at a
// time, each waited for to its end. A program that does not start is skipped.
void InstRunExpandFiles(DriverContext* ctx);
