// Colour management (mscms): colour profiles and colour transforms, over Little CMS 2.
#pragma once

#include "base/wintypes.h"

#include <cstddef>

typedef HANDLE HPROFILE;
typedef HANDLE HTRANSFORM;

// Profile kinds, access and transform modes.
#define PROFILE_FILENAME 1
#define PROFILE_MEMBUFFER 2
#define PROFILE_READ 1
#define PROFILE_READWRITE 2
#define PROOF_MODE 0x00000001
#define NORMAL_MODE 0x00000002
#define BEST_MODE 0x00000003

#define ERROR_INVALID_PROFILE 2011L
#define ERROR_INVALID_TRANSFORM 2020L

typedef struct tagPROFILE {
  DWORD dwType;
  PVOID pProfileData;
  DWORD cbDataSize;
} PROFILE, *PPROFILE;
static_assert(sizeof(PROFILE) == 24);
static_assert(offsetof(PROFILE, cbDataSize) == 16);

// The logical colour space of a DC (wingdi's record).
#define LCS_SIGNATURE 0x50534F43  // 'PSOC'
#define LCS_CALIBRATED_RGB 0x00000000L
#define LCS_sRGB 0x73524742L                 // 'sRGB'
#define LCS_WINDOWS_COLOR_SPACE 0x57696E20L  // 'Win '
#define LCS_GM_BUSINESS 0x00000001L
#define LCS_GM_GRAPHICS 0x00000002L
#define LCS_GM_IMAGES 0x00000004L
#define LCS_GM_ABS_COLORIMETRIC 0x00000008L

typedef LONG FXPT2DOT30;
typedef struct tagCIEXYZ {
  FXPT2DOT30 ciexyzX, ciexyzY, ciexyzZ;
} CIEXYZ;
typedef struct tagICEXYZTRIPLE {
  CIEXYZ ciexyzRed, ciexyzGreen, ciexyzBlue;
} CIEXYZTRIPLE;
typedef struct tagLOGCOLORSPACEW {
  DWORD lcsSignature;
  DWORD lcsVersion;
  DWORD lcsSize;
  LONG lcsCSType;
  LONG lcsIntent;
  CIEXYZTRIPLE lcsEndpoints;
  DWORD lcsGammaRed;  // 16.16 fixed point
  DWORD lcsGammaGreen;
  DWORD lcsGammaBlue;
  WCHAR lcsFilename[260];
} LOGCOLORSPACEW, *LPLOGCOLORSPACEW;
static_assert(sizeof(LOGCOLORSPACEW) == 588);
static_assert(offsetof(LOGCOLORSPACEW, lcsFilename) == 68);

// Pixel layouts of TranslateBitmapBits.
typedef DWORD BMFORMAT;
#define BM_RGBTRIPLETS 0x0002
#define BM_BGRTRIPLETS 0x0004
#define BM_CMYKQUADS 0x0020
typedef BOOL(WINAPI* PBMCALLBACKFN)(ULONG, ULONG, LONG_PTR);  // rows done, rows, the caller's data

WINAPI_EXPORT HPROFILE WINAPI OpenColorProfileW(PPROFILE pProfile, DWORD dwDesiredAccess, DWORD dwShareMode,
                                                DWORD dwCreationMode);
WINAPI_EXPORT BOOL WINAPI CloseColorProfile(HPROFILE hProfile);
WINAPI_EXPORT HTRANSFORM WINAPI CreateColorTransformW(LPLOGCOLORSPACEW pLogColorSpace, HPROFILE hDestProfile,
                                                      HPROFILE hTargetProfile, DWORD dwFlags);
WINAPI_EXPORT BOOL WINAPI DeleteColorTransform(HTRANSFORM hxform);
// Rows of `dwWidth` pixels; a stride of 0 means rows padded to four bytes.
WINAPI_EXPORT BOOL WINAPI TranslateBitmapBits(HTRANSFORM hColorTransform, PVOID pSrcBits, BMFORMAT bmInput,
                                              DWORD dwWidth, DWORD dwHeight, DWORD dwInputStride, PVOID pDestBits,
                                              BMFORMAT bmOutput, DWORD dwOutputStride,
                                              PBMCALLBACKFN pfnCallBack, LONG_PTR ulCallbackData);

// Not Windows: the profiles and transforms open in this process.
WINAPI_EXPORT size_t WINAPI ZuntLiveColorHandles();
