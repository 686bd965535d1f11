/*
 * Tests the path checks run before any file is opened. KindOf classifies what stands under a path.
 * CheckSourceFile and CheckDestinationFile throw a FileOpenError whose reason tells why a path
 * cannot be read or written. CheckDistinctFiles refuses two command roles that name one file,
 * whether the names differ by a hard link, another name, "." or "..", or the file does not exist
 * yet; roles given the same group number may share. WhyUnreadable tells a missing file apart from
 * one that may not be read.
 */
#include "core/filechecks.hpp"

#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <filesystem>
#include <string>
#include <vector>

#include "core/errors.hpp"
#include "core/fileio.hpp"
#include "support/fixtures.hpp"

namespace quorvane::test {
namespace {

#ifndef _WIN32  // FIFOs, /dev/null, mode bits and symbolic links are POSIX things
// A FIFO opened the ordinary way blocks until someone writes into it: a hang must fail the test
// run, not stall it.
class HangGuard {
 public:
  // If an open blocks on a FIFO for more than 10 seconds, the default action of SIGALRM ends the
  // whole test process.
  HangGuard() { ::alarm(10); }
  // Cancels the pending alarm, so it cannot fire in a later test.
  ~HangGuard() { ::alarm(0); }
  // A copy would cancel the alarm in its own destructor while the original still relies on it.
  HangGuard(const HangGuard&) = delete;
  HangGuard& operator=(const HangGuard&) = delete;
};

// Every kind of thing that can stand under a path, once as a file to read and once as one to
// write.
TEST(FileChecks, OnlyRegularFilesAreReadOrWritten) {
  TempDir dir;
  WriteBytes(dir.File("map0.mul"), std::vector<std::byte>(8));
  WriteBytes(dir.File("protected.mul"), std::vector<std::byte>(8));
  // Read-only mode bits: the file is still a valid source but is refused as a destination.
  ASSERT_EQ(::chmod(dir.File("protected.mul").c_str(), 0444), 0);
  std::filesystem::create_directory(dir.File("folder.mul"));
  ASSERT_EQ(::mkfifo(dir.File("fifo.mul").c_str(), 0644), 0);
  // A link to a regular file counts as that file; the dangling link below counts as missing.
  std::filesystem::create_symlink(dir.File("map0.mul"), dir.File("link.mul"));
  std::filesystem::create_symlink(dir.File("gone.mul"), dir.File("dangling.mul"));

  struct Case {
    std::string path;
    PathKind kind;
    const char* asSource;       // the reason it is refused as a source; nullptr when accepted
    const char* asDestination;  // the same as a destination
  };
  // A missing path is refused as a source but accepted as a destination, since one will be
  // created. A missing parent folder refuses it both ways, and a regular file used as a folder
  // gives "Not a directory".
  const Case cases[] = {
      {dir.File("map0.mul"), PathKind::RegularFile, nullptr, nullptr},
      {dir.File("link.mul"), PathKind::RegularFile, nullptr, nullptr},
      {dir.File("protected.mul"), PathKind::RegularFile, nullptr,
       "Permission denied (the file is write-protected)"},
      {dir.File("new.mul"), PathKind::Missing, "No such file or directory", nullptr},
      {dir.File("dangling.mul"), PathKind::Missing, "No such file or directory", nullptr},
      {dir.File("folder.mul"), PathKind::Folder, "Is a directory", "Is a directory"},
      {dir.File("fifo.mul"), PathKind::Fifo, "Not a regular file (a FIFO)",
       "Not a regular file (a FIFO)"},
      {"/dev/null", PathKind::Device, "Not a regular file (a device)",
       "Not a regular file (a device)"},
      {dir.File("nowhere/new.mul"), PathKind::Missing, "No such file or directory",
       "No such file or directory"},
      {dir.File("map0.mul/new.mul"), PathKind::Missing, "Not a directory", "Not a directory"},
  };
  // The guard spans the whole loop, because any check on fifo.mul or /dev/null could hang if it
  // opened the path.
  HangGuard guard;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(KindOf(c.path), c.kind);
    // Runs one check with OpenFailure::Reported. It returns "" when the path is accepted, or else
    // the refusal's reason, after checking that the error carries the given operation and path.
    // The parameter is generic so that both check functions fit.
    const auto refusal = [&](auto check) -> std::string {
      try {
        check(c.path, "Operation", OpenFailure::Reported);
        return "";
      } catch (const FileOpenError& e) {
        EXPECT_EQ(e.Operation(), "Operation");
        EXPECT_EQ(e.Path(), c.path);
        return e.Reason();
      }
    };
    EXPECT_EQ(refusal(CheckSourceFile), c.asSource ? c.asSource : "");
    EXPECT_EQ(refusal(CheckDestinationFile), c.asDestination ? c.asDestination : "");
  }
  // Checking a destination must not create it.
  EXPECT_FALSE(std::filesystem::exists(dir.File("new.mul")));
}

// Opening never waits for a FIFO's other end, and nothing but a regular file is opened.
TEST(FileChecks, DirectFilesRefuseWhatIsNotARegularFileWithoutBlocking) {
  TempDir dir;
  ASSERT_EQ(::mkfifo(dir.File("fifo.mul").c_str(), 0644), 0);
  HangGuard guard;
  for (const OpenMode mode : {OpenMode::ReadOnly, OpenMode::ReadWrite}) {
    // Both modes refuse a FIFO and a device, and neither open may wait for a writer on the FIFO.
    EXPECT_THROW(DirectFile::Open(dir.File("fifo.mul"), mode, "Read"), FileOpenError);
    EXPECT_THROW(DirectFile::Open("/dev/null", mode, "Read"), FileOpenError);
  }
  // Create does not replace the FIFO either: KindOf still finds it there afterwards.
  EXPECT_THROW(DirectFile::Create(dir.File("fifo.mul"), "Write"), FileOpenError);
  // LoadWholeFile reports the refusal as an IoError, not as a FileOpenError.
  EXPECT_THROW(LoadWholeFile(dir.File("fifo.mul")), IoError);
  EXPECT_EQ(KindOf(dir.File("fifo.mul")), PathKind::Fifo);
}

#endif

TEST(FileChecks, OneFileInTwoRolesIsFoundHoweverItIsNamed) {
  TempDir dir;
  WriteBytes(dir.File("a.mul"), std::vector<std::byte>(4));
  WriteBytes(dir.File("b.mul"), std::vector<std::byte>(4));
  std::filesystem::create_hard_link(dir.File("a.mul"), dir.File("hard.mul"));
  // MakeSecondName gives a.mul a second name, soft.mul, which must be recognised as the same file.
  MakeSecondName(dir.File("a.mul"), dir.File("soft.mul"));
  const std::string folder = dir.Path().string();
  struct Case {
    std::string first;
    std::string second;
    bool same;
  };
  // Existing files are matched as files: a hard link, another name and "/./" all match. A file
  // that does not exist yet matches only through the same resolved path, as with
  // "../folder/new.mul".
  const Case cases[] = {
      {dir.File("a.mul"), dir.File("b.mul"), false},
      {dir.File("a.mul"), dir.File("a.mul"), true},
      {dir.File("a.mul"), folder + "/./a.mul", true},
      {dir.File("a.mul"), dir.File("hard.mul"), true},
      {dir.File("soft.mul"), dir.File("a.mul"), true},
      {dir.File("new.mul"), folder + "/../" + dir.Path().filename().string() + "/new.mul", true},
      {dir.File("new.mul"), dir.File("other.mul"), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.first + " / " + c.second);
    const FileRole roles[] = {{"--dst-map", c.first}, {"--dst-statics", c.second}};
    if (!c.same) {
      EXPECT_NO_THROW(CheckDistinctFiles(roles));
      continue;
    }
    try {
      CheckDistinctFiles(roles);
      ADD_FAILURE() << "not refused";
    } catch (const InputRefused& e) {
      // The message names both roles in order and quotes the second role's path as it was given.
      EXPECT_EQ(std::string(e.what()), "--dst-map and --dst-statics name the same file " +
                                           Quoted(c.second) +
                                           "; a file can play only one role in a command.");
    }
  }
  // Any two of several.
  const FileRole three[] = {
      {"map", dir.File("a.mul")}, {"index", dir.File("b.mul")}, {"statics", dir.File("hard.mul")}};
  // A hard link of a.mul clashes with the map role.
  EXPECT_THROW(CheckDistinctFiles(three), InputRefused);
}

// The copy's rule, in the one check every command uses: a source and the destination of its own
// kind may be one file (a group), any other pair may not, also when one of the pair is that
// shared file. The first clash in role order is the one named.
TEST(FileChecks, RolesOfOneGroupMayShareTheirFile) {
  TempDir dir;
  for (const char* name : {"map.mul", "index.mul", "statics.mul"}) {
    WriteBytes(dir.File(name), std::vector<std::byte>(4));
  }
  MakeSecondName(dir.File("map.mul"), dir.File("alias.mul"));
  struct Case {
    const char* what;
    std::vector<FileRole> roles;
    std::string refusal;  // empty: accepted
  };
  // The tail shared by every refusal message.
  const std::string Once = "; a file can play only one role in a command.";
  const auto quoted = [&](const char* name) { return Quoted(dir.File(name)); };
  // The third field of a role is its group. In the second case, both map roles share map.mul
  // within group 1, but alias.mul is that same file under group 2, so the first clash is reported.
  // In the fourth case the roles have no group, so one file cannot hold two roles.
  const std::vector<Case> cases = {
      {"a map copied onto itself",
       {{"destination map", dir.File("map.mul"), 1}, {"source map", dir.File("alias.mul"), 1}},
       ""},
      {"the shared map as another kind's destination",
       {{"destination map", dir.File("map.mul"), 1},
        {"source map", dir.File("map.mul"), 1},
        {"destination statics", dir.File("alias.mul"), 2},
        {"source statics", dir.File("statics.mul"), 2}},
       "The destination map and the destination statics name the same file " + quoted("alias.mul") +
           Once},
      {"two kinds' sources",
       {{"destination map", dir.File("map.mul"), 1},
        {"source map", dir.File("index.mul"), 1},
        {"destination statics", dir.File("statics.mul"), 2},
        {"source statics", dir.File("index.mul"), 2}},
       "The source map and the source statics name the same file " + quoted("index.mul") + Once},
      {"no group: one file is one role",
       {{"source map", dir.File("map.mul")}, {"new map", dir.File("alias.mul")}},
       "The source map and the new map name the same file " + quoted("alias.mul") + Once},
      {"a new file under two names",
       {{"picture", dir.File("new.png")}, {"map", dir.Path().string() + "/./new.png"}},
       "The picture and the map name the same file \"" + dir.Path().string() + "/./new.png\"" +
           Once},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    try {
      // RoleNames::Described makes each message read "The <role> and the <role>".
      CheckDistinctFiles(c.roles, RoleNames::Described);
      // Reached only on acceptance, which must be the expected outcome.
      EXPECT_EQ(c.refusal, "") << "accepted";
    } catch (const InputRefused& e) {
      EXPECT_EQ(e.what(), c.refusal);
    }
  }
}

#ifndef _WIN32
// Why a path cannot be read, with no file there told from one that may not be read.
TEST(FileChecks, WhyUnreadableTellsNoFileFromAFileThatMayNotBeRead) {
  TempDir dir;
  WriteBytes(dir.File("map.mul"), std::vector<std::byte>(4));
  WriteBytes(dir.File("locked.mul"), std::vector<std::byte>(4));
  ASSERT_EQ(::chmod(dir.File("locked.mul").c_str(), 0), 0);
  std::filesystem::create_directory(dir.File("folder"));
  // A readable regular file gives an empty optional.
  EXPECT_FALSE(WhyUnreadable(dir.File("map.mul")));
  struct Case {
    std::string path;
    bool noFile;
    const char* reason;
  };
  // A folder and a device count as "no file" just as a missing path does; only a permission
  // refusal means a file exists there.
  std::vector<Case> cases = {
      {dir.File("none.mul"), true, "No such file or directory"},
      {dir.File("map.mul/x"), true, "Not a directory"},
      {dir.File("folder"), true, "Is a directory"},
      {"/dev/null", true, "Not a regular file (a device)"},
  };
  // Root ignores mode bits and could read the locked file, so that case is checked only for other
  // users.
  if (::geteuid() != 0) cases.push_back({dir.File("locked.mul"), false, "Permission denied"});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    const auto why = WhyUnreadable(c.path);
    ASSERT_TRUE(why);
    EXPECT_EQ(why->noFile, c.noFile);
    EXPECT_EQ(why->reason, c.reason);
  }
}
#endif

}  // namespace
}  // namespace quorvane::test
