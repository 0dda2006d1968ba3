/*
 * Connects a document's output stream to a library loaded at run time, either the first listed
 * filter plug-in or the driver's spool library. ChannelOpen picks the library and binds its write
 * entry with no job yet, ChannelStartDocument binds the job handle, the page calls hand that
 * handle on, and ChannelClose ends the job and unloads. The choice lives in p->filterInUse, which
 * the later calls read again; freeing the filter lists clears it, and that turns the path to the
 * spool library.
 */
#include "job/output_channel.h"

#include "core/sys_memory.h"
#include "entry/pdev_hooks.h"
#include "install/plugin_list.h"
#include "output/out_stream.h"
#include "text/text_convert.h"
#include "zunt/output/output_channel.h"

#include <cstring>

namespace {

template <class F>
F Entry(HMODULE module, const char* name) {
  return module ? reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(module, name))) : nullptr;
}

// The spool library's entry `name`, when it has one, called with the job.
void CallSpool(Pdev* p, const char* name) {
  if (auto entry = Entry<SplJobFn>(p->output.library, name)) entry(p->output.job);
}

char* CopyString(const char* text) {
  const std::size_t bytes = std::strlen(text) + 1;
  auto* copy = static_cast<char*>(SysAllocZeroed(bytes));
  if (copy) std::memcpy(copy, text, bytes);
  return copy;
}

// The file list a filter is given: the path of every listed plug-in that has one, then
// the spool library's path, then a null entry, which the count includes. Null when
// memory runs out.
IdList* BuildFileList(const PluginList* plugins, const char* spoolPath) {
  // Two slots beyond the plug-ins hold the spool path and the null entry. With three plug-ins, one
  // of them without a path, five slots are made, three strings filled and the final count is 4.
  const std::uint32_t slots = plugins->count + 2;
  auto* list = static_cast<IdList*>(SysAllocZeroed(sizeof(IdList)));
  if (!list) return nullptr;
  list->items = static_cast<char**>(SysAllocZeroed(slots * sizeof(char*)));
  if (!list->items) {
    SysFreeMemory(list);
    return nullptr;
  }
  auto add = [&](const char* text) {
    // The count grows only after a copy succeeds, so a list given up half-way counts just the
    // strings it holds.
    if (!(list->items[list->count] = CopyString(text))) return false;
    ++list->count;
    return true;
  };
  bool ok = true;
  for (std::uint32_t i = 0; ok && i < plugins->count; ++i)
    if (plugins->entries[i] && plugins->entries[i]->path) ok = add(plugins->entries[i]->path);
  if (ok && spoolPath) ok = add(spoolPath);
  if (!ok) {
    PlugFreeIdList(list);
    return nullptr;
  }
  ++list->count;  // the null entry
  return list;
}

void FreeFilterLists(Pdev* p) {
  PlugFreePluginList(p->filterPlugins);
  p->filterPlugins = nullptr;
  PlugFreeIdList(p->filterFiles);
  p->filterFiles = nullptr;
  p->filterInUse = 0;
}

// Finds the plug-in's two entries and asks it for its interface.
BOOL BindFilter(Pdev* p, HMODULE plugin) {
  p->filterInterface = nullptr;
  p->filterEntries[0] = p->filterEntries[1] = nullptr;
  if (!plugin) return FALSE;
  auto getInterface = Entry<FilterGetInterfaceFn>(plugin, "IZUNTGetInterface");
  if (!getInterface) return FALSE;
  p->filterEntries[0] = reinterpret_cast<void*>(getInterface);
  // A plug-in without this entry still binds; DisposeFilter tests for it before the call.
  p->filterEntries[1] = reinterpret_cast<void*>(Entry<FilterDisposeInterfaceFn>(plugin, "IZUNTDisposeInterface"));
  FilterInterface* filter = nullptr;
  if (!getInterface(kFilterInterfaceVersion, &filter) || !filter) return FALSE;
  p->filterInterface = filter;
  return TRUE;
}

// Must run while the plug-in is still loaded, since the dispose entry is code inside it.
void DisposeFilter(Pdev* p) {
  if (p->filterInterface && p->filterEntries[1])
    reinterpret_cast<FilterDisposeInterfaceFn>(p->filterEntries[1])(p->filterInterface);
  p->filterInterface = nullptr;
  p->filterEntries[0] = p->filterEntries[1] = nullptr;
}

// Unloads the channel's library; the handle is forgotten when that succeeds.
void Unload(Pdev* p) {
  // Read before the unbinding, so that the handle can be put back if FreeLibrary fails.
  HMODULE library = p->output.library;
  OutUnbindChannel(&p->output);
  if (library && !FreeLibrary(library)) p->output.library = library;
}

}  // namespace

BOOL ChannelOpen(Pdev* p) {
  WCHAR spoolPath[MAX_PATH] = {};
  const bool haveSpool = GetDriverDirectory(p, p->printer, spoolPath, TRUE);
  HMODULE library = nullptr;

  if (p->filterInUse && p->filterPlugins) {
    // Leaves room for two bytes per wide character.
    char ansiPath[2 * MAX_PATH + 2] = {};
    if (haveSpool) {
      const auto chars = static_cast<std::uint32_t>(std::char_traits<char16_t>::length(spoolPath));
      TxtWideToAnsi(ansiPath, spoolPath, chars * static_cast<std::uint32_t>(sizeof(WCHAR)), kTextModeAnsi);
    }
    // A list left from an earlier document of this PDEV is made again.
    PlugFreeIdList(p->filterFiles);
    p->filterFiles = BuildFileList(p->filterPlugins, haveSpool ? ansiPath : nullptr);
    if (!p->filterFiles) {
      FreeFilterLists(p);
    } else if (!p->filterFiles->items[0] || !(library = LoadLibraryA(p->filterFiles->items[0]))) {
      // The first listed filter cannot be loaded: the document goes to the spool library.
      FreeFilterLists(p);
    }
  } else {
    p->filterInUse = 0;
  }

  // Tested afresh because a failed list or load above has cleared it. A filter that loads but does
  // not bind fails the document instead of falling back.
  if (p->filterInUse) {
    if (!BindFilter(p, library)) {
      DisposeFilter(p);
      FreeLibrary(library);
      FreeFilterLists(p);
      return FALSE;
    }
    OutBindChannel(&p->output, library, nullptr, p->filterInterface->Write);
    return TRUE;
  }

  if (!haveSpool || !(library = LoadLibraryW(spoolPath))) return FALSE;
  auto write = Entry<SplWritePrinterFn>(library, "DrvSplWritePrinter");
  if (!write) {
    FreeLibrary(library);
    return FALSE;
  }
  OutBindChannel(&p->output, library, nullptr, write);
  return TRUE;
}

BOOL ChannelStartDocument(Pdev* p) {
  HANDLE job = nullptr;
  if (p->filterInUse) {
    FilterInterface* filter = p->filterInterface;
    if (!filter->Open(&job, p->filterFiles ? p->filterFiles->items : nullptr)) {
      DisposeFilter(p);
      Unload(p);
      FreeFilterLists(p);
      return FALSE;
    }
    filter->StartDoc(job, p->printer, p->jobId);
  } else {
    // The Ex entry is preferred. With neither entry the job handle stays null and the start still
    // succeeds.
    auto start = Entry<SplStartDocFn>(p->output.library, "DrvSplStartDocEx");
    if (!start) start = Entry<SplStartDocFn>(p->output.library, "DrvSplStartDoc");
    if (start) job = start(p->printer, p->jobId);
  }
  // Library and write entry are bound again unchanged; only the job handle is new.
  OutBindChannel(&p->output, p->output.library, job, p->output.write);
  return TRUE;
}

void ChannelStartPage(Pdev* p) {
  if (p->filterInUse && p->filterInterface) p->filterInterface->StartPage(p->output.job);
  else CallSpool(p, "DrvSplStartPage");
}

BOOL ChannelEndPage(Pdev* p) {
  // Any nonzero answer of the filter becomes TRUE; the spool library's page end cannot refuse.
  if (p->filterInUse && p->filterInterface) return p->filterInterface->EndPage(p->output.job) ? TRUE : FALSE;
  CallSpool(p, "DrvSplEndPage");
  return TRUE;
}

// The order is fixed: end, close, dispose, unload. The filter lists and filterInUse stay, so a
// later document of this PDEV opens the filter again.
void ChannelClose(Pdev* p) {
  if (p->filterInUse && p->filterInterface) {
    p->filterInterface->EndDoc(p->output.job);
    p->filterInterface->Close(p->output.job);
    DisposeFilter(p);
  } else {
    CallSpool(p, "DrvSplEndDoc");
    CallSpool(p, "DrvSplClose");
  }
  Unload(p);
}
