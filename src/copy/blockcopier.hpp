#pragma once

#include <cstdint>

#include "copy/copyrequest.hpp"
#include "copy/staticindex.hpp"
#include "copy/staticsreader.hpp"
#include "core/batchwriter.hpp"

namespace quorvane {

// Appends each source block's records, their altitudes changed as the request says, at the
// end of the destination and points the destination entry at them (an empty block too: Lookup
// is then the end and Length 0). Extra is kept. Blocks of more than the usual 2,048 records are
// copied whole. Where the altitudes stay, blocks that follow each other in the source are
// copied as one run: the bytes that end up in the destination are the same.
class BlockCopier {
 public:
  BlockCopier(StaticsReader& source, BatchWriter& dest, const CopyRequest& request);

  // Throws IoError for an entry whose records cannot be read whole, or a destination grown past
  // what an entry can point at.
  void Copy(const StaticIndexEntry& from, StaticIndexEntry& to);

  // Appends the run in hand; before the source reads ahead anew and at the end.
  void Flush();

 private:
  StaticsReader& source_;
  BatchWriter& dest_;
  const CopyRequest& request_;
  bool keep_;
  std::uint64_t sourceBytes_;
  std::uint64_t end_;  // the destination's end with every block so far
  // Source bytes not yet appended, up to runEnd_.
  std::uint64_t runEnd_ = 0;
  std::uint64_t runBytes_ = 0;
};

}  // namespace quorvane
