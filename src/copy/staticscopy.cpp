#include "copy/staticscopy.hpp"

#include <cstring>
#include <memory>
#include <string>
#include <utility>

#include "copy/blockcopier.hpp"
#include "copy/copyingtext.hpp"
#include "copy/staticschecks.hpp"
#include "copy/staticsfiles.hpp"
#include "core/errors.hpp"
#include "core/filechecks.hpp"
#include "core/freespace.hpp"
#include "core/largebuffer.hpp"

namespace quorvane {
namespace {

DirectFile OpenStatics(const std::string& path, OpenMode mode, bool wholeFile,
                       const std::string& operation) {
  // A whole-file load that fails is a plain file error, not the direct-access report.
  return DirectFile::Open(path, mode, operation,
                          wholeFile ? OpenFailure::CannotOpen : OpenFailure::Reported);
}

void AddOutputs(StaticsCopyPlan& plan, CommandOutputs& outputs) {
  const CopyRequest& r = plan.request;
  if (r.wholeFile) {
    plan.staticsOutput =
        &outputs.Add(r.destStaticsPath, "Save", OutputMode::ToFile, OpenFailure::CannotCreate);
  }
  plan.indexOutput = &outputs.Add(r.destStaidxPath, "Write destination static", OutputMode::ToFile);
}

// Every source block of the region appended and pointed at, column by column.
void CopyBlocks(const CopyRequest& r, const StaticIndexTable& sourceTable,
                StaticIndexTable& destTable, StaticsFiles& files, ProgressWindow& window) {
  const BlockRegion region = RegionOf(r);
  const auto rows = static_cast<std::size_t>(region.y2b - region.y1b + 1);
  CopyingText info(region);
  BlockCopier copier(files.Source(), files.Destination(), r);
  const bool texts = window.ShowsText();
  for (std::int64_t bx = region.x1b; bx <= region.x2b; ++bx) {
    const std::int64_t dbx = bx - region.x1b + region.dxb;
    info.StartColumn(bx, dbx);
    // A block column's entries stand one after another in the table.
    files.Source().ReadAhead(
        {&sourceTable.At(static_cast<int>(bx), static_cast<int>(region.y1b)), rows});
    for (std::int64_t by = region.y1b; by <= region.y2b; ++by) {
      const std::int64_t dby = by - region.y1b + region.dyb;
      if (texts) window.SetStepInfo(info.For(static_cast<std::size_t>(by - region.y1b)));
      copier.Copy(sourceTable.At(static_cast<int>(bx), static_cast<int>(by)),
                  destTable.At(static_cast<int>(dbx), static_cast<int>(dby)));
    }
    copier.Flush();
    // The percent follows the absolute block column; a region in column 0 is done at once.
    window.SetPercent(region.x2b == 0 ? 100 : static_cast<int>(bx * 100 / region.x2b));
    window.ProcessMessages();
  }
  copier.Flush();
}

}  // namespace

StaticsCopyPlan OpenStaticsCopy(const CopyRequest& request) {
  const CopyRequest& r = request;
  StaticIndexFile sourceIndex = ReadStaticIndexFile(IndexRole::Source, r.sourceStaidxPath,
                                                    r.sourceSizeText, r.sourceBlocksPerColumn);
  OpenStaticIndex destIndex = OpenStaticIndexFile(IndexRole::Destination, r.destStaidxPath,
                                                  r.destSizeText, r.destBlocksPerColumn);
  DirectFile sourceStatics =
      OpenStatics(r.sourceStaticsPath, OpenMode::ReadOnly, r.wholeFile, "Read source static index");
  // Opened for writing in both modes, so that a write-protected file is refused before anything
  // is copied, also where the whole-file save could replace it.
  DirectFile destStatics = OpenStatics(r.destStaticsPath, OpenMode::ReadWrite, r.wholeFile,
                                       "Read destination static index");
  const std::uint64_t sourceBytes = sourceStatics.Size();
  const std::uint64_t destBytes = destStatics.Size();
  return StaticsCopyPlan{
      .request = r,
      .sourceIndex = std::move(sourceIndex),
      .destIndex = std::move(destIndex),
      .sourceStatics = std::move(sourceStatics),
      .destStatics = std::move(destStatics),
      .sourceStaticsBytes = sourceBytes,
      .destStaticsBytes = destBytes,
  };
}

void AddStaticsOutputs(StaticsCopyPlan& plan, CommandOutputs& outputs) {
  if (!plan.request.wholeFile) RequireRoomForDirectStatics(plan);
  AddOutputs(plan, outputs);
}

StaticsCopyPlan PlanStaticsCopy(const CopyRequest& request, CommandOutputs& outputs) {
  StaticsCopyPlan plan = OpenStaticsCopy(request);
  const CopyRequest& r = plan.request;
  const BlockRegion region = RegionOf(r);
  CheckBlocksInside(region, plan.sourceIndex.geometry, plan.destIndex.geometry);
  plan.appendedBytes = CheckSourceEntries(region, plan.sourceIndex, r.sourceStaidxPath,
                                          plan.sourceStaticsBytes, r.sourceStaticsPath);
  CheckGrowth(plan.destStaticsBytes, plan.appendedBytes, r.destStaticsPath);
  AddStaticsOutputs(plan, outputs);
  return plan;
}

void RequireRoomForDirectStatics(const StaticsCopyPlan& plan) {
  const CopyRequest& r = plan.request;
  const std::uint64_t indexBytes = plan.destIndex.size;
  if (KeyOf(r.destStaticsPath).device == KeyOf(r.destStaidxPath).device) {
    RequireFreeSpace(r.destStaticsPath, plan.appendedBytes + indexBytes);
    return;
  }
  RequireFreeSpace(r.destStaticsPath, plan.appendedBytes);
  RequireFreeSpace(r.destStaidxPath, indexBytes);
}

void RunStaticsStage(StaticsCopyPlan& plan, ProgressWindows& progress, const StaticsWork& work) {
  auto window = progress.Open();
  StaticIndexTable destTable;
  const std::unique_ptr<StaticsFiles> files = OpenStaticsFiles(plan, *window);
  {
    const std::unique_ptr<StaticIndexTable> sourceTable = SourceTable(plan.sourceIndex, progress);
    LoadStaticIndexTable(IndexRole::Destination, plan.destIndex, destTable, progress);
    work(*sourceTable, destTable, *files, *window);
    // The statics are complete, and in direct mode on the disk, before the index that points
    // into them can go in place, so that in direct mode, where they grow in place, a failure at
    // any later step leaves the old index pointing at sound data.
    files->Finish(*window);
  }

  // The new index, whatever the old file held past its geometry kept, is laid out in memory in
  // the save's window, and goes to its output in one write, repaired on the way, in the repair's
  // window once the stage's has gone.
  window->SetInfo("Saving staidx file");
  window->ProcessMessages();
  OpenStaticIndex& dest = plan.destIndex;
  const std::vector<std::byte> pastGeometry = ReadPastGeometry(dest);
  // Closed before its new version goes in place, as MoveOver asks.
  dest.file.Close();
  // Where the table holds the whole file in its form, the table is the new index, repaired in
  // place; otherwise the index is laid out in memory of its own.
  std::span<std::byte> index = FileFormOf(destTable, dest.geometry);
  LargeBuffer laidOut;
  if (index.size() != dest.size) {
    laidOut = LargeBuffer(static_cast<std::size_t>(dest.size));
    index = laidOut.Bytes();
  }
  WriteStaticIndexTable(
      [index](std::uint64_t offset, std::span<const std::byte> bytes) {
        std::byte* to = index.data() + offset;
        if (!bytes.empty() && bytes.data() != to) std::memcpy(to, bytes.data(), bytes.size());
      },
      dest.geometry, destTable, progress, pastGeometry);
  window.reset();
  DirectFile& out = plan.indexOutput->File();
  WriteRepairedIndex(
      index,
      [&out](std::uint64_t offset, std::span<const std::byte> bytes) {
        out.WriteAt(offset, bytes);
        out.StartSync(offset, bytes.size());
      },
      progress);
  files->Settle();
}

void CopyStaticBlocks(StaticsCopyPlan& plan, ProgressWindows& progress) {
  RunStaticsStage(plan, progress,
                  [&plan](const StaticIndexTable& sourceTable, StaticIndexTable& destTable,
                          StaticsFiles& files, ProgressWindow& window) {
                    CopyBlocks(plan.request, sourceTable, destTable, files, window);
                  });
}

}  // namespace quorvane
