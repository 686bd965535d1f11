/*
 * Registers the "verify" subcommand. It runs VerifyFiles and prints the report on stdout, either
 * as readable text or as one JSON object. The exit code from RunGuarded is raised to Refused when
 * a completed report holds errors. With --json, a failure still writes a JSON error object to
 * stdout before the exception goes on to RunGuarded.
 */
#include "tools/verify.hpp"

#include <iostream>
#include <limits>
#include <memory>
#include <string>

#include "cli/arguments.hpp"
#include "cli/commands.hpp"
#include "cli/json.hpp"
#include "cli/terminalprogress.hpp"

namespace quorvane::cli {
namespace {

std::string Counted(std::uint64_t count, const char* word) {
  // Counted(1, "error") gives "1 error"; Counted(0, "warning") gives "0 warnings".
  return std::to_string(count) + " " + word + (count == 1 ? "" : "s");
}

void PrintText(const VerifyRequest& request, const VerifyReport& report) {
  std::cout << "Map: " << request.mapPath << ", " << report.sizeText << ", " << report.columns
            << " x " << report.rows << " blocks, " << report.mapBytes << " bytes\n";
  if (report.hasStatics) {
    std::cout << "Static index: " << request.staidxPath << ", " << report.indexBytes << " bytes\n"
              << "Statics: " << request.staticsPath << ", " << report.staticsBytes << " bytes\n";
  }
  if (report.tileData) {
    std::cout << "Tile data: " << report.tileData->path << ", " << report.tileData->bytes
              << " bytes, " << report.tileData->items << " items (" << LayoutName(*report.tileData)
              << ")\n";
  }
  for (const Finding& f : report.findings.Findings()) {
    std::string severity(SeverityName(f.severity));
    // resize pads the severity name to eight columns and cuts a longer one, so the texts line up.
    severity.resize(8, ' ');
    std::cout << severity;
    // A finding tied to a block is prefixed with that block's name.
    if (f.block) std::cout << BlockName(f) << ": ";
    std::cout << f.text << '\n';
  }
  const FindingList& list = report.findings;
  // The totals count every finding of each severity, as reported by CountOf.
  std::cout << Counted(list.CountOf(Severity::Error), "error") << ", "
            << Counted(list.CountOf(Severity::Warning), "warning") << ", "
            << Counted(list.CountOf(Severity::Note), "note") << ".\n";
}

void File(JsonWriter& json, const char* key, const std::string& path, std::uint64_t bytes) {
  // Writes "key": {"path": ..., "bytes": ...}.
  json.Key(key).BeginObject().Key("path").String(path).Key("bytes").Number(bytes).EndObject();
}

template <typename T>
void NumberOrNull(JsonWriter& json, const char* key, const std::optional<T>& value) {
  json.Key(key);
  if (value) {
    json.Number(*value);
  } else {
    json.Null();
  }
}

void PrintJson(const VerifyRequest& request, const VerifyReport& report) {
  JsonWriter json;
  json.BeginObject();
  json.Key("map").BeginObject();
  json.Key("path").String(request.mapPath).Key("bytes").Number(report.mapBytes);
  json.Key("size").String(report.sizeText);
  json.Key("columns").Number(report.columns).Key("rows").Number(report.rows);
  json.EndObject();
  // Both keys are present either way, null without statics, so readers of the JSON find a fixed
  // set of keys.
  if (report.hasStatics) {
    File(json, "staidx", request.staidxPath, report.indexBytes);
    File(json, "statics", request.staticsPath, report.staticsBytes);
  } else {
    json.Key("staidx").Null().Key("statics").Null();
  }
  const FindingList& list = report.findings;
  json.Key("errors").Number(list.CountOf(Severity::Error));
  json.Key("warnings").Number(list.CountOf(Severity::Warning));
  json.Key("notes").Number(list.CountOf(Severity::Note));
  json.Key("findings").BeginArray();
  for (const Finding& f : list.Findings()) {
    json.BeginObject();
    json.Key("severity").String(SeverityName(f.severity));
    json.Key("code").String(CodeName(f.code));
    NumberOrNull(json, "block", f.block);
    NumberOrNull(json, "bx", f.bx);
    NumberOrNull(json, "by", f.by);
    json.Key("text").String(f.text);
    json.EndObject();
  }
  json.EndArray();
  // Only where the statics' ids were checked, so that the report of a run without tile data
  // stays as it was.
  if (report.tileData) {
    json.Key("tiledata").BeginObject();
    json.Key("path").String(report.tileData->path).Key("bytes").Number(report.tileData->bytes);
    json.Key("items").Number(report.tileData->items);
    // The number is 64 when newLayout is set and 32 otherwise.
    json.Key("flags").Number(std::uint64_t{report.tileData->newLayout ? 64u : 32u});
    json.EndObject();
  }
  json.EndObject();
  std::cout << json.Text() << '\n';
}

}  // namespace

void AddVerifyCommand(CLI::App& app, int& exitCode) {
  struct Options {
    VerifyRequest request;
    bool json = false;
    bool all = false;
    bool quiet = false;
  };
  auto o = std::make_shared<Options>();
  auto* cmd = app.add_subcommand(
      "verify", "Check a map and its statics for what readers of the files would stumble over");
  cmd->add_option("--map", o->request.mapPath, "Map file")->required();
  CLI::Option* staidx = AddStaticsPairOptions(*cmd, o->request.staidxPath, o->request.staticsPath);
  AddHeightOption(*cmd, o->request.heightText);
  cmd->add_option("--tiledata", o->request.tileDataPath,
                  "The client's tile data, to check the statics' ids against its item count; "
                  "tiledata.mul beside the map when not given")
      ->needs(staidx);
  cmd->add_flag("--json", o->json, "Print the findings as JSON");
  cmd->add_flag("--all", o->all, "List every finding, not only the first 1000 of each kind");
  cmd->add_flag("-q,--quiet", o->quiet, "Show no progress");
  cmd->footer(
      "Land tile ids of 0x4000 or more are warnings (land-id-out-of-range); with tile data, so "
      "are statics whose id it does not know (static-id-out-of-range). "
      "Exit codes: 0 no errors (warnings and notes may be listed), 1 errors found or input "
      "refused (a tile data file of a size that fits no layout too), 2 usage, 3 a file that cannot "
      "be opened or read. With --json, a run that stops "
      "prints {\"error\": {\"kind\", \"message\", \"reason\", \"exitCode\"}} instead of the "
      "findings.");
  cmd->callback([o, &exitCode] {
    if (!o->request.heightText.empty()) CheckOptionNumber(o->request.heightText, "--height");
    bool errors = false;
    exitCode = RunGuarded([&] {
      try {
        // --all lifts the per-kind limit to the largest size_t; without it, listLimit keeps the
        // request's default.
        if (o->all) o->request.listLimit = std::numeric_limits<std::size_t>::max();
        TerminalProgress progress(o->quiet);
        const VerifyReport report = VerifyFiles(o->request, progress);
        if (o->json) {
          PrintJson(o->request, report);
        } else {
          PrintText(o->request, report);
        }
        // Whether errors were found is recorded inside the guarded run and acted on after it
        // returns.
        errors = report.findings.HasErrors();
      } catch (...) {
        // A script that asked for JSON reads stdout as JSON whatever happened; stderr still
        // gets the message.
        if (o->json) std::cout << JsonError(DescribeCurrentError()) << '\n';
        // Rethrown, so RunGuarded still reports the failure on stderr and chooses the exit code.
        throw;
      }
    });
    // Only a run that finished is turned into Refused by its findings; a failed run keeps
    // RunGuarded's code.
    if (exitCode == ExitCode::Done && errors) exitCode = ExitCode::Refused;
  });
}

}  // namespace quorvane::cli
