#pragma once

namespace quorvane {

// What stands under a path. Symbolic links are followed; a dangling one is Missing.
enum class PathKind { Missing, RegularFile, Folder, Fifo, Device, Other };

}  // namespace quorvane
