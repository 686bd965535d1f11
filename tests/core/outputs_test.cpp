#include "core/outputs.hpp"

#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#endif
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "core/errors.hpp"
#include "core/filelock.hpp"
#include "core/interrupt.hpp"
#include "core/undo.hpp"
#include "support/fileguards.hpp"
#include "support/fixtures.hpp"
#include "support/uopfixtures.hpp"

namespace quorvane::test {
namespace {

constexpr auto Bytes = RandomBytes;  // n bytes, the same for the same seed

const OutputMode Modes[] = {OutputMode::InMemory, OutputMode::ToFile};

const char* Name(OutputMode mode) { return mode == OutputMode::InMemory ? "memory" : "file"; }

TEST(CommandOutputs, CommitPutsEveryOutputInPlaceKeepingPermissions) {
  for (const OutputMode mode : Modes) {
    SCOPED_TRACE(Name(mode));
    TempDir dir;
    WriteBytes(dir.File("map0.mul"), Bytes(50, 1));
    // Windows files have no mode bits: the folder's access rules apply to a saved file there.
#ifndef _WIN32
    ASSERT_EQ(::chmod(dir.File("map0.mul").c_str(), 0640), 0);
#endif
    {
      CommandOutputs outputs;
      Output& map = outputs.Add(dir.File("map0.mul"), "Write map", mode, 10);
      Output& index = outputs.Add(dir.File("staidx0.mul"), "Write index", mode);
      // Written out of order and past the end: the gap reads as zeros.
      map.WriteAt(100, Bytes(20, 2));
      map.WriteAt(0, Bytes(30, 3));
      index.WriteAt(0, Bytes(7, 4));
      EXPECT_EQ(ReadBytes(dir.File("map0.mul")), Bytes(50, 1)) << "nothing in place before Commit";
      EXPECT_EQ(Names(dir).size(), 3u) << "the old map and two temporary files";
      outputs.Commit();
      EXPECT_TRUE(outputs.Committed());
    }
    auto expected = Bytes(30, 3);
    expected.resize(100);
    const auto tail = Bytes(20, 2);
    expected.insert(expected.end(), tail.begin(), tail.end());
    EXPECT_EQ(ReadBytes(dir.File("map0.mul")), expected);
    EXPECT_EQ(ReadBytes(dir.File("staidx0.mul")), Bytes(7, 4));
#ifndef _WIN32
    struct stat st {};
    ASSERT_EQ(::stat(dir.File("map0.mul").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
#endif
    EXPECT_EQ(Names(dir), (std::vector<std::string>{"map0.mul", "staidx0.mul"}));
  }
}

TEST(CommandOutputs, MemoryCanBeFilledInPlaceOrHandedOver) {
  TempDir dir;
  CommandOutputs outputs;
  Output& a = outputs.Add(dir.File("a.mul"), "Write", OutputMode::InMemory, 4);
  ASSERT_EQ(a.Memory().size(), 4u);
  a.Memory()[3] = std::byte{9};
  LargeBuffer loaded(3);
  loaded.Data()[0] = std::byte{5};
  Output& b = outputs.Add(dir.File("b.mul"), "Write", std::move(loaded));
  EXPECT_EQ(b.Mode(), OutputMode::InMemory);
  Output& empty = outputs.Add(dir.File("c.mul"), "Write", OutputMode::ToFile);
  EXPECT_TRUE(empty.Memory().empty());
  outputs.Commit();
  EXPECT_EQ(ReadBytes(dir.File("a.mul")),
            (std::vector<std::byte>{std::byte{0}, std::byte{0}, std::byte{0}, std::byte{9}}));
  EXPECT_EQ(ReadBytes(dir.File("b.mul")),
            (std::vector<std::byte>{std::byte{5}, std::byte{0}, std::byte{0}}));
  EXPECT_EQ(ReadBytes(dir.File("c.mul")), std::vector<std::byte>{});
}

// Whatever stops a command before its commit, every target keeps its old bytes and no
// temporary file stays: an error between two outputs, a full disk while the second one is
// written out or flushed, the end of the command without a commit.
TEST(CommandOutputs, AnythingShortOfCommitChangesNoFile) {
  enum class Stop { ErrorBetweenOutputs, FullDiskOnSecond, NoCommit };
  for (const OutputMode mode : Modes) {
    for (const Stop stop : {Stop::ErrorBetweenOutputs, Stop::FullDiskOnSecond, Stop::NoCommit}) {
      SCOPED_TRACE(std::string(Name(mode)) + " " + std::to_string(static_cast<int>(stop)));
      // Where no file size limit can be had, a full disk cannot be made either.
      if (stop == Stop::FullDiskOnSecond && !FileSizeLimit::Available()) continue;
      TempDir dir;
      const auto oldMap = Bytes(300, 1);
      const auto oldIndex = Bytes(200, 2);
      WriteBytes(dir.File("map0.mul"), oldMap);
      WriteBytes(dir.File("staidx0.mul"), oldIndex);
      try {
        CommandOutputs outputs;
        outputs.Add(dir.File("map0.mul"), "Write map", mode).WriteAt(0, Bytes(1000, 3));
        if (stop == Stop::ErrorBetweenOutputs) throw std::runtime_error("stopped");
        Output& index = outputs.Add(dir.File("staidx0.mul"), "Write index", mode);
        if (stop == Stop::FullDiskOnSecond) {
          FileSizeLimit limit(2000);
          index.WriteAt(0, Bytes(5000, 4));
          outputs.Commit();
          ADD_FAILURE() << "a write past the limit went through";
        }
      } catch (const IoError& e) {
        EXPECT_EQ(stop, Stop::FullDiskOnSecond);
        // The user's file, not the hidden temporary one.
        EXPECT_NE(std::string(e.what()).find(Quoted(dir.File("staidx0.mul"))), std::string::npos)
            << e.what();
        EXPECT_EQ(std::string(e.what()).find(".tmp"), std::string::npos) << e.what();
      } catch (const std::runtime_error& e) {
        EXPECT_EQ(stop, Stop::ErrorBetweenOutputs) << e.what();
      }
      EXPECT_EQ(ReadBytes(dir.File("map0.mul")), oldMap);
      EXPECT_EQ(ReadBytes(dir.File("staidx0.mul")), oldIndex);
      EXPECT_EQ(Names(dir), (std::vector<std::string>{"map0.mul", "staidx0.mul"}));
    }
  }
}

TEST(CommandOutputs, OneFileInTwoRolesIsRefused) {
  TempDir dir;
  WriteBytes(dir.File("map0.mul"), Bytes(10, 1));
  std::filesystem::create_hard_link(dir.File("map0.mul"), dir.File("hard.mul"));
  MakeSecondName(dir.File("map0.mul"), dir.File("soft.mul"));
  const std::string sameNew = dir.File("new.mul");
  for (const auto& [first, second] : {std::pair{dir.File("map0.mul"), dir.File("map0.mul")},
                                      {dir.File("map0.mul"), dir.Path().string() + "/./map0.mul"},
                                      {dir.File("map0.mul"), dir.File("hard.mul")},
                                      {dir.File("soft.mul"), dir.File("map0.mul")},
                                      {sameNew, dir.Path().string() + "//new.mul"}}) {
    SCOPED_TRACE(first + " / " + second);
    CommandOutputs outputs;
    outputs.Add(first, "Write map", OutputMode::ToFile);
    EXPECT_THROW(outputs.Add(second, "Write statics", OutputMode::ToFile), InputRefused);
  }
  EXPECT_EQ(ReadBytes(dir.File("map0.mul")), Bytes(10, 1));
  EXPECT_EQ(Names(dir), (std::vector<std::string>{"hard.mul", "map0.mul", "soft.mul"}));
}

// A run that was killed leaves ".NAME.NNNNNN.tmp" files; the next command that holds the folder's
// lock for writing removes those of its own targets, and nothing else.
TEST(CommandOutputs, StaleTemporariesOfOwnTargetsGoOnceTheLockIsHeld) {
  const std::vector<std::string> stale = {".map0.mul.000123.tmp", ".map0.mul.7.tmp",
                                          ".map0.mul.999999.tmp"};
  const std::vector<std::string> kept = {
      ".map0.mul.1234567.tmp", ".map0.mul.12a.tmp", ".map0.mul..tmp", ".map2.mul.000123.tmp",
      "map0.mul.000123.tmp",   ".map0.mul.000123",  "map0.mul"};
  for (const bool locked : {true, false}) {
    SCOPED_TRACE(locked ? "locked" : "without locks");
    TempDir dir;
    for (const auto& name : stale) WriteBytes(dir.File(name), Bytes(3, 1));
    for (const auto& name : kept) WriteBytes(dir.File(name), Bytes(3, 1));
    CommandLocks locks;
    auto outputs =
        locked ? std::make_unique<CommandOutputs>(locks) : std::make_unique<CommandOutputs>();
    outputs->Add(dir.File("map0.mul"), "Write map", OutputMode::ToFile);
    outputs->Commit();
    auto expected = kept;
    if (!locked) expected.insert(expected.end(), stale.begin(), stale.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(Names(dir), expected);
  }
}

#ifndef _WIN32  // FIFOs, mode bits, fork, resource limits and signals are POSIX things
TEST(CommandOutputs, TargetsThatCannotBeWrittenAreRefusedBeforeAnyWork) {
  TempDir dir;
  std::filesystem::create_directory(dir.File("folder.mul"));
  ASSERT_EQ(::mkfifo(dir.File("fifo.mul").c_str(), 0644), 0);
  WriteBytes(dir.File("locked.mul"), Bytes(4, 1));
  ASSERT_EQ(::chmod(dir.File("locked.mul").c_str(), 0444), 0);
  struct Case {
    std::string path;
    std::string reason;
  };
  for (const Case& c : {Case{dir.File("folder.mul"), "Is a directory"},
                        Case{dir.File("fifo.mul"), "Not a regular file (a FIFO)"},
                        Case{dir.File("locked.mul"), "write-protected"},
                        Case{dir.File("missing/new.mul"), "No such file or directory"},
                        // Fits the file system; its temporary name, 12 characters longer, not.
                        Case{dir.File(std::string(250, 'm')), "(the name \".mmmmmmmmmm"}}) {
    for (const OutputMode mode : Modes) {
      SCOPED_TRACE(c.path + " " + Name(mode));
      CommandOutputs outputs;
      try {
        outputs.Add(c.path, "Write map", mode, 100);
        ADD_FAILURE() << "accepted";
      } catch (const FileOpenError& e) {
        EXPECT_EQ(e.Operation(), "Write map");
        EXPECT_EQ(e.Path(), c.path);
        EXPECT_NE(e.Reason().find(c.reason), std::string::npos) << e.Reason();
      }
    }
  }
  EXPECT_EQ(ReadBytes(dir.File("locked.mul")), Bytes(4, 1));
  EXPECT_EQ(Names(dir), (std::vector<std::string>{"fifo.mul", "folder.mul", "locked.mul"}));
}

// Memory that cannot be had is said with the file it was for, not as a bare "out of memory".
// Who opens a file tells how one that cannot be had is reported: the direct-access report with
// its operation, or, for work on a whole file, an input/output failure that says what failed.
TEST(CommandOutputs, AFileThatCannotBeHadIsReportedAsTheCallerAsks) {
  TempDir dir;
  const std::string missing = dir.File("none/map0.mul");
  struct Case {
    const char* name;
    OpenFailure failure;
    std::string text;  // the start of the message; empty for the direct-access report
  };
  const Case cases[] = {
      {"reported", OpenFailure::Reported, ""},
      {"cannot open", OpenFailure::CannotOpen, "Cannot open file \"" + missing + "\". "},
      {"cannot create", OpenFailure::CannotCreate, "Cannot create file \"" + missing + "\". "},
  };
  const std::function<void(OpenFailure)> opens[] = {
      [&](OpenFailure failure) { DirectFile::Open(missing, OpenMode::ReadOnly, "Load", failure); },
      [&](OpenFailure failure) {
        CommandOutputs outputs;
        outputs.Add(missing, "Save", OutputMode::ToFile, failure);
      },
  };
  for (const Case& c : cases) {
    for (std::size_t i = 0; i < std::size(opens); ++i) {
      SCOPED_TRACE(std::string(c.name) + (i == 0 ? ", a file opened" : ", an output added"));
      try {
        opens[i](c.failure);
        ADD_FAILURE() << "opened";
      } catch (const FileOpenError& e) {
        EXPECT_TRUE(c.text.empty()) << e.what();
        EXPECT_EQ(e.Path(), missing);
        EXPECT_EQ(e.Operation(), i == 0 ? "Load" : "Save");
      } catch (const IoError& e) {
        EXPECT_FALSE(c.text.empty()) << e.what();
        EXPECT_TRUE(std::string(e.what()).starts_with(c.text)) << e.what();
      }
    }
  }
  EXPECT_TRUE(Names(dir).empty());
}

TEST(CommandOutputs, MemoryThatCannotBeHadNamesTheFile) {
  TempDir dir;
  constexpr std::uint64_t Huge = std::uint64_t{1} << 50;  // a petabyte: more than any machine
  CommandOutputs outputs;
  try {
    outputs.Add(dir.File("map0.mul"), "Write map", OutputMode::InMemory, Huge);
    ADD_FAILURE() << "a petabyte of memory";
  } catch (const IoError& e) {
    EXPECT_EQ(std::string(e.what()).rfind("Out of memory", 0), 0u) << e.what();
    EXPECT_NE(std::string(e.what()).find(Quoted(dir.File("map0.mul"))), std::string::npos);
  }
  EXPECT_TRUE(Names(dir).empty()) << "the temporary file went with the output";
}

// Runs `work` in a child process and returns how it ended.
template <typename Work>
int InChild(Work work) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    work();
    ::_exit(0);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  return status;
}

TEST(LoadLargeFile, MemoryThatCannotBeHadNamesTheFile) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the address sanitizer's own memory does not live with a small address space";
#endif
  TempDir dir;
  MakeSparseFile(dir.File("map0.mul"), 512u << 20);
  // In a child whose address space cannot grow by that much.
  const int status = InChild([&] {
    rlimit limit{};
    ::getrlimit(RLIMIT_AS, &limit);
    std::ifstream statm("/proc/self/statm");
    std::uint64_t pages = 0;
    statm >> pages;
    limit.rlim_cur = pages * static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE)) + (64u << 20);
    if (::setrlimit(RLIMIT_AS, &limit) != 0) ::_exit(2);
    try {
      LoadLargeFile(dir.File("map0.mul"));
    } catch (const IoError& e) {
      const std::string text = e.what();
      ::_exit(text.rfind("Out of memory", 0) == 0 &&
                      text.find(Quoted(dir.File("map0.mul"))) != std::string::npos
                  ? 0
                  : 3);
    } catch (...) {
      ::_exit(4);
    }
    ::_exit(5);
  });
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "2 no limit, 3 wrong message, 4 other error, 5 loaded";
}

// SIGTERM or SIGINT in the middle of a command removes its temporary files and ends the process
// as the signal would; the targets keep their old bytes.
TEST(StopSignals, RemoveTemporaryFilesAndEndTheProcess) {
  for (const int signal : {SIGTERM, SIGINT}) {
    SCOPED_TRACE(signal);
    TempDir dir;
    WriteBytes(dir.File("map0.mul"), Bytes(40, 1));
    const int status = InChild([&] {
      InstallStopSignalHandlers();
      CommandOutputs outputs;
      outputs.Add(dir.File("map0.mul"), "Write map", OutputMode::ToFile).WriteAt(0, Bytes(90, 2));
      outputs.Add(dir.File("staidx0.mul"), "Write index", OutputMode::InMemory, 10);
      ::raise(signal);
      ::_exit(7);  // not reached when the signal ends the process
    });
    ASSERT_TRUE(WIFSIGNALED(status)) << status;
    EXPECT_EQ(WTERMSIG(status), signal);
    EXPECT_EQ(ReadBytes(dir.File("map0.mul")), Bytes(40, 1));
    EXPECT_EQ(Names(dir), std::vector<std::string>{"map0.mul"});
  }
}

// A signal that comes while the outputs are being put in place waits until they all are.
TEST(StopSignals, AreHeldBackWhileHeld) {
  TempDir dir;
  const int status = InChild([&] {
    InstallStopSignalHandlers();
    {
      const StopSignalsHeld held;
      ::raise(SIGTERM);
      WriteBytes(dir.File("done.mul"), Bytes(2, 1));
    }
    ::_exit(7);
  });
  ASSERT_TRUE(WIFSIGNALED(status)) << status;
  EXPECT_EQ(WTERMSIG(status), SIGTERM);
  EXPECT_EQ(Names(dir), std::vector<std::string>{"done.mul"});
}

// Routed to a pipe (the desktop program), SIGTERM and SIGHUP no longer end the process: each
// writes into the pipe and the program closes by itself. A second one finds the stop handlers
// again: the temporary files go and the process ends as the signal would. An ignored signal
// stays ignored.
TEST(StopSignals, RoutedToAPipeTheFirstOneOnlyAsks) {
  for (const int signal : {SIGTERM, SIGHUP}) {
    SCOPED_TRACE(signal);
    TempDir dir;
    const int status = InChild([&] {
      InstallStopSignalHandlers();
      const int pipe = RouteQuitSignalsToPipe();
      if (pipe < 0) ::_exit(2);
      CommandOutputs outputs;
      outputs.Add(dir.File("map0.mul"), "Write map", OutputMode::ToFile).WriteAt(0, Bytes(9, 2));
      ::raise(signal);
      char byte = 0;
      if (::read(pipe, &byte, 1) != 1 || byte == 0) ::_exit(3);
      DrainQuitPipe(pipe);
      if (::read(pipe, &byte, 1) != -1) ::_exit(4);  // empty, and it does not block
      ::raise(signal);
      ::_exit(5);  // not reached when the second signal ends the process
    });
    ASSERT_TRUE(WIFSIGNALED(status))
        << "2 no pipe, 3 nothing in it, 4 not emptied, 5 lived on: " << status;
    EXPECT_EQ(WTERMSIG(status), signal);
    EXPECT_TRUE(Names(dir).empty()) << "the second signal removed the temporary file";
  }
  const int ignored = InChild([] {
    std::signal(SIGTERM, SIG_IGN);
    if (RouteQuitSignalsToPipe() < 0) ::_exit(2);
    ::raise(SIGTERM);
    ::_exit(0);
  });
  ASSERT_TRUE(WIFEXITED(ignored)) << ignored;
  EXPECT_EQ(WEXITSTATUS(ignored), 0);
}

// Under nohup or in a background job a signal is ignored; installing must not change that.
TEST(StopSignals, AnIgnoredSignalStaysIgnored) {
  const int status = InChild([] {
    std::signal(SIGHUP, SIG_IGN);
    InstallStopSignalHandlers();
    ::raise(SIGHUP);
    ::_exit(0);
  });
  ASSERT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

#endif

// Writes a whole command of one output: the file gets `bytes`.
void Replace(const std::string& path, const std::vector<std::byte>& bytes, OutputMode mode,
             Backups* backups = nullptr) {
  CommandOutputs outputs(backups);
  outputs.Add(path, "Write", mode).WriteAt(0, bytes);
  outputs.Commit();
}

TEST(Backups, KeepThePreviousVersionOnceAndReplaceAnOlderBackup) {
  for (const OutputMode mode : Modes) {
    SCOPED_TRACE(Name(mode));
    TempDir dir;
    const std::string map = dir.File("map0.mul");
    const std::string fresh = dir.File("staidx0.mul");
    WriteBytes(map, Bytes(40, 1));
    WriteBytes(map + ".bak", Bytes(9, 2));
    WriteBytes(fresh + ".bak", Bytes(5, 3));
    {
      Backups backups;
      Replace(map, Bytes(30, 4), mode, &backups);
      // The command writes the file again: the backup stays the version from before it.
      Replace(map, Bytes(20, 5), mode, &backups);
      // A file the command makes new has nothing to keep; its older backup stays.
      Replace(fresh, Bytes(7, 6), mode, &backups);
      ASSERT_EQ(backups.Made().size(), 1u);
      EXPECT_EQ(backups.Made()[0].target, map);
      EXPECT_EQ(backups.Made()[0].backup, map + ".bak");
    }
    EXPECT_EQ(ReadBytes(map), Bytes(20, 5));
    EXPECT_EQ(ReadBytes(map + ".bak"), Bytes(40, 1));
    EXPECT_EQ(ReadBytes(fresh + ".bak"), Bytes(5, 3));
    // Given no backups nothing is kept, unless the output asks.
    Replace(map, Bytes(10, 7), mode);
    EXPECT_EQ(ReadBytes(map + ".bak"), Bytes(40, 1));
    {
      CommandOutputs outputs;
      Output& output = outputs.Add(map, "Write", mode);
      output.WriteAt(0, Bytes(3, 8));
      output.KeepBackup();
      outputs.Commit();
    }
    EXPECT_EQ(ReadBytes(map + ".bak"), Bytes(10, 7));
    EXPECT_EQ(Names(dir), (std::vector<std::string>{"map0.mul", "map0.mul.bak", "staidx0.mul",
                                                    "staidx0.mul.bak"}));
  }
}

// The backups belong to the command they were handed to: another command on the same thread,
// given none, keeps none, and does not count as having kept one.
TEST(Backups, BelongToTheCommandGivenThem) {
  TempDir dir;
  const std::string map = dir.File("map0.mul");
  const std::string other = dir.File("map1.mul");
  WriteBytes(map, Bytes(40, 1));
  WriteBytes(other, Bytes(30, 2));
  Backups backups;
  CommandOutputs keeping(&backups);
  keeping.Add(map, "Write", OutputMode::InMemory).WriteAt(0, Bytes(20, 3));
  Replace(other, Bytes(10, 4), OutputMode::InMemory);
  keeping.Commit();
  EXPECT_EQ(ReadBytes(other), Bytes(10, 4));
  EXPECT_EQ(ReadBytes(map + ".bak"), Bytes(40, 1));
  ASSERT_EQ(backups.Made().size(), 1u);
  EXPECT_EQ(backups.Made()[0].target, map);
  EXPECT_EQ(Names(dir), (std::vector<std::string>{"map0.mul", "map0.mul.bak", "map1.mul"}));
}

TEST(Backups, AFailedCommandLeavesFilesAndOlderBackupsAlone) {
  TempDir dir;
  const std::string map = dir.File("map0.mul");
  const std::string index = dir.File("staidx0.mul");
  WriteBytes(map, Bytes(40, 1));
  WriteBytes(map + ".bak", Bytes(9, 2));
  WriteBytes(index, Bytes(14, 3));
  // A backup that cannot take its name stops the commit before any file goes in place.
  std::filesystem::create_directory(index + ".bak");
  WriteBytes(index + ".bak/keep", Bytes(1, 4));
  {
    Backups backups;
    {
      CommandOutputs outputs(&backups);
      outputs.Add(map, "Write", OutputMode::InMemory).WriteAt(0, Bytes(30, 5));
      // Given up before its commit.
    }
    CommandOutputs outputs(&backups);
    outputs.Add(map, "Write", OutputMode::InMemory).WriteAt(0, Bytes(30, 5));
    outputs.Add(index, "Write", OutputMode::ToFile).WriteAt(0, Bytes(7, 6));
    try {
      outputs.Commit();
      ADD_FAILURE() << "a backup over a folder was taken";
    } catch (const IoError& e) {
      EXPECT_NE(std::string(e.what()).find("Keeping a backup of \"" + index + "\" failed."),
                std::string::npos)
          << e.what();
    }
    EXPECT_TRUE(backups.Made().empty());
  }
  EXPECT_EQ(ReadBytes(map), Bytes(40, 1));
  EXPECT_EQ(ReadBytes(map + ".bak"), Bytes(9, 2));
  EXPECT_EQ(ReadBytes(index), Bytes(14, 3));
  EXPECT_EQ(Names(dir), (std::vector<std::string>{"map0.mul", "map0.mul.bak", "staidx0.mul",
                                                  "staidx0.mul.bak"}));
}

TEST(Backups, AFileChangedInPlaceIsCopiedFirst) {
  TempDir dir;
  const std::string map = dir.File("map0.mul");
  WriteBytes(map, Bytes(5000, 1));
#ifndef _WIN32
  ASSERT_EQ(::chmod(map.c_str(), 0640), 0);
#endif
  WriteBytes(map + ".bak", Bytes(9, 2));
  KeepBackupBeforeChanging(map, nullptr);
  EXPECT_EQ(ReadBytes(map + ".bak"), Bytes(9, 2)) << "given no backups nothing is kept";
  {
    Backups backups;
    if (FileSizeLimit::Available()) {
      FileSizeLimit limit(2000);
      EXPECT_THROW(KeepBackupBeforeChanging(map, &backups), IoError);
    }
    EXPECT_EQ(ReadBytes(map + ".bak"), Bytes(9, 2)) << "a failed copy leaves the older backup";
    EXPECT_EQ(Names(dir), (std::vector<std::string>{"map0.mul", "map0.mul.bak"}));

    KeepBackupBeforeChanging(map, &backups);
    // A copy, not a second name: changing the file leaves the backup as it was.
    DirectFile file = DirectFile::Open(map, OpenMode::ReadWrite, "Write map");
    file.WriteAt(10, Bytes(100, 3));
    file.Close();
    KeepBackupBeforeChanging(map, &backups);
    EXPECT_EQ(backups.Made().size(), 1u);
  }
  EXPECT_EQ(ReadBytes(map + ".bak"), Bytes(5000, 1));
#ifndef _WIN32
  struct stat st {};
  ASSERT_EQ(::stat((map + ".bak").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
#endif
}

TEST(Backups, UndoPutsEveryBackupBackUnlessAFileChangedSince) {
  TempDir dir;
  const std::string map = dir.File("map0.mul");
  const std::string index = dir.File("staidx0.mul");
  WriteBytes(map, Bytes(40, 1));
  WriteBytes(index, Bytes(14, 2));
  const auto command = [&] {
    Backups backups;
    CommandOutputs outputs(&backups);
    outputs.Add(map, "Write", OutputMode::InMemory).WriteAt(0, Bytes(30, 3));
    outputs.Add(index, "Write", OutputMode::ToFile).WriteAt(0, Bytes(7, 4));
    outputs.Commit();
    return RecordForUndo(backups.Made());
  };

  struct Case {
    const char* name;
    std::function<void()> change;
    std::string refusal;
  };
  const auto past = std::filesystem::file_time_type::clock::now() - std::chrono::hours(24);
  const Case cases[] = {
      {"a file rewritten", [&] { WriteBytes(index, Bytes(8, 5)); },
       "\"" + index + "\" has changed"},
      {"same size, new time", [&] { std::filesystem::last_write_time(map, past); },
       "\"" + map + "\" has changed"},
      {"a backup gone", [&] { std::filesystem::remove(index + ".bak"); },
       "the backup \"" + index + ".bak\" has changed or is gone"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteBytes(map, Bytes(40, 1));
    WriteBytes(index, Bytes(14, 2));
    const auto record = command();
    c.change();
    const auto mapNow = ReadBytes(map);
    const auto indexNow = ReadBytes(index);
    try {
      UndoFromBackups(record);
      ADD_FAILURE() << "undone";
    } catch (const InputRefused& e) {
      EXPECT_NE(std::string(e.what()).find(c.refusal), std::string::npos) << e.what();
    }
    EXPECT_EQ(ReadBytes(map), mapNow) << "nothing is put back";
    EXPECT_EQ(ReadBytes(index), indexNow);
  }

  WriteBytes(map, Bytes(40, 1));
  WriteBytes(index, Bytes(14, 2));
  const auto record = command();
  ASSERT_EQ(record.size(), 2u);
  UndoFromBackups(record);
  EXPECT_EQ(ReadBytes(map), Bytes(40, 1));
  EXPECT_EQ(ReadBytes(index), Bytes(14, 2));
  EXPECT_EQ(Names(dir), (std::vector<std::string>{"map0.mul", "staidx0.mul"}));
  EXPECT_THROW(UndoFromBackups(record), InputRefused) << "undone once";
  EXPECT_THROW(UndoFromBackups({}), InputRefused);
}

}  // namespace
}  // namespace quorvane::test
