#include "copy/copycommand.hpp"

#include <optional>

#include "copy/mapcopy.hpp"
#include "copy/staticindex.hpp"
#include "copy/staticscopy.hpp"

namespace quorvane {

void RunCopy(const CopyRequest& request, ProgressWindows& windows) {
  // Everything that can be checked is checked before any stage writes; the statics files are
  // read for it once and the copy works from what was read.
  if (request.copyMap) CheckMapRegionFits(request);
  std::optional<StaticsCopyPlan> statics;
  if (request.copyStatics) statics.emplace(PlanStaticsCopy(request));

  if (request.copyMap) CopyMapCells(request, windows);
  if (!statics) return;
  StaticsCopyOutputs outputs = CopyStaticBlocks(*statics, windows);

  // At the command's end the statics outputs are put in place; the repair pass only ever
  // follows a statics copy.
  outputs.Finish();
  RepairStaticIndexFile(request.destStaidxPath, windows);
}

}  // namespace quorvane
