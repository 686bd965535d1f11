#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "core/progress.hpp"
#include "core/recognition.hpp"
#include "render/radarrenderer.hpp"

namespace quorvane {

// What a front end asks to draw, as the user gave it.
struct RenderPictureInput {
  std::string mapPath;
  // Height in cells of a map the recognition does not know; "0" when none was given.
  std::string customHeightText = "0";
  // Statics are drawn when both are given.
  std::string staticIndexPath, staticsPath;
  // Empty: radarcol.mul beside the map when there is one, else a grey altitude picture.
  std::string radarColoursPath;
  // X1, Y1, X2, Y2, both corners included; none: the whole map.
  std::optional<std::array<std::string, 4>> regionTexts;
  int scale = 1;
  std::string outPath;
  PixelFormat format = PixelFormat::Rgb;
  // 0: one per processor.
  unsigned threads = 0;
};

// radarcol.mul in the map's folder, its name in any case; empty when there is none.
std::string FindRadarColours(const std::string& mapPath);

// The blocks of a map of `fileSize` bytes: those of its size when recognised, else its columns
// of `customHeightText` / 8 blocks that the file holds. Throws InputRefused for a map it cannot
// place, ConversionError for a height that is not a number (parsed even for a known map, as
// COPY does).
MapShape ShapeOfMap(const Recognition& map, std::uint64_t fileSize,
                    const std::string& customHeightText);

// Draws the map's radar picture into a PNG file, which appears only once it is complete. Locks
// the inputs' folders for reading and the picture's for writing before anything is read (IoError
// when another command holds one), removes temporary files a killed run left beside the
// picture, then opens and checks everything before anything is written: one file in two roles,
// radar colours of no length a client's file has. An input that another program changes in
// length while it is drawn ends the command with an IoError naming it, and no picture. Throws
// InputRefused, ConversionError, FileOpenError or IoError.
void RenderPicture(const RenderPictureInput& input, ProgressWindows& windows);

}  // namespace quorvane
