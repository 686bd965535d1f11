/*
 * Registers the export-terrain and import-terrain subcommands. Each stores its options in a shared
 * struct that holds the request passed on. Each callback refuses, as usage errors, a missing
 * picture, a badly formed coordinate list or a non-numeric height. It then runs ExportTerrain or
 * ImportTerrain under RunGuarded with a TerminalProgress. Import also prints a one-line outcome
 * unless quiet.
 */
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "cli/arguments.hpp"
#include "cli/commands.hpp"
#include "cli/terminalprogress.hpp"
#include "core/backups.hpp"
#include "tools/terrainpictures.hpp"

namespace quorvane::cli {
namespace {

// "A,B,C" split at its commas; a wrong count is a usage error naming the option.
std::vector<std::string> NumbersOf(const std::string& text, const std::string& option,
                                   const std::vector<const char*>& fields) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  // There is always at least one part. "8,16" gives "8" and "16", an empty text gives one empty
  // part, and a trailing comma gives an empty last part.
  for (;;) {
    const auto comma = text.find(',', start);
    parts.push_back(text.substr(start, comma - start));
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  // A wrong count is reported with the expected form, built from the field names: {"X", "Y"} gives
  // "expected X,Y".
  if (parts.size() != fields.size()) {
    std::string form;
    for (const char* field : fields) form += (form.empty() ? "" : ",") + std::string(field);
    throw CLI::ValidationError(option + ": expected " + form);
  }
  // Each part is also checked as a number, under its own field name.
  for (std::size_t i = 0; i < parts.size(); ++i) CheckOptionNumber(parts[i], option, fields[i]);
  return parts;
}

void RequirePicture(const std::string& altitude, const std::string& tiles) {
  // At least one picture must be named; giving both is allowed.
  if (altitude.empty() && tiles.empty()) {
    throw CLI::ValidationError("give --altitude, --tiles or both");
  }
}

}  // namespace

void AddTerrainCommands(CLI::App& app, int& exitCode) {
  struct ExportOptions {
    ExportTerrainRequest request;
    std::string region;
    bool quiet = false;
  };
  auto e = std::make_shared<ExportOptions>();
  auto* exp = app.add_subcommand("export-terrain",
                                 "Write a region's altitudes and tiles as PNG pictures to paint");
  exp->add_option("MAP", e->request.mapPath, "Map file")->required();
  exp->add_option("--region", e->region, "Cells to export, both corners included")->required();
  exp->add_option("--altitude", e->request.altitudePath,
                  "Altitude picture to write: 8-bit grey, z + 128");
  exp->add_option("--tiles", e->request.tilesPath, "Tiles picture to write: 16-bit grey, tile id");
  AddHeightOption(*exp, e->request.heightText);
  exp->add_flag("-q,--quiet", e->quiet, "Show no progress");
  exp->callback([e, &exitCode] {
    RequirePicture(e->request.altitudePath, e->request.tilesPath);
    // --region is required, so it is always split and checked.
    const auto r = NumbersOf(e->region, "--region", {"X1", "Y1", "X2", "Y2"});
    // An empty height skips the number check and is passed on as it stands.
    if (!e->request.heightText.empty()) CheckOptionNumber(e->request.heightText, "--height");
    // The coordinates stay texts in the request, in the order X1, Y1, X2, Y2.
    e->request.x1 = r[0];
    e->request.y1 = r[1];
    e->request.x2 = r[2];
    e->request.y2 = r[3];
    exitCode = RunGuarded([&] {
      TerminalProgress progress(e->quiet);
      ExportTerrain(e->request, progress);
    });
  });

  struct ImportOptions {
    ImportTerrainRequest request;
    std::string to;
    std::string staticsZ = "follow";
    bool direct = false;
    bool backup = false;
    bool quiet = false;
  };
  auto i = std::make_shared<ImportOptions>();
  auto* imp = app.add_subcommand("import-terrain",
                                 "Put painted altitude and tiles pictures back into a map");
  imp->add_option("MAP", i->request.mapPath, "Map file")->required();
  imp->add_option("--altitude", i->request.altitudePath,
                  "Altitude picture: grey (8 or 16 bits, with or without alpha) or grey RGB(A)");
  imp->add_option("--tiles", i->request.tilesPath,
                  "Tiles picture: 16-bit grey, with or without alpha");
  imp->add_option("--to", i->to,
                  "Cell of the picture's top left pixel (default: the picture's Region)");
  auto* staidx = imp->add_option("--staidx", i->request.staidxPath,
                                 "Static index file, for the statics to follow the land");
  auto* statics = imp->add_option("--statics", i->request.staticsPath,
                                  "Statics file, for the statics to follow the land");
  staidx->needs(statics);
  statics->needs(staidx);
  imp->add_option("--statics-z", i->staticsZ,
                  "follow: statics on a changed cell move with its altitude; keep: they stay")
      ->capture_default_str()
      ->check(CLI::IsMember({"follow", "keep"}))
      ->needs(staidx);
  AddHeightOption(*imp, i->request.heightText);
  imp->add_flag("--direct", i->direct, "Work in the files themselves instead of in memory");
  AddBackupFlag(*imp, i->backup);
  imp->add_flag("-q,--quiet", i->quiet, "Show no progress and no outcome");
  imp->callback([i, &exitCode] {
    RequirePicture(i->request.altitudePath, i->request.tilesPath);
    // Without --to, toX and toY keep the request's own values.
    if (!i->to.empty()) {
      const auto to = NumbersOf(i->to, "--to", {"X", "Y"});
      i->request.toX = to[0];
      i->request.toY = to[1];
    }
    if (!i->request.heightText.empty()) CheckOptionNumber(i->request.heightText, "--height");
    // Without --direct the whole file is handled, so the two settings are each other's opposite.
    i->request.wholeFile = !i->direct;
    // IsMember allowed only "follow" and "keep", so anything other than "keep" is "follow".
    i->request.staticsAltitude =
        i->staticsZ == "keep" ? StaticsAltitude::Keep : StaticsAltitude::Follow;
    exitCode = RunGuarded([&] {
      TerminalProgress progress(i->quiet);
      // The Backups object lives for the run. ImportTerrain receives its address only with the
      // backup flag and a null pointer otherwise.
      Backups backups;
      const ImportTerrainResult result =
          ImportTerrain(i->request, progress, i->backup ? &backups : nullptr);
      // Quiet suppresses the outcome line as well as the progress.
      if (i->quiet) return;
      std::cout << "Terrain imported at " << result.x << ',' << result.y << " (" << result.width
                << 'x' << result.height << " cells): " << result.changedCells << " cells changed";
      // The moved statics are reported only when statics files were given.
      if (!i->request.staidxPath.empty()) {
        std::cout << ", " << result.movedStatics << " statics moved";
      }
      std::cout << ".\n";
    });
  });
}

}  // namespace quorvane::cli
