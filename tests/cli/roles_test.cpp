#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "cli/runcli.hpp"
#include "core/errors.hpp"
#include "support/fixtures.hpp"
#include "support/uopfixtures.hpp"
#include "tools/reference.hpp"

namespace quorvane::test {
namespace {

#ifndef _WIN32  // symbolic links are POSIX things

// Every file of a folder with its bytes, symbolic links as what they point at.
std::map<std::string, std::string> Snapshot(const TempDir& dir) {
  std::map<std::string, std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(dir.Path())) {
    const std::string name = entry.path().filename().string();
    if (entry.is_symlink()) {
      files[name] = "-> " + std::filesystem::read_symlink(entry.path()).string();
    } else {
      const std::vector<std::byte> bytes = ReadBytes(entry.path().string());
      files[name] = std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    }
  }
  return files;
}

// One file named twice (a symbolic link, a hard link) in two roles of a command is refused by
// every command, naming both roles and the file, and nothing changes. Convert used to write
// over its own source through the link and end with 0.
TEST(CliRoles, OneFileInTwoRolesIsRefusedByEveryCommand) {
  enum class Link { Symbolic, Hard };
  struct Case {
    const char* what;
    std::vector<std::string> args;  // a word that names a file of the folder stands for its path
    const char* file;               // the second name to make...
    const char* of;                 // ...for this file
    Link link;
    std::string message;  // "<name>" stands for the quoted path of the file in the folder
  };
  const std::string Once = "; a file can play only one role in a command.";
  const Case cases[] = {
      {"convert to a container through a link to its source",
       {"convert", "map4.mul", "sym.uop", "--number", "4"},
       "sym.uop",
       "map4.mul",
       Link::Symbolic,
       "The source map and the new map name the same file <sym.uop>" + Once},
      {"convert to a MUL file through a link to its container",
       {"convert", "map4LegacyMUL.uop", "sym.mul"},
       "sym.mul",
       "map4LegacyMUL.uop",
       Link::Symbolic,
       "The source map and the new map name the same file <sym.mul>" + Once},
      {"convert to a hard link of its source",
       {"convert", "map4.mul", "map4LegacyMUL.uop"},
       "map4LegacyMUL.uop",
       "map4.mul",
       Link::Hard,
       "The source map and the new map name the same file <map4LegacyMUL.uop>" + Once},
      {"render the picture over its map through a link",
       {"render", "map4.mul", "--out", "pic.png"},
       "pic.png",
       "map4.mul",
       Link::Symbolic,
       "The map and the picture name the same file <pic.png>" + Once},
      {"render with the static index as the statics",
       {"render", "map4.mul", "--out", "new.png", "--staidx", "staidx4.mul", "--statics",
        "same.mul"},
       "same.mul",
       "staidx4.mul",
       Link::Hard,
       "The static index and the statics name the same file <same.mul>" + Once},
      {"render with the map as its radar colours",
       {"render", "map4.mul", "--out", "new.png", "--radarcol", "colours.mul"},
       "colours.mul",
       "map4.mul",
       Link::Symbolic,
       "The map and the radar colours name the same file <colours.mul>" + Once},
      {"enlarge directly into a hard link of the source",
       {"enlarge", "map4.mul", "big.mul", "--direct"},
       "big.mul",
       "map4.mul",
       Link::Hard,
       "The new map cannot replace its own source with --direct! Choose another file, or leave "
       "out --direct to build the new map in memory."},
      {"create with the static index a link to the map",
       {"create", "--size", "1448x1448", "--number", "4", "--map", "--statics", "--out", "."},
       "staidx4.mul",
       "map4.mul",
       Link::Symbolic,
       "map4.mul and staidx4.mul name the same file <staidx4.mul>" + Once},
      {"compact a static index that is its statics",
       {"compact", "--staidx", "staidx4.mul", "--statics", "statics4.mul"},
       "statics4.mul",
       "staidx4.mul",
       Link::Hard,
       "Cannot compact the statics: the static index and the statics name the same file "
       "<statics4.mul>" +
           Once},
  };
  const std::vector<std::byte> map = PatternMap(181, 181, 5);  // Tokuno, 1448x1448
  ContainerSpec layout;
  layout.entries = MapEntriesOf(4, PatternMap(2, 8, 6));
  const std::vector<std::byte> container = BuildContainer(layout).bytes;
  const std::vector<std::byte> index(12 * 181 * 181, std::byte{0xFF});
  const std::vector<std::byte> empty;

  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    // The second name stands where the file of that name would be.
    for (const auto& [name, bytes] : {std::pair{"map4.mul", &map},
                                      {"map4LegacyMUL.uop", &container},
                                      {"staidx4.mul", &index},
                                      {"statics4.mul", &empty}}) {
      if (std::string(name) != c.file) WriteBytes(dir.File(name), *bytes);
    }
    if (c.link == Link::Symbolic) {
      std::filesystem::create_symlink(c.of, dir.File(c.file));
    } else {
      std::filesystem::create_hard_link(dir.File(c.of), dir.File(c.file));
    }
    const auto before = Snapshot(dir);

    std::vector<std::string> args;
    for (const std::string& arg : c.args) {
      const bool isFile = arg.ends_with(".png") || arg.ends_with(".mul") || arg.ends_with(".uop");
      args.push_back(arg == "." ? dir.Path().string() : isFile ? dir.File(arg) : arg);
    }
    args.push_back("-q");
    std::string message = c.message;
    if (const auto open = message.find('<'); open != std::string::npos) {
      const auto close = message.find('>', open);
      message.replace(open, close - open + 1,
                      Quoted(dir.File(message.substr(open + 1, close - open - 1))));
    }

    const CliResult r = RunCli(args);
    EXPECT_EQ(r.exitCode, 1) << r.err;
    EXPECT_EQ(r.err, message + "\n");
    EXPECT_TRUE(Snapshot(dir) == before) << "a file changed";
  }
}

#endif

}  // namespace
}  // namespace quorvane::test
