#pragma once

namespace quorvane {

// Ctrl-C, a closed terminal or console window or a polite kill must not leave hidden temporary
// files of tens of megabytes behind. The handlers remove every temporary file still registered,
// then end the process as the signal would have. A signal that was ignored when they are installed
// (a run under nohup, a background job) stays ignored. A file-size limit then makes a write fail
// with an error the command reports, instead of killing the process. Call once, early in main; the
// desktop program may call it too.
void InstallStopSignalHandlers();

// The temporary files the handlers remove. A registration copies the path, of any length, into
// storage that a signal handler may read; only running out of memory stops it (std::bad_alloc).
class TemporaryFileRegistration {
 public:
  TemporaryFileRegistration() = default;
  explicit TemporaryFileRegistration(const char* path);
  TemporaryFileRegistration(TemporaryFileRegistration&& other) noexcept;
  TemporaryFileRegistration& operator=(TemporaryFileRegistration&& other) noexcept;
  TemporaryFileRegistration(const TemporaryFileRegistration&) = delete;
  TemporaryFileRegistration& operator=(const TemporaryFileRegistration&) = delete;
  ~TemporaryFileRegistration();

  // The file is gone or renamed: a signal must no longer remove anything under its name.
  void Forget() noexcept;

 private:
  void* slot_ = nullptr;
};

// For the desktop program: SIGTERM and SIGHUP write into a pipe instead of ending the process, so
// that the window closes as if the user closed it and keeps what a close keeps. Returns the
// pipe's reading end to watch, or -1 where the system has no such signals. Call after
// InstallStopSignalHandlers: a second signal then removes the temporary files and ends the
// process as before.
int RouteQuitSignalsToPipe();
// Empties the pipe after it woke its watcher.
void DrainQuitPipe(int fd);

// Holds back the stop signals while it lives, so that work begun (putting a command's outputs
// in place) finishes; a signal that came meanwhile is delivered when it goes.
class StopSignalsHeld {
 public:
  StopSignalsHeld() noexcept;
  ~StopSignalsHeld();
  StopSignalsHeld(const StopSignalsHeld&) = delete;
  StopSignalsHeld& operator=(const StopSignalsHeld&) = delete;
};

}  // namespace quorvane
