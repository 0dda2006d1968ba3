// String resources of loaded modules.
//
// A module's resources are a resource script, the project's text form of what a Windows
// resource compiler puts into a DLL. The build embeds the script into the module
// (zunt_add_resource_library), which exports it under the name "ZuntResourceScript".
// The script is UTF-8 text: lines starting with '#' or ';' are comments; a line
// "[Strings]" starts the string table, whose lines are "<id>=<text>" (id 0-65535, the
// text up to the end of the line, with \n, \t, \r and \\ as escapes). Sections with
// other names are skipped, so later kinds of resources can join the same script.
#pragma once
#include "base/wintypes.h"

#ifndef ERROR_RESOURCE_NAME_NOT_FOUND
#define ERROR_RESOURCE_NAME_NOT_FOUND 1814L
#endif
#ifndef ERROR_RESOURCE_DATA_NOT_FOUND
#define ERROR_RESOURCE_DATA_NOT_FOUND 1812L
#endif

// Copies string `id` of the module (null: the main program) into buffer: at most
// bufferMax - 1 characters and a terminating zero; returns the characters copied. With
// bufferMax 0 the buffer receives a read-only pointer to the string itself (not
// terminated) and the string's length is returned. 0 when there is no such string
// (the buffer then holds an empty string).
WINAPI_EXPORT int WINAPI LoadStringW(HINSTANCE instance, UINT id, LPWSTR buffer, int bufferMax);
