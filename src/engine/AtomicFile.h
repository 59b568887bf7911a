#pragma once
// Every file the game writes goes through here: the settings store, state dumps, screenshots and
// the PNGs game code asks for are written whole with WriteFileAtomically; the logs written as the
// run goes (memory and frame logs) are opened with OpenLogFile.
//
// A whole file is written to "<path>.tmp" beside it, created for this write alone (O_EXCL) and
// never through a symbolic link (O_NOFOLLOW), synced, and renamed over the target; the folder is
// synced after the rename. Whatever fails on the way (no space, no inodes, a read-only folder)
// removes the temporary file again and is told with what could not be done, the path and the
// system's reason, so the target holds its old contents or the new ones, never a part.
//
// Only a regular file is ever replaced. A device, a FIFO, a socket or a symbolic link standing at
// the target is refused and left exactly as it is: renaming over it would put a picture in place of
// /dev/full or of a link someone else made, and writing into it instead would follow the link or
// feed the device, which is not what "write a file there" means (a FIFO with no reader would also
// hang the game). A folder at the target is refused by the rename itself. A symbolic link, a
// device or anything else but a regular file at "<path>.tmp" is not ours either: the write fails
// and leaves it there. A regular file there is what an interrupted write leaves behind; it is
// removed and the write goes on.

#include <filesystem>
#include <string>
#include <string_view>

namespace eng {

// Writes `bytes` to `path` atomically, making the folders it needs. Returns an error text (what
// could not be done, the path, the system's reason), empty on success. Writes to one path from
// several threads of this process take turns.
std::string WriteFileAtomically(const std::filesystem::path& path, std::string_view bytes);

// Where WriteFileAtomically writes before its rename: "<path>.tmp".
std::filesystem::path TemporaryPathFor(const std::filesystem::path& path);

// What stands at `path` when it is not a regular file ("a FIFO", "a symbolic link", "a folder"),
// empty when it is one or nothing is there.
std::string NotARegularFile(const std::filesystem::path& path);

enum class LogStart { Truncate, Append };

// Opens a log the run writes line by line: created when missing (with its folders), emptied first
// or appended to. Refuses, as WriteFileAtomically does, anything but a regular file, and never
// follows a symbolic link at the path. Returns the descriptor, or -1 with the reason in *error.
int OpenLogFile(const std::filesystem::path& path, LogStart start, std::string* error);

}  // namespace eng
