// The PDEV: the graphics library's record of one printer DC, between two magic words,
// with its own memory pool. Every hook that receives one checks it with PdevIsValid.
#pragma once

#include "entry/pdev_pool.h"
#include "output/out_stream.h"
#include "output/record_sources.h"
#include "zunt/api/job_string_table.h"

#include "engine/winddi.h"
#include "windows.h"

#include <cstdint>

struct DriverContext;
struct ClipCache;
struct GlyphCacheEntry;
struct PluginList;
struct IdList;
struct FilterInterface;
struct ColorTransformSet;

inline constexpr std::uint32_t kPdevMagic = 0x19651013;

// PDEV state bits.
inline constexpr std::uint32_t PDEV_DOCUMENT_STARTED = 0x4;
inline constexpr std::uint32_t PDEV_OUTPUT_FAILED = 0x8;
inline constexpr std::uint32_t PDEV_PAGE_OPEN = 0x8000;
inline constexpr std::uint32_t PDEV_CARRIED_OVER = 0x100000;

inline constexpr int kGlyphCacheBuckets = 1024;


// The drawing state the printer holds, as last sent. Each cache leads with its valid
// flag; one whose flag is 0 holds nothing, so the next request of its kind writes its
// record. DrvStartPage clears the flags.
struct PenCache {
  std::uint16_t valid;
  std::uint16_t width;
  std::uint32_t dashPattern;
  std::uint8_t endCap;
  std::uint8_t lineJoin;
  std::uint8_t styleOffset;
  std::uint32_t miterLimit;
  std::uint32_t styleUnit;
};
struct RopCache {
  std::uint16_t valid;
  std::uint8_t rop3;  // as requested (0xF0 is sent as 0xCC)
};
struct BackgroundModeCache {
  std::uint16_t valid;
  std::uint8_t mode;
};
struct BrushCache {
  std::uint16_t valid;
  std::uint16_t type;
  std::uint16_t originX, originY;
};
struct ColorCache {
  std::uint16_t valid;
  std::int16_t backgroundMode;
  std::int16_t penColorPresent;
  std::uint32_t backgroundColor;
  std::uint32_t foregroundColor;
  std::uint32_t penColor;
  std::int16_t drawingKind;
  std::uint32_t hostColorManagement;
};
// The font of the last font record: the FONTOBJ's iUniq and the text kind.
struct LastFontMemory {
  std::uint16_t valid;
  std::uint32_t fontUniqueId;
  std::uint8_t textKind;
};

struct Pdev {
  std::uint32_t magic;
  DriverContext* context;
  PdevPool* pool;
  HANDLE printer;
  HDEV hdev;
  HSURF surface;
  HPALETTE palette;
  std::uint32_t flags;
  std::uint32_t paperWidthDots, paperLengthDots;
  std::uint32_t printableWidthDots, printableLengthDots;
  std::uint32_t printableWidthTenthMm, printableLengthTenthMm;
  std::int32_t printableOffsetX, printableOffsetY;
  std::uint32_t pageCount;
  HMODULE module;
  std::int16_t copies;
  std::int16_t rasterMode;
  std::int16_t colorProcess;
  std::uint16_t resolution;
  std::int16_t language;
  std::uint16_t passthrough;
  std::uint32_t machineColor;
  std::uint32_t spooledMetafileAllowed;
  std::uint32_t color;
  std::int16_t printAreaKind;
  std::uint32_t defaultFontSwitch;
  std::uint32_t outlinePrivateCharacters;
  std::uint32_t suppressDrawing;
  std::int16_t monochromeHalftone;
  std::int16_t noStretchRopHook;
  std::uint32_t pathSizeSwitch;
  char* documentName;
  std::int16_t documentNameLength;
  ClipCache* clipCache;
  RealizedBrush solidBrush;  // type 0: no tile follows
  OutputStream output;
  PenCache pen;
  RopCache rop;
  BackgroundModeCache backgroundMode;
  BrushCache brush;
  ColorCache colorState;
  LastFontMemory lastFont;
  std::int32_t bandOriginX, bandOriginY;
  std::int32_t bandPageWidth, bandPageLength;
  const WCHAR* spoolLibraryName;
  ColorTransformSet* colorTransforms;  // the transforms made for GDI, with their profiles
  std::uint8_t colorMatching;
  std::uint8_t colorMatchingType;
  std::uint32_t glyphCacheSwitch;
  GlyphCacheEntry* glyphCache[kGlyphCacheBuckets];
  std::uint16_t glyphCacheGeneration;
  std::uint32_t printMethod;
  DEVMODEW* devmodeCopy;
  std::uint32_t jobId;
  std::uint32_t pageStartedByGdi;
  std::uint64_t pageSentMark;  // the stream's `sent` when the current page began
  std::uint32_t takeOver;
  std::uint32_t outsideApplication;
  std::uint32_t settingsBlock;
  std::uint32_t printMethod7;
  OSVERSIONINFOW osVersion;
  std::uint32_t imageReduction;
  std::uint32_t filterInUse;
  PluginList* filterPlugins;
  IdList* filterFiles;
  std::uint32_t filterForcesRaw;
  FilterInterface* filterInterface;
  void* filterEntries[2];  // "IZUNTGetInterface" and "IZUNTDisposeInterface"
  JobStringTable jobStrings;  // this PDEV's own: escape 122 fills it
  std::uint32_t magicEnd;
};

// True for a non-null PDEV whose two magic words hold.
bool PdevIsValid(const void* pdev);
// The hooks' first step: the PDEV, or null with ERROR_INVALID_PARAMETER set.
Pdev* PdevFromHandle(DHPDEV dhpdev);

// The module handle kept at process attach; null before it or after detach.
HMODULE GrModuleHandle();
void GrSetModuleHandle(HMODULE module);
