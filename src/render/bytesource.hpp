#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "core/fileio.hpp"
#include "core/fileview.hpp"

namespace quorvane {

// The bytes of one input of a picture, read at any offset and from several threads at once. A
// MUL map is its own bytes; a map kept in a container shows the renderer the bytes the same map
// would have as a MUL file, so the renderer never learns which kind it reads.
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  virtual std::uint64_t Size() const = 0;
  // Copies up to out.size() bytes from offset; fewer only where the bytes end. Throws IoError.
  virtual std::size_t ReadUpTo(std::uint64_t offset, std::span<std::byte> out) const = 0;
  // All the bytes, when the source holds them in memory: a reader then takes the few it needs
  // in place instead of copying runs of them. Empty otherwise.
  virtual std::span<const std::byte> InMemory() const { return {}; }
};

// Reads an open file with positional reads, which need no lock between threads.
class FileByteSource final : public ByteSource {
 public:
  explicit FileByteSource(DirectFile file);
  // Throws FileOpenError carrying the operation name.
  static std::unique_ptr<FileByteSource> Open(const std::string& path,
                                              const std::string& operation);

  std::uint64_t Size() const override { return size_; }
  std::size_t ReadUpTo(std::uint64_t offset, std::span<std::byte> out) const override;

 private:
  DirectFile file_;
  std::uint64_t size_;
};

// Bytes already in memory: a map the caller keeps loaded, or a fixture.
class MemoryByteSource final : public ByteSource {
 public:
  explicit MemoryByteSource(std::vector<std::byte> bytes);
  // Views bytes the caller keeps alive for as long as the source is used.
  explicit MemoryByteSource(std::span<const std::byte> bytes);

  std::uint64_t Size() const override { return bytes_.size(); }
  std::size_t ReadUpTo(std::uint64_t offset, std::span<std::byte> out) const override;
  std::span<const std::byte> InMemory() const override { return bytes_; }

 private:
  std::vector<std::byte> owned_;
  std::span<const std::byte> bytes_;
};

// How a file is read for a picture. Reads: positional reads of what each band needs. View: the
// whole file shown from the system's cache where the system can (reads otherwise), so that a
// picture that shows one cell in many touches only those, with no copy and no call per run. A
// view ends the program if another program cuts the file short meanwhile, so it suits a
// command that draws once and ends, not a window that keeps a map open.
enum class ReadAccess { Reads, View };

// An input other than the map (the static index, the statics). Throws FileOpenError carrying
// the operation name.
std::unique_ptr<ByteSource> OpenFileBytes(const std::string& path, const std::string& operation,
                                          ReadAccess access);

// The one place that decides how a map file is read for a picture.
std::unique_ptr<ByteSource> OpenMapBytes(const std::string& path,
                                         ReadAccess access = ReadAccess::Reads);

}  // namespace quorvane
