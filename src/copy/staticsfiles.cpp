#include "copy/staticsfiles.hpp"

#include <algorithm>
#include <cstdint>
#include <future>
#include <memory>
#include <optional>
#include <span>

#include "core/interrupt.hpp"

namespace quorvane {
namespace {

// Whole-file mode copies the destination's old bytes into its new version in pieces this big.
constexpr std::uint64_t CopyPiece = 4 * 1024 * 1024;

// Whole-file mode: the source statics are read block column by block column, as in direct mode;
// the destination's new version is written under a temporary name, its old bytes first and the
// appended blocks after them, and replaces it only when the command commits. When source and
// destination are one file, the source is read from the file as it was: appends go to the new
// version only.
class WholeFileStatics final : public StaticsFiles {
 public:
  WholeFileStatics(StaticsCopyPlan& plan, ProgressWindow& window)
      : sourceFile_(plan.sourceStatics),
        destFile_(plan.destStatics),
        outputFile_(plan.staticsOutput->File()) {
    window.SetInfo("Loading source statics into memory ...");
    window.ProcessMessages();
    source_.emplace(plan.sourceStatics);

    window.SetInfo("Loading destination statics into memory ...");
    window.ProcessMessages();
    DirectFile& file = outputFile_;
    dest_.emplace(file, plan.destStaticsBytes);
    // The old bytes go over on a second thread while the blocks are copied: the appended blocks
    // all land past them. The thread starts with the stop signals held, so that a stop is
    // always taken where the command holds it back.
    const StopSignalsHeld held;
    copyingStart_ =
        std::async(std::launch::async, [&from = plan.destStatics, bytes = plan.destStaticsBytes,
                                        &file] { CopyStart(from, bytes, file); });
  }

  StaticsReader& Source() override { return *source_; }
  BatchWriter& Destination() override { return *dest_; }
  const DirectFile& SourceFile() const override { return sourceFile_; }
  DirectFile& DestinationFile() override { return outputFile_; }

  void Finish(ProgressWindow& window) override {
    window.SetInfo("Saving destination statics ...");
    window.ProcessMessages();
    copyingStart_.get();
    dest_->Flush();
    // All the copy needs of them is read; closed before their new versions go in place, as
    // MoveOver asks.
    sourceFile_.Close();
    destFile_.Close();
  }

 private:
  // Copies the first `bytes` of one file into another inside the system, piece by piece, each
  // on its way to the disk while the next is copied.
  static void CopyStart(const DirectFile& from, std::uint64_t bytes, DirectFile& to) {
    for (std::uint64_t at = 0; at < bytes; at += CopyPiece) {
      const std::uint64_t end = std::min(bytes, at + CopyPiece);
      to.CopyFrom(from, at, end);
      to.StartSync(at, end - at);
    }
  }

  DirectFile& sourceFile_;
  DirectFile& destFile_;
  DirectFile& outputFile_;
  std::optional<StaticsReader> source_;
  std::optional<BatchWriter> dest_;
  // Last: a copy still running when the command fails is waited for before the rest goes.
  std::future<void> copyingStart_;
};

// Direct mode: reads and appends in the files themselves.
class DirectStatics final : public StaticsFiles {
 public:
  explicit DirectStatics(StaticsCopyPlan& plan)
      : sourceFile_(plan.sourceStatics),
        destFile_(plan.destStatics),
        source_(plan.sourceStatics),
        dest_(plan.destStatics, plan.destStaticsBytes) {}

  StaticsReader& Source() override { return source_; }
  BatchWriter& Destination() override { return dest_; }
  const DirectFile& SourceFile() const override { return sourceFile_; }
  DirectFile& DestinationFile() override { return destFile_; }

  void Finish(ProgressWindow& /*window*/) override {
    dest_.Flush();
    sourceFile_.Close();
    // On a second thread that starts with the stop signals held, as the whole-file copy's.
    const StopSignalsHeld held;
    syncing_ = std::async(std::launch::async, [&file = destFile_] {
      file.Sync();
      file.Close();
    });
  }

  void Settle() override {
    if (syncing_.valid()) syncing_.get();
  }

 private:
  DirectFile& sourceFile_;
  DirectFile& destFile_;
  StaticsReader source_;
  BatchWriter dest_;
  // Last: a flush still running when the command fails is waited for before the rest goes.
  std::future<void> syncing_;
};

}  // namespace

std::unique_ptr<StaticsFiles> OpenStaticsFiles(StaticsCopyPlan& plan, ProgressWindow& window) {
  if (plan.request.wholeFile) return std::make_unique<WholeFileStatics>(plan, window);
  return std::make_unique<DirectStatics>(plan);
}

}  // namespace quorvane
