// Creating the machine data folder with its owner and access rights, repairing those
// rights, and removing the default folder.
//
// The folder is hidden, owned by BUILTIN\Administrators, and its DACL holds one inherited
// ACE that gives Everyone modify rights (read, write, execute, delete), but neither the
// right to change permissions nor to take ownership: every user writes the settings
// there, no user can take the folder over. Privileged callers walk it; the walks never
// follow a link (reparse point) an ordinary user may have planted there.
#pragma once
#include "storage/security_records.h"
#include "zunt/context/driver_context.h"

#include <cstdint>

// Everyone's rights on the data folder: FILE_GENERIC_READ | FILE_GENERIC_WRITE |
// FILE_GENERIC_EXECUTE | DELETE, inherited by files and folders inside.
inline constexpr ACCESS_MASK kDataFolderRights = 0x001301BFu;
inline constexpr BYTE kDataFolderAceFlags = OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE;

// Walk flags: 1 the folder only; 2 the walk also sets sub-folders; 4 it recurses.
inline constexpr std::uint32_t kWalkFolderOnly = 1;
inline constexpr std::uint32_t kWalkSetFolders = 2;
inline constexpr std::uint32_t kWalkRecurse = 4;

OwnedDescriptor PathBuildEveryoneSecurity();
OwnedDescriptor PathBuildAdminOwnerSecurity();
// Sets the Everyone DACL / the Administrators owner on the path and, unless flags has 1,
// on the entries inside. Nothing is set through a link. False only when the descriptor
// cannot be built; the system's refusals are not reported (the old rights stay).
bool PathSetEveryoneDacl(const WCHAR* path, std::uint32_t flags);
bool PathSetAdminOwner(const WCHAR* path, std::uint32_t flags);
// SetFileSecurityW on every file of the folder; sub-folders only with flag 2, walked only
// with flag 4. Links are skipped.
void PathApplySecurityToEntries(const WCHAR* folder, PSECURITY_DESCRIPTOR descriptor, std::uint32_t flags,
                                SECURITY_INFORMATION information);

// Creates the printer's machine data folder (an existing one counts), then makes it
// hidden with owner and DACL. The creation result.
bool PathCreateMachineDataDir(DriverContext* ctx);
bool PathCreateMachineDataDirOfHandle(HANDLE hPrinter);
// After initialisation, migration and upgrade: the device-information cache zuntdev.ini of
// the data folder made or given the Everyone DACL (SrvSecureDeviceIni), then, on NT 5 and
// later, owner and DACL on the machine data folder and every file directly in it.
void PathRepairDataDirSecurity(DriverContext* ctx);
bool PathSecureMachineDataDir(HANDLE hPrinter);
// zuntdev.ini of the data folder: an existing file gets the Everyone DACL; a missing one is
// created with that DACL and CR LF as its content. A link or a file with a second name is
// left alone; nothing is reported.
void SrvSecureDeviceIni(DriverContext* ctx);
void PathSecureDeviceIni(DriverContext* ctx);

// Deletes every file (read-only ones stay) and removes every sub-folder below; a link is
// removed itself, never followed. True when the folder could be listed.
bool PathDeleteTree(const WCHAR* folder);
// The root data folder (C:\_zunt) emptied and removed: RemoveDirectoryW's result.
bool PathRemoveRootDataDir();
