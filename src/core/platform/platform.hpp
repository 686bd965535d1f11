#pragma once

// The operating system as the file layer sees it. One implementation per system
// (platform_posix.cpp, platform_windows.cpp); only core's file layer includes this header, so
// that the engines are the same on every system.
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

namespace quorvane::platform {

// The characters that end a folder name in a path.
#ifdef _WIN32
inline constexpr std::string_view PathSeparators = "\\/";
#else
inline constexpr std::string_view PathSeparators = "/";
#endif

// An open file: a file descriptor, or a Windows HANDLE.
using FileHandle = std::intptr_t;
inline constexpr FileHandle NoFile = -1;

enum class Access { Read, ReadWrite };
enum class Creation {
  Existing,          // the file must exist
  CreateOrTruncate,  // made, or emptied when it exists
  CreateNew,         // made; fails with file_exists when it exists
};

// Opens a file (never a folder: that fails with is_a_directory). Other processes and other
// handles of this one may read, write, rename and delete it meanwhile, as on POSIX systems.
[[nodiscard]] std::error_code OpenFile(const std::string& path, Access access, Creation creation,
                                       FileHandle& file);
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

struct PathInfo {
  bool exists = false;
  bool regular = false;  // a file, not a folder or a device
  bool folder = false;
  std::uint64_t size = 0;  // of a regular file
};
// What the path names, following symbolic links.
PathInfo Inspect(const std::string& path);
// True when both paths name the same existing file, however named (device and inode, or
// volume serial number and file index).
bool SameFile(const std::string& a, const std::string& b);
// The file a symbolic link points at; any other path as it is.
std::string FollowLink(const std::string& path);
// The first file whose name matches the last part of the path, where "*" stands for any
// characters and "?" for one; no other character is special.
std::optional<std::string> FirstMatch(const std::string& pattern);

// Puts `from` in the place of `to` in one step, durably: a reader sees the old file or the new,
// never a part. Both lie in one folder.
[[nodiscard]] std::error_code MoveOver(const std::string& from, const std::string& to);
[[nodiscard]] std::error_code RemoveFile(const std::string& path);
// Gives `to` the access rights of the existing file `from` (mode and, where allowed, owner on
// POSIX systems; Windows files take their folder's inherited rights as any saved file does).
[[nodiscard]] std::error_code CopyAccessRights(const std::string& from, const std::string& to);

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
