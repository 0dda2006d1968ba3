// Internal: the INI texts this process read, kept parsed so that the next read of an
// unchanged file costs no path walk, lock, read or parse.
//
// An entry stands while the process's change watch saw nothing change since the mark
// taken before the read (host/change_watch.h): then no stat is made. Once something moved
// the watch, or where the folder could not be watched, the entry stands while the host
// path it was checked against looks exactly as it did when the text was read (same file,
// size and times; see SameHostState): the file itself, or, for a file that did not exist,
// the nearest folder on its way that did (a file made in it, in any case, changes that
// folder's times); a new mark is then taken for the next check. A text is kept only when
// that state had settled (HostStateSettled), so a change in the same clock tick as the
// read is never missed, by whichever process or program makes it; a text read before that
// is kept only to spare the parse of the same bytes read again. Entries also hold the
// machine root and the ANSI code page the text was decoded with.
#pragma once

#include "host/change_watch.h"
#include "host/host_paths.h"
#include "ini/profile_text.h"

#include <memory>
#include <string>
#include <string_view>

namespace zunt::win::profile {

// What a read found: held by value, so a read that keeps its text costs no block of its own.
struct KeptProfile {
  std::shared_ptr<const ProfileText> text;  // the empty text for a missing file
  bool found = false;
  // A missing file whose own folder was missing too: a write to it fails as well.
  bool folderMissing = false;
};

// The text kept for `key` (the file's full Windows name in upper case) when it still
// stands; an empty text otherwise. A text read while the file's state had not settled is
// never taken this way: it comes back in `recent`, for the caller to take once the file's
// bytes, read anew, prove to be the ones it was parsed from (ProfileText::IsParseOf).
KeptProfile FindKeptProfile(const std::u16string& key, unsigned codePage, KeptProfile* recent = nullptr);

// Keeps what was just read for `key`: `checkPath` is the host path whose state `state`
// was taken before the read (the file, or the nearest existing folder of a missing one),
// `mark` the watch's mark of the file's path taken before that. A state that had not
// settled keeps a text only as a recent one (above), and no missing file at all.
// A write takes the text out of the entry and leaves the entry itself, empty, in place for
// the next read of the file to fill: a file read and written in turn holds the same blocks
// whether its last call was a read or a write.
void KeepProfile(const std::u16string& key, unsigned codePage, std::string checkPath, const HostPathInfo& state,
                 const WatchMark& mark, KeptProfile profile);

// The text this process last wrote to a file, kept parsed beside the bytes written, so
// that the next write to the same file skips the parse when the file still holds exactly
// those bytes (whoever may have touched it since: the bytes decide, not its times), and so
// that a read finding those bytes takes it instead of parsing them again. A write takes the
// text out while it edits it and gives it back once its new bytes are in the file; two
// threads writing one file at once find it only once. A text a read still holds is never
// edited: the write then edits a copy. What a read kept for the file goes at once (the file
// is about to change); when no written text matches and the read's is the parse of
// `bytesNow`, the write takes that one instead of parsing the bytes again.
std::shared_ptr<ProfileText> TakeWrittenProfile(const std::u16string& key, unsigned codePage,
                                                std::string_view bytesNow);
void KeepWrittenProfile(const std::u16string& key, unsigned codePage, std::string bytes,
                        std::shared_ptr<ProfileText> text);
// The written text of `key` when `bytesNow` are the bytes it was written as; it stays kept.
// When the file holds other bytes now, the text can serve no read or write any more and is
// dropped at once (its entry stays, as the read cache's do).
std::shared_ptr<const ProfileText> FindWrittenProfile(const std::u16string& key, unsigned codePage,
                                                      std::string_view bytesNow);

}  // namespace zunt::win::profile
