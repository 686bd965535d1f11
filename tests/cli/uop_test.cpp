#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "cli/runcli.hpp"
#include "core/fileio.hpp"
#include "core/mapfile.hpp"
#include "support/fixtures.hpp"
#include "support/uopfixtures.hpp"
#include "tools/reference.hpp"

namespace quorvane::test {
namespace {

using Bytes = std::vector<std::byte>;

// A container of map n whose image is `mulBytes` long; its data stays a hole in the file.
void MakeContainer(const std::string& path, int facet, std::uint64_t mulBytes) {
  DirectFile file = DirectFile::Create(path, "Create");
  DirectMapFile::CreateIn(file, MapFileKind::Uop, facet, mulBytes).Close();
  file.Close();
}

TEST(CliUop, InfoKnowsContainersAndTerMur) {
  TempDir dir;
  MakeContainer(dir.File("map0LegacyMUL.uop"), 0, 89'915'392);
  MakeContainer(dir.File("map5LegacyMUL.uop"), 5, 16'056'320);
  MakeSparseFile(dir.File("map5.mul"), 16'056'320);

  auto r = RunCli(
      {"info", dir.File("map0LegacyMUL.uop"), dir.File("map5.mul"), dir.File("map5LegacyMUL.uop")});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, dir.File("map0LegacyMUL.uop") + ": Mondains Legacy (UOP), 7168x4096\n" +
                       dir.File("map5.mul") + ": Ter Mur, 1280x4096\n" +
                       dir.File("map5LegacyMUL.uop") + ": Ter Mur (UOP), 1280x4096\n");
  EXPECT_EQ(r.err, "");

  r = RunCli({"info", "--enlarge-table", dir.File("map5.mul"), dir.File("map5LegacyMUL.uop")});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, dir.File("map5.mul") + ": Ter Mur, 1280x4096\n" + dir.File("map5LegacyMUL.uop") +
                       ": Ter Mur (UOP), 1280x4096\n");
}

TEST(CliUop, InfoTellsWhatIsWrongWithADamagedContainer) {
  TempDir dir;
  WriteBytes(dir.File("map2LegacyMUL.uop"), RandomBytes(5000, 1));
  MakeSparseFile(dir.File("map4.mul"), 6'421'156);
  const auto r = RunCli({"info", dir.File("map2LegacyMUL.uop"), dir.File("map4.mul")});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.out, dir.File("map2LegacyMUL.uop") + ": Unknown (Custom), ???\n" +
                       dir.File("map4.mul") + ": Tokuno, 1448x1448\n");
  EXPECT_EQ(r.err, "\"" + dir.File("map2LegacyMUL.uop") +
                       "\" is not a usable UOP map container: it does not start with \"MYP\".\n");
}

TEST(CliUop, ConvertBothWays) {
  TempDir dir;
  const Bytes mul = RandomBytes(2 * MapEntryBytes + 196, 2);
  WriteBytes(dir.File("map3.mul"), mul);

  auto r = RunCli({"convert", dir.File("map3.mul"), dir.File("map3LegacyMUL.uop"), "--quiet"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out + r.err, "");
  EXPECT_EQ(MulOf(ReadContainerStrictly(ReadBytes(dir.File("map3LegacyMUL.uop"))), 3), mul);

  r = RunCli({"convert", dir.File("map3LegacyMUL.uop"), dir.File("back.mul"), "-q"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(ReadBytes(dir.File("back.mul")), mul);

  r = RunCli({"convert", dir.File("map3.mul"), dir.File("other.uop"), "--number", "1", "-q"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(MulOf(ReadContainerStrictly(ReadBytes(dir.File("other.uop"))), 1), mul);
}

TEST(CliUop, ConvertExitCodes) {
  TempDir dir;
  WriteBytes(dir.File("map3.mul"), RandomBytes(1000, 3));
  struct Case {
    std::vector<std::string> args;
    int exitCode;
    std::string err;  // the start of what stderr shows
  };
  const Case cases[] = {
      {{"convert", dir.File("map3.mul"), dir.File("new.uop")},
       1,
       "The map number of the new UOP file is not known!"},
      {{"convert", dir.File("map3.mul"), dir.File("new.uop"), "--number", "12"},
       1,
       "The map number must be between 0 and 9!"},
      {{"convert", dir.File("missing.mul"), dir.File("map3LegacyMUL.uop")},
       3,
       "Cannot open file \"" + dir.File("missing.mul") + "\""},
      {{"convert", dir.File("map3.mul")}, 2, ""},
      {{"convert", dir.File("map3.mul"), dir.File("new.uop"), "--number", "three"}, 2, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.back());
    const auto r = RunCli(c.args);
    EXPECT_EQ(r.exitCode, c.exitCode) << r.err;
    EXPECT_EQ(r.err.rfind(c.err, 0), 0u) << r.err;
  }
  EXPECT_EQ(FolderEntries(dir.Path().string()), std::vector<std::string>{"map3.mul"});
}

}  // namespace
}  // namespace quorvane::test
