#pragma once

#include <QString>
#include <functional>

namespace quorvane {
class IniFile;
}  // namespace quorvane

namespace quorvane::ui {

// Where the program finds the files that stand beside it and keeps the paths of the last run.
struct ProgramPlaces {
  // Holds definitions.ini and the change logs.
  QString programFolder;
  // The program file's own path with the extension ".ini".
  QString settingsBesideProgram;
  // The same file in the user's configuration folder, for a program installed where its user
  // cannot write.
  QString settingsInUserConfig;
};

// The places of the running program; needs the application object.
ProgramPlaces DefaultProgramPlaces();

// The six paths of section "Cesty", with the defaults of a first start.
struct PathSettings {
  QString zdrojMapa = QStringLiteral("map");
  QString cilMapa = QStringLiteral("map");
  QString zdrojStaidx = QStringLiteral("staidx");
  QString zdrojStatics = QStringLiteral("statics");
  QString cilStaidx = QStringLiteral("staidx");
  QString cilStatics = QStringLiteral("statics");

  bool operator==(const PathSettings&) const = default;
};

// Section "Backups": whether the windows keep NAME.bak of each file a command changes. On unless
// the file says "Keep=0".
struct BackupSettings {
  bool keep = true;
  bool operator==(const BackupSettings&) const = default;
};

class SettingsFile {
 public:
  SettingsFile(QString besideProgram, QString inUserConfig);

  // The file beside the program, or the one in the user's configuration folder when none stands
  // there. Missing files and keys give the defaults; nothing is reported.
  PathSettings Load() const;

  // Writes the six keys and keeps every other section, key and comment of the file. Goes beside
  // the program when that can be written, otherwise into the user's configuration folder.
  // False when neither could be written.
  bool Save(const PathSettings& paths) const;

  // The same for the backup section; each leaves the other's keys as they are.
  BackupSettings LoadBackups() const;
  bool Save(const BackupSettings& backups) const;

  // The path that names the settings file in messages.
  const QString& BesideProgram() const { return besideProgram_; }

 private:
  QString ReadFrom() const;
  bool SaveTo(const QString& target, const std::function<void(IniFile&)>& write) const;
  bool SaveWith(const std::function<void(IniFile&)>& write) const;

  QString besideProgram_;
  QString inUserConfig_;
};

}  // namespace quorvane::ui
