#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "core/fileio.hpp"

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
  // After the last read: throws IoError naming the file when another program changed its
  // length since it was opened, so that a picture of a file changing under it is not passed
  // off as the file's.
  virtual void CheckUnchanged() const {}
};

// The refusal of a file that another program changed while a command read it.
std::string ChangedWhileReadMessage(const std::string& path);

// What reading a file that another program cut short since it was opened gives: a window that
// keeps a map open shows the bytes that are gone as missing until it opens the file again; a
// command that draws once and ends fails with an IoError naming the file.
enum class WhenCutShort { ReadsShort, Fails };

// Reads an open file with positional reads, which need no lock between threads.
class FileByteSource final : public ByteSource {
 public:
  explicit FileByteSource(DirectFile file, WhenCutShort cutShort = WhenCutShort::ReadsShort);
  // Throws FileOpenError carrying the operation name.
  static std::unique_ptr<FileByteSource> Open(const std::string& path, const std::string& operation,
                                              WhenCutShort cutShort = WhenCutShort::ReadsShort);

  std::uint64_t Size() const override { return size_; }
  std::size_t ReadUpTo(std::uint64_t offset, std::span<std::byte> out) const override;
  void CheckUnchanged() const override;

 private:
  DirectFile file_;
  std::uint64_t size_;
  WhenCutShort cutShort_;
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

// An input other than the map (the static index, the statics), read as each band needs it. It
// is never mapped into memory: a mapped file that another program cuts short ends the program
// with a signal, where a read ends the command with a message. Throws FileOpenError carrying
// the operation name.
std::unique_ptr<ByteSource> OpenFileBytes(const std::string& path, const std::string& operation,
                                          WhenCutShort cutShort);

// The one place that decides how a map file is read for a picture.
std::unique_ptr<ByteSource> OpenMapBytes(const std::string& path,
                                         WhenCutShort cutShort = WhenCutShort::ReadsShort);

}  // namespace quorvane
