#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
// After windows.h, which they need.
#include <fcntl.h>
#include <io.h>
#include <shellapi.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>

#include "core/platform/platform.hpp"

namespace quorvane::platform {
namespace {

// Windows error codes with the system's own texts, compared with std::errc where the file layer
// asks. (This compiler's std::system_category() would read them as C library error numbers.)
class WindowsCategory final : public std::error_category {
 public:
  const char* name() const noexcept override { return "windows"; }

  std::string message(int code) const override {
    wchar_t* text = nullptr;
    const DWORD length = ::FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, static_cast<DWORD>(code), MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT),
        reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    if (length == 0 || text == nullptr) return "Windows error " + std::to_string(code);
    std::unique_ptr<wchar_t, decltype(&::LocalFree)> release(text, ::LocalFree);
    std::wstring wide(text, length);
    // The texts end in a line break, which a message that goes on after them must not carry.
    while (!wide.empty() && (wide.back() == L'\r' || wide.back() == L'\n' || wide.back() == L' ')) {
      wide.pop_back();
    }
    std::string utf8;
    const int bytes = ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()),
                                            nullptr, 0, nullptr, nullptr);
    utf8.resize(static_cast<std::size_t>(std::max(bytes, 0)));
    ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), utf8.data(),
                          bytes, nullptr, nullptr);
    return utf8;
  }

  std::error_condition default_error_condition(int code) const noexcept override {
    switch (code) {
      case ERROR_FILE_NOT_FOUND:
      case ERROR_PATH_NOT_FOUND:
      case ERROR_INVALID_DRIVE:
      case ERROR_BAD_NETPATH:
        return std::errc::no_such_file_or_directory;
      case ERROR_ACCESS_DENIED:
      case ERROR_WRITE_PROTECT:
        return std::errc::permission_denied;
      case ERROR_FILE_EXISTS:
      case ERROR_ALREADY_EXISTS:
        return std::errc::file_exists;
      case ERROR_DISK_FULL:
      case ERROR_HANDLE_DISK_FULL:
        return std::errc::no_space_on_device;
      case ERROR_DIRECTORY:
        return std::errc::not_a_directory;
      case ERROR_SHARING_VIOLATION:
      case ERROR_LOCK_VIOLATION:
        return std::errc::resource_unavailable_try_again;
      case ERROR_NOT_ENOUGH_MEMORY:
      case ERROR_OUTOFMEMORY:
        return std::errc::not_enough_memory;
      case ERROR_INVALID_PARAMETER:
      case ERROR_INVALID_NAME:
        return std::errc::invalid_argument;
      case ERROR_OPERATION_ABORTED:
        return std::errc::operation_canceled;
      default:
        return {code, *this};
    }
  }
};

const WindowsCategory& Category() noexcept {
  static const WindowsCategory category;
  return category;
}

std::error_code Error(DWORD code) noexcept { return {static_cast<int>(code), Category()}; }
std::error_code LastError() noexcept { return Error(::GetLastError()); }
std::error_code Result(BOOL ok) noexcept { return ok ? std::error_code() : LastError(); }

HANDLE Native(FileHandle file) noexcept { return reinterpret_cast<HANDLE>(file); }

// Windows takes paths in UTF-16; invalid UTF-8 is refused rather than guessed at.
bool Widen(std::string_view utf8, std::wstring& wide) noexcept {
  wide.clear();
  if (utf8.empty()) return true;
  if (utf8.size() > static_cast<std::size_t>(std::numeric_limits<int>::max())) return false;
  const int size = static_cast<int>(utf8.size());
  const int length =
      ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), size, nullptr, 0);
  if (length <= 0) return false;
  wide.resize(static_cast<std::size_t>(length));
  return ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), size, wide.data(),
                               length) == length;
}

std::string Narrow(std::wstring_view wide) {
  if (wide.empty()) return {};
  const int size = static_cast<int>(wide.size());
  const int length =
      ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, nullptr, 0, nullptr, nullptr);
  std::string utf8(static_cast<std::size_t>(std::max(length, 0)), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, utf8.data(), length, nullptr, nullptr);
  return utf8;
}

constexpr DWORD ShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// A handle that only asks what the path is, folders included, following symbolic links.
struct Probe {
  explicit Probe(const std::string& path) noexcept {
    std::wstring wide;
    if (!Widen(path, wide)) return;
    handle = ::CreateFileW(wide.c_str(), 0, ShareAll, nullptr, OPEN_EXISTING,
                           FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  }
  ~Probe() {
    if (handle != INVALID_HANDLE_VALUE) ::CloseHandle(handle);
  }
  Probe(const Probe&) = delete;
  Probe& operator=(const Probe&) = delete;

  bool Info(BY_HANDLE_FILE_INFORMATION& info) const noexcept {
    return handle != INVALID_HANDLE_VALUE && ::GetFileInformationByHandle(handle, &info);
  }

  HANDLE handle = INVALID_HANDLE_VALUE;
};

OVERLAPPED At(std::uint64_t offset) noexcept {
  OVERLAPPED at{};
  at.Offset = static_cast<DWORD>(offset & 0xFFFFFFFFu);
  at.OffsetHigh = static_cast<DWORD>(offset >> 32);
  return at;
}

// MoveFileExW refuses to replace a file that some handle still holds open, even one that allows
// deleting; a command holds the files it read until its outputs are in place. The rename with
// POSIX semantics (Windows 10 and later, on NTFS) unlinks the old file the way rename(2) does.
// False when the system or the file system does not offer it, or it failed: the caller then
// moves the classic way and reports that move's error.
bool MoveOverOpenFile(const std::wstring& from, const std::wstring& to) {
  // FILE_RENAME_INFO as FileRenameInfoEx reads it: flags where the older form has a BOOLEAN.
  struct RenameInfoEx {
    DWORD flags;
    HANDLE rootDirectory;
    DWORD fileNameLength;
    WCHAR fileName[1];
  };
  constexpr DWORD ReplaceIfExists = 0x1;  // FILE_RENAME_FLAG_REPLACE_IF_EXISTS
  constexpr DWORD PosixSemantics = 0x2;   // FILE_RENAME_FLAG_POSIX_SEMANTICS
  // FileRenameInfoEx, which these headers name only for newer Windows versions than they target.
  constexpr auto RenameInfoExClass = static_cast<FILE_INFO_BY_HANDLE_CLASS>(22);

  // Both lie in one folder: a bare name renames the file within its folder, which the file
  // system takes without a full path in its own form.
  const std::wstring target = to.substr(to.find_last_of(L"\\/") + 1);
  const std::size_t nameBytes = target.size() * sizeof(wchar_t);
  std::vector<std::byte> buffer(sizeof(RenameInfoEx) + nameBytes);
  auto* info = reinterpret_cast<RenameInfoEx*>(buffer.data());
  info->flags = ReplaceIfExists | PosixSemantics;
  info->rootDirectory = nullptr;
  info->fileNameLength = static_cast<DWORD>(nameBytes);
  std::memcpy(info->fileName, target.data(), nameBytes);

  const HANDLE file = ::CreateFileW(from.c_str(), DELETE | SYNCHRONIZE, ShareAll, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  const bool moved = ::SetFileInformationByHandle(file, RenameInfoExClass, info,
                                                  static_cast<DWORD>(buffer.size())) != 0;
  ::CloseHandle(file);
  return moved;
}

// ReadFile and WriteFile take a 32-bit count.
constexpr std::size_t LargestTransfer = std::size_t{1} << 30;

}  // namespace

std::error_code OpenFile(const std::string& path, Access access, Creation creation,
                         FileHandle& file) {
  std::wstring wide;
  if (!Widen(path, wide)) return Error(ERROR_NO_UNICODE_TRANSLATION);
  const DWORD desired = access == Access::Read ? GENERIC_READ : GENERIC_READ | GENERIC_WRITE;
  const DWORD disposition = creation == Creation::Existing           ? OPEN_EXISTING
                            : creation == Creation::CreateOrTruncate ? CREATE_ALWAYS
                                                                     : CREATE_NEW;
  const HANDLE handle = ::CreateFileW(wide.c_str(), desired, ShareAll, nullptr, disposition,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    const DWORD error = ::GetLastError();
    // A folder cannot be opened as a file; say so instead of "Access is denied".
    if (error == ERROR_ACCESS_DENIED) {
      const DWORD attributes = ::GetFileAttributesW(wide.c_str());
      if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        return std::make_error_code(std::errc::is_a_directory);
      }
    }
    return Error(error);
  }
  file = reinterpret_cast<FileHandle>(handle);
  return {};
}

std::error_code CloseFile(FileHandle file) noexcept { return Result(::CloseHandle(Native(file))); }

std::error_code FileSize(FileHandle file, std::uint64_t& size) noexcept {
  LARGE_INTEGER value{};
  if (!::GetFileSizeEx(Native(file), &value)) return LastError();
  size = static_cast<std::uint64_t>(value.QuadPart);
  return {};
}

std::error_code ReadAt(FileHandle file, std::uint64_t offset, std::span<std::byte> out,
                       std::size_t& done) noexcept {
  OVERLAPPED at = At(offset);
  DWORD read = 0;
  const auto count = static_cast<DWORD>(std::min(out.size(), LargestTransfer));
  if (!::ReadFile(Native(file), out.data(), count, &read, &at)) {
    const DWORD error = ::GetLastError();
    if (error != ERROR_HANDLE_EOF) return Error(error);
    read = 0;
  }
  done = read;
  return {};
}

std::error_code WriteAt(FileHandle file, std::uint64_t offset, std::span<const std::byte> data,
                        std::size_t& done) noexcept {
  OVERLAPPED at = At(offset);
  DWORD written = 0;
  const auto count = static_cast<DWORD>(std::min(data.size(), LargestTransfer));
  if (!::WriteFile(Native(file), data.data(), count, &written, &at)) return LastError();
  // A write that takes nothing would be tried forever.
  if (written == 0 && count != 0) return Error(ERROR_WRITE_FAULT);
  done = written;
  return {};
}

std::error_code Resize(FileHandle file, std::uint64_t size) noexcept {
  FILE_END_OF_FILE_INFO end{};
  end.EndOfFile.QuadPart = static_cast<LONGLONG>(size);
  return Result(::SetFileInformationByHandle(Native(file), FileEndOfFileInfo, &end, sizeof end));
}

std::error_code Flush(FileHandle file) noexcept { return Result(::FlushFileBuffers(Native(file))); }

PathInfo Inspect(const std::string& path) {
  const Probe probe(path);
  BY_HANDLE_FILE_INFORMATION info{};
  if (probe.handle == INVALID_HANDLE_VALUE) return {};
  PathInfo result;
  result.exists = true;
  if (!probe.Info(info)) return result;  // a device, such as NUL
  result.folder = (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  result.regular = !result.folder && ::GetFileType(probe.handle) == FILE_TYPE_DISK;
  if (result.regular) {
    result.size = (std::uint64_t{info.nFileSizeHigh} << 32) | info.nFileSizeLow;
  }
  return result;
}

bool SameFile(const std::string& a, const std::string& b) {
  const Probe first(a);
  const Probe second(b);
  BY_HANDLE_FILE_INFORMATION fa{}, fb{};
  if (!first.Info(fa) || !second.Info(fb)) return false;
  return fa.dwVolumeSerialNumber == fb.dwVolumeSerialNumber &&
         fa.nFileIndexHigh == fb.nFileIndexHigh && fa.nFileIndexLow == fb.nFileIndexLow;
}

std::string FollowLink(const std::string& path) {
  std::wstring wide;
  if (!Widen(path, wide)) return path;
  const DWORD attributes = ::GetFileAttributesW(wide.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) {
    return path;
  }
  const Probe probe(path);
  if (probe.handle == INVALID_HANDLE_VALUE) return path;
  std::wstring target(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = ::GetFinalPathNameByHandleW(
        probe.handle, target.data(), static_cast<DWORD>(target.size()), FILE_NAME_NORMALIZED);
    if (length == 0) return path;
    if (length < target.size()) {
      target.resize(length);
      break;
    }
    target.resize(length);
  }
  // The answer starts with "\\?\", which plain paths do without.
  constexpr std::wstring_view Prefix = L"\\\\?\\";
  if (target.starts_with(Prefix)) target.erase(0, Prefix.size());
  return Narrow(target);
}

std::optional<std::string> FirstMatch(const std::string& pattern) {
  std::wstring wide;
  if (!Widen(pattern, wide)) return std::nullopt;
  WIN32_FIND_DATAW found{};
  const HANDLE search =
      ::FindFirstFileExW(wide.c_str(), FindExInfoBasic, &found, FindExSearchNameMatch, nullptr, 0);
  if (search == INVALID_HANDLE_VALUE) return std::nullopt;
  std::optional<std::string> match;
  do {
    const std::wstring_view name(found.cFileName);
    if (name != L"." && name != L"..") {
      const auto slash = pattern.find_last_of(PathSeparators);
      match = (slash == std::string::npos ? std::string() : pattern.substr(0, slash + 1)) +
              Narrow(name);
      break;
    }
  } while (::FindNextFileW(search, &found));
  ::FindClose(search);
  return match;
}

std::error_code MoveOver(const std::string& from, const std::string& to) {
  std::wstring wideFrom, wideTo;
  if (!Widen(from, wideFrom) || !Widen(to, wideTo)) return Error(ERROR_NO_UNICODE_TRANSLATION);
  if (MoveOverOpenFile(wideFrom, wideTo)) return {};
  return Result(::MoveFileExW(wideFrom.c_str(), wideTo.c_str(),
                              MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH));
}

std::error_code RemoveFile(const std::string& path) {
  std::wstring wide;
  if (!Widen(path, wide)) return Error(ERROR_NO_UNICODE_TRANSLATION);
  return Result(::DeleteFileW(wide.c_str()));
}

std::error_code CopyAccessRights(const std::string& from, const std::string& to) {
  // A read-only file is never replaced (the move fails on it), and the access rules of the
  // folder apply to the new file as to any other saved there.
  static_cast<void>(from);
  static_cast<void>(to);
  return {};
}

std::optional<std::string> ProgramPath() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length =
        ::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (length == 0) return std::nullopt;
    if (length < path.size()) {
      path.resize(length);
      return Narrow(path);
    }
    path.resize(path.size() * 2);
  }
}

std::byte* AllocatePages(std::size_t bytes) noexcept {
  return static_cast<std::byte*>(
      ::VirtualAlloc(nullptr, bytes, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
}

void FreePages(std::byte* pages, std::size_t bytes) noexcept {
  static_cast<void>(bytes);
  if (pages != nullptr) ::VirtualFree(pages, 0, MEM_RELEASE);
}

std::size_t PageSize() noexcept {
  SYSTEM_INFO info{};
  ::GetSystemInfo(&info);
  return info.dwPageSize;
}

void AdviseLargePages(std::byte* data, std::size_t bytes) noexcept {
  // Large pages on Windows need a privilege that ordinary accounts lack; pages are touched one
  // by one there.
  static_cast<void>(data);
  static_cast<void>(bytes);
}

std::vector<std::string> Arguments(int argc, char** argv) {
  int count = 0;
  std::unique_ptr<wchar_t*, decltype(&::LocalFree)> wide(
      ::CommandLineToArgvW(::GetCommandLineW(), &count), ::LocalFree);
  if (!wide || count != argc) return {argv, argv + argc};
  std::vector<std::string> arguments;
  arguments.reserve(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) arguments.push_back(Narrow(wide.get()[i]));
  return arguments;
}

void PrepareStandardStreams() noexcept {
  ::SetConsoleOutputCP(CP_UTF8);
  // Text mode would turn every "\n" into "\r\n" in redirected output.
  ::_setmode(::_fileno(stdout), _O_BINARY);
  ::_setmode(::_fileno(stderr), _O_BINARY);
}

bool StandardErrorIsTerminal() noexcept {
  DWORD mode = 0;
  return ::GetConsoleMode(::GetStdHandle(STD_ERROR_HANDLE), &mode) != 0;
}

}  // namespace quorvane::platform
