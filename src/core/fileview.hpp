#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "core/fileio.hpp"
#include "core/largebuffer.hpp"

namespace quorvane {

// A whole file's bytes for reading. Where the system can, they are shown straight from its cache
// of the file: nothing is allocated, zeroed or copied, which for a file that was just read or
// written makes the view almost free. Elsewhere they are read into memory. The view stays
// valid after the file is closed.
class FileView {
 public:
  FileView() = default;
  // The bytes of the file as it is now. Throws IoError naming the file, also when the memory
  // for reading it cannot be had.
  static FileView Of(const DirectFile& file);
  // The bytes shown straight from the system's cache, or nothing where the system cannot show
  // them so (the caller then reads what it needs as it goes). Throws IoError for a file whose
  // size cannot be read.
  static std::optional<FileView> Mapped(const DirectFile& file);

  FileView(FileView&& other) noexcept;
  FileView& operator=(FileView&& other) noexcept;
  FileView(const FileView&) = delete;
  FileView& operator=(const FileView&) = delete;
  ~FileView();

  std::span<const std::byte> Bytes() const noexcept { return {data_, size_}; }
  const std::byte* Data() const noexcept { return data_; }
  std::size_t Size() const noexcept { return size_; }

 private:
  void Release() noexcept;

  const std::byte* data_ = nullptr;
  std::size_t size_ = 0;
  bool mapped_ = false;
  LargeBuffer loaded_;
};

}  // namespace quorvane
