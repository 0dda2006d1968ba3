// Internal: the process's watch on the host folders of the machine that the stand-in
// looks at, so that a result kept from a look (a parsed INI text, a path found missing, a
// file's attributes) can be trusted with no stat while nothing changed there.
//
// One inotify instance per process watches each folder the stand-in maps or lists under
// the machine root, and every folder above it up to the root (a rename of any of them
// changes what a path names). Only changes are asked for: reads, opens and closes after
// reading give no event, so looks never move anything. Every event moves one counter of
// the process; a mark is a value of that counter, and a result kept with a mark is valid
// while the counter stands at it.
//
// The order that makes a kept result sound: take the mark (WatchHostPath, which puts the
// watches in place before it reads the counter), then look (stat, read, list), then keep.
// A change after the watch went in gives an event, and any later check counts it.
//
// Writes through a shared memory mapping give no event: the stand-in itself writes the
// files of the drives through write() and renames only.
//
// Where a folder cannot be watched (no inotify instance, a watch refused, a file system
// that gives no events for every change, a link in a watched folder whose target lies
// elsewhere), the marks of paths through it are invalid and the callers check by stat as
// before; the machine change stamp is then refused for the life of the instance.
#pragma once

#include <cstdint>
#include <string_view>

namespace zunt::win {

struct WatchMark {
  uint64_t instance = 0;  // 0: nothing is vouched for
  uint64_t changes = 0;
  bool Valid() const { return instance != 0; }
  bool operator==(const WatchMark&) const = default;
};

// Puts watches on the folder holding `hostPath` (and on `hostPath` itself when it names a
// folder whose entries are looked at: `isFolder`) and on every folder above it up to the
// machine root. Where a folder on the way is missing, the nearest one that exists stands
// for it (a folder made there gives an event). Returns the mark to keep a look made from
// now on; invalid when the path lies outside the machine root or a folder on its way
// cannot be watched. A folder seen before costs no system call.
WatchMark WatchHostPath(std::string_view hostPath, bool isFolder = false);

// True while nothing changed under the watched folders since `mark` (false for an invalid
// mark). Reads the events that came in (one non-blocking read; none waiting costs one
// system call that returns at once).
bool WatchUnchanged(const WatchMark& mark);

// The current mark, after reading the events that came in; `vouched` is false when some
// folder looked at could not be watched since the instance began (the change stamp is
// then refused).
WatchMark CurrentWatchMark(bool& vouched);

}  // namespace zunt::win
