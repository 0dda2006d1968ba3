// The driver context: the record of one call or of one open property sheet. It holds
// the printer handle, its own copies of the item table, the page table and the model
// constants, the device-mode record, the borrowed compiled description and the work
// area. Every item access, rule evaluation and store goes through a context.
#pragma once
#include "zunt/api/job_control_interface.h"
#include "zunt/devmode/devmode_record.h"
#include "zunt/items/item_records.h"
#include "zunt/model/model_constants.h"

#include "base/wintypes.h"
#include "winspool.h"

#include <cstdint>

struct CompiledDescription;  // the compiled printer description, owned by its cache

// The context's binding of the job-control library: zero until bound, zero again once
// released. The job handle is open between JcOpen and JcClose.
struct JobControlState {
    HMODULE module;
    void* job;
    JcGetInterfaceProc getInterface;
    JcDisposeInterfaceProc disposeInterface;
    const JobControlInterface* table;
    std::uint16_t version;
};
static_assert(sizeof(JobControlState) == 48);
struct UcfModuleHolder;
class ListReferenceTable;

// Context kinds (work area `kind`); the cache table is chosen by kind.
inline constexpr std::uint32_t CTX_KIND_GENERAL = 0x80000000u;
inline constexpr std::uint32_t CTX_KIND_CAPABILITIES = 0x1000000u;
inline constexpr std::uint32_t CTX_KIND_DOCUMENT_PROPERTIES = 0x2000000u;
inline constexpr std::uint32_t CTX_KIND_GRAPHICS = 0x20000000u;
inline constexpr std::uint32_t CTX_KIND_EXCLUSION = 0x100000u;
inline constexpr std::uint32_t CTX_KIND_SETTINGS_API = 0x200000u;
inline constexpr std::uint32_t CTX_KIND_MACHINE_SETTINGS = 0x40000u;
// What the graphics library asks for; creation turns exactly this into CTX_KIND_GRAPHICS.
inline constexpr std::uint32_t CTX_KIND_GRAPHICS_REQUEST = 0x10000u;

// Construction flags: the low byte is the mode (0 full; 1 and 3 without the stored
// items unless asked; 2 as 1 without fetching the driver name; above 3 bare: no
// description and no device-mode record), the high byte option bits.
inline constexpr std::uint16_t CTX_OPEN_MODE_MASK = 0xFF;
inline constexpr std::uint16_t CTX_OPEN_NO_SETTINGS_LOCK = 0x100;
inline constexpr std::uint16_t CTX_OPEN_NO_ADMIN_CHECK = 0x200;
inline constexpr std::uint16_t CTX_OPEN_LOAD_STORED_ITEMS = 0x400;
inline constexpr std::uint16_t CTX_OPEN_MATCH_ANY_MODE = 0x800;
inline constexpr std::uint16_t CTX_OPEN_MATCH_ANY_HANDLE = 0x1000;
inline constexpr std::uint16_t CTX_OPEN_BARE = 4;  // any mode above 3
// The bits of a flag word that change how a context is built; the two match bits only
// steer the cache lookup.
inline constexpr std::uint16_t CTX_OPEN_BUILD_MASK =
    CTX_OPEN_MODE_MASK | CTX_OPEN_NO_SETTINGS_LOCK | CTX_OPEN_NO_ADMIN_CHECK | CTX_OPEN_LOAD_STORED_ITEMS;

// Release types: 0 parks in the general cache table, 4 in the capabilities table,
// 5 and any other value free at once.
inline constexpr std::uint16_t CTX_RELEASE_GENERAL = 0;
inline constexpr std::uint16_t CTX_RELEASE_CAPABILITIES = 4;
inline constexpr std::uint16_t CTX_RELEASE_FREE = 5;

// One row of the free-size cache: list name, width and length in 1/1200 inch, tray and
// orientation. Its fields belong to the free-size lists; the context only holds the rows.
struct FreeSizeEntry {
    std::uint8_t bytes[204];
};
static_assert(sizeof(FreeSizeEntry) == 204);

// The dialog framework of a sheet's pages (the interface library's), from the first page
// dialog of a sheet to the sheet's end. Window-system handles are held untyped here.
struct SheetFrameState {
    void* sheetCallback;         // PFNCOMPROPSHEET of the sheet; null outside a sheet
    void* sheetHandle;           // hComPropSheet of the sheet
    std::uint16_t sheetKind;     // 1 document sheet, 2 device sheet (the pages' kind bits)
    std::int32_t applied;        // the sheet or sub-dialog was confirmed
    std::int32_t committed;      // an apply already committed the settings
    void* cancelCopy;            // DevmodeRecord taken at INIT, restored on cancel
    std::int32_t noCancel;       // the options page runs without its Cancel button
    std::uint32_t outputCapacity;  // bytes the document sheet's output device mode has
    std::uint16_t lastCommand;   // low word of the last WM_COMMAND of a page
    std::int32_t lockChanged;    // the settings-lock module changed lock settings; apply clears it
    std::uint16_t mainPage;      // the page whose dialog was created first
    std::int32_t applying;       // PSN_APPLY is being handled
    std::int32_t layingOut;      // from WM_INITDIALOG until the page's layout pass ran
    std::int32_t refreshing;     // a page refresh runs
    void* paintDc;               // HDC of the WM_PAINT a subclassed control handles, or null
    void* hotCursor;             // HCURSOR, resource 8000 of the language library
    void* pressedCursor;         // HCURSOR, resource 8001
    void* savedCursor;           // HCURSOR shown before the hot one
    std::uint32_t buttonFace;    // COLORREF of COLOR_BTNFACE
    void* faceBrush;             // HBRUSH of the button face
    void* whiteBrush;            // HBRUSH, white
    std::int32_t guardOpen;      // a rule's sub-dialog is open for guardNode
    const void* guardNode;       // OptionNode whose sub-dialog is open
    std::int32_t guardCancelled; // the last such sub-dialog ended with Cancel (read once)
    void* hoverPopup;            // HWND of the hover-help popup, hidden until its timer fires
    std::uint16_t hoverControl;  // control id the popup belongs to
    std::int32_t hoverKey;       // entry or anchor coordinate the popup shows
    std::uintptr_t hoverTimer;   // id of the pending hover timer, 0 when none
    void* hoverWindow;           // HWND the timer is set on (the control's page)
    void* hoverControlWindow;    // HWND of the control the popup belongs to
    std::uint16_t alertControl;  // control whose commit last ran an option's actions (function 324)
    WCHAR shownLogCode[10];      // the printer's log code as the document sheet opened with it
};

// The picture compositor's state: a preview composed off screen between its reset and its
// flush, the colour behind pictures and the preview's colour adjustment.
struct PreviewCompositorState {
    std::int32_t cacheOn;          // composing off screen
    void* cacheDc;                 // HDC of the preview, made by the first piece
    void* cacheOldBitmap;          // HBITMAP the cache DC held before the preview's
    std::int32_t baseDrawn;        // a base picture fixed the preview's size
    std::int32_t baseWidth;
    std::int32_t baseHeight;
    void* previewBitmap;           // HBITMAP a caller prepared; picture reference 0 takes it
    std::uint32_t backColor;       // COLORREF behind pictures, when backColorSet
    std::int32_t backColorSet;     // 0: COLOR_BTNFACE
    std::int32_t adjust[6];        // brightness, contrast, saturation, red, green, blue: item
                                   // values, 0 neutral
    std::int32_t adjustOverridden; // a feature module set the brightness
    std::int32_t drawTransparentOnce;  // the next composed picture goes through the keyed draw
};

// The scratch and cache record of a context. It is never stored or sent anywhere, so
// only its fields, not their placement, matter. All zero when created.
// A temporary paper substitution of a job (output fit, source fit): whether it is in
// force, and the output paper and scaling it replaced.
struct PaperSubstitution {
    std::int32_t inForce;
    std::int32_t outPaperSize;  // item 46
    std::int32_t scale;         // item 55
    std::int32_t scaleType;     // item 87
};

struct ContextWorkArea {
    WCHAR settingsIniPath[260];
    DevmodeRecord* snapshots[3];
    std::int32_t deviceSheetWord;
    std::int32_t requestMode;               // fMode of the document-properties request
    void* sheetService[2];
    std::uint16_t conditionDepth;
    void* conditionStack;                   // 256 cells of the condition evaluator
    std::int32_t sheetState;
    std::int32_t changed;                   // items-changed flag: every item write sets it
    std::uint8_t hoverHelp[48];
    std::uint16_t mode;                     // construction mode
    std::uint16_t openFlags;                // construction bits of the flag word (the cache
                                            // hands the context only to a request built alike)
    std::uint16_t sheetWord;
    WCHAR languageCode[32];
    WCHAR driverName[32];                   // longer names are cut to 31 units
    WCHAR modelKey[33];
    WCHAR textBuffer[1025];                 // scratch text shared by many operations
    WCHAR printerName[261];                 // also the settings-INI section name
    WCHAR savedPrinterName[261];
    void* requestInput;
    void* requestOutput;
    std::uint8_t previewState[48];
    std::int32_t pageWords[2];
    void* pagePointers[2];
    FreeSizeEntry freeSizes[12];
    std::int32_t snapshotUpdates[3];        // pendingUpdates saved with each snapshot level
    std::int32_t snapshotDepth;             // levels pushed and not yet popped (at most 3)
    std::int32_t pendingUpdates;            // refresh requests of item writes
    std::int32_t previewLayout[7];
    std::int32_t savedFontTableCount;
    void* savedFontTable;
    std::int32_t lastError;
    WCHAR modelIniPath[261];
    WCHAR driverDirectory[261];             // with a trailing backslash
    WCHAR batchIniPath[261];
    WCHAR installIniPath[261];
    std::int32_t mergeFlags;
    std::int32_t sheetWords[2];
    const ItemDescriptor* judgeItemCache[127];
    void* uiFonts[2];                       // fonts of the property pages
    struct {                                // values of the install-options INI
        std::int32_t countryClass;
        std::int32_t countryUnit;           // "DefUnit": 0 metric, 1 inch
        std::int32_t countryPaper;          // "DefPaper": a DMPAPER code
        std::uint8_t userCodeUse;           // "UserCode"
        std::uint8_t userCodeFixed;         // "UserCodeFIX"
        WCHAR userCode[10];                 // "UserCodeString", 9 characters and the zero
        std::uint16_t displayLanguage;      // "DispLang": a row id of the language table
    } installOptions;
    WCHAR modelName[33];                    // the device's model name of the model INI's [Models]
    void* pageWord;
    void* presetCache[16];
    std::uint8_t userCodeProvider[104];
    std::int64_t moduleWords[3];
    DevmodeRecord* shadowDevmode;           // values last loaded or stored
    JobControlState jobControl;
    std::int32_t chapterSavedCount;         // wdmChapterNum before the last chapter delete
    std::int32_t chapterRows;               // rows of the chapter array in moduleScratch
    void* moduleScratch;                    // the chapter array (module 4)
    std::int32_t moduleFlag;                // the chapter data were loaded (event 12)
    WCHAR chosenFilePath[260];
    std::int32_t moduleWord3;
    std::int32_t takeSettingsLock;
    std::int32_t checkAdministrator;
    std::uint32_t kind;
    UcfModuleHolder* modules;
    std::uint8_t readBuffer[1044];
    std::uint16_t devmodeWord;
    std::int32_t batchUserCodeSet;          // the batch install set or cleared the user code
    std::uint8_t moduleBytes[5];            // colour-matching choices a sub-dialog changed: a note
                                            // byte (0x1, 0x2, 0x4, 0x8) and the four earlier values
    std::int32_t sheetWord2;
    std::int16_t controlNote;
    std::uint8_t batchKeepFlags;            // what loading the batch package keeps (kBatchKeep...)
    std::int32_t sheetWords2[2];
    void* moduleBuffer;
    DevmodeRecord* defaultDevmode;          // reference copy of the default settings
    std::uint8_t sheetModuleWords[8];
    std::int32_t varnoUiAssigned;
    std::int32_t varnoUiFound;
    void* plugState[5];
    std::uint32_t modelFeatures;
    std::uint8_t sheetByte;
    std::int32_t connectionState;           // 0 unknown, 1 connection, 2 local
    std::int32_t attributesKnown;
    std::uint32_t attributes;
    // The lists that the font items of the record and of the shadow refer to, by
    // checked reference; owned by the context.
    ListReferenceTable* lists;
    PaperSubstitution outputFit;
    PaperSubstitution sourceFit;
    SheetFrameState frame;
    PreviewCompositorState preview;
    std::int32_t stampCountSeen;            // the stamp count this context last read, plus 1 (0: none)
    char savedDriverVersion[9];             // the real wdmDriverVersion while a version page shows
                                            // the model's dummy one; empty otherwise
};

struct DriverContext {
    HANDLE hPrinter;
    HANDLE hDescriptionPrinter;
    std::uint16_t currentPage;
    ItemTable* items;
    PageTable* pages;
    const NamedItemTable* namedItems;
    const ValueSymbolTable* valueNames;
    const ValueSymbolTable* valueResources;
    const MessageTable* messages;
    ModelConstants* model;
    DevmodeRecord* devmode;
    const CompiledDescription* description;
    ContextWorkArea* work;
    HMODULE resourceLibrary;
    HMODULE neutralResourceLibrary;
};

// The static image every context is made from. Its tables describe the shared static
// tables; it has no item copy (item reads through it give 0), no record and no work area.
const DriverContext& CtxGetTemplate();
