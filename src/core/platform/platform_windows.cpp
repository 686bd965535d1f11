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
#include <atomic>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <limits>
#include <memory>

#include "core/platform/chunkcopy.hpp"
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
  explicit Probe(const std::string& path) {
    std::wstring wide;
    if (!Widen(path, wide)) {
      error = Error(ERROR_NO_UNICODE_TRANSLATION);
      return;
    }
    handle = ::CreateFileW(wide.c_str(), 0, ShareAll, nullptr, OPEN_EXISTING,
                           FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) error = LastError();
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
  std::error_code error;
};

PathKind KindOfOpen(HANDLE handle) noexcept {
  switch (::GetFileType(handle)) {
    case FILE_TYPE_DISK: {
      BY_HANDLE_FILE_INFORMATION info{};
      if (::GetFileInformationByHandle(handle, &info) &&
          (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        return PathKind::Folder;
      }
      return PathKind::RegularFile;
    }
    case FILE_TYPE_CHAR:
      return PathKind::Device;
    case FILE_TYPE_PIPE:
      return PathKind::Fifo;
    default:
      return PathKind::Other;
  }
}

// Whether the system grants this access, found by opening with it and closing at once: Windows
// decides by the file's access rules, which nothing simpler reads.
std::error_code TryOpen(const std::string& path, DWORD access, DWORD flags) {
  std::wstring wide;
  if (!Widen(path, wide)) return Error(ERROR_NO_UNICODE_TRANSLATION);
  const HANDLE handle =
      ::CreateFileW(wide.c_str(), access, ShareAll, nullptr, OPEN_EXISTING, flags, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return LastError();
  ::CloseHandle(handle);
  return {};
}

// Folders cannot carry byte-range locks, and a folder opened with restricting sharing rules
// would stop renames into it too. The lock is on a file of its own instead, one per folder,
// named by the folder's identity and kept in the user's temporary folder, where it stands
// empty between commands. Its locks go with the handle, also when a program dies.
HANDLE OpenLockFile(const FileId& folder) {
  wchar_t temporary[MAX_PATH + 1] = {};
  const DWORD length = ::GetTempPathW(MAX_PATH + 1, temporary);
  if (length == 0 || length > MAX_PATH) return INVALID_HANDLE_VALUE;
  std::wstring path(temporary, length);
  path += L"quorvane-locks";
  ::CreateDirectoryW(path.c_str(), nullptr);
  wchar_t name[64] = {};
  std::swprintf(name, 64, L"\\%016llx-%016llx.lock", static_cast<unsigned long long>(folder.device),
                static_cast<unsigned long long>(folder.index));
  path += name;
  return ::CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, ShareAll, nullptr, OPEN_ALWAYS,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
}

LockResult TryLock(HANDLE file, bool exclusive) noexcept {
  OVERLAPPED at{};
  const DWORD flags = LOCKFILE_FAIL_IMMEDIATELY | (exclusive ? LOCKFILE_EXCLUSIVE_LOCK : 0);
  if (::LockFileEx(file, flags, 0, 1, 0, &at)) return LockResult::Held;
  return ::GetLastError() == ERROR_LOCK_VIOLATION ? LockResult::InUse : LockResult::NotLocked;
}

std::atomic<void (*)() noexcept> stopHandler{nullptr};
std::atomic<int> stopsHeld{0};
std::atomic<bool> stopWaiting{false};

BOOL WINAPI OnConsoleEvent(DWORD event) {
  switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
      break;
    default:
      return FALSE;
  }
  // The handler has a thread of its own: work that holds stops back finishes first.
  if (stopsHeld.load() > 0) stopWaiting.store(true);
  while (stopsHeld.load() > 0) ::Sleep(10);
  if (const auto handler = stopHandler.load()) handler();
  // The next handler, the system's own, ends the process.
  return FALSE;
}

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

Opened OpenFile(const std::string& path, Access access, Creation creation) {
  Opened opened;
  std::wstring wide;
  if (!Widen(path, wide)) {
    opened.error = Error(ERROR_NO_UNICODE_TRANSLATION);
    return opened;
  }
  const DWORD desired = access == Access::Read ? GENERIC_READ : GENERIC_READ | GENERIC_WRITE;
  const DWORD disposition = creation == Creation::Existing       ? OPEN_EXISTING
                            : creation == Creation::OpenOrCreate ? OPEN_ALWAYS
                                                                 : CREATE_NEW;
  const HANDLE handle = ::CreateFileW(wide.c_str(), desired, ShareAll, nullptr, disposition,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    const DWORD error = ::GetLastError();
    // A folder cannot be opened as a file: say what it is instead of "Access is denied".
    if (error == ERROR_ACCESS_DENIED && Inspect(path).kind == PathKind::Folder) {
      opened.kind = PathKind::Folder;
    } else {
      opened.error = Error(error);
    }
    return opened;
  }
  opened.kind = KindOfOpen(handle);
  if (opened.kind != PathKind::RegularFile) {
    ::CloseHandle(handle);
    return opened;
  }
  opened.file = reinterpret_cast<FileHandle>(handle);
  return opened;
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

void StartFlush(FileHandle file, std::uint64_t offset, std::uint64_t size) noexcept {
  // Windows writes its cache back on its own; FlushFileBuffers at the end does the rest.
  static_cast<void>(file);
  static_cast<void>(offset);
  static_cast<void>(size);
}

MappedView MapForReading(FileHandle file, std::uint64_t size) noexcept {
  // A file with a view open cannot be replaced by a rename here, and the commands replace the
  // files they read: they read them into memory instead.
  static_cast<void>(file);
  static_cast<void>(size);
  return {nullptr, std::make_error_code(std::errc::not_supported)};
}

void UnmapFile(const std::byte* data, std::uint64_t size) noexcept {
  static_cast<void>(data);
  static_cast<void>(size);
}

PathInfo Inspect(const std::string& path) {
  PathInfo info;
  const Probe probe(path);
  if (probe.handle == INVALID_HANDLE_VALUE) {
    info.error = probe.error;
    return info;
  }
  info.kind = KindOfOpen(probe.handle);
  if (info.kind == PathKind::RegularFile) {
    LARGE_INTEGER size{};
    if (::GetFileSizeEx(probe.handle, &size)) info.size = static_cast<std::uint64_t>(size.QuadPart);
  }
  return info;
}

std::optional<FileId> IdOf(const std::string& path) {
  const Probe probe(path);
  BY_HANDLE_FILE_INFORMATION info{};
  if (!probe.Info(info)) return std::nullopt;
  return FileId{info.dwVolumeSerialNumber,
                (std::uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow};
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

bool IsLink(const std::string& path) {
  std::wstring wide;
  if (!Widen(path, wide)) return false;
  const DWORD attributes = ::GetFileAttributesW(wide.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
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

std::vector<std::string> NamesIn(const std::string& folder) {
  std::vector<std::string> names;
  std::wstring wide;
  if (!Widen(folder, wide)) return names;
  if (!wide.empty() && wide.back() != L'\\' && wide.back() != L'/') wide += L'\\';
  wide += L'*';
  WIN32_FIND_DATAW found{};
  const HANDLE search =
      ::FindFirstFileExW(wide.c_str(), FindExInfoBasic, &found, FindExSearchNameMatch, nullptr, 0);
  if (search == INVALID_HANDLE_VALUE) return names;
  do {
    const std::wstring_view name(found.cFileName);
    if (name != L"." && name != L"..") names.push_back(Narrow(name));
  } while (::FindNextFileW(search, &found));
  ::FindClose(search);
  return names;
}

std::error_code MayRead(const std::string& path) { return TryOpen(path, GENERIC_READ, 0); }

std::error_code MayWrite(const std::string& path) { return TryOpen(path, GENERIC_WRITE, 0); }

std::error_code MayAddTo(const std::string& folder) {
  return TryOpen(folder, FILE_ADD_FILE, FILE_FLAG_BACKUP_SEMANTICS);
}

bool IsWriteProtected(const std::string& path) {
  std::wstring wide;
  if (!Widen(path, wide)) return false;
  const DWORD attributes = ::GetFileAttributesW(wide.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0;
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
  // A read-only file is never replaced (the checks refuse it first), and the access rules of
  // the folder apply to the new file as to any other saved there.
  static_cast<void>(from);
  static_cast<void>(to);
  return {};
}

std::optional<std::uint64_t> FreeBytes(const std::string& path) {
  // The call takes a folder: a file is asked about through the folder it lies in.
  std::string folder = path;
  if (Inspect(path).kind != PathKind::Folder) {
    const std::size_t end = path.find_last_of(PathSeparators);
    folder = end == std::string::npos ? std::string(".") : path.substr(0, end + 1);
  }
  std::wstring wide;
  if (!Widen(folder, wide)) return std::nullopt;
  ULARGE_INTEGER available{};
  if (!::GetDiskFreeSpaceExW(wide.c_str(), &available, nullptr, nullptr)) return std::nullopt;
  return static_cast<std::uint64_t>(available.QuadPart);
}

std::error_code FlushFolder(const std::string& folder) {
  // A rename is made durable by the file system itself: MOVEFILE_WRITE_THROUGH, or NTFS's
  // journal for the rename by handle.
  static_cast<void>(folder);
  return {};
}

std::optional<FileStamp> StampOf(const std::string& path) {
  std::wstring wide;
  if (!Widen(path, wide)) return std::nullopt;
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (!::GetFileAttributesExW(wide.c_str(), GetFileExInfoStandard, &data) ||
      (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    return std::nullopt;
  }
  // FILETIME counts 100 ns steps from 1601; the stamp counts from 1970 like the other systems'.
  constexpr std::int64_t From1601To1970 = 116'444'736'000'000'000;
  const std::int64_t ticks =
      static_cast<std::int64_t>((std::uint64_t{data.ftLastWriteTime.dwHighDateTime} << 32) |
                                data.ftLastWriteTime.dwLowDateTime) -
      From1601To1970;
  return FileStamp{(std::uint64_t{data.nFileSizeHigh} << 32) | data.nFileSizeLow,
                   ticks / 10'000'000, ticks % 10'000'000 * 100};
}

std::error_code AddName(const std::string& existing, const std::string& name) {
  std::wstring wideExisting, wideName;
  if (!Widen(existing, wideExisting) || !Widen(name, wideName)) {
    return Error(ERROR_NO_UNICODE_TRANSLATION);
  }
  return Result(::CreateHardLinkW(wideName.c_str(), wideExisting.c_str(), nullptr));
}

std::error_code CopyContents(FileHandle from, FileHandle to, std::uint64_t size) noexcept {
  // Block cloning exists on ReFS only; a plain copy serves every file system.
  return CopyRange(from, to, 0, size);
}

std::error_code CopyRange(FileHandle from, FileHandle to, std::uint64_t begin,
                          std::uint64_t end) noexcept {
  return CopyInChunks(from, to, begin, end, Error(ERROR_NOT_ENOUGH_MEMORY),
                      Error(ERROR_HANDLE_EOF));
}

LockResult LockFolder(const std::string& folder, bool exclusive, FileHandle& lock) {
  const auto id = IdOf(folder);
  if (!id) return LockResult::NotLocked;
  const HANDLE file = OpenLockFile(*id);
  if (file == INVALID_HANDLE_VALUE) return LockResult::NotLocked;
  const LockResult result = TryLock(file, exclusive);
  if (result == LockResult::Held) {
    lock = reinterpret_cast<FileHandle>(file);
  } else {
    ::CloseHandle(file);
  }
  return result;
}

LockResult RelockFolderExclusive(const std::string& folder, FileHandle& lock) {
  static_cast<void>(folder);
  const HANDLE file = Native(lock);
  OVERLAPPED at{};
  ::UnlockFileEx(file, 0, 1, 0, &at);
  return TryLock(file, true);
}

void UnlockFolder(FileHandle lock) noexcept {
  // Closing the handle gives its locks back.
  if (lock != NoFile) ::CloseHandle(Native(lock));
}

void InstallStopHandler(void (*onStop)() noexcept) {
  stopHandler.store(onStop);
  ::SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
}

// A closed console or a logout reaches a window program as window messages, which its toolkit
// turns into its own close; there is no signal to route.
int RouteQuitSignalsToPipe() noexcept { return -1; }

void DrainQuitPipe(int) noexcept {}

void HoldStops() noexcept { ++stopsHeld; }

void ReleaseStops() noexcept { --stopsHeld; }

bool StopPending() noexcept { return stopWaiting.load(); }

void RemoveFileWhileStopping(const char* path) noexcept {
  // No allocation here: the handler may run while the program is anywhere.
  wchar_t wide[32768];
  const int length = ::MultiByteToWideChar(CP_UTF8, 0, path, -1, wide, 32768);
  if (length > 0) ::DeleteFileW(wide);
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
