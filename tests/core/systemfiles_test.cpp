// What the file layer asks of the operating system, checked the same way on every system the
// engine is built for (these tests also run as a Windows program).

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/errors.hpp"
#include "core/fileio.hpp"
#include "core/recognition.hpp"
#include "support/fixtures.hpp"
#include "support/uopfixtures.hpp"

namespace quorvane {
namespace {

constexpr auto Bytes = test::RandomBytes;  // n bytes, the same for the same seed

// The names as the folder lists them, in UTF-8 whatever the system's own encoding.
std::vector<std::string> NamesIn(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    const std::u8string name = entry.path().filename().u8string();
    names.emplace_back(name.begin(), name.end());
  }
  return names;
}

TEST(SystemFiles, Utf8PathsReachTheDiskAsWritten) {
  // Czech, Japanese and a blank: a path passed through a local code page would change them.
  struct Case {
    std::string name;
    std::string pattern;  // "*" only: "?" is one byte to POSIX glob in the C locale
  };
  const std::vector<Case> cases = {
      {"mapa-\xC5\xBElu\xC5\xA5ou\xC4\x8Dk\xC3\xBD.mul", "mapa-\xC5\xBE*\xC3\xBD.mul"},
      {"\xE5\x9C\xB0\xE5\x9B\xB3 0.mul", "\xE5\x9C\xB0*.mul"}};
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const std::string& name = cases[i].name;
    SCOPED_TRACE(name);
    test::TempDir dir;
    const std::string path = dir.Path().string() + "/" + name;
    const auto data = Bytes(1000 + i, static_cast<unsigned>(i));

    SaveWholeFile(path, data);
    EXPECT_EQ(NamesIn(dir.Path()), std::vector<std::string>{name});
    EXPECT_EQ(LoadWholeFile(path), data);
    EXPECT_TRUE(IsExistingFile(path));
    EXPECT_EQ(RegularFileSize(path), data.size());
    EXPECT_TRUE(SameFile(path, dir.Path().string() + "/./" + name));

    auto file = DirectFile::Open(path, OpenMode::ReadWrite, "Read destination map");
    file.WriteAt(2, Bytes(3, 9));
    file.Close();
    const auto changed = LoadWholeFile(path);
    EXPECT_EQ(std::vector<std::byte>(changed.begin() + 2, changed.begin() + 5), Bytes(3, 9));

    // Recognition finds it by its name, also through a wildcard.
    const auto exact = IdentifyFile(path);
    ASSERT_TRUE(exact.has_value());
    EXPECT_EQ(exact->name, name);
    EXPECT_EQ(exact->size, data.size());
    const auto wild = IdentifyFile(dir.Path().string() + "/" + cases[i].pattern);
    ASSERT_TRUE(wild.has_value());
    EXPECT_EQ(wild->name, name);

    // An error names the file as given, and gives the system's reason after it.
    const std::string missing = dir.Path().string() + "/chyb\xC3\xAD-" + name;
    try {
      DirectFile::Open(missing, OpenMode::ReadOnly, "Read source map");
      ADD_FAILURE() << "opened a missing file";
    } catch (const FileOpenError& e) {
      EXPECT_EQ(e.Path(), missing);
      EXPECT_EQ(e.Reason(), test::MissingFileReason());
    }
  }
}

// A file still open elsewhere (the command's own source, a running game client) is replaced
// where the system can do that, and the open handle goes on reading what was there: POSIX
// systems, and Windows 10 on NTFS. Elsewhere (older Windows, Wine) the save is refused as a
// whole: the old file stays, and so does nothing else.
TEST(SystemFiles, ASaveOverAnOpenFileReplacesItOrChangesNothing) {
  test::TempDir dir;
  const auto path = dir.File("map2.mul");
  const auto old = Bytes(4096, 1);
  test::WriteBytes(path, old);
  auto reader = DirectFile::Open(path, OpenMode::ReadOnly, "Read source map");

  const auto fresh = Bytes(5000, 2);
  bool replaced = false;
  try {
    SaveWholeFile(path, fresh);
    replaced = true;
  } catch (const IoError& e) {
    EXPECT_NE(std::string(e.what()).find(Quoted(path)), std::string::npos) << e.what();
#ifndef _WIN32
    ADD_FAILURE() << "a POSIX system replaces an open file: " << e.what();
#endif
  }
  EXPECT_EQ(LoadWholeFile(path), replaced ? fresh : old);
  std::vector<std::byte> seen(old.size());
  reader.ReadAt(0, seen);
  EXPECT_EQ(seen, old);
  EXPECT_EQ(NamesIn(dir.Path()), std::vector<std::string>{"map2.mul"})
      << "no temporary file stays behind";
}

// Offsets travel in 64 bits to the system: one cut to 32 would land this write near the start.
TEST(SystemFiles, ReachesOffsetsPastFourGibibytes) {
  test::TempDir dir;
  const auto path = dir.File("big.mul");
  constexpr std::uint64_t Far = (std::uint64_t{1} << 32) + 3;
  test::MakeSparseFile(path, Far + 100);
  auto file = DirectFile::Open(path, OpenMode::ReadWrite, "Read destination map");
  EXPECT_EQ(file.Size(), Far + 100);
  file.WriteAt(Far, Bytes(4, 5));

  std::vector<std::byte> far(4), near(4);
  file.ReadAt(Far, far);
  file.ReadAt(3, near);
  EXPECT_EQ(far, Bytes(4, 5));
  EXPECT_EQ(near, std::vector<std::byte>(4));
  EXPECT_EQ(file.ReadUpToAt(Far + 98, far), 2u);

  file.Truncate(10);
  EXPECT_EQ(file.Size(), 10u);
  EXPECT_EQ(RegularFileSize(path), 10u);
}

TEST(SystemFiles, FoldersAreNeitherFilesNorOpened) {
  test::TempDir dir;
  const auto folder = dir.File("map0.mul");
  std::filesystem::create_directory(folder);
  EXPECT_TRUE(IsFolder(folder));
  EXPECT_FALSE(IsExistingFile(folder));
  EXPECT_FALSE(RegularFileSize(folder).has_value());
  EXPECT_FALSE(IsFolder(dir.File("missing")));
  for (const auto mode : {OpenMode::ReadOnly, OpenMode::ReadWrite}) {
    try {
      DirectFile::Open(folder, mode, "Read source map");
      ADD_FAILURE() << "opened a folder";
    } catch (const FileOpenError& e) {
      EXPECT_EQ(e.Reason(), std::make_error_code(std::errc::is_a_directory).message());
    }
  }
}

TEST(SystemFiles, TheProgramKnowsItsFolder) {
  const std::string folder = ProgramFolder();
  ASSERT_FALSE(folder.empty());
  EXPECT_TRUE(IsFolder(folder));
  EXPECT_TRUE(SameFile(folder + std::filesystem::path(test::RunningProgram()).filename().string(),
                       test::RunningProgram()));
}

}  // namespace
}  // namespace quorvane
