#include "copy/copycommand.hpp"

#include <optional>

#include "copy/mapcopy.hpp"
#include "copy/skiplist.hpp"
#include "copy/staticindex.hpp"
#include "copy/staticscopy.hpp"
#include "core/errors.hpp"
#include "core/mapfile.hpp"

namespace quorvane {

void RunCopy(const CopyRequest& request, ProgressWindows& windows) {
  // Everything that can be checked is checked before any stage writes; the statics files are
  // read for it once and the copy works from what was read.
  if (request.copyMap) {
    // The cell copy addresses map files as MUL images; writing those offsets into a container
    // would destroy its tables, so a container is refused until the copy reads it as one.
    for (const std::string* path : {&request.sourceMapPath, &request.destMapPath}) {
      if (StartsWithUopMagic(*path)) {
        throw InputRefused(
            "Map cells cannot be copied into or out of a UOP container yet: " + Quoted(*path) +
            ". Convert it to a MUL file first (quorvane-cli convert, or Tools > "
            "Convert MUL / UOP), copy, and convert it back.");
      }
    }
    // A skip list that cannot be had is refused before the statics files are read.
    LoadSkipList(request.skipListName, request.definitionsPath);
    CheckMapRegionFits(request);
  }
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
