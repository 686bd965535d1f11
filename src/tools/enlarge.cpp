#include "tools/enlarge.hpp"

#include <cstring>
#include <memory>
#include <span>
#include <vector>

#include "core/errors.hpp"
#include "core/fileio.hpp"
#include "core/geometry.hpp"
#include "core/largebuffer.hpp"
#include "core/layout.hpp"
#include "core/recognition.hpp"

namespace quorvane {
namespace {

constexpr int MessageEveryColumns = 20;

std::string Percent(std::int64_t position, std::int64_t divisor) {
  return std::to_string(position * 100 / divisor) + "%";
}

// The map being made: a buffer saved whole at the end, or a file under a temporary name that
// takes the new name at the end. Either way a failure leaves nothing under the new name.
class NewMap {
 public:
  NewMap(const std::string& path, bool wholeFile) : path_(path) {
    if (wholeFile) {
      buffer_ =
          std::make_unique<LargeBuffer>(static_cast<std::size_t>(LargestGeometry.mapFileBytes));
    } else {
      try {
        file_ = std::make_unique<AtomicFile>(path, "Create map");
      } catch (const FileOpenError& e) {
        ThrowAsIoError(e, "Cannot create file");
      }
    }
  }

  bool WholeFile() const { return file_ == nullptr; }

  void Write(std::size_t offset, std::span<const std::byte> bytes) {
    if (WholeFile()) {
      std::memcpy(buffer_->Data() + offset, bytes.data(), bytes.size());
    } else {
      file_->File().WriteAt(offset, bytes);
    }
  }

  void Finish() {
    if (WholeFile()) {
      SaveWholeFile(path_, buffer_->Bytes());
      buffer_->Release();
    } else {
      file_->Commit();
    }
  }

 private:
  std::string path_;
  std::unique_ptr<LargeBuffer> buffer_;
  std::unique_ptr<AtomicFile> file_;
};

}  // namespace

void CheckEnlargeSource(std::string_view displayName, std::string_view sizeText) {
  if (sizeText == LargestGeometry.sizeText) throw InputRefused(std::string(AlreadyLargestMessage));
  if (displayName == UnknownName || FindGeometry(sizeText) == nullptr) {
    throw InputRefused(std::string(UnrecognisedSourceMessage));
  }
}

void EnlargeMap(const EnlargeRequest& request, ProgressWindow& progress) {
  CheckEnlargeSource(request.sourceName, request.sourceSizeText);
  const MapGeometry& source = *FindGeometry(request.sourceSizeText);
  const MapGeometry& target = LargestGeometry;
  const bool wholeFile = request.wholeFile;
  // In direct mode the new file would be written while the source is still to be read.
  if (!wholeFile && SameFile(request.sourcePath, request.newPath)) {
    throw InputRefused(std::string(NewMapIsSourceMessage));
  }

  // Found only at the final rename otherwise, after all the work.
  if (IsFolder(request.newPath)) {
    throw InputRefused(std::string(NewMapIsFolderMessage));
  }

  NewMap map(request.newPath, wholeFile);
  constexpr std::size_t BlockSize = MapBlockLayout::Size;
  const std::size_t targetColumnBytes =
      static_cast<std::size_t>(target.blocksPerColumn) * BlockSize;
  const std::size_t sourceColumnBytes =
      static_cast<std::size_t>(source.blocksPerColumn) * BlockSize;

  // First pass: tile 0, altitude 0 everywhere, a column of blocks at a time. The buffer starts
  // zero, so only a file needs the bytes written.
  progress.SetBar(0, target.width);
  progress.SetInfo("");
  int counter = 0;
  const std::vector<std::byte> blankColumn(targetColumnBytes);
  for (int x = 0; x < target.width; ++x) {
    if (x % MapBlockLayout::CellsAcross == 0 && !map.WholeFile()) {
      map.Write(static_cast<std::size_t>(x / MapBlockLayout::CellsAcross) * targetColumnBytes,
                blankColumn);
    }
    progress.SetBar(x, target.width);
    progress.SetInfo("Creating map with size of Mondains Legacy (" + Percent(x, target.width) +
                     ")");
    if (++counter == MessageEveryColumns) {
      progress.ProcessMessages();
      counter = 0;
    }
  }
  progress.SetInfo("Done");
  counter = 0;
  progress.ProcessMessages();

  DirectFile in = [&] {
    try {
      return DirectFile::Open(request.sourcePath, OpenMode::ReadOnly, "Open source map");
    } catch (const FileOpenError& e) {
      ThrowAsIoError(e, "Cannot open file");
    }
  }();

  // Second pass: a block column of the source is one run of bytes, read at once. Its blocks
  // land at the same block coordinates of the new map with their cells in the same order, so
  // the run goes over as it is, but for the headers, which stay zero.
  const int lastColumn = source.width - 1;
  progress.SetBar(0, lastColumn);
  std::vector<std::byte> run(sourceColumnBytes);
  for (int x = 0; x < source.width; ++x) {
    if (x % MapBlockLayout::CellsAcross == 0) {
      const auto blockColumn = static_cast<std::size_t>(x / MapBlockLayout::CellsAcross);
      in.ReadAt(blockColumn * sourceColumnBytes, run);
      for (std::size_t at = 0; at < run.size(); at += BlockSize) {
        std::memset(run.data() + at, 0, MapBlockLayout::HeaderSize);
      }
      map.Write(blockColumn * targetColumnBytes, run);
    }
    progress.SetBar(x, lastColumn);
    progress.SetInfo("Copying source map (" + Percent(x, lastColumn) + ")");
    if (++counter == MessageEveryColumns) {
      progress.ProcessMessages();
      counter = 0;
    }
  }
  in.Close();

  if (wholeFile) {
    progress.SetInfo("Saving map file");
    progress.ProcessMessages();
  }
  map.Finish();
  progress.SetInfo("Done");
  progress.SetBar(0, lastColumn);
}

}  // namespace quorvane
