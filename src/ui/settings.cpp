#include "ui/settings.hpp"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <string>

#include "core/errors.hpp"
#include "core/inifile.hpp"

namespace quorvane::ui {
namespace {

const std::string Section = "Cesty";
const std::string BackupSection = "Backups";

std::string FileName(const QString& path) { return QFile::encodeName(path).toStdString(); }

// The profile-file rules drop blanks around a value and one pair of enclosing quotes; a path that
// would lose either is written inside quotes so that it reads back exactly as the field held it.
std::string Stored(const QString& value) {
  std::string text = value.toStdString();
  if (text.empty()) return text;
  const auto blank = [](char c) { return c == ' ' || c == '\t'; };
  const bool quoted = text.size() >= 2 && (text.front() == '"' || text.front() == '\'') &&
                      text.back() == text.front();
  if (blank(text.front()) || blank(text.back()) || quoted) return "\"" + text + "\"";
  return text;
}

bool CanWrite(const QString& path) {
  const QFileInfo file(path);
  if (file.exists()) return file.isFile() && file.isWritable();
  const QFileInfo folder(file.absolutePath());
  return folder.isDir() && folder.isWritable();
}

}  // namespace

ProgramPlaces DefaultProgramPlaces() {
  const QFileInfo program(QCoreApplication::applicationFilePath());
  const QString iniName = program.completeBaseName() + QStringLiteral(".ini");
  ProgramPlaces places;
  places.programFolder = program.absolutePath();
  places.settingsBesideProgram = program.absoluteDir().filePath(iniName);
  const QString config = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
  if (!config.isEmpty()) places.settingsInUserConfig = QDir(config).filePath(iniName);
  return places;
}

SettingsFile::SettingsFile(QString besideProgram, QString inUserConfig)
    : besideProgram_(std::move(besideProgram)), inUserConfig_(std::move(inUserConfig)) {}

QString SettingsFile::ReadFrom() const {
  const bool beside = QFileInfo(besideProgram_).isFile();
  const bool user = !inUserConfig_.isEmpty() && QFileInfo(inUserConfig_).isFile();
  // A file beside the program that cannot be written would hide every later save, which then
  // goes to the user's folder.
  if (beside && (!user || CanWrite(besideProgram_))) return besideProgram_;
  if (user) return inUserConfig_;
  return besideProgram_;
}

PathSettings SettingsFile::Load() const {
  const IniFile ini = IniFile::Load(FileName(ReadFrom()));
  const auto read = [&](const char* key, const QString& fallback) {
    return QString::fromStdString(ini.ReadString(Section, key, fallback.toStdString()));
  };
  PathSettings paths;
  paths.zdrojMapa = read("ZdrojMapa", paths.zdrojMapa);
  paths.cilMapa = read("CilMapa", paths.cilMapa);
  paths.zdrojStaidx = read("ZdrojStaidx", paths.zdrojStaidx);
  paths.zdrojStatics = read("ZdrojStatics", paths.zdrojStatics);
  paths.cilStaidx = read("CilStaidx", paths.cilStaidx);
  paths.cilStatics = read("CilStatics", paths.cilStatics);
  return paths;
}

bool SettingsFile::SaveTo(const QString& target, const std::function<void(IniFile&)>& write) const {
  if (!CanWrite(target)) return false;
  // A new file starts from the one the settings were read from, so that nothing of it is lost.
  const QString base = QFileInfo(target).exists() ? target : ReadFrom();
  IniFile ini = IniFile::Load(FileName(base));
  write(ini);
  try {
    ini.Save(FileName(target));
  } catch (const IoError&) {
    return false;
  }
  return true;
}

bool SettingsFile::SaveWith(const std::function<void(IniFile&)>& write) const {
  if (SaveTo(besideProgram_, write)) return true;
  if (inUserConfig_.isEmpty()) return false;
  QDir().mkpath(QFileInfo(inUserConfig_).absolutePath());
  return SaveTo(inUserConfig_, write);
}

bool SettingsFile::Save(const PathSettings& paths) const {
  return SaveWith([&](IniFile& ini) {
    ini.WriteString(Section, "ZdrojMapa", Stored(paths.zdrojMapa));
    ini.WriteString(Section, "ZdrojStaidx", Stored(paths.zdrojStaidx));
    ini.WriteString(Section, "ZdrojStatics", Stored(paths.zdrojStatics));
    ini.WriteString(Section, "CilMapa", Stored(paths.cilMapa));
    ini.WriteString(Section, "CilStaidx", Stored(paths.cilStaidx));
    ini.WriteString(Section, "CilStatics", Stored(paths.cilStatics));
  });
}

BackupSettings SettingsFile::LoadBackups() const {
  const IniFile ini = IniFile::Load(FileName(ReadFrom()));
  BackupSettings backups;
  backups.keep = ini.ReadString(BackupSection, "Keep", "1") != "0";
  return backups;
}

bool SettingsFile::Save(const BackupSettings& backups) const {
  return SaveWith(
      [&](IniFile& ini) { ini.WriteString(BackupSection, "Keep", backups.keep ? "1" : "0"); });
}

}  // namespace quorvane::ui
