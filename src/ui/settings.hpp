#pragma once

#include <QString>
#include <functional>

namespace quorvane {
class IniFile;
}  // namespace quorvane

namespace quorvane::ui {

// Where the program finds the files that stand beside it and keeps the paths of the last run.
struct ProgramPlaces {
  // Holds definitions.ini, and the change logs and the README unless documentFolder is set.
  QString programFolder;
  // The README and the change logs of an installed program, in the shared data folder beside
  // the folder of programs (<prefix>/share/quorvane for <prefix>/bin/quorvane). Empty: they
  // stand in programFolder.
  QString documentFolder;
  // The program file's own path with the extension ".ini".
  QString settingsBesideProgram;
  // The same file in the user's configuration folder, for a program installed where its user
  // cannot write.
  QString settingsInUserConfig;
};

// The places of the running program; needs the application object.
ProgramPlaces DefaultProgramPlaces();
// The places of a program file, with the user's configuration folder for the program (empty
// when there is none).
ProgramPlaces PlacesOfProgram(const QString& programFile, const QString& userConfigFolder);

// A document shipped with the program (README.md, changelog.txt, ...).
QString DocumentPath(const ProgramPlaces& places, const QString& name);
// definitions.ini beside the program, else in the user's configuration folder when one stands
// there: an installed program's folder is not the user's to write to.
QString DefinitionsPath(const ProgramPlaces& places);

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

// The copy the user was setting up, in a section of its own ("Kopirovani") so that "Cesty"
// stays as older files have it. Each key is named after its control; the defaults are the
// window's own state at start.
struct WorkSettings {
  // What each number field shows at start.
  inline static const QString Zero = QStringLiteral("0");
  // ZAX ZAY ZBX ZBY CAX CAY: the region's corners and where it lands
  QString zax = Zero, zay = Zero, zbx = Zero, zby = Zero, cax = Zero, cay = Zero;
  // CAZ1 CAZ2 SCMapY DCMapY: the altitudes and the custom heights
  QString caz1 = Zero, caz2 = Zero, scMapY = Zero, dcMapY = Zero;
  // TypKopirovani: the selected item, -1 for none.
  int copyMode = -1;
  // PreskocitID
  QString skipList = QStringLiteral("none");
  // CheckBox1 (copy statics), CheckBox2 (copy map), CheckBox3 (files into memory)
  bool copyStatics = false;
  bool copyMap = false;
  bool wholeFile = true;
  // ZpusobStatiky (item 1: cell by cell), PonechatStatiku, StatikaSTerenem
  bool staticsByCell = false;
  bool keepDestStatics = false;
  bool staticsFollowLand = true;

  bool operator==(const WorkSettings&) const = default;
};

// Section "Backups": whether the windows keep NAME.bak of each file a command changes. On unless
// the file says "Keep=0".
struct BackupSettings {
  bool keep = true;
  bool operator==(const BackupSettings&) const = default;
};

// Section "Language": the language the windows show from the next start on. Missing, or a value
// this program does not know, follows the system's.
enum class Language { System, English, Czech };
struct LanguageSettings {
  Language language = Language::System;
  bool operator==(const LanguageSettings&) const = default;
};

class SettingsFile {
 public:
  SettingsFile(QString besideProgram, QString inUserConfig);

  // The file beside the program, or the one in the user's configuration folder when none stands
  // there. Missing files and keys give the defaults; nothing is reported.
  PathSettings Load() const;
  // From the same file as Load(). Keys that are missing or hold what their control could not
  // show give their defaults.
  WorkSettings LoadWork() const;

  // Writes the six keys and keeps every other section, key and comment of the file. Goes beside
  // the program when that can be written, otherwise into the user's configuration folder.
  // False when neither could be written.
  bool Save(const PathSettings& paths) const;
  // The paths and the work, in one write.
  bool Save(const PathSettings& paths, const WorkSettings& work) const;

  // The same for the backup section; each leaves the other's keys as they are.
  BackupSettings LoadBackups() const;
  bool Save(const BackupSettings& backups) const;
  LanguageSettings LoadLanguage() const;
  bool Save(const LanguageSettings& language) const;

  // The path that names the settings file in messages.
  const QString& BesideProgram() const { return besideProgram_; }

 private:
  QString ReadFrom() const;
  bool SaveBoth(const PathSettings& paths, const WorkSettings* work) const;
  bool SaveTo(const QString& target, const std::function<void(IniFile&)>& write) const;
  bool SaveWith(const std::function<void(IniFile&)>& write) const;

  QString besideProgram_;
  QString inUserConfig_;
};

}  // namespace quorvane::ui
