// zuntfilter.dll: an output filter plug-in of kind "iZUNTFilter" for the tests. It takes
// the stream in the spool library's place and passes it on unchanged to the spool library
// that ends its file list, as a real filter passes on what it made; Open, EndPage and
// Write answer what the test set. It keeps the file list it was given at Open and reads
// it again at Close, as a plug-in may, so a list freed under it shows.
#include "zunt/output/output_channel.h"
#include "zuntfilter_control.h"

#include "windows.h"

#include <cstdio>
#include <cstring>
#include <string>

#define FILTER_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

ZuntFilterState g_state;

struct FilterJob {
  char** files;
  HMODULE spool = nullptr;
  HANDLE spoolJob = nullptr;
  SplWritePrinterFn write = nullptr;
};

FilterJob* JobOf(HANDLE job) { return static_cast<FilterJob*>(job); }

template <class F>
F Entry(HMODULE module, const char* name) {
  return module ? reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(module, name))) : nullptr;
}

BOOL CallSpool(FilterJob* job, const char* name) {
  auto entry = Entry<SplJobFn>(job->spool, name);
  return entry ? entry(job->spoolJob) : TRUE;
}

// The last entry of the file list: the spool library.
const char* SpoolLibraryPath(char** files) {
  const char* last = nullptr;
  for (char** f = files; f && *f; ++f) last = *f;
  return last;
}

BOOL WINAPI Open(HANDLE* job, char** files) {
  ++g_state.open;
  g_state.filesAtOpen = 0;
  for (char** f = files; f && *f; ++f) ++g_state.filesAtOpen;
  if (!g_state.openResult || !job) return FALSE;
  *job = new FilterJob{files};
  return TRUE;
}

BOOL WINAPI StartDoc(HANDLE job, HANDLE printer, DWORD jobId) {
  ++g_state.startDoc;
  FilterJob* j = JobOf(job);
  const char* spool = SpoolLibraryPath(j->files);
  j->spool = spool ? LoadLibraryA(spool) : nullptr;
  auto start = Entry<SplStartDocFn>(j->spool, "DrvSplStartDocEx");
  if (!start) start = Entry<SplStartDocFn>(j->spool, "DrvSplStartDoc");
  j->spoolJob = start ? start(printer, jobId) : nullptr;
  j->write = Entry<SplWritePrinterFn>(j->spool, "DrvSplWritePrinter");
  return TRUE;
}

BOOL WINAPI StartPage(HANDLE job) {
  ++g_state.startPage;
  return CallSpool(JobOf(job), "DrvSplStartPage");
}

BOOL WINAPI EndPage(HANDLE job) {
  ++g_state.endPage;
  CallSpool(JobOf(job), "DrvSplEndPage");
  return g_state.endPageResult;
}

BOOL WINAPI Write(HANDLE job, const void* bytes, DWORD count, DWORD* written) {
  ++g_state.writes;
  *written = 0;
  if (g_state.writeMode == 1) return FALSE;
  FilterJob* j = JobOf(job);
  DWORD passed = 0;
  if (j->write && !j->write(j->spoolJob, bytes, count, &passed)) return FALSE;
  g_state.bytes += count;
  *written = g_state.writeMode == 2 && count ? count - 1 : count;
  return TRUE;
}

BOOL WINAPI EndDoc(HANDLE job) {
  ++g_state.endDoc;
  return CallSpool(JobOf(job), "DrvSplEndDoc");
}

BOOL WINAPI Close(HANDLE job) {
  ++g_state.close;
  FilterJob* j = JobOf(job);
  std::string files;
  for (char** f = j->files; f && *f; ++f) {
    if (!files.empty()) files += '|';
    files += *f;
  }
  std::snprintf(g_state.filesAtClose, sizeof g_state.filesAtClose, "%s", files.c_str());
  CallSpool(j, "DrvSplClose");
  if (j->spool) FreeLibrary(j->spool);
  delete j;
  return TRUE;
}

FilterInterface g_interface{1, Open, Close, StartDoc, EndDoc, StartPage, EndPage, Write};

}  // namespace

FILTER_EXPORT ZuntFilterState* ZuntFilterTestState() { return &g_state; }

FILTER_EXPORT BOOL WINAPI IZUNTGetInterface(DWORD version, FilterInterface** out) {
  ++g_state.getInterface;
  if (version != kFilterInterfaceVersion || !out) return FALSE;
  *out = &g_interface;
  return TRUE;
}

FILTER_EXPORT void WINAPI IZUNTDisposeInterface(FilterInterface*) { ++g_state.dispose; }
