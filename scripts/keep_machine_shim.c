// Preloaded into a fuzz target by scripts/compare_stored.sh: before the target reads each
// input file (a path under $ZUNT_KEEP_INPUTS) and once more at exit, the files the inputs
// store (INI, text and settings files of the machine's drive C:) are copied to
// $ZUNT_KEEP_OUT/NNNN, so two builds' stored bytes can be compared input by input.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <fcntl.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static char machine[4096];
static int taken;

static void Snapshot(void) {
  const char* out = getenv("ZUNT_KEEP_OUT");
  if (!out || !machine[0]) return;
  char command[12288];
  snprintf(command, sizeof command,
           "d='%s/%04d'; mkdir -p \"$d\" && cd '%s' && find . -type f \\( -iname '*.ini' -o -iname '*.txt' -o "
           "-iname '*.zs?' -o -iname '*.lst' \\) -print0 | tar cf - --null -T - | tar xf - -C \"$d\"",
           out, taken++, machine);
  if (system(command) != 0) fputs("keep_machine_shim: snapshot failed\n", stderr);
}

int setenv(const char* name, const char* value, int overwrite) {
  static int (*real)(const char*, const char*, int);
  if (!real) real = (int (*)(const char*, const char*, int))dlsym(RTLD_NEXT, "setenv");
  // The target registers the machine's removal just before it names the machine: a
  // handler registered now runs before that removal.
  if (strcmp(name, "ZUNT_MACHINE") == 0 && !machine[0]) {
    snprintf(machine, sizeof machine, "%s", value);
    atexit(Snapshot);
  }
  return real(name, value, overwrite);
}

static int IsInput(const char* path) {
  const char* inputs = getenv("ZUNT_KEEP_INPUTS");
  return inputs && path && strncmp(path, inputs, strlen(inputs)) == 0;
}

FILE* fopen(const char* path, const char* mode) {
  static FILE* (*real)(const char*, const char*);
  if (!real) real = (FILE * (*)(const char*, const char*)) dlsym(RTLD_NEXT, "fopen");
  if (IsInput(path)) Snapshot();
  return real(path, mode);
}

FILE* fopen64(const char* path, const char* mode) {
  static FILE* (*real)(const char*, const char*);
  if (!real) real = (FILE * (*)(const char*, const char*)) dlsym(RTLD_NEXT, "fopen64");
  if (IsInput(path)) Snapshot();
  return real(path, mode);
}

int open(const char* path, int flags, ...) {
  static int (*real)(const char*, int, ...);
  if (!real) real = (int (*)(const char*, int, ...))dlsym(RTLD_NEXT, "open");
  va_list ap;
  va_start(ap, flags);
  const int mode = (flags & O_CREAT) ? va_arg(ap, int) : 0;
  va_end(ap);
  if (IsInput(path)) Snapshot();
  return real(path, flags, mode);
}
