#include "core/fileview.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "core/errors.hpp"
#include "support/fixtures.hpp"

namespace quorvane::test {
namespace {

std::vector<std::byte> Pattern(std::size_t size, unsigned salt) {
  std::vector<std::byte> bytes(size);
  for (std::size_t i = 0; i < size; ++i) bytes[i] = std::byte((i * 7 + salt) % 253);
  return bytes;
}

std::vector<std::byte> Copied(std::span<const std::byte> bytes) {
  return {bytes.begin(), bytes.end()};
}

TEST(FileView, ShowsTheWholeFileWhateverItsSize) {
  TempDir dir;
  // Empty, less than a page, and a page and a bit: the last page of a view is only partly the
  // file's.
  for (const std::size_t size : {std::size_t{0}, std::size_t{5}, std::size_t{4096 + 17}}) {
    SCOPED_TRACE(size);
    const std::string path = dir.File("file.bin");
    WriteBytes(path, Pattern(size, 3));
    const DirectFile file = DirectFile::Open(path, OpenMode::ReadOnly, "Read");
    const FileView view = FileView::Of(file);
    EXPECT_EQ(Copied(view.Bytes()), Pattern(size, 3));
    if (const std::optional<FileView> mapped = FileView::Mapped(file)) {
      EXPECT_EQ(Copied(mapped->Bytes()), Pattern(size, 3));
    }
  }
}

TEST(FileView, KeepsTheBytesOfAFileClosedAndReplacedSinceAndMoves) {
  // Compaction reads through views while its new files are renamed over the old ones.
  TempDir dir;
  const std::string path = dir.File("statics.mul");
  WriteBytes(path, Pattern(10'000, 1));
  DirectFile file = DirectFile::Open(path, OpenMode::ReadWrite, "Read");
  FileView view = FileView::Of(file);
  file.Close();
  WriteBytes(dir.File("new.mul"), Pattern(300, 2));
  std::filesystem::rename(dir.File("new.mul"), path);
  EXPECT_EQ(ReadBytes(path), Pattern(300, 2));
  EXPECT_EQ(Copied(view.Bytes()), Pattern(10'000, 1));

  FileView moved(std::move(view));
  EXPECT_EQ(view.Size(), 0u);  // NOLINT(bugprone-use-after-move): a moved-from view is empty
  EXPECT_EQ(Copied(moved.Bytes()), Pattern(10'000, 1));
  moved = FileView();
  EXPECT_TRUE(moved.Bytes().empty());
}

TEST(DirectFile, StartSyncLeavesWhatWasWrittenAsItWas) {
  TempDir dir;
  const std::string path = dir.File("out.bin");
  DirectFile file = DirectFile::Create(path, "Write");
  file.WriteAt(0, Pattern(9'000, 4));
  file.StartSync(0, 9'000);
  file.StartSync(8'000, 50'000);  // past the end: a hint, not an error
  file.WriteAt(9'000, Pattern(10, 5));
  file.Sync();
  file.Close();
  std::vector<std::byte> expected = Pattern(9'000, 4);
  const auto tail = Pattern(10, 5);
  expected.insert(expected.end(), tail.begin(), tail.end());
  EXPECT_EQ(ReadBytes(path), expected);
}

}  // namespace
}  // namespace quorvane::test
