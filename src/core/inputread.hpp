#pragma once

#include <span>
#include <vector>

#include "core/fileio.hpp"
#include "core/largebuffer.hpp"

namespace quorvane {

// The whole of an input file as it is now, read into memory. Mapping it instead would let another
// program that cuts the file short end the command with a bus error and no word; read, a file
// whose length changes while it is read is an IoError naming it ("changed while it was read").
LargeBuffer ReadWholeInput(const DirectFile& file);

// The whole of each of several input files, as ReadWholeInput reads one; large inputs together
// are read in two halves at once, however their bytes are shared among the files.
std::vector<LargeBuffer> ReadWholeInputs(std::span<const DirectFile* const> files);

}  // namespace quorvane
