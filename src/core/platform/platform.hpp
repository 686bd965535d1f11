#pragma once

// The operating system as the file layer sees it: platform_windows.cpp on Windows;
// platform_posix.cpp with platform_linux.cpp, which holds the calls Linux alone offers, on Linux.
// Only core's file layer includes this header, so that the engines are the same on every system;
// what a system does differently is said here, not where the engines call the file layer.
//
// Paths are UTF-8 on every system. Calls that can fail return the system's error, empty on
// success: its message() is the system's reason as the user should read it, and it compares
// equal to the std::errc values the file layer tells apart (no_such_file_or_directory,
// file_exists, is_a_directory, permission_denied, no_space_on_device).

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "core/pathkind.hpp"

namespace quorvane::platform {

// The characters that end a folder name in a path.
#ifdef _WIN32
inline constexpr std::string_view PathSeparators = "\\/";
#else
inline constexpr std::string_view PathSeparators = "/";
#endif

// ---- Open files

// An open file: a file descriptor, or a Windows HANDLE.
using FileHandle = std::intptr_t;
inline constexpr FileHandle NoFile = -1;

enum class Access { Read, ReadWrite };
enum class Creation {
  Existing,      // the file must exist
  OpenOrCreate,  // made when missing; an existing one is opened as it is
  CreateNew,     // made; fails with file_exists when the name is taken
};

// Only a regular file is opened. For anything else `kind` says what stands there and nothing
// is open; a FIFO is found without waiting for a writer at its other end. `error` is the
// system's refusal. Other processes and other handles of this one may read, write, rename and
// delete the file meanwhile, as on POSIX systems.
struct Opened {
  FileHandle file = NoFile;
  PathKind kind = PathKind::Missing;
  std::error_code error;
};
Opened OpenFile(const std::string& path, Access access, Creation creation);
[[nodiscard]] std::error_code CloseFile(FileHandle file) noexcept;
[[nodiscard]] std::error_code FileSize(FileHandle file, std::uint64_t& size) noexcept;
// One read of up to out.size() bytes at the offset; `done` is 0 at the end of the file.
[[nodiscard]] std::error_code ReadAt(FileHandle file, std::uint64_t offset,
                                     std::span<std::byte> out, std::size_t& done) noexcept;
// One write of up to data.size() bytes at the offset; `done` says how many went.
[[nodiscard]] std::error_code WriteAt(FileHandle file, std::uint64_t offset,
                                      std::span<const std::byte> data, std::size_t& done) noexcept;
// Cuts or extends (with zeros) the file to the size.
[[nodiscard]] std::error_code Resize(FileHandle file, std::uint64_t size) noexcept;
// Puts the file's data on the disk.
[[nodiscard]] std::error_code Flush(FileHandle file) noexcept;
// Starts putting the bytes [offset, offset + size) on the disk without waiting for them, so that
// the disk works while the program goes on and a later Flush has little left to wait for. Only
// a hint: where the system has no such call it does nothing, and Flush does all the work.
void StartFlush(FileHandle file, std::uint64_t offset, std::uint64_t size) noexcept;

// The first `size` bytes of an open file, shown in memory straight from the system's cache of
// the file rather than copied out of it, and read ahead as a whole. nullptr with the reason
// where the system cannot (or, as on Windows, where a file in view could not then be replaced
// by a rename). The view stays valid after the file is closed, until UnmapFile; another
// process that cuts the file short meanwhile makes reading the lost bytes end the program.
struct MappedView {
  const std::byte* data = nullptr;
  std::error_code error;
};
MappedView MapForReading(FileHandle file, std::uint64_t size) noexcept;
void UnmapFile(const std::byte* data, std::uint64_t size) noexcept;

// ---- Paths

struct PathInfo {
  PathKind kind = PathKind::Missing;
  std::uint64_t size = 0;  // of a regular file
  std::error_code error;   // why it is Missing: absent, or a part of the path that is no folder
};
// What the path names, following symbolic links, found without opening the file itself.
PathInfo Inspect(const std::string& path);

// Which file a path names, however named: device and inode, or volume serial number and file
// index. Nothing for a path that names nothing.
struct FileId {
  std::uint64_t device = 0;
  std::uint64_t index = 0;
  bool operator==(const FileId&) const = default;
};
std::optional<FileId> IdOf(const std::string& path);

// The file a symbolic link points at; any other path as it is.
std::string FollowLink(const std::string& path);
// True when the path itself is a symbolic link (on Windows, any reparse point), whether or not
// it leads to anything.
bool IsLink(const std::string& path);
// The first entry whose path matches, where "*" stands for any characters and "?" for one; no
// other character is special. Windows matches in the last part of the path only, and without
// regard to case, as its file names are.
std::optional<std::string> FirstMatch(const std::string& pattern);
// The names in a folder ("." and ".." left out); empty when it cannot be read.
std::vector<std::string> NamesIn(const std::string& folder);

// The system's refusal when this user may not read, or write, the existing file, or make new
// names in the folder; empty when allowed. Nothing is changed by asking.
std::error_code MayRead(const std::string& path);
std::error_code MayWrite(const std::string& path);
std::error_code MayAddTo(const std::string& folder);
// The owner's own protection: no write permission for anyone, or the read-only attribute.
bool IsWriteProtected(const std::string& path);

// Puts `from` in the place of `to` in one step, durably: a reader sees the old file or the new,
// never a part. Both lie in one folder. Neither may be open in this program: Windows refuses to
// rename a file that is open, or over one, so a command closes what it read from a file before
// its new version goes in place.
[[nodiscard]] std::error_code MoveOver(const std::string& from, const std::string& to);
// Windows removes an open file only once its last handle goes: close it first.
[[nodiscard]] std::error_code RemoveFile(const std::string& path);
// Gives `to` the access rights of the existing file `from` (mode and, where allowed, owner on
// POSIX systems; Windows files take their folder's inherited rights as any saved file does).
[[nodiscard]] std::error_code CopyAccessRights(const std::string& from, const std::string& to);
// The bytes an unprivileged user may still write on the file system that holds the path (an
// existing file or folder); nothing when the system cannot say.
std::optional<std::uint64_t> FreeBytes(const std::string& path);
// Makes the folder's entries (a rename in it) durable where the system needs to be asked.
[[nodiscard]] std::error_code FlushFolder(const std::string& folder);

// When a file's bytes last changed, and its size: enough to tell that someone wrote to it since.
struct FileStamp {
  std::uint64_t size = 0;
  std::int64_t seconds = 0;      // since the Unix epoch
  std::int64_t nanoseconds = 0;  // as fine as the file system keeps it
  bool operator==(const FileStamp&) const = default;
};
// Nothing for a path that names no regular file.
std::optional<FileStamp> StampOf(const std::string& path);

// Gives the existing file `existing` the new name `name` as well, in the same folder, so that
// both name one file; an error where the file system has no second names or `name` is taken
// (file_exists).
[[nodiscard]] std::error_code AddName(const std::string& existing, const std::string& name);

// Makes `to` (open for writing, empty) hold the first `size` bytes of `from`: sharing their
// blocks where the file system can clone them, copied inside the system where it offers that,
// read and written otherwise.
[[nodiscard]] std::error_code CopyContents(FileHandle from, FileHandle to,
                                           std::uint64_t size) noexcept;
// Copies the bytes [begin, end) of `from` to the same place in `to`, inside the system where it
// offers that (no trip through this program's memory), read and written otherwise. Writes
// elsewhere in `to` may go on meanwhile.
[[nodiscard]] std::error_code CopyRange(FileHandle from, FileHandle to, std::uint64_t begin,
                                        std::uint64_t end) noexcept;

// ---- Folder locks

// A command's claim on a folder, for as long as the handle is open: any number of readers, or
// one writer. Never waits.
enum class LockResult {
  Held,       // `lock` holds the folder
  InUse,      // another holder has it
  NotLocked,  // the folder cannot be opened or locked here; the command goes on unlocked
};
LockResult LockFolder(const std::string& folder, bool exclusive, FileHandle& lock);
// From shared to exclusive. The shared claim may be lost on the way, as with flock.
LockResult RelockFolderExclusive(const std::string& folder, FileHandle& lock);
void UnlockFolder(FileHandle lock) noexcept;

// ---- Stopping

// Calls `onStop` when the user or the system asks the program to stop (Ctrl+C, a closed
// terminal or console window, a polite kill), then lets the program end as it would have. It
// runs where the system calls it (a signal handler, or a thread of its own on Windows): it may
// only call RemoveFileWhileStopping and touch lock-free atomics. A stop that was ignored when
// this is called stays ignored. Where a file-size limit exists, reaching it fails the write
// instead of ending the program.
void InstallStopHandler(void (*onStop)() noexcept);
// Between these, a stop waits, so that work begun finishes; they nest.
void HoldStops() noexcept;
void ReleaseStops() noexcept;
// True when a stop came while stops are held and waits to be delivered: work that cannot be
// cut short safely can then end early, tidily, before it lets the stop through.
bool StopPending() noexcept;
// Removes a file, from within `onStop` too.
void RemoveFileWhileStopping(const char* path) noexcept;
// For a program with an event loop: a polite kill or a closed session (SIGTERM, SIGHUP) no longer
// ends the program at once but writes a byte into a pipe whose reading end this returns, so that
// the program ends by its own close. A second such signal is handled as before this call. -1
// where there is no such signal or no pipe could be made; a stop that was ignored stays ignored.
int RouteQuitSignalsToPipe() noexcept;
// Takes every byte the signals wrote, so that the pipe's watcher is not woken again for them.
void DrainQuitPipe(int fd) noexcept;

// ---- The program

// The running program's own file.
std::optional<std::string> ProgramPath();

// Zero-filled memory straight from the system, in whole pages; nullptr when there is none.
std::byte* AllocatePages(std::size_t bytes) noexcept;
void FreePages(std::byte* pages, std::size_t bytes) noexcept;
std::size_t PageSize() noexcept;
// Asks for large pages under the memory where the system offers them; only a hint.
void AdviseLargePages(std::byte* data, std::size_t bytes) noexcept;

// The program's arguments as UTF-8 (Windows passes them in the local code page otherwise).
std::vector<std::string> Arguments(int argc, char** argv);
// Standard output and error carry UTF-8 and plain "\n" line ends on every system.
void PrepareStandardStreams() noexcept;
bool StandardErrorIsTerminal() noexcept;

}  // namespace quorvane::platform
