#include <gtest/gtest.h>

#include <algorithm>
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

// One file named twice (a second name, a hard link, the same name) in two roles of a command is
// refused by every command before it shows any progress, naming both roles and the file, and
// nothing changes. Convert used to write over its own source through the link and end with 0.
TEST(CliRoles, OneFileInTwoRolesIsRefusedByEveryCommand) {
  // A second name is a symbolic link where the system makes them, a hard link where it does not.
  enum class Link { SecondName, Hard, None };
  struct Case {
    const char* what;
    std::vector<std::string> args;  // a word that names a file of the folder stands for its path
    const char* file;               // the second name to make...
    const char* of;                 // ...for this file
    Link link;
    // "<name>" stands for the quoted path of the file in the folder.
    std::string message;
    const char* alsoWith = nullptr;  // an option the row runs with a second time
  };
  // A same-file copy, which is allowed, of every kind of file: each row names one file in a role
  // of another kind.
  const auto copy = [](const std::string& role, const std::string& file) {
    std::vector<std::string> args = {
        "copy",         "--src-map",     "map4.mul",     "--dst-map",   "map4.mul",
        "--src-staidx", "staidx4.mul",   "--dst-staidx", "staidx4.mul", "--src-statics",
        "statics4.mul", "--dst-statics", "statics4.mul", "--region",    "0,0,7,7",
        "--to",         "8,8",           "--map",        "--statics"};
    *(std::find(args.begin(), args.end(), role) + 1) = file;
    return args;
  };
  const std::string Once = "; a file can play only one role in a command.";
  // Compaction shows its first step before it looks at the files: its rows run with -q.
  const Case cases[] = {
      {"convert to a container through a link to its source",
       {"convert", "map4.mul", "sym.uop", "--number", "4"},
       "sym.uop",
       "map4.mul",
       Link::SecondName,
       "The source map and the new map name the same file <sym.uop>" + Once},
      {"convert to a MUL file through a link to its container",
       {"convert", "map4LegacyMUL.uop", "sym.mul"},
       "sym.mul",
       "map4LegacyMUL.uop",
       Link::SecondName,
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
       Link::SecondName,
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
       Link::SecondName,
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
       Link::SecondName,
       "map4.mul and staidx4.mul name the same file <staidx4.mul>" + Once},
      {"compact a static index that is its statics",
       {"compact", "--staidx", "staidx4.mul", "--statics", "statics4.mul", "-q"},
       "statics4.mul",
       "staidx4.mul",
       Link::Hard,
       "Cannot compact the statics: the static index and the statics name the same file "
       "<statics4.mul>" +
           Once},
      {"compact a static index given as its statics",
       {"compact", "--staidx", "staidx4.mul", "--statics", "staidx4.mul", "-q"},
       nullptr,
       nullptr,
       Link::None,
       "Cannot compact the statics: the static index and the statics name the same file "
       "<staidx4.mul>" +
           Once},
      {"compact with the map a second name of the static index",
       {"compact", "--staidx", "staidx4.mul", "--statics", "statics4.mul", "--map", "m.mul",
        "--height", "1448", "-q"},
       "m.mul",
       "staidx4.mul",
       Link::SecondName,
       "Cannot compact the statics: the static index and the map name the same file <m.mul>" +
           Once},
      {"create with the statics a second name of the map",
       {"create", "--size", "1448x1448", "--number", "4", "--map", "--statics", "--out", "."},
       "statics4.mul",
       "map4.mul",
       Link::SecondName,
       "map4.mul and statics4.mul name the same file <statics4.mul>" + Once,
       "--direct"},
      {"copy with the destination statics the destination map", copy("--dst-statics", "map4.mul"),
       nullptr, nullptr, Link::None,
       "The destination map and the destination statics name the same file <map4.mul>" + Once,
       "--direct"},
      {"copy with the destination statics a second name of the map",
       copy("--dst-statics", "same.mul"), "same.mul", "map4.mul", Link::SecondName,
       "The destination map and the destination statics name the same file <same.mul>" + Once,
       "--direct"},
      {"copy with the destination index a hard link to the map", copy("--dst-staidx", "hard.mul"),
       "hard.mul", "map4.mul", Link::Hard,
       "The destination map and the destination static index name the same file <hard.mul>" + Once,
       "--direct"},
      {"copy with the source statics a second name of the index", copy("--src-statics", "same.mul"),
       "same.mul", "staidx4.mul", Link::SecondName,
       "The destination static index and the source statics name the same file <same.mul>" + Once,
       "--direct"},
      {"copy with the source index a second name of the map", copy("--src-staidx", "same.mul"),
       "same.mul", "map4.mul", Link::SecondName,
       "The destination map and the source static index name the same file <same.mul>" + Once,
       "--direct"},
  };
  const std::vector<std::byte> map = PatternMap(181, 181, 5);  // Tokuno, 1448x1448
  ContainerSpec layout;
  layout.entries = MapEntriesOf(4, PatternMap(2, 8, 6));
  const std::vector<std::byte> container = BuildContainer(layout).bytes;
  const std::vector<std::byte> index(12 * 181 * 181, std::byte{0xFF});
  const std::vector<std::byte> empty;

  for (const Case& c : cases) {
    for (int run = 0; run < (c.alsoWith != nullptr ? 2 : 1); ++run) {
      std::vector<std::string> words = c.args;
      if (run == 1) words.push_back(c.alsoWith);
      SCOPED_TRACE(std::string(c.what) + (run == 1 ? std::string(" ") + c.alsoWith : ""));
      TempDir dir;
      // The second name stands where the file of that name would be.
      for (const auto& [name, bytes] : {std::pair{"map4.mul", &map},
                                        {"map4LegacyMUL.uop", &container},
                                        {"staidx4.mul", &index},
                                        {"statics4.mul", &empty}}) {
        if (c.file == nullptr || std::string(name) != c.file) WriteBytes(dir.File(name), *bytes);
      }
      if (c.link == Link::SecondName) {
        MakeSecondName(dir.File(c.of), dir.File(c.file));
      } else if (c.link == Link::Hard) {
        std::filesystem::create_hard_link(dir.File(c.of), dir.File(c.file));
      }
      const auto before = Snapshot(dir);

      std::vector<std::string> args;
      for (const std::string& arg : words) {
        const bool isFile = arg.ends_with(".png") || arg.ends_with(".mul") || arg.ends_with(".uop");
        args.push_back(arg == "." ? dir.Path().string() : isFile ? dir.File(arg) : arg);
      }
      std::string message = c.message;
      if (const auto open = message.find('<'); open != std::string::npos) {
        const auto close = message.find('>', open);
        message.replace(open, close - open + 1,
                        Quoted(dir.File(message.substr(open + 1, close - open - 1))));
      }

      // Without --quiet: a progress line would show that the work had begun.
      CliResult r = RunCli(args);
      EXPECT_EQ(r.exitCode, 1) << r.err;
#ifdef _WIN32
      // A path the command put together joins with the system's separator, one given whole
      // keeps the test's.
      std::replace(message.begin(), message.end(), '/', '\\');
      std::replace(r.err.begin(), r.err.end(), '/', '\\');
#endif
      EXPECT_EQ(r.err, message + "\n");
      EXPECT_TRUE(Snapshot(dir) == before) << "a file changed";
    }
  }
}

}  // namespace
}  // namespace quorvane::test
