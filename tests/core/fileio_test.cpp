/*
 * Tests the file layer. SaveWholeFile and LoadWholeFile replace and read a file whole. DirectFile
 * reads, writes and copies at given offsets and reports short reads as IoError. ReadWholeInput and
 * ReadWholeInputs fill LargeBuffers from opened files. AtomicFile keeps its target name absent
 * until Commit. SameFile and IsExistingFile judge paths by the file they name. Errors name the
 * paths involved.
 */
#include "core/fileio.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>

#include "core/errors.hpp"
#include "core/inputread.hpp"
#include "support/fixtures.hpp"
#include "support/uopfixtures.hpp"

namespace quorvane {
namespace {

// Used both to write a file and to rebuild the expected contents with the same size and seed.
constexpr auto Bytes = test::RandomBytes;  // n bytes, the same for the same seed

// Counts every entry in a folder, so a temporary file left beside the target would show up.
std::size_t EntriesIn(const std::filesystem::path& dir) {
  return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator(dir),
                                                std::filesystem::directory_iterator()));
}

// Saving over a file with mode 0640 must give it the new bytes while keeping that mode.
TEST(WholeFile, SaveAndLoadRoundTripKeepingPermissions) {
  test::TempDir dir;
  const auto path = dir.File("map0.mul");
  test::WriteBytes(path, Bytes(10, 1));
  // Windows files have no mode bits: the folder's access rules apply to a saved file there.
#ifndef _WIN32
  ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
#endif

  const auto data = Bytes(5000, 7);
  SaveWholeFile(path, data);
  EXPECT_EQ(LoadWholeFile(path), data);
#ifndef _WIN32
  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
#endif
  // The target itself is the only entry left.
  EXPECT_EQ(EntriesIn(dir.Path()), 1u) << "no temporary file stays behind";
}

// A missing folder makes saving fail rather than creating the folder.
TEST(WholeFile, SaveIntoMissingFolderAndLoadOfMissingFileAreIoErrors) {
  test::TempDir dir;
  EXPECT_THROW(SaveWholeFile(dir.File("no/such/folder/map0.mul"), Bytes(3, 1)), IoError);
  try {
    LoadWholeFile(dir.File("missing.mul"));
    FAIL() << "loaded a missing file";
  } catch (const IoError& e) {
    // The message names the file and gives the platform's reason for a missing file.
    EXPECT_NE(std::string(e.what()).find("missing.mul"), std::string::npos) << e.what();
    EXPECT_NE(std::string(e.what()).find(test::MissingFileReason()), std::string::npos) << e.what();
  }
}

// Skipped where symbolic links cannot be made.
TEST(WholeFile, SaveThroughASymbolicLinkReplacesTheFileItPointsAt) {
  test::TempDir dir;
  test::WriteBytes(dir.File("real.mul"), Bytes(5, 1));
  std::error_code noLinks;
  std::filesystem::create_symlink(dir.File("real.mul"), dir.File("link.mul"), noLinks);
  if (noLinks) GTEST_SKIP() << "no symbolic links here: " << noLinks.message();
  SaveWholeFile(dir.File("link.mul"), Bytes(8, 2));
  // The link is still a link: the data went to real.mul and the link was not replaced.
  EXPECT_TRUE(std::filesystem::is_symlink(dir.File("link.mul")));
  EXPECT_EQ(test::ReadBytes(dir.File("real.mul")), Bytes(8, 2));
}

// ReadAt must fill the whole buffer. 12 bytes at offset 8 fit the 20-byte file; at offset 12 only
// 8 remain, so it fails.
TEST(DirectFile, ReadPastTheEndIsAnIoError) {
  test::TempDir dir;
  const auto path = dir.File("staidx0.mul");
  test::WriteBytes(path, Bytes(20, 1));
  auto file = DirectFile::Open(path, OpenMode::ReadOnly, "Read source static");
  std::vector<std::byte> buf(12);
  file.ReadAt(8, buf);
  // The first byte read is the file's byte 8.
  EXPECT_EQ(buf[0], Bytes(20, 1)[8]);
  try {
    file.ReadAt(12, buf);
    FAIL() << "read past the end";
  } catch (const IoError& e) {
    EXPECT_NE(std::string(e.what()).find(path), std::string::npos) << e.what();
  }
  // ReadUpToAt accepts the short read and returns 20 - 12 = 8.
  EXPECT_EQ(file.ReadUpToAt(12, buf), 8u);
}

// Large inputs are read in two parts at once; every byte must land where it belongs, whatever
// the size's relation to the parts.
TEST(WholeInput, HoldsEveryByteOfTheFile) {
  test::TempDir dir;
  for (const std::size_t size : {std::size_t{0}, std::size_t{5000}, (std::size_t{4} << 20) - 1,
                                 (std::size_t{17} << 20) + 4097}) {
    SCOPED_TRACE(size);
    const auto path = dir.File("statics0.mul");
    // The seed follows the size, so each size gets different contents.
    const auto bytes = Bytes(size, static_cast<std::uint32_t>(size));
    test::WriteBytes(path, bytes);
    const LargeBuffer read =
        ReadWholeInput(DirectFile::Open(path, OpenMode::ReadOnly, "Read statics"));
    ASSERT_EQ(read.Size(), size);
    EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), read.Data()));
  }
}

// Several inputs are read in two halves of their bytes together: the halves may meet inside any
// of them, and an empty one lies anywhere.
TEST(WholeInput, HoldsEveryByteOfEachOfSeveralFiles) {
  test::TempDir dir;
  constexpr std::size_t MiB = std::size_t{1} << 20;
  // Each row is the sizes of the input files, read together.
  const std::vector<std::vector<std::size_t>> cases = {
      {3 * MiB + 7, 0, 15 * MiB + 1},  // the halves meet in the last file
      {15 * MiB + 1, 3 * MiB + 7},     // in the first
      {12, 5000},                      // too small to share
  };
  for (const auto& sizes : cases) {
    std::vector<std::vector<std::byte>> contents;
    std::vector<DirectFile> files;
    for (std::size_t i = 0; i < sizes.size(); ++i) {
      const auto path = dir.File("input" + std::to_string(i) + ".mul");
      contents.push_back(Bytes(sizes[i], static_cast<std::uint32_t>(sizes[i] + i)));
      test::WriteBytes(path, contents.back());
      files.push_back(DirectFile::Open(path, OpenMode::ReadOnly, "Read statics"));
    }
    // The pointers are taken only after files is complete, because push_back may move its
    // elements.
    std::vector<const DirectFile*> pointers;
    for (const DirectFile& f : files) pointers.push_back(&f);
    const std::vector<LargeBuffer> read = ReadWholeInputs(pointers);
    ASSERT_EQ(read.size(), sizes.size());
    for (std::size_t i = 0; i < sizes.size(); ++i) {
      SCOPED_TRACE(sizes[i]);
      ASSERT_EQ(read[i].Size(), sizes[i]);
      EXPECT_TRUE(std::equal(contents[i].begin(), contents[i].end(), read[i].Data()));
    }
  }
}

TEST(DirectFile, OpenFailureCarriesTheOperation) {
  test::TempDir dir;
  try {
    // Opening for ReadWrite does not create a missing file.
    DirectFile::Open(dir.File("missing.mul"), OpenMode::ReadWrite, "Read source map");
    FAIL() << "opened a missing file";
  } catch (const FileOpenError& e) {
    EXPECT_EQ(e.Operation(), "Read source map");
    EXPECT_EQ(e.Path(), dir.File("missing.mul"));
    // The report text puts the operation and the path on separate \r\n lines.
    EXPECT_EQ(e.ReportText(),
              "Error detected :\r\nRead source map\r\nFile : " + dir.File("missing.mul"));
  }
  // A folder is refused even for reading.
  EXPECT_THROW(DirectFile::Open(dir.Path().string(), OpenMode::ReadOnly, "x"), FileOpenError);
}

TEST(DirectFile, WritesGrowTheFileWithZeroGaps) {
  test::TempDir dir;
  const auto path = dir.File("new.mul");
  auto file = DirectFile::Create(path, "Write map");
  const std::byte three[3] = {std::byte{1}, std::byte{2}, std::byte{3}};
  // Writing 3 bytes at offset 10 of an empty file gives 10 + 3 = 13 bytes, and the skipped 0 to 9
  // read back as zero.
  file.WriteAt(10, three);
  EXPECT_EQ(file.Size(), 13u);
  file.Close();
  const auto bytes = test::ReadBytes(path);
  ASSERT_EQ(bytes.size(), 13u);
  EXPECT_EQ(bytes[0], std::byte{0});
  EXPECT_EQ(bytes[12], std::byte{3});
}

// The whole-file statics copy moves the old bytes this way while blocks are appended past them.
TEST(DirectFile, CopyFromTakesOneRangeAndLeavesTheRest) {
  test::TempDir dir;
  const auto from = dir.File("old.mul");
  test::WriteBytes(from, Bytes(100, 2));
  const auto source = DirectFile::Open(from, OpenMode::ReadOnly, "Read statics");
  auto file = DirectFile::Create(dir.File("new.mul"), "Write statics");
  file.WriteAt(0, Bytes(120, 3));
  // Copies bytes [10, 90) of source to the same offsets; bytes 0 to 9 and 90 to 119 keep the
  // pattern written above.
  file.CopyFrom(source, 10, 90);
  file.Close();
  auto expected = Bytes(120, 3);
  const auto old = Bytes(100, 2);
  std::copy(old.begin() + 10, old.begin() + 90, expected.begin() + 10);
  EXPECT_EQ(test::ReadBytes(dir.File("new.mul")), expected);

  // A source shorter than the range names both files.
  auto again = DirectFile::Create(dir.File("again.mul"), "Write statics");
  try {
    // The source has only 100 bytes, so a range up to 200 fails with an IoError naming both files.
    again.CopyFrom(source, 0, 200);
    FAIL() << "copied past the end of the source";
  } catch (const IoError& e) {
    EXPECT_NE(std::string(e.what()).find(from), std::string::npos) << e.what();
    EXPECT_NE(std::string(e.what()).find(dir.File("again.mul")), std::string::npos) << e.what();
  }
}

TEST(AtomicFile, NothingStandsUnderTheTargetNameUntilCommit) {
  test::TempDir dir;
  const auto path = dir.File("map0.mul");
  {
    AtomicFile out(path, "Write map");
    out.File().WriteAt(0, Bytes(100, 1));
    // The bytes go elsewhere until commit.
    EXPECT_FALSE(std::filesystem::exists(path));
  }
  // Destroying it without Commit leaves nothing in the folder.
  EXPECT_EQ(EntriesIn(dir.Path()), 0u) << "an abandoned file is removed";
  {
    AtomicFile out(path, "Write map");
    out.File().WriteAt(0, Bytes(100, 1));
    out.Commit();
  }
  EXPECT_EQ(test::ReadBytes(path), Bytes(100, 1));
  // A missing folder fails at construction, before anything is written.
  EXPECT_THROW(AtomicFile(dir.File("no/folder/x.mul"), "Write map"), FileOpenError);
}

TEST(Files, SameFileSeesThroughDifferentNames) {
  test::TempDir dir;
  test::WriteBytes(dir.File("a.mul"), Bytes(4, 1));
  test::WriteBytes(dir.File("b.mul"), Bytes(4, 1));
  std::filesystem::create_hard_link(dir.File("a.mul"), dir.File("c.mul"));
  // A hard link and a name with "/./" both name the same file.
  EXPECT_TRUE(SameFile(dir.File("a.mul"), dir.File("c.mul")));
  EXPECT_TRUE(SameFile(dir.File("a.mul"), (dir.Path() / "." / "a.mul").string()));
  EXPECT_FALSE(SameFile(dir.File("a.mul"), dir.File("b.mul")));
  // A missing file matches nothing, not even through a path that could be resolved.
  EXPECT_FALSE(SameFile(dir.File("a.mul"), dir.File("missing.mul")));
  EXPECT_TRUE(IsExistingFile(dir.File("a.mul")));
  // A folder is not an existing file.
  EXPECT_FALSE(IsExistingFile(dir.Path().string()));
}

}  // namespace
}  // namespace quorvane
