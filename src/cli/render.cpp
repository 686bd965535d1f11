/*
 * Registers the "render" subcommand. Its options fill a shared Options object. The callback
 * refuses bad numbers as usage errors and splits --region into four texts. It then hands
 * everything to RenderPicture inside RunGuarded, whose result becomes the exit code. Paths are
 * only passed on here; no file is opened in this file.
 */
#include <algorithm>
#include <array>
#include <memory>
#include <optional>
#include <string>

#include "cli/arguments.hpp"
#include "cli/commands.hpp"
#include "cli/terminalprogress.hpp"
#include "render/radarcommand.hpp"

namespace quorvane::cli {

void AddRenderCommand(CLI::App& app, int& exitCode) {
  struct Options {
    std::string map, out, staidx, statics, radarcol, region;
    std::string height = "0";
    std::string scale = "1";
    bool quiet = false;
  };
  // A shared_ptr keeps the parsed values alive for the callback, which runs after this function
  // has returned.
  auto o = std::make_shared<Options>();
  auto* cmd = app.add_subcommand("render", "Draw the radar picture of a map (or a region) as PNG");
  cmd->add_option("MAP", o->map, "Map file")->required();
  cmd->add_option("--out", o->out, "PNG file to write; an existing file is replaced")->required();
  auto* staidx = cmd->add_option("--staidx", o->staidx, "Static index file, to draw statics");
  auto* statics = cmd->add_option("--statics", o->statics, "Statics file, to draw statics");
  // The dependency runs both ways, so the parser refuses --staidx without --statics and --statics
  // without --staidx.
  staidx->needs(statics);
  statics->needs(staidx);
  cmd->add_option("--radarcol", o->radarcol,
                  "Radar colours (default: radarcol.mul beside the map, else grey by altitude)");
  // Taken as text and matched whole: read as a number, an empty value became a scale of 0 that
  // only the drawing refused, as a failure instead of a usage error.
  cmd->add_option("--scale", o->scale, "One pixel for every K x K cells")
      ->capture_default_str()
      ->check(CLI::IsMember({"1", "2", "4", "8", "16"}));
  cmd->add_option("--region", o->region, "Cells to draw, both corners included (default: all)")
      ->check(CLI::Validator(
          [](std::string& text) -> std::string {
            // Only the comma count is judged here. "a,b,c,d" passes this check and is refused as a
            // number in the callback.
            return std::count(text.begin(), text.end(), ',') == 3 ? std::string()
                                                                  : "expected X1,Y1,X2,Y2";
          },
          "X1,Y1,X2,Y2"));
  cmd->add_option("--height", o->height, "Height in cells of a map that is not recognised")
      ->capture_default_str();
  cmd->add_flag("-q,--quiet", o->quiet, "Show no progress");

  cmd->callback([o, &exitCode] {
    // Numbers are usage errors before anything is opened, as in every command.
    CheckOptionNumber(o->height, "--height");
    std::optional<std::array<std::string, 4>> region;
    if (!o->region.empty()) {
      std::array<std::string, 4> parts;
      std::size_t start = 0;
      // The validator left exactly three commas. The fourth find therefore returns npos, and
      // substr takes the rest of the text: "0,0,63,63" gives "0", "0", "63" and "63".
      for (std::size_t i = 0; i < parts.size(); ++i) {
        const auto comma = o->region.find(',', start);
        parts[i] = o->region.substr(start, comma - start);
        start = comma + 1;
        // Each part is checked under its own field name, so a usage error points at X1, Y1, X2 or
        // Y2.
        CheckOptionNumber(parts[i], "--region", std::array{"X1", "Y1", "X2", "Y2"}[i]);
      }
      region = parts;
    }
    exitCode = RunGuarded([&] {
      RenderPictureInput input;
      input.mapPath = o->map;
      input.outPath = o->out;
      input.staticIndexPath = o->staidx;
      input.staticsPath = o->statics;
      input.radarColoursPath = o->radarcol;
      input.customHeightText = o->height;
      // stoi cannot fail here, because IsMember kept the scale to one of five digit strings.
      input.scale = std::stoi(o->scale);
      // Without --region, regionTexts keeps the input's default.
      if (region) input.regionTexts = *region;
      TerminalProgress progress(o->quiet);
      RenderPicture(input, progress);
    });
  });
}

}  // namespace quorvane::cli
