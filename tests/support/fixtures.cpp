/*
 * Gives tests a private temporary folder and file helpers: whole-file reads and writes, sparse
 * files, second names for a file, the running program's path and the system's text for a missing
 * file. The map helpers build a seeded random map of whole blocks and read or set one cell through
 * CellOffset, so a test can rebuild the same bytes from the same salt and compare exactly. Windows
 * and other systems take separate paths where the platform differs.
 */
#include "support/fixtures.hpp"

#ifdef _WIN32
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#include <winioctl.h>
#endif

#include <algorithm>
#include <cerrno>
#include <cwctype>
#include <fstream>
#include <random>
#include <stdexcept>

#include "core/layout.hpp"

namespace quorvane::test {

TempDir::TempDir() {
  const auto base = std::filesystem::temp_directory_path();
  std::random_device seed;
  std::mt19937 random(seed());
  // create_directory makes the folder only when no other has the name, as mkdtemp would.
  for (int attempt = 0; attempt < 100; ++attempt) {
    // A taken name makes create_directory return false and the loop draws another, up to 100
    // times.
    auto path = base / ("quorvane-test-" + std::to_string(random() % 1'000'000'000));
    if (std::filesystem::create_directory(path)) {
      path_ = std::move(path);
      return;
    }
  }
  throw std::runtime_error("cannot make a temporary folder in " + base.string());
}

TempDir::~TempDir() {
  std::error_code ignored;
  // Gives the owner full rights back on the folder first, in case a test took them away, so
  // remove_all can delete its entries; errors are dropped, so the destructor never throws.
  std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::add, ignored);
  std::filesystem::remove_all(path_, ignored);
}

std::vector<std::string> Names(const TempDir& dir) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir.Path())) {
    names.push_back(entry.path().filename().string());
  }
  // Sorted, since directory_iterator gives no order, so listings compare whole.
  std::sort(names.begin(), names.end());
  return names;
}

std::vector<std::byte> ReadBytes(const std::string& path) {
  // In one read: tests compare whole maps of several megabytes.
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  if (!in) throw std::runtime_error("cannot read " + path);
  // Opened at the end, tellg is the size; an empty file gives an empty vector.
  std::vector<std::byte> bytes(static_cast<std::size_t>(in.tellg()));
  in.seekg(0);
  in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (!in) throw std::runtime_error("cannot read " + path);
  return bytes;
}

void WriteBytes(const std::string& path, const std::vector<std::byte>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) throw std::runtime_error("cannot write " + path);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path);
}

void MakeSparseFile(const std::string& path, std::uint64_t size) {
#ifdef _WIN32
  // Windows files are sparse only on request; the zeros would be written out otherwise.
  const HANDLE file =
      ::CreateFileW(std::filesystem::path(path).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                    CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) throw std::runtime_error("cannot create " + path);
  // The result of marking it sparse is not checked, so the file still gets its size where sparse
  // files are not supported.
  DWORD ignored = 0;
  ::DeviceIoControl(file, FSCTL_SET_SPARSE, nullptr, 0, nullptr, 0, &ignored, nullptr);
  ::CloseHandle(file);
#else
  // Creates or empties the file; resize_file then extends it with bytes that read as zeros.
  std::ofstream(path, std::ios::binary);
#endif
  std::filesystem::resize_file(path, size);
}

void MakeSecondName(const std::string& file, const std::string& secondName) {
  std::error_code noLinks;
  std::filesystem::create_symlink(file, secondName, noLinks);
  // Falls back to a hard link when no symbolic link can be made; that overload throws if it fails
  // too.
  if (noLinks) std::filesystem::create_hard_link(file, secondName);
}

std::string RunningProgram() {
#ifdef _WIN32
  // 32,768 wide characters, the longest path Windows allows; the string is then cut to the length
  // returned.
  std::wstring path(32768, L'\0');
  const DWORD length = ::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
  if (length == 0) throw std::runtime_error("cannot name the running program");
  path.resize(length);
  return std::filesystem::path(path).string();
#else
  return std::filesystem::read_symlink("/proc/self/exe").string();
#endif
}

std::string MissingFileReason() {
#ifdef _WIN32
  wchar_t text[512] = {};
  const DWORD length = ::FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                        nullptr, ERROR_FILE_NOT_FOUND, 0, text, 512, nullptr);
  std::wstring reason(text, length);
  while (!reason.empty() && std::iswspace(reason.back())) reason.pop_back();
  const int size = static_cast<int>(reason.size());
  // Three bytes per UTF-16 unit is enough, as no single unit needs more in UTF-8 and a surrogate
  // pair needs four for two.
  std::string utf8(static_cast<std::size_t>(size) * 3, '\0');
  utf8.resize(static_cast<std::size_t>(
      ::WideCharToMultiByte(CP_UTF8, 0, reason.data(), size, utf8.data(),
                            static_cast<int>(utf8.size()), nullptr, nullptr)));
  return utf8;
#else
  return std::generic_category().message(ENOENT);
#endif
}

std::vector<std::byte> PatternMap(int blocksAcross, int blocksPerColumn, std::uint32_t salt) {
  const std::size_t size = static_cast<std::size_t>(blocksAcross) *
                           static_cast<std::size_t>(blocksPerColumn) * MapBlockLayout::Size;
  std::vector<std::byte> map(size);
  // Seeded with salt, the same arguments give the same bytes, so salts 1 and 2 make source and
  // destination differ.
  std::mt19937 random(salt);
  for (auto& b : map) b = static_cast<std::byte>(random() & 0xFFu);
  return map;
}

Cell CellAt(const std::vector<std::byte>& map, int x, int y, int blocksPerColumn) {
  // at() throws out_of_range when the offset lies past the map, instead of reading beyond it.
  const auto offset = static_cast<std::size_t>(CellOffset(x, y, blocksPerColumn));
  return {ReadU16LE(&map.at(offset)), ReadI8(&map.at(offset + MapCellLayout::ZOffset))};
}

void SetCell(std::vector<std::byte>& map, int x, int y, int blocksPerColumn, Cell cell) {
  const auto offset = static_cast<std::size_t>(CellOffset(x, y, blocksPerColumn));
  WriteU16LE(&map.at(offset), cell.tile);
  WriteI8(&map.at(offset + MapCellLayout::ZOffset), cell.z);
}

}  // namespace quorvane::test
