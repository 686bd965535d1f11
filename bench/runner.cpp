// Times every job of `make bench` against its raw I/O floor and prints one line per job.
//
//   quorvane-bench --cli PATH --floor PATH --data FOLDER [--pairs N] [--timeout SECONDS]
//                  [--floor-no-sync] [--only TEXT] [--window-copy PATH]
//
// For each job: the job's destination files are put back to their pristine state and flushed
// outside the timed part; then the job and its floor run interleaved (job, floor, job, floor
// ...) and the medians are compared. The first run of every job is checked byte for byte, so a
// job that is fast because it is wrong reports the fault instead of a time. Peak memory is the
// job process's own maximum resident size (wait4). The floor flushes its output to the disk
// before it ends, as every save of ours does: a floor that does not is not the floor of a
// durable save. --floor-no-sync times it without the flush, to show how much of a ratio the
// flush is. For a job that replaces the files its reset put back, the floor replaces a flushed
// file as large as those as well, so that both pay for freeing the old files' blocks.
//
// The window's COPY (--window-copy, the offscreen driver of the main window) is timed against
// the command line's copy of the same files instead of a floor: the command line is the goal
// the window has to keep up with.

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <functional>
#include <iostream>
#include <mutex>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "benchfiles.hpp"
#include "core/geometry.hpp"
#include "jobchecks.hpp"

namespace quorvane::bench {
namespace {

namespace fs = std::filesystem;

constexpr int MinimumPairs = 5;
constexpr double SlowRunSeconds = 10.0;  // beyond this a job gets only the minimum of pairs
constexpr double MiB = 1024.0 * 1024.0;
constexpr int CreatedTile = 3;
constexpr int CreatedZ = 5;
// The slowest a job may be against its floor: whole-file mode holds and saves whole files,
// direct mode changes them in place.
constexpr double WholeFileGoal = 1.5;
constexpr double DirectGoal = 1.25;
// The window's COPY against the command line's copy of the same files.
constexpr double WindowCopyGoal = 1.2;
// The cell-by-cell statics copy sorts every record into its new block.
constexpr double ByCellWholeFileGoal = 2.0;
constexpr double ByCellDirectGoal = 1.5;
// Importing a picture decodes it besides reading and writing the map.
constexpr double TerrainImportGoal = 3.0;
constexpr const char* JobLogName = "job.log";  // what the job printed, for the checks that read it

struct Options {
  std::string cli;
  std::string floor;
  std::string data;
  int pairs = 7;
  double timeoutSeconds = 60.0;
  bool floorSync = true;   // the floor flushes its output to the disk, as the saves do
  std::string only;        // when not empty, only the jobs whose name holds it run
  std::string windowCopy;  // the main window's offscreen COPY driver; empty when not built
};

struct RunResult {
  double seconds = 0;
  std::uint64_t peakBytes = 0;
  int exitCode = -1;  // -1 when the process did not exit normally
  bool timedOut = false;
};

// Kills a process that runs longer than its time allows, without touching it otherwise.
class Watchdog {
 public:
  Watchdog(pid_t pid, double seconds)
      : thread_([this, pid, seconds] {
          std::unique_lock lock(mutex_);
          if (!wake_.wait_for(lock, std::chrono::duration<double>(seconds),
                              [this] { return done_; })) {
            fired_ = true;
            ::kill(pid, SIGKILL);
          }
        }) {}
  ~Watchdog() { Stop(); }
  Watchdog(const Watchdog&) = delete;
  Watchdog& operator=(const Watchdog&) = delete;

  // Returns whether the time ran out before the process ended.
  bool Stop() {
    {
      std::lock_guard lock(mutex_);
      done_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable()) thread_.join();
    return fired_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable wake_;
  bool done_ = false;
  bool fired_ = false;
  std::thread thread_;
};

// Runs a program with its output in a log file, timing it from fork to reaping.
RunResult RunTimed(const std::vector<std::string>& args, const std::string& logPath,
                   double timeoutSeconds) {
  std::vector<char*> argv;
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);

  const int log = ::open(logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (log < 0) throw std::runtime_error("Cannot create " + logPath);
  const int input = ::open("/dev/null", O_RDONLY | O_CLOEXEC);

  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = ::fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    ::dup2(input, 0);
    ::dup2(log, 1);
    ::dup2(log, 2);
    ::execv(argv[0], argv.data());
    std::perror(argv[0]);
    ::_exit(127);
  }
  ::close(log);
  ::close(input);

  Watchdog watchdog(pid, timeoutSeconds);
  int status = 0;
  struct rusage usage {};
  while (::wait4(pid, &status, 0, &usage) < 0) {
    if (errno != EINTR) throw std::runtime_error("wait4 failed");
  }
  const auto end = std::chrono::steady_clock::now();

  RunResult result;
  result.timedOut = watchdog.Stop();
  result.seconds = std::chrono::duration<double>(end - start).count();
  result.peakBytes = static_cast<std::uint64_t>(usage.ru_maxrss) * 1024u;  // kibibytes on Linux
  if (WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
  return result;
}

// Runs work in a child process and returns the text it produced (or the error it threw). A
// child's peak memory counts what it had when it was forked, so the runner keeps its own memory
// small by reading the big files of the checks only in such children.
std::string InChild(const std::function<std::string()>& work) {
  int pipeEnds[2];
  if (::pipe(pipeEnds) != 0) throw std::runtime_error("pipe failed");
  const pid_t pid = ::fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    ::close(pipeEnds[0]);
    std::string text;
    int code = 0;
    try {
      text = work();
    } catch (const std::exception& e) {
      text = e.what();
      code = 1;
    }
    for (std::size_t done = 0; done < text.size();) {
      const ssize_t n = ::write(pipeEnds[1], text.data() + done, text.size() - done);
      if (n <= 0) break;
      done += static_cast<std::size_t>(n);
    }
    ::_exit(code);
  }
  ::close(pipeEnds[1]);
  std::string text;
  char chunk[4096];
  for (;;) {
    const ssize_t n = ::read(pipeEnds[0], chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    text.append(chunk, static_cast<std::size_t>(n));
  }
  ::close(pipeEnds[0]);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    throw std::runtime_error(text.empty() ? "a check process failed" : text);
  }
  return text;
}

std::string LastLines(const std::string& path, std::size_t count) {
  std::vector<std::string> lines;
  try {
    const auto bytes = ReadFile(path);
    std::string text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
      if (!line.empty()) lines.push_back(line);
    }
  } catch (const std::exception&) {
    return {};
  }
  std::string out;
  for (std::size_t i = lines.size() > count ? lines.size() - count : 0; i < lines.size(); ++i) {
    out += (out.empty() ? "" : " | ") + lines[i];
  }
  return out;
}

void SyncFolder(const std::string& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) throw std::runtime_error("Cannot open " + folder);
  ::syncfs(fd);
  ::close(fd);
}

// Puts the named files back as the generator made them and removes anything else a run left
// in the folder (a temporary file of a run that was killed, say).
void ResetFolder(const std::string& folder, const std::string& pristineFolder = {},
                 const std::vector<std::string>& restored = {}) {
  fs::create_directories(folder);
  for (const auto& entry : fs::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    if (std::find(restored.begin(), restored.end(), name) == restored.end())
      fs::remove_all(entry.path());
  }
  for (const auto& name : restored) {
    fs::copy_file(Join(pristineFolder, name), Join(folder, name),
                  fs::copy_options::overwrite_existing);
  }
}

// The number after `prefix` on the last line of the log that starts with it.
std::optional<double> OwnTime(const std::string& logPath, const std::string& prefix) {
  const auto bytes = ReadFile(logPath);
  std::istringstream in(std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
  std::optional<double> seconds;
  for (std::string line; std::getline(in, line);) {
    if (line.rfind(prefix, 0) != 0) continue;
    try {
      seconds = std::stod(line.substr(prefix.size()));
    } catch (const std::exception&) {
      seconds.reset();
    }
  }
  return seconds;
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

struct Job {
  std::string name;
  std::string subcommand;
  std::vector<std::string> neededOptions;  // the job is not available until the help lists them
  std::vector<std::string> args;           // after the program path
  std::function<void()> reset;
  std::vector<std::string> floorInputs;
  std::uint64_t floorOutputBytes = 0;
  // The bytes the floor writes when only the job's first run shows them (a compressed picture).
  std::function<std::uint64_t()> floorOutputAfterRun;
  std::function<std::string()> check;
  double ratioGoal = 0;  // 0: no goal for the ratio
  // A goal for the job's time beyond its floor instead of a ratio.
  std::optional<double> excessGoalSeconds;
  std::optional<std::uint64_t> memoryGoal;
  // The job replaces files its reset put back, as a whole-file save does: the floor then
  // replaces a flushed file of its output's size too, and pays what the file system charges for
  // freeing the old one (tens of milliseconds for a full map where it is mounted with `discard`).
  bool replacesFiles = false;
  // The bytes of the files the job replaces, when they are not its output's: the old file the
  // floor replaces is this large then. A compaction replaces larger files than it writes.
  std::uint64_t replacedBytes = 0;
  // A job run by another program than the command line, which must exist to be available.
  std::string program;
  // The job's time is what the program printed after this text on a line of its own, rather
  // than the time of its whole process (a desktop program's start is no part of its command).
  std::string ownTimePrefix;
  // A file the job patches in place, block by block: its path, the list of block numbers and the
  // bytes of a block. The floor writes the same blocks in place too, rather than those bytes in
  // one run.
  std::vector<std::string> floorPatch;
  // The command (after the command line's path) the job is timed against instead of the floor.
  std::vector<std::string> against;
};

// The options that name a static index and its statics in a folder.
std::vector<std::string> StaticsPairArgs(const std::string& folder) {
  return {"--staidx", Join(folder, IndexName), "--statics", Join(folder, StaticsName)};
}

std::vector<std::string> Concat(std::vector<std::string> words,
                                const std::vector<std::string>& more) {
  words.insert(words.end(), more.begin(), more.end());
  return words;
}

// A job of `subcommand` over the static index and statics in `folder` with the map that has their
// geometry: the options that name the three, and a floor that reads the two statics files.
Job StaticsPairJob(std::string name, const std::string& subcommand, const std::string& folder,
                   const std::string& map) {
  Job job;
  job.name = std::move(name);
  job.subcommand = subcommand;
  job.neededOptions = {"--staidx", "--statics", "--map"};
  job.args = Concat(Concat({subcommand}, StaticsPairArgs(folder)), {"--map", map, "--quiet"});
  job.floorInputs = {Join(folder, IndexName), Join(folder, StaticsName)};
  return job;
}

std::vector<Job> MakeJobs(const Options& o) {
  const std::string source = Join(o.data, SourceFolder);
  const std::string pristine = Join(o.data, PristineFolder);
  const std::string work = Join(o.data, WorkFolder);
  const std::string small = Join(o.data, SmallFolder);
  const std::string enlarged = Join(o.data, EnlargedFolder);
  const std::string created = Join(o.data, CreatedFolder);
  // The statics of the source facet with 40 % of their bytes referenced by no entry.
  const std::string loose = Join(o.data, LooseFolder);
  const auto mapBytes = static_cast<std::uint64_t>(LargestGeometry.mapFileBytes);
  const auto indexBytes = static_cast<std::uint64_t>(LargestGeometry.staticIndexBytes);
  const std::string data = o.data;

  // Arguments of a job, or options its help must list, in the given mode.
  auto withMode = [](bool direct, std::vector<std::string> words) {
    if (direct) words.emplace_back("--direct");
    return words;
  };
  auto modeName = [](bool direct) { return std::string(direct ? ", direct" : ", whole-file"); };

  std::vector<Job> jobs;
  for (const bool direct : {false, true}) {
    Job job;
    job.name = "map copy 7168x4096" + modeName(direct);
    job.subcommand = "copy";
    job.neededOptions = withMode(direct, {"--map"});
    job.args = withMode(direct, {"copy", "--src-map", Join(source, MapName), "--dst-map",
                                 Join(work, MapName), "--region", "0,0,7167,4095", "--to", "0,0",
                                 "--map", "--altitude", "keep", "--z", "0,0", "--quiet"});
    job.reset = [=] { ResetFolder(work, pristine, {MapName, IndexName, StaticsName}); };
    job.floorInputs = {Join(source, MapName), Join(work, MapName)};
    job.floorOutputBytes = mapBytes;
    job.check = [=] { return CheckMapCopy(data); };
    job.ratioGoal = direct ? DirectGoal : WholeFileGoal;
    job.replacesFiles = !direct;
    // Neither mode holds a map whole: whole-file mode streams the new map through a few windows.
    job.memoryGoal = std::uint64_t{64} << 20;
    jobs.push_back(job);
  }
  // A statics copy of the region to the place, altitudes kept, in the given way.
  auto staticsCopyArgs = [&](const std::string& region, const std::string& to,
                             const std::vector<std::string>& way) {
    std::vector<std::string> args = {"copy",
                                     "--src-map",
                                     Join(source, MapName),
                                     "--dst-map",
                                     Join(work, MapName),
                                     "--region",
                                     region,
                                     "--to",
                                     to,
                                     "--statics"};
    args.insert(args.end(), way.begin(), way.end());
    args.insert(args.end(),
                {"--src-staidx", Join(source, IndexName), "--src-statics",
                 Join(source, StaticsName), "--dst-staidx", Join(work, IndexName), "--dst-statics",
                 Join(work, StaticsName), "--altitude", "keep", "--z", "0,0", "--quiet"});
    return args;
  };
  const std::uint64_t staticsOutputBytes =
      std::stoull(InChild([&o] { return std::to_string(StaticsCopyOutputBytes(o.data)); }));
  for (const bool direct : {false, true}) {
    Job job;
    job.name = "statics copy 7168x4096" + modeName(direct);
    job.subcommand = "copy";
    job.neededOptions = withMode(direct, {"--statics", "--src-staidx", "--dst-statics"});
    job.args = withMode(direct, staticsCopyArgs("0,0,7167,4095", "0,0", {}));
    job.reset = [=] { ResetFolder(work, pristine, {MapName, IndexName, StaticsName}); };
    job.floorInputs = {Join(source, IndexName), Join(source, StaticsName), Join(work, IndexName),
                       Join(work, StaticsName)};
    job.floorOutputBytes = staticsOutputBytes;
    job.check = [=] { return CheckStaticsCopy(data); };
    job.ratioGoal = direct ? DirectGoal : WholeFileGoal;
    // Direct mode replaces the index only and appends to the statics in place.
    job.replacesFiles = !direct;
    jobs.push_back(job);
  }
  const std::uint64_t byCellOutputBytes =
      std::stoull(InChild([&o] { return std::to_string(StaticsCopyByCellOutputBytes(o.data)); }));
  const std::size_t byBlockJobs = jobs.size() - 2;
  for (const bool direct : {false, true}) {
    // The block way's job of the same mode gives the files, their reset and the floor's inputs.
    // Every block is touched, and keeps the destination's records on the outer ring of cells.
    Job job = jobs[byBlockJobs + (direct ? 1 : 0)];
    job.name = "statics by cell 7168x4096" + modeName(direct);
    job.neededOptions = withMode(direct, {"--statics-by"});
    job.args = withMode(direct, staticsCopyArgs("1,1,7166,4094", "1,1", {"--statics-by", "cell"}));
    job.floorOutputBytes = byCellOutputBytes;
    job.check = [=] { return CheckStaticsCopyByCell(data); };
    job.ratioGoal = direct ? ByCellDirectGoal : ByCellWholeFileGoal;
    jobs.push_back(job);
  }
  for (const bool direct : {false, true}) {
    Job job;
    job.name = "create 7168x4096 map+statics" + modeName(direct);
    job.subcommand = "create";
    job.neededOptions = withMode(direct, {});
    job.args = withMode(direct, {"create", "--size", "7168x4096", "--number", "0", "--tile",
                                 std::to_string(CreatedTile), "--z", std::to_string(CreatedZ),
                                 "--map", "--statics", "--out", created});
    job.reset = [=] { ResetFolder(created); };
    job.floorOutputBytes = mapBytes + indexBytes;
    job.check = [=] { return CheckCreated(data, CreatedTile, CreatedZ); };
    job.ratioGoal = direct ? DirectGoal : WholeFileGoal;
    jobs.push_back(job);
  }
  for (const bool direct : {false, true}) {
    Job job;
    job.name = "enlarge 6144x4096" + modeName(direct);
    job.subcommand = "enlarge";
    job.neededOptions = withMode(direct, {});
    job.args = withMode(direct, {"enlarge", Join(small, MapName), Join(enlarged, MapName)});
    job.reset = [=] { ResetFolder(enlarged); };
    job.floorInputs = {Join(small, MapName)};
    job.floorOutputBytes = mapBytes;
    job.check = [=] { return CheckEnlarged(data); };
    job.ratioGoal = direct ? DirectGoal : WholeFileGoal;
    jobs.push_back(job);
  }
  {
    // Whole-file only: compaction reads both files whole and writes both anew.
    const std::string compacted = Join(o.data, CompactedFolder);
    // The source map has the geometry of the loose statics.
    Job job = StaticsPairJob("compact statics 7168x4096, 40 % dead", "compact", compacted,
                             Join(source, MapName));
    job.reset = [=] { ResetFolder(compacted, loose, {IndexName, StaticsName}); };
    job.floorOutputBytes =
        std::stoull(InChild([&o] { return std::to_string(CompactedOutputBytes(o.data)); }));
    job.check = [=] { return CheckCompacted(data); };
    job.ratioGoal = WholeFileGoal;
    job.replacesFiles = true;
    job.replacedBytes = FileSize(Join(loose, IndexName)) + FileSize(Join(loose, StaticsName));
    jobs.push_back(job);
  }
  {
    const std::string uop = Join(o.data, UopFolder);
    const std::string converted = Join(o.data, ConvertedFolder);
    for (const bool toUop : {true, false}) {
      Job job;
      job.name = toUop ? "convert 7168x4096 MUL -> UOP" : "convert 7168x4096 UOP -> MUL";
      job.subcommand = "convert";
      const std::string in = toUop ? Join(source, MapName) : Join(uop, UopMapName);
      const std::string out = Join(converted, toUop ? UopMapName : MapName);
      job.args = {"convert", in, out, "--quiet"};
      job.reset = [=] { ResetFolder(converted); };
      job.floorInputs = {in};
      job.floorOutputAfterRun = [out] { return FileSize(out); };
      job.check = toUop ? std::function<std::string()>([=] { return CheckConvertedToUop(data); })
                        : std::function<std::string()>([=] { return CheckConvertedToMul(data); });
      job.ratioGoal = WholeFileGoal;
      jobs.push_back(job);
    }
  }
  for (const bool direct : {false, true}) {
    const std::string uopPristine = Join(o.data, UopPristineFolder);
    const std::string uopWork = Join(o.data, UopWorkFolder);
    Job job;
    job.name = "map copy into UOP 7168x4096" + modeName(direct);
    job.subcommand = "copy";
    job.neededOptions = withMode(direct, {"--map"});
    job.args = withMode(direct, {"copy", "--src-map", Join(source, MapName), "--dst-map",
                                 Join(uopWork, UopMapName), "--region", "0,0,7167,4095", "--to",
                                 "0,0", "--map", "--altitude", "keep", "--z", "0,0", "--quiet"});
    job.reset = [=] { ResetFolder(uopWork, uopPristine, {UopMapName}); };
    job.floorInputs = {Join(source, MapName), Join(uopWork, UopMapName)};
    job.floorOutputAfterRun = [=] { return FileSize(Join(uopWork, UopMapName)); };
    job.check = [=] { return CheckMapCopyIntoContainer(data); };
    job.ratioGoal = direct ? DirectGoal : WholeFileGoal;
    job.replacesFiles = !direct;
    jobs.push_back(job);
  }
  for (const int scale : {8, 1}) {
    const std::string rendered = Join(o.data, RenderedFolder);
    const std::string picture = Join(rendered, PictureName);
    Job job;
    job.name = "render 7168x4096 + statics, scale " + std::to_string(scale);
    job.subcommand = "render";
    job.neededOptions = {"--staidx", "--statics", "--scale"};
    job.args = {"render",   Join(source, MapName),   "--out",     picture,
                "--staidx", Join(source, IndexName), "--statics", Join(source, StaticsName),
                "--scale",  std::to_string(scale),   "--quiet"};
    job.reset = [=] { ResetFolder(rendered); };
    job.floorInputs = {Join(source, MapName), Join(source, IndexName), Join(source, StaticsName)};
    job.floorOutputAfterRun = [picture] { return FileSize(picture); };
    job.check = [=] { return CheckRendered(data, scale); };
    // The overview reads a cell in 64 and writes a small picture; the full picture has no goal.
    job.ratioGoal = scale == 8 ? 3.0 : 0.0;
    jobs.push_back(job);
  }
  {
    // Both pictures of the whole facet; the compression may take both cores, so the time is
    // reported without a goal.
    const std::string exported = Join(o.data, ExportedFolder);
    Job job;
    job.name = "export terrain 7168x4096, both pictures";
    job.subcommand = "export-terrain";
    job.neededOptions = {"--altitude", "--tiles"};
    job.args = {"export-terrain", Join(source, MapName),
                "--region",       "0,0,7167,4095",
                "--altitude",     Join(exported, AltitudePictureName),
                "--tiles",        Join(exported, TilesPictureName),
                "--quiet"};
    job.reset = [=] { ResetFolder(exported); };
    job.floorInputs = {Join(source, MapName)};
    job.floorOutputAfterRun = [=] {
      return FileSize(Join(exported, AltitudePictureName)) +
             FileSize(Join(exported, TilesPictureName));
    };
    job.check = [=] { return CheckExportedTerrain(data); };
    jobs.push_back(job);
  }
  for (const bool direct : {false, true}) {
    // A painted altitude picture of the whole facet, put back where its Region says: the picture
    // and the map are read, every cell's altitude changes, the map is written.
    const std::string picture = Join(Join(o.data, TerrainFolder), AltitudePictureName);
    Job job;
    job.name = "import altitudes 7168x4096" + modeName(direct);
    job.subcommand = "import-terrain";
    job.neededOptions = withMode(direct, {"--altitude"});
    job.args =
        withMode(direct, {"import-terrain", Join(work, MapName), "--altitude", picture, "--quiet"});
    job.reset = [=] { ResetFolder(work, pristine, {MapName, IndexName, StaticsName}); };
    job.floorInputs = {picture, Join(work, MapName)};
    job.floorOutputBytes = mapBytes;
    job.check = [=] { return CheckImportedAltitudes(data); };
    job.ratioGoal = TerrainImportGoal;
    job.replacesFiles = !direct;
    jobs.push_back(job);
  }
  for (const bool direct : {false, true}) {
    const std::string merged = Join(o.data, MergedFolder);
    const std::string diffs = Join(o.data, DiffFolder);
    Job job;
    job.name = "merge 4,000 + 3,000 diff blocks" + modeName(direct);
    job.subcommand = "merge-diffs";
    job.neededOptions = withMode(direct, {"--diff-dir"});
    job.args = withMode(direct, Concat(Concat({"merge-diffs", "--map", Join(merged, MapName)},
                                              StaticsPairArgs(merged)),
                                       {"--diff-dir", diffs, "--quiet"}));
    job.reset = [=] { ResetFolder(merged, pristine, {MapName, IndexName, StaticsName}); };
    for (const char* name :
         {"mapdifl0.mul", "mapdif0.mul", "stadifl0.mul", "stadifi0.mul", "stadif0.mul"}) {
      job.floorInputs.push_back(Join(diffs, name));
    }
    // In memory the three files are read and written whole; in place only the patched map
    // blocks, the appended statics and the new index are written.
    const std::uint64_t pristineStatics = FileSize(Join(pristine, StaticsName));
    if (!direct) {
      for (const char* name : {MapName, IndexName, StaticsName}) {
        job.floorInputs.push_back(Join(merged, name));
      }
      job.floorOutputAfterRun = [=] {
        return FileSize(Join(merged, MapName)) + FileSize(Join(merged, IndexName)) +
               FileSize(Join(merged, StaticsName));
      };
    } else {
      job.floorInputs.push_back(Join(merged, IndexName));
      // The map blocks go where they belong, one write each. The new index replaces the old
      // one, flushed, as a whole-file save does: the floor's output replaces a file too.
      job.floorPatch = {Join(merged, MapName), Join(diffs, "mapdifl0.mul"), "196"};
      job.floorOutputAfterRun = [=] {
        return FileSize(Join(merged, IndexName)) + FileSize(Join(merged, StaticsName)) -
               pristineStatics;
      };
    }
    job.check = [=] { return CheckMergedDiffs(data); };
    job.ratioGoal = direct ? DirectGoal : WholeFileGoal;
    job.replacesFiles = true;
    jobs.push_back(job);
  }
  {
    // The loose statics, so that the report has something to count: the bytes no entry uses.
    const std::string log = Join(o.data, JobLogName);
    Job job = StaticsPairJob("verify 7168x4096 map+statics, 40 % dead", "verify", loose,
                             Join(source, MapName));
    job.reset = [] {};
    job.check = [=] {
      const auto bytes = ReadFile(log);
      return CheckVerified(data,
                           std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    };
    job.excessGoalSeconds = 1.0;
    jobs.push_back(job);
    // With tile data every static's id is checked against it too; the statics use only ids it
    // knows, so the report is the same.
    const std::string tileData = Join(Join(o.data, TileDataFolder), TileDataName);
    job.name = "verify 7168x4096 map+statics, tile data";
    job.neededOptions.emplace_back("--tiledata");
    job.args = Concat(job.args, {"--tiledata", tileData});
    job.floorInputs.push_back(tileData);
    jobs.push_back(job);
  }
  {
    // The main window's COPY of map and statics, as a user presses it, in memory and keeping
    // backups (the window's defaults), against the command line's copy of the same files with
    // backups.
    const std::vector<std::string> files = {"--src-map",     Join(source, MapName),
                                            "--dst-map",     Join(work, MapName),
                                            "--region",      "0,0,7167,4095",
                                            "--to",          "0,0",
                                            "--map",         "--statics",
                                            "--src-staidx",  Join(source, IndexName),
                                            "--src-statics", Join(source, StaticsName),
                                            "--dst-staidx",  Join(work, IndexName),
                                            "--dst-statics", Join(work, StaticsName)};
    Job job;
    job.name = "window COPY 7168x4096 map+statics vs CLI";
    job.subcommand = "copy";
    job.neededOptions = {"--map", "--statics", "--backup"};
    job.program = o.windowCopy;
    job.args = files;
    job.ownTimePrefix = "copy seconds: ";
    job.against = Concat(Concat({"copy"}, files),
                         {"--altitude", "keep", "--z", "0,0", "--backup", "--quiet"});
    job.reset = [=] { ResetFolder(work, pristine, {MapName, IndexName, StaticsName}); };
    job.check = [=] {
      const std::string map = CheckMapCopy(data);
      return map.empty() ? CheckStaticsCopy(data) : map;
    };
    job.ratioGoal = WindowCopyGoal;
    jobs.push_back(job);
  }
  return jobs;
}

// Empty when the command line program offers the job, otherwise why not.
std::string Unavailable(const Options& o, const Job& job) {
  if (!Exists(o.cli)) return o.cli + " was not built";
  if (job.program.empty() && !job.ownTimePrefix.empty()) {
    return "the desktop program was not built (QUORVANE_BUILD_UI)";
  }
  if (!job.program.empty() && !Exists(job.program)) return job.program + " was not built";
  const std::string log = Join(o.data, "help.log");
  const RunResult help = RunTimed({o.cli, job.subcommand, "--help"}, log, 30);
  const auto bytes = ReadFile(log);
  const std::string text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  // An unknown subcommand may still print the program's general help, so the usage line must
  // name the subcommand itself.
  bool hasSubcommand = false;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("Usage:", 0) != 0) continue;
    std::istringstream words(line);
    for (std::string word; words >> word;) hasSubcommand = hasSubcommand || word == job.subcommand;
  }
  if (help.exitCode != 0 || !hasSubcommand) {
    return "quorvane-cli has no '" + job.subcommand + "' subcommand yet";
  }
  for (const auto& option : job.neededOptions) {
    if (text.find(option) == std::string::npos) {
      return "quorvane-cli " + job.subcommand + " has no " + option + " option yet";
    }
  }
  return {};
}

std::string Fixed(double value, int decimals) {
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  return text;
}

std::string Pad(const std::string& text, std::size_t width, bool right = false) {
  if (text.size() >= width) return text;
  const std::string fill(width - text.size(), ' ');
  return right ? fill + text : text + fill;
}

constexpr std::size_t NameWidth = 42;

void PrintHeader(const Options& o) {
  std::cout << "Each job runs " << o.pairs << " times interleaved with its floor (" << MinimumPairs
            << " times when a run takes over " << Fixed(SlowRunSeconds, 0)
            << " s); times are medians, peak memory the job's maximum resident size.\n";
  std::cout << (o.floorSync
                    ? "The floor flushes its output to the disk (fdatasync), as the saves do.\n"
                    : "The floor does not flush its output: it is faster than a durable "
                      "save, so ratios against it run higher.\n");
  std::cout << "The window's COPY is timed from its click and against the command line's copy of "
               "the same files, whose time stands as its floor.\n";
  std::cout << Pad("job", NameWidth) << Pad("job", 10, true) << Pad("floor", 10, true)
            << Pad("ratio", 9, true) << "  " << Pad("goal", 18) << "peak memory\n";
}

void Report(const std::string& text) { std::cout << text << std::endl; }

void RunJob(const Options& o, const Job& job) {
  const std::string name = Pad(job.name, NameWidth);
  if (const std::string why = Unavailable(o, job); !why.empty()) {
    Report(name + "not available: " + why);
    return;
  }
  std::vector<std::string> jobArgs = {job.program.empty() ? o.cli : job.program};
  jobArgs.insert(jobArgs.end(), job.args.begin(), job.args.end());
  std::vector<std::string> floorArgs = {o.floor};
  if (o.floorSync) floorArgs.emplace_back("--sync");
  if (job.replacesFiles) floorArgs.emplace_back("--replace");
  if (!job.floorPatch.empty()) {
    floorArgs.emplace_back("--patch");
    floorArgs.insert(floorArgs.end(), job.floorPatch.begin(), job.floorPatch.end());
  }
  const std::string floorOutput = Join(o.data, FloorFile);
  floorArgs.push_back(floorOutput);
  const std::size_t outputBytesArg = floorArgs.size();
  floorArgs.push_back(std::to_string(job.floorOutputBytes));
  floorArgs.insert(floorArgs.end(), job.floorInputs.begin(), job.floorInputs.end());
  const std::string jobLog = Join(o.data, JobLogName);
  const std::string floorLog = Join(o.data, "floor.log");

  auto runFloor = [&] {
    job.reset();
    if (!job.against.empty()) {
      SyncFolder(o.data);
      std::vector<std::string> againstArgs = {o.cli};
      againstArgs.insert(againstArgs.end(), job.against.begin(), job.against.end());
      const RunResult against = RunTimed(againstArgs, floorLog, o.timeoutSeconds);
      if (against.exitCode != 0) {
        throw std::runtime_error("the command line's run failed: " + LastLines(floorLog, 3));
      }
      return against.seconds;
    }
    fs::remove(floorOutput);
    fs::remove(floorOutput + ".new");
    if (job.replacesFiles) {
      // The file the floor replaces, as the job's reset puts back the files it replaces.
      const std::string oldBytes =
          job.replacedBytes > 0 ? std::to_string(job.replacedBytes) : floorArgs[outputBytesArg];
      const RunResult old = RunTimed({o.floor, floorOutput, oldBytes}, floorLog, o.timeoutSeconds);
      if (old.exitCode != 0)
        throw std::runtime_error("the floor failed: " + LastLines(floorLog, 3));
    }
    SyncFolder(o.data);
    const RunResult floor = RunTimed(floorArgs, floorLog, o.timeoutSeconds);
    if (floor.exitCode != 0)
      throw std::runtime_error("the floor failed: " + LastLines(floorLog, 3));
    return floor.seconds;
  };

  std::vector<double> jobTimes;
  std::vector<double> floorTimes;
  std::uint64_t peak = 0;
  int pairs = o.pairs;
  bool timedOut = false;
  for (int i = 0; i < pairs && !timedOut; ++i) {
    job.reset();
    SyncFolder(o.data);
    const RunResult run = RunTimed(jobArgs, jobLog, o.timeoutSeconds);
    peak = std::max(peak, run.peakBytes);
    timedOut = run.timedOut;
    if (timedOut) break;
    if (run.exitCode != 0) {
      Report(name + "FAILED (exit " + std::to_string(run.exitCode) + "): " + LastLines(jobLog, 3));
      return;
    }
    if (i == 0) {
      if (const std::string wrong = InChild(job.check); !wrong.empty()) {
        Report(name + "WRONG RESULT: " + wrong);
        return;
      }
      if (run.seconds > SlowRunSeconds) pairs = std::min(pairs, MinimumPairs);
      if (job.floorOutputAfterRun) {
        floorArgs[outputBytesArg] = std::to_string(job.floorOutputAfterRun());
      }
    }
    if (job.ownTimePrefix.empty()) {
      jobTimes.push_back(run.seconds);
    } else if (const auto own = OwnTime(jobLog, job.ownTimePrefix)) {
      jobTimes.push_back(*own);
    } else {
      Report(name + "FAILED: no \"" + job.ownTimePrefix + "\" line: " + LastLines(jobLog, 3));
      return;
    }
    floorTimes.push_back(runFloor());
  }
  // A run that had to be stopped gives a lower bound only; the floor still gets its runs.
  while (timedOut && static_cast<int>(floorTimes.size()) < MinimumPairs) {
    floorTimes.push_back(runFloor());
  }

  const double floorMedian = Median(floorTimes);
  const double jobSeconds = timedOut ? o.timeoutSeconds : Median(jobTimes);
  const double ratio = jobSeconds / floorMedian;
  const std::string bound = timedOut ? "> " : "";
  std::string goal = "no goal";
  if (job.excessGoalSeconds) {
    const double excess = jobSeconds - floorMedian;
    goal = "+" + Fixed(excess, 2) + " s < " + Fixed(*job.excessGoalSeconds, 0) + " s " +
           (!timedOut && excess < *job.excessGoalSeconds ? "ok" : "MISSED");
  } else if (job.ratioGoal > 0) {
    goal = "<= " + Fixed(job.ratioGoal, 2) + "x " +
           (!timedOut && ratio <= job.ratioGoal ? "ok" : "MISSED");
  }
  std::string line = name + Pad(bound + Fixed(jobSeconds, 3) + " s", 10, true) +
                     Pad(Fixed(floorMedian, 3) + " s", 10, true) +
                     Pad(bound + Fixed(ratio, 2) + "x", 9, true) + "  " + Pad(goal, 18) +
                     Fixed(static_cast<double>(peak) / MiB, 1) + " MiB";
  if (job.memoryGoal) {
    line += " (goal <= " + Fixed(static_cast<double>(*job.memoryGoal) / MiB, 1) + " MiB " +
            (peak <= *job.memoryGoal ? "ok" : "MISSED") + ")";
  }
  if (timedOut) line += ", a run was stopped after " + Fixed(o.timeoutSeconds, 0) + " s";
  Report(line);
}

Options ParseOptions(int argc, char** argv) {
  Options o;
  for (int i = 1; i < argc; ++i) {
    const std::string flag = argv[i];
    if (flag == "--floor-no-sync") {
      o.floorSync = false;
      continue;
    }
    if (i + 1 >= argc) throw std::invalid_argument("missing value after " + flag);
    const std::string value = argv[++i];
    if (flag == "--cli")
      o.cli = value;
    else if (flag == "--floor")
      o.floor = value;
    else if (flag == "--data")
      o.data = value;
    else if (flag == "--pairs")
      o.pairs = std::max(MinimumPairs, std::stoi(value));
    else if (flag == "--timeout")
      o.timeoutSeconds = std::stod(value);
    else if (flag == "--only")
      o.only = value;
    else if (flag == "--window-copy")
      o.windowCopy = value;
    else
      throw std::invalid_argument("unknown option " + flag);
  }
  if (o.cli.empty() || o.floor.empty() || o.data.empty()) {
    throw std::invalid_argument("--cli, --floor and --data are required");
  }
  return o;
}

}  // namespace
}  // namespace quorvane::bench

int main(int argc, char** argv) {
  using namespace quorvane::bench;
  Options options;
  try {
    options = ParseOptions(argc, argv);
  } catch (const std::exception& e) {
    std::cerr << e.what()
              << "\nusage: quorvane-bench --cli PATH --floor PATH --data FOLDER"
                 " [--pairs N] [--timeout SECONDS] [--floor-no-sync] [--only TEXT]"
                 " [--window-copy PATH]\n";
    return 2;
  }
  try {
    PrintHeader(options);
    for (const Job& job : MakeJobs(options)) {
      if (job.name.find(options.only) != std::string::npos) RunJob(options, job);
    }
  } catch (const std::exception& e) {
    std::cerr << "quorvane-bench: " << e.what() << '\n';
    return 1;
  }
  return 0;
}
