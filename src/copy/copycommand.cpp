#include "copy/copycommand.hpp"

#include "copy/mapcopy.hpp"
#include "copy/staticindex.hpp"
#include "copy/staticscopy.hpp"

namespace quorvane {

void RunCopy(const CopyRequest& request, ProgressWindows& windows) {
  // Checks before any stage writes.
  if (request.copyMap) CheckMapRegionFits(request);
  if (request.copyStatics) CheckStaticsCopy(request);

  // The stages, in order; the repair pass only ever follows a statics copy.
  if (request.copyMap) CopyMapCells(request, windows);
  if (request.copyStatics) {
    CopyStaticBlocks(request, windows);
    RepairStaticIndexFile(request.destStaidxPath, windows);
  }
}

}  // namespace quorvane
