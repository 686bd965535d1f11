/*
 * Sorts the exception being handled by type into a report of kind, text, reason and exit code.
 * Attempt catches everything its work throws into such a report, and WithReason folds the reason
 * into the text.
 */
#include "core/errorreport.hpp"

#include <exception>
#include <new>

#include "core/errors.hpp"

namespace quorvane {

ErrorReport DescribeCurrentError() {
  // The most derived types first: every engine error is also a QuorvaneError.
  try {
    throw;
  } catch (const InputRefused& e) {
    return {ErrorKind::Refused, e.what(), {}, ExitCode::Refused};
  } catch (const ConversionError& e) {
    return {ErrorKind::NotANumber, e.what(), {}, ExitCode::Refused};
  } catch (const FileOpenError& e) {
    return {ErrorKind::FileOpen, e.ReportText(), e.Reason(), ExitCode::FileError};
  } catch (const IoError& e) {
    return {ErrorKind::Io, e.what(), {}, ExitCode::FileError};
  } catch (const QuorvaneError& e) {
    return {ErrorKind::Failed, e.what(), {}, ExitCode::FileError};
  } catch (const std::bad_alloc&) {
    return {ErrorKind::OutOfMemory, "Out of memory", {}, ExitCode::FileError};
  } catch (const std::exception& e) {
    return {ErrorKind::Unexpected, e.what(), {}, ExitCode::FileError};
  }
}

ErrorReport WithReason(ErrorReport report) {
  if (!report.reason.empty()) {
    // E.g. "Read map" and a reason become two lines joined by CR LF; clearing the reason keeps
    // another call from adding it twice.
    report.text += "\r\n" + report.reason;
    report.reason.clear();
  }
  return report;
}

std::optional<ErrorReport> Attempt(const std::function<void()>& work) {
  try {
    work();
  } catch (...) {
    // An exception that is no std::exception leaves Attempt here, since DescribeCurrentError
    // throws it on.
    return DescribeCurrentError();
  }
  return std::nullopt;
}

}  // namespace quorvane
