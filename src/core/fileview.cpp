/*
 * Builds a FileView by mapping the file through the platform or, when that gives nothing, by
 * reading the whole file into a LargeBuffer. data_ and size_ then point at whichever of the two
 * holds the bytes, and mapped_ tells Release whether to unmap. Moves hand over all four fields and
 * leave the source empty, so a mapping is unmapped, and a buffer freed, by one view only.
 */
#include "core/fileview.hpp"

#include <new>
#include <string>
#include <utility>

#include "core/errors.hpp"
#include "core/platform/platform.hpp"

namespace quorvane {

std::optional<FileView> FileView::Mapped(const DirectFile& file) {
  FileView view;
  const std::uint64_t size = file.Size();
  // An empty file is never mapped: the view stays null with size 0, and Of takes it as mapped.
  if (size == 0) return view;
  const platform::MappedView mapped = platform::MapForReading(file.handle_, size);
  if (mapped.data == nullptr) return std::nullopt;
  view.data_ = mapped.data;
  view.size_ = static_cast<std::size_t>(size);
  view.mapped_ = true;
  return view;
}

FileView FileView::Of(const DirectFile& file) {
  // Mapped returns nothing only when the platform refuses the mapping; the file is then read whole
  // into memory instead.
  if (std::optional<FileView> mapped = Mapped(file)) return std::move(*mapped);
  FileView view;
  const std::uint64_t size = file.Size();
  try {
    view.loaded_ = LargeBuffer(static_cast<std::size_t>(size));
  } catch (const std::bad_alloc&) {
    throw IoError("Out of memory: " + std::to_string(size) + " bytes to read " +
                  Quoted(file.Path()) + " cannot be had.");
  }
  // Fills the buffer from offset 0, sized by the Size read just before.
  file.ReadAt(0, view.loaded_.Bytes());
  view.data_ = view.loaded_.Data();
  view.size_ = view.loaded_.Size();
  return view;
}

FileView::FileView(FileView&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)),
      size_(std::exchange(other.size_, 0)),
      mapped_(std::exchange(other.mapped_, false)),
      loaded_(std::move(other.loaded_)) {}

FileView& FileView::operator=(FileView&& other) noexcept {
  if (this != &other) {
    // The mapping or buffer this view already held is given back before the other's is taken.
    Release();
    data_ = std::exchange(other.data_, nullptr);
    size_ = std::exchange(other.size_, 0);
    mapped_ = std::exchange(other.mapped_, false);
    loaded_ = std::move(other.loaded_);
  }
  return *this;
}

FileView::~FileView() { Release(); }

void FileView::Release() noexcept {
  if (mapped_) platform::UnmapFile(data_, size_);
  loaded_.Release();
  data_ = nullptr;
  size_ = 0;
  mapped_ = false;
}

}  // namespace quorvane
