/*
 * Adds the create subcommand, which makes an empty map file, empty statics files or both in a
 * folder, for one of the sizes and numbers listed by EmptyMapItems. The size and number must match
 * a listed item exactly. That item's index goes into an EmptyMapRequest with the tile and altitude
 * texts, which CheckEmptyMapCell examines before CreateEmptyFiles writes anything.
 */
#include <iostream>
#include <memory>
#include <string>

#include "cli/arguments.hpp"
#include "cli/commands.hpp"
#include "cli/terminalprogress.hpp"
#include "core/backups.hpp"
#include "core/errors.hpp"
#include "tools/emptymap.hpp"

namespace quorvane::cli {
namespace {

// One line per known item, in the flag form the user would type; both the help footer and the
// refusal in FindItem use it.
std::string ItemList() {
  std::string list;
  for (const auto& item : EmptyMapItems()) {
    list += "\n  --size " + std::string(item.sizeText) + " --number " +
            std::to_string(item.number) + "   " + std::string(item.text);
  }
  return list;
}

// A linear search that needs the size text and the number both to match exactly, so 7168X4096 with
// a capital X finds nothing; the index found is what the request carries.
int FindItem(const std::string& size, int number) {
  const auto& items = EmptyMapItems();
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (items[i].sizeText == size && items[i].number == number) return static_cast<int>(i);
  }
  throw InputRefused("There is no map " + size + " with number " + std::to_string(number) +
                     ". Choose one of:" + ItemList());
}

}  // namespace

void AddCreateCommand(CLI::App& app, int& exitCode) {
  struct Options {
    std::string size;
    int number = 0;
    std::string tile = "0";
    std::string z = "0";
    bool map = false;
    bool statics = false;
    std::string out;
    bool direct = false;
    bool uop = false;
    bool backup = false;
    bool quiet = false;
  };
  auto options = std::make_shared<Options>();
  auto* cmd = app.add_subcommand("create", "Create an empty map file and/or empty statics files");
  cmd->add_option("--size", options->size, "Map size WxH, one of the known items")->required();
  cmd->add_option("--number", options->number, "Facet number n of map<n>.mul")->required();
  cmd->add_option("--tile", options->tile, "Tile ID of every cell, 0 to 16382 (default 0)");
  cmd->add_option("--z", options->z, "Altitude of every cell, -128 to 127 (default 0)");
  cmd->add_flag("--map", options->map, "Create the map file");
  cmd->add_flag("--statics", options->statics, "Create staidx<n>.mul and statics<n>.mul");
  cmd->add_option("--out", options->out, "Folder to create the files in")->required();
  cmd->add_flag("--direct", options->direct,
                "Write directly into the files instead of building them in memory");
  cmd->add_flag("--uop", options->uop,
                "Write the map as map<n>LegacyMUL.uop instead of map<n>.mul (statics stay MUL)");
  cmd->add_flag("-q,--quiet", options->quiet, "Show no progress");
  AddBackupFlag(*cmd, options->backup);
  cmd->footer("Sizes and numbers:" + ItemList());
  cmd->callback([options, &exitCode] {
    // Answered at once with the usage code, without RunGuarded, since nothing was asked for.
    if (!options->map && !options->statics) {
      std::cerr << "Nothing to create: give --map, --statics or both.\n";
      exitCode = ExitCode::Usage;
      return;
    }
    // The altitude first, as the window checks them.
    CheckOptionNumber(options->z, "--z");
    CheckOptionNumber(options->tile, "--tile");
    exitCode = RunGuarded([&] {
      EmptyMapRequest request;
      // FindItem runs inside RunGuarded, so an unknown size and number pair ends as a refusal that
      // lists every choice.
      request.item = FindItem(options->size, options->number);
      request.altitudeText = options->z;
      request.tileText = options->tile;
      request.folder = options->out;
      // Without --direct the files are built whole in memory first.
      request.wholeFile = !options->direct;
      request.uop = options->uop;
      // Both fields are checked before anything is written, even when only statics are asked
      // for: a typing error should not leave half of what was asked for behind.
      CheckEmptyMapCell(request);
      TerminalProgress windows(options->quiet);
      Backups backups;
      // Both flags go in together, so one call creates only what was asked for.
      CreateEmptyFiles(request, {options->map, options->statics}, windows,
                       options->backup ? &backups : nullptr);
    });
  });
}

}  // namespace quorvane::cli
