// Every save that runs out of room on the disk, whichever command or window makes it: the files
// that stood there keep every byte, an older backup stays, no temporary file is left beside them,
// and the error names the user's file and the system's reason, never the temporary name.

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <system_error>
#include <vector>

#include "cli/runcli.hpp"
#include "copy/copycommand.hpp"
#include "core/errorreport.hpp"
#include "core/errors.hpp"
#include "core/fileio.hpp"
#include "core/geometry.hpp"
#include "core/progress.hpp"
#include "render/pngwriter.hpp"
#include "support/copyfolder.hpp"
#include "support/fileguards.hpp"
#include "support/fixtures.hpp"
#include "support/uopfixtures.hpp"
#include "tools/reference.hpp"

namespace quorvane::test {
namespace {

// How a save ended: the exit code the command line gives it, the text the user reads, and,
// where the engine was called, the kind of its error.
struct Outcome {
  int exitCode = ExitCode::Done;
  std::string text;
  std::optional<ErrorKind> kind;
};

Outcome Engine(const std::function<void()>& save) {
  const std::optional<ErrorReport> report = Attempt(save);
  if (!report) return {ExitCode::Done, "the save did not fail", std::nullopt};
  return {report->exitCode, report->text, report->kind};
}

// The command line with the folder's path in front of every word that starts with "@".
Outcome Cli(const TempDir& dir, std::vector<std::string> args) {
  for (std::string& arg : args) {
    if (arg.starts_with('@')) arg = dir.File(arg.substr(1));
  }
  const CliResult r = RunCli(args);
  return {r.exitCode, r.err, std::nullopt};
}

// The bytes of every file of the folder.
std::vector<std::vector<std::byte>> Contents(const TempDir& dir) {
  std::vector<std::vector<std::byte>> files;
  for (const std::string& name : Names(dir)) files.push_back(ReadBytes(dir.File(name)));
  return files;
}

// Pixels that do not compress, so that a picture is as large as its pixels.
std::vector<std::uint8_t> Noise(std::size_t bytes) {
  std::vector<std::uint8_t> pixels(bytes);
  std::mt19937 random(5);
  for (auto& p : pixels) p = static_cast<std::uint8_t>(random() & 0xFFu);
  return pixels;
}

void SavePicture(const TempDir& dir, int side) {
  SavePng(dir.File("p.png"), side, side, PixelFormat::Rgb,
          Noise(static_cast<std::size_t>(side * side) * 3));
}

// The three files of the Tokuno item, each with an older backup beside it.
void OldTokunoFilesWithBackups(const TempDir& dir) {
  MakeOldTokunoFiles(dir.Path().string(), InTheWay::Nothing);
  for (const char* name : {"map4.mul", "staidx4.mul", "statics4.mul"}) {
    WriteBytes(dir.File(name) + ".bak", RandomBytes(5, 77));
  }
}

Outcome Copy(const CopyFolder& folder, bool map, bool wholeFile) {
  return Engine([&] {
    SilentProgress silent;
    RunCopy(folder.RequestFor(map, true, wholeFile), silent);
  });
}

TEST(FailedSave, LeavesTheOldFilesAndNoTemporaryOne) {
  if (!FileSizeLimit::Available()) GTEST_SKIP() << "no file size limit here";
  struct Case {
    const char* what;
    std::uint64_t limit;  // the size a file may grow to while the save runs
    // Writes the files that stand in the folder before the save.
    std::function<void(CopyFolder&)> prepare;
    std::function<Outcome(const CopyFolder&)> save;
    const char* named;  // the file whose write failed, named in the error
    // A file that direct mode appends to in place: its old bytes stay as its beginning.
    const char* appended;
  };
  const std::vector<std::byte> map4 = PatternMap(181, 181, 3);  // Tokuno, 1448x1448
  const Case cases[] = {
      {"a file saved whole", 1000,
       [](CopyFolder& f) { WriteBytes(f.dir.File("map0.mul"), RandomBytes(300, 3)); },
       [](const CopyFolder& f) {
         return Engine([&] { SaveWholeFile(f.dir.File("map0.mul"), RandomBytes(4000, 9)); });
       },
       "map0.mul", nullptr},
      // The large picture fails while it is still being compressed, the small one when the
      // last buffered bytes go out.
      {"a picture that fails while it is compressed", 100,
       [](CopyFolder& f) {
         WriteBytes(f.dir.File("p.png"), {std::byte{1}, std::byte{2}});
       },
       [](const CopyFolder& f) { return Engine([&] { SavePicture(f.dir, 800); }); }, "p.png",
       nullptr},
      {"a picture whose last bytes fail", 100,
       [](CopyFolder& f) {
         WriteBytes(f.dir.File("p.png"), {std::byte{1}, std::byte{2}});
       },
       [](const CopyFolder& f) { return Engine([&] { SavePicture(f.dir, 20); }); }, "p.png",
       nullptr},
      {"create in memory", 3'000'000,
       [](CopyFolder& f) { MakeOldTokunoFiles(f.dir.Path().string(), InTheWay::Nothing); },
       [](const CopyFolder& f) {
         return Cli(f.dir, {"create", "--size", "1448x1448", "--number", "4", "--map", "--statics",
                            "-q", "--out", f.dir.Path().string()});
       },
       "map4.mul", nullptr},
      {"create direct", 3'000'000,
       [](CopyFolder& f) { MakeOldTokunoFiles(f.dir.Path().string(), InTheWay::Nothing); },
       [](const CopyFolder& f) {
         return Cli(f.dir, {"create", "--size", "1448x1448", "--number", "4", "--map", "--statics",
                            "-q", "--direct", "--out", f.dir.Path().string()});
       },
       "map4.mul", nullptr},
      {"create the statics alone", 100'000, [](CopyFolder& f) { OldTokunoFilesWithBackups(f.dir); },
       [](const CopyFolder& f) {
         return Cli(f.dir, {"create", "--size", "1448x1448", "--number", "4", "--statics", "-q",
                            "--backup", "--out", f.dir.Path().string()});
       },
       "staidx4.mul", nullptr},
      // The copy's outputs in the order it writes them: each limit lets those before it through
      // whole and stops the next.
      {"a copy in memory whose map does not fit", 4000,
       [](CopyFolder& f) { f.WriteGrowingOutputs(); },
       [](const CopyFolder& f) { return Copy(f, true, true); }, "dest.mul", nullptr},
      {"a copy in memory whose statics do not fit", 12000,
       [](CopyFolder& f) { f.WriteGrowingOutputs(); },
       [](const CopyFolder& f) { return Copy(f, true, true); }, "statics-dst.mul", nullptr},
      {"a copy in memory whose index does not fit", 30000,
       [](CopyFolder& f) { f.WriteGrowingOutputs(); },
       [](const CopyFolder& f) { return Copy(f, true, true); }, "staidx-dst.mul", nullptr},
      // Direct mode appends the blocks to the statics in place; the index, put in place only
      // at the end, keeps every old entry pointing where it pointed.
      {"a direct statics copy whose index does not fit", 30000,
       [](CopyFolder& f) { f.WriteGrowingOutputs(); },
       [](const CopyFolder& f) { return Copy(f, false, false); }, "staidx-dst.mul",
       "statics-dst.mul"},
      {"enlarge", 3'000'000,
       [&map4](CopyFolder& f) {
         WriteBytes(f.dir.File("map4.mul"), map4);
         WriteBytes(f.dir.File("map0.mul"), RandomBytes(100, 1));
         WriteBytes(f.dir.File("map0.mul.bak"), RandomBytes(5, 77));
       },
       [](const CopyFolder& f) {
         return Cli(f.dir, {"enlarge", "@map4.mul", "@map0.mul", "-q", "--backup"});
       },
       "map0.mul", nullptr},
      {"convert to a container", 3'000'000,
       [&map4](CopyFolder& f) {
         WriteBytes(f.dir.File("map4.mul"), map4);
         WriteBytes(f.dir.File("map4LegacyMUL.uop"), RandomBytes(100, 1));
         WriteBytes(f.dir.File("map4LegacyMUL.uop.bak"), RandomBytes(5, 77));
       },
       [](const CopyFolder& f) {
         return Cli(f.dir, {"convert", "@map4.mul", "@map4LegacyMUL.uop", "-q", "--backup"});
       },
       "map4LegacyMUL.uop", nullptr},
  };
  const std::string fileTooLarge = std::system_category().message(EFBIG);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CopyFolder folder;
    const TempDir& dir = folder.dir;
    c.prepare(folder);
    const std::vector<std::string> namesBefore = Names(dir);
    const auto before = Contents(dir);
    Outcome outcome;
    {
      const FileSizeLimit limit(c.limit);
      if (!limit.Ok()) GTEST_SKIP() << "no file size limit here";
      outcome = c.save(folder);
    }
    EXPECT_EQ(outcome.exitCode, ExitCode::FileError) << outcome.text;
    if (outcome.kind) {
      EXPECT_EQ(*outcome.kind, ErrorKind::Io) << outcome.text;
    }
    EXPECT_NE(outcome.text.find(Quoted(dir.File(c.named))), std::string::npos) << outcome.text;
    EXPECT_NE(outcome.text.find(fileTooLarge), std::string::npos) << outcome.text;
    // The temporary files are ".NAME.NNNNNN.tmp".
    EXPECT_EQ(outcome.text.find(".tmp"), std::string::npos) << outcome.text;
    EXPECT_EQ(outcome.text.find("." + std::string(c.named) + "."), std::string::npos)
        << outcome.text;

    ASSERT_EQ(Names(dir), namesBefore);
    auto after = Contents(dir);
    for (std::size_t i = 0; i < namesBefore.size(); ++i) {
      if (c.appended != nullptr && namesBefore[i] == c.appended) {
        ASSERT_GE(after[i].size(), before[i].size());
        after[i].resize(before[i].size());
      }
      EXPECT_TRUE(after[i] == before[i]) << namesBefore[i] << " changed";
    }
  }
}

}  // namespace
}  // namespace quorvane::test
