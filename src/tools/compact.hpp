#pragma once

// Rewrites a statics file so that it holds exactly the records its index points at: a statics
// copy only ever appends, and leaves the old records of every block it replaced behind.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "core/progress.hpp"

namespace quorvane {

class Backups;

struct CompactRequest {
  std::string staidxPath;
  std::string staticsPath;
  // The map the index belongs to, whose geometry says how many entries the index must have;
  // empty to take map<N>.mul or map<N>LegacyMUL.uop beside staidx<N>.mul.
  std::string mapPath;
  // Height in cells of a map that the program does not recognise; empty when none was given.
  std::string heightText;
};

struct CompactResult {
  std::uint64_t entries = 0;  // whole entries of the index
  std::uint64_t blocksWithStatics = 0;
  std::uint64_t bytesBefore = 0;  // of the statics file
  std::uint64_t bytesAfter = 0;
  bool written = false;  // false when the files already were compact and were left alone
};

// Gives every entry with records its own copy of them, in index order, one after the other from
// the start of the file; entries keep their Length and Extra, so that every block holds the same
// records in the same order as before. An entry without records gets the form the copy's repair
// pass gives it (Lookup -1 where Length is 0). Trailing bytes of a part entry stay as they were.
// Keeps every record an entry points at, so it refuses what it cannot show whole: without a
// map (given or found beside the index) it refuses rather than guesses, and the map's geometry,
// found as verify finds it, must have an entry in the index for every block. Refuses
// (InputRefused, naming the block as verify does) anything that verify calls an error, and a
// result an entry could not point into, before either file changes: the records are checked as
// they are copied, and a refusal found on the way removes the new files unseen. The inputs are
// read, not mapped; one that changes length while it is read is an IoError. Both files are
// written in full under temporary names and then put in place together (CommandOutputs), their
// folders locked for writing and the map's for reading from before the reading. Throws
// FileOpenError and IoError for files it cannot open, read or write, or that another command
// holds.
CompactResult CompactStatics(const CompactRequest& request, ProgressWindows& progress,
                             Backups* backups = nullptr);

// The bytes of a statics file of `staticsSize` bytes that no whole entry of the index points at,
// counted once however many entries share them: what a compact would give back, near enough to
// tell when one is worth it. An entry reaching past the file's end counts for its part inside.
std::uint64_t UnreferencedStaticsBytes(std::span<const std::byte> index, std::uint64_t staticsSize);
// Whether more than half of the file is bytes UnreferencedStaticsBytes counts.
bool MostlyUnreferencedStatics(std::span<const std::byte> index, std::uint64_t staticsSize);

// The refusal when no map was given and none is found beside the index; `howToGive` ends it,
// as each front end asks for the map.
std::string NoMapText(const std::string& staidxPath, std::string_view howToGive);

}  // namespace quorvane
