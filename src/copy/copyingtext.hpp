#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "copy/staticschecks.hpp"

namespace quorvane {

// "Copying statics (1024/512)-(2048/1024)", made once per block and so kept cheap: the
// numbers of the region's rows are written once per copy, the parts that belong to a column
// once per column, and a block's text only changes the end of the column's text in place.
class CopyingText {
 public:
  explicit CopyingText(const BlockRegion& region);

  void StartColumn(std::int64_t bx, std::int64_t dbx);

  // The text of the region's row'th block row of the column.
  const std::string& For(std::size_t row);

 private:
  struct Digits {
    char text[24];
    std::size_t length;
  };
  static Digits Number(std::int64_t value, std::string_view then);

  std::vector<Digits> sourceRows_;
  std::vector<Digits> destRows_;
  std::string text_;
  std::size_t rowStart_ = 0;
  char middleText_[32]{};
  std::size_t middleLength_ = 0;
};

}  // namespace quorvane
