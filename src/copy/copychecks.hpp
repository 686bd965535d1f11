#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "copy/coordinatechecks.hpp"
#include "copy/copyrequest.hpp"
#include "core/geometry.hpp"

namespace quorvane {

// What the checks need to know of a map file's contents. ExamineCopyMap reads it once, so that
// the checks themselves read nothing.
struct MapFileFacts {
  bool regularFile = false;
  bool containerLike = false;  // a container's name or its magic
  int facet = -1;              // a container's map number
  std::uint64_t imageBytes = 0;
  // Why the file could not be examined: Refused for a damaged container, FileFault for a file
  // that cannot be read; nothing when it was examined.
  struct Fault {
    RefusalKind kind;
    std::string text;
  };
  std::optional<Fault> fault;
};

// Reads what the checks need of the map file at `path`; a path that names no regular file is
// left to the path checks and gives empty facts.
MapFileFacts ExamineCopyMap(const std::string& path);

// One map as its front end found it.
struct CopyMapInput {
  const MapGeometry* geometry = nullptr;  // as recognised; nullptr: a map of unknown size
  FieldNumber customHeight;               // the height given for a map of unknown size
  MapFileFacts file;
  // The command line names the option that gives the height; the window leaves it empty.
  std::string heightOption;
};

// A COPY as its front end gives it, typed but not yet checked.
struct CopyInput : CopyFilesAndChoices {
  RegionNumbers region;  // X1 Y1 X2 Y2 X Y
  std::optional<AltitudeMode> mode;
  FieldNumber z1, z2;
  CopyMapInput source, dest;
  // The fields a front end already found wrong (WrongField), as the window finds them while
  // they are typed and shows them red without saying why. Nothing: the region is checked here.
  std::optional<std::vector<Refusal>> fieldRefusals;
};

// The one check of a COPY, in the order the user meets the problems, reading no file. Either
// the refusals of the fields (the coordinate fields in the order they are typed, then the map
// paths), or the first refusal of the command's own checks; empty when the copy may run. Two
// refusals hold for every front end although the window's own controls already steer the user
// away from them, both only where statics move in whole 8x8 blocks: adding to the altitudes is
// not offered when map and statics are copied together, and a statics copy must start on a
// block's corner on both sides. Statics moved cell by cell follow their land and go anywhere. A
// custom height must be a positive multiple of 8 that divides an existing map file into whole block
// columns, and no coordinate may be negative, whichever stages are ticked.
std::vector<Refusal> CheckCopyInput(const CopyInput& input);

// The message the refusals show: the refusal itself, or for refused fields "Some coordinates are
// wrong!" followed by why, where a front end knows why.
std::string RefusalMessage(const std::vector<Refusal>& refusals);

// Throws the refusals as the error of their kind; returns when there are none.
void ThrowRefusals(const std::vector<Refusal>& refusals);

// Checks the input and settles the request from it; throws what CheckCopyInput refuses.
CopyRequest SettleCopyRequest(const CopyInput& input);

}  // namespace quorvane
