/*
 * Builds the per-block "Copying statics" progress text. The constructor formats the row numbers
 * once, StartColumn writes the column's prefix and middle part, and For overwrites only the row
 * parts of the reused string, so For needs StartColumn to have run first.
 */
#include "copy/copyingtext.hpp"

#include <algorithm>
#include <charconv>
#include <iterator>

namespace quorvane {

CopyingText::CopyingText(const BlockRegion& region) {
  for (std::int64_t by = region.y1b; by <= region.y2b; ++by) {
    sourceRows_.push_back(Number(by * 8, ""));
    // Destination rows start at dyb: with y1b = 64 and dyb = 128, row 0 reads "1024)".
    destRows_.push_back(Number((by - region.y1b + region.dyb) * 8, ")"));
  }
}

void CopyingText::StartColumn(std::int64_t bx, std::int64_t dbx) {
  const Digits x = Number(bx * 8, "/");
  text_.assign("Copying statics (").append(x.text, x.length);
  rowStart_ = text_.size();
  const Digits dx = Number(dbx * 8, "/");
  std::copy_n(dx.text, dx.length, std::copy_n(")-(", 3, middleText_));
  middleLength_ = dx.length + 3;
}

const std::string& CopyingText::For(std::size_t row) {
  const Digits& source = sourceRows_[row];
  const Digits& dest = destRows_[row];
  text_.resize(rowStart_ + source.length + middleLength_ + dest.length);
  char* p = text_.data() + rowStart_;
  p = std::copy_n(source.text, source.length, p);
  p = std::copy_n(middleText_, middleLength_, p);
  std::copy_n(dest.text, dest.length, p);
  return text_;
}

CopyingText::Digits CopyingText::Number(std::int64_t value, std::string_view then) {
  Digits d{};
  // One byte is kept free so that the one-character suffix still fits.
  char* end = std::to_chars(d.text, std::end(d.text) - 1, value).ptr;
  end = std::copy(then.begin(), then.end(), end);
  d.length = static_cast<std::size_t>(end - d.text);
  return d;
}

}  // namespace quorvane
