#include "copy/copycommand.hpp"

#include "copy/mapcopy.hpp"

namespace quorvane {

void RunCopy(const CopyRequest& request, ProgressWindows& windows) {
  // Checks before any stage writes.
  if (request.copyMap) CheckMapRegionFits(request);

  // The stages, in order.
  if (request.copyMap) CopyMapCells(request, windows);
}

}  // namespace quorvane
