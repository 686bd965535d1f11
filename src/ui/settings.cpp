/*
 * Keeps the program's settings in one INI file that may stand in two places: beside the program
 * file or in the user's configuration folder. Every Load reads the file that ReadFrom picks. Every
 * Save goes through SaveWith, which tries beside the program first and the user's folder second.
 * SaveTo loads the existing contents, lets the caller's writer change its section and saves again,
 * so the other sections survive. The path, work and tick keys sit in tables of member pointers
 * that loading and saving both walk, so each key is named once.
 */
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

// These are the section names as files already hold them. Loading and saving share these
// constants, so renaming one leaves the old section unread.
const std::string Section = "Cesty";
const std::string WorkSection = "Kopirovani";
const std::string BackupSection = "Backups";
const std::string LanguageSection = "Language";

// The stored names of the choices, in the order of Language.
constexpr const char* LanguageNames[] = {"system", "en", "cs"};

// Each path under its key, in the order the keys are written.
struct PathKey {
  const char* key;
  // A member pointer, so Load and SaveBoth reach the field through one table entry.
  QString PathSettings::*value;
};
constexpr PathKey PathKeys[] = {
    {"ZdrojMapa", &PathSettings::zdrojMapa},       {"ZdrojStaidx", &PathSettings::zdrojStaidx},
    {"ZdrojStatics", &PathSettings::zdrojStatics}, {"CilMapa", &PathSettings::cilMapa},
    {"CilStaidx", &PathSettings::cilStaidx},       {"CilStatics", &PathSettings::cilStatics}};

// What a text of the work may hold when it is read back: what the key filter of its field lets
// through, or anything for a field without one.
enum class Typed { Digits, DigitsAndMinus, Anything };
struct WorkText {
  const char* key;
  QString WorkSettings::*value;
  // Decides which read-back check LoadWork applies; saving ignores it.
  Typed typed;
};
// SCMapY and DCMapY are read as any text. The eight coordinate fields go through the
// four-character number check.
constexpr WorkText WorkTexts[] = {{"ZAX", &WorkSettings::zax, Typed::Digits},
                                  {"ZAY", &WorkSettings::zay, Typed::Digits},
                                  {"ZBX", &WorkSettings::zbx, Typed::Digits},
                                  {"ZBY", &WorkSettings::zby, Typed::Digits},
                                  {"CAX", &WorkSettings::cax, Typed::Digits},
                                  {"CAY", &WorkSettings::cay, Typed::Digits},
                                  {"CAZ1", &WorkSettings::caz1, Typed::DigitsAndMinus},
                                  {"CAZ2", &WorkSettings::caz2, Typed::DigitsAndMinus},
                                  {"SCMapY", &WorkSettings::scMapY, Typed::Anything},
                                  {"DCMapY", &WorkSettings::dcMapY, Typed::Anything}};
struct WorkTick {
  const char* key;
  bool WorkSettings::*value;
};
// Each tick is stored as "1" or "0" under the name of its control.
constexpr WorkTick WorkTicks[] = {{"CheckBox1", &WorkSettings::copyStatics},
                                  {"CheckBox2", &WorkSettings::copyMap},
                                  {"CheckBox3", &WorkSettings::wholeFile},
                                  {"ZpusobStatiky", &WorkSettings::staticsByCell},
                                  {"PonechatStatiku", &WorkSettings::keepDestStatics},
                                  {"StatikaSTerenem", &WorkSettings::staticsFollowLand}};

// QFile::encodeName gives the path in the local file-name encoding, as the std::string that
// IniFile takes.
std::string FileName(const QString& path) { return QFile::encodeName(path).toStdString(); }

// The profile-file rules drop blanks around a value and one pair of enclosing quotes; a path that
// would lose either is written inside quotes so that it reads back exactly as the field held it.
std::string Stored(const QString& value) {
  std::string text = value.toStdString();
  // An empty value is written as empty.
  if (text.empty()) return text;
  const auto blank = [](char c) { return c == ' ' || c == '\t'; };
  // A value that starts and ends with the same quote, such as 'x' with its quotes, is wrapped in
  // double quotes. Reading then drops only that outer pair. A value with a leading or trailing
  // blank, such as " map", is wrapped the same way.
  const bool quoted = text.size() >= 2 && (text.front() == '"' || text.front() == '\'') &&
                      text.back() == text.front();
  if (blank(text.front()) || blank(text.back()) || quoted) return "\"" + text + "\"";
  return text;
}

bool CanWrite(const QString& path) {
  const QFileInfo file(path);
  // An existing path must be a writable regular file; a folder of that name fails.
  if (file.exists()) return file.isFile() && file.isWritable();
  const QFileInfo folder(file.absolutePath());
  // A file not yet there needs an existing, writable folder. No folder is made here.
  return folder.isDir() && folder.isWritable();
}

}  // namespace

ProgramPlaces DefaultProgramPlaces() {
  return PlacesOfProgram(QCoreApplication::applicationFilePath(),
                         QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation));
}

ProgramPlaces PlacesOfProgram(const QString& programFile, const QString& userConfigFolder) {
  const QFileInfo program(programFile);
  // completeBaseName drops only the last suffix, so "/usr/bin/quorvane" and "C:/Q/quorvane.exe"
  // both give "quorvane.ini".
  const QString iniName = program.completeBaseName() + QStringLiteral(".ini");
  ProgramPlaces places;
  places.programFolder = program.absolutePath();
  places.settingsBesideProgram = program.absoluteDir().filePath(iniName);
  // Without a user folder, settingsInUserConfig stays empty. SettingsFile and DefinitionsPath both
  // read that as no second place.
  if (!userConfigFolder.isEmpty()) {
    places.settingsInUserConfig = QDir(userConfigFolder).filePath(iniName);
  }
  // For "/usr/bin/quorvane" this is "/usr/share/quorvane". It is kept only when that folder
  // exists.
  const QString shared =
      QDir::cleanPath(places.programFolder + QStringLiteral("/../share/quorvane"));
  if (QFileInfo(shared).isDir()) places.documentFolder = shared;
  return places;
}

QString DocumentPath(const ProgramPlaces& places, const QString& name) {
  return QDir(places.documentFolder.isEmpty() ? places.programFolder : places.documentFolder)
      .filePath(name);
}

QString DefinitionsPath(const ProgramPlaces& places) {
  const QString name = QStringLiteral("definitions.ini");
  const QString beside = QDir(places.programFolder).filePath(name);
  // The user's copy sits in the folder of settingsInUserConfig and is used only when it exists
  // there and no file stands beside the program. A file missing in both places still names the
  // path beside the program.
  if (QFileInfo(beside).isFile() || places.settingsInUserConfig.isEmpty()) return beside;
  const QString user = QFileInfo(places.settingsInUserConfig).dir().filePath(name);
  return QFileInfo(user).isFile() ? user : beside;
}

SettingsFile::SettingsFile(QString besideProgram, QString inUserConfig)
    : besideProgram_(std::move(besideProgram)), inUserConfig_(std::move(inUserConfig)) {}

QString SettingsFile::ReadFrom() const {
  // There are four cases. If only the file beside the program exists, it is used; if only the
  // user's exists, that one is used. If neither exists, the path beside the program is returned.
  // If both exist, the one beside the program wins unless it cannot be written.
  const bool beside = QFileInfo(besideProgram_).isFile();
  const bool user = !inUserConfig_.isEmpty() && QFileInfo(inUserConfig_).isFile();
  // A file beside the program that cannot be written would hide every later save, which then
  // goes to the user's folder.
  if (beside && (!user || CanWrite(besideProgram_))) return besideProgram_;
  if (user) return inUserConfig_;
  return besideProgram_;
}

PathSettings SettingsFile::Load() const {
  // The file is loaded on every call, so a Save between two loads is seen.
  const IniFile ini = IniFile::Load(FileName(ReadFrom()));
  const auto read = [&](const char* key, const QString& fallback) {
    return QString::fromStdString(ini.ReadString(Section, key, fallback.toStdString()));
  };
  PathSettings paths;
  // Each default is passed as the fallback, so a missing key keeps the PathSettings default.
  for (const auto& [key, value] : PathKeys) paths.*value = read(key, paths.*value);
  return paths;
}

WorkSettings SettingsFile::LoadWork() const {
  const IniFile ini = IniFile::Load(FileName(ReadFrom()));
  WorkSettings work;
  // Free text: a missing key keeps the field's default.
  const auto text = [&](const char* key, QString& field) {
    field = QString::fromStdString(ini.ReadString(WorkSection, key, field.toStdString()));
  };
  // A number field holds what its key filter lets through, at most four characters.
  const auto number = [&](const char* key, QString& field, bool minus) {
    // The fallback is empty, so a missing key and an empty value both leave the default "0".
    const QString value = QString::fromStdString(ini.ReadString(WorkSection, key, ""));
    if (value.isEmpty() || value.size() > 4) return;
    for (const QChar c : value) {
      const bool digit = c >= QLatin1Char('0') && c <= QLatin1Char('9');
      // CAZ1 = "-12" passes. "12345" is too long, "1a" has a letter, and "-5" in ZAX has a minus;
      // each of these leaves "0".
      if (!digit && !(minus && c == QLatin1Char('-'))) return;
    }
    field = value;
  };
  for (const auto& [key, value, typed] : WorkTexts) {
    if (typed == Typed::Anything) {
      text(key, work.*value);
    } else {
      number(key, work.*value, typed == Typed::DigitsAndMinus);
    }
  }
  bool known = false;
  const int mode =
      QString::fromStdString(ini.ReadString(WorkSection, "TypKopirovani", "")).toInt(&known);
  // Only a whole number from -1 to 2 replaces the default -1; "3" or "two" is ignored.
  if (known && mode >= -1 && mode <= 2) work.copyMode = mode;
  text("PreskocitID", work.skipList);
  for (const auto& [key, value] : WorkTicks) {
    const std::string stored = ini.ReadString(WorkSection, key, "");
    // Only "1" and "0" count. Anything else, such as "yes", keeps the default tick.
    if (stored == "1") work.*value = true;
    if (stored == "0") work.*value = false;
  }
  return work;
}

bool SettingsFile::SaveTo(const QString& target, const std::function<void(IniFile&)>& write) const {
  // The check runs before loading, so an unwritable target is neither read nor written.
  if (!CanWrite(target)) return false;
  // A new file starts from the one the settings were read from, so that nothing of it is lost.
  const QString base = QFileInfo(target).exists() ? target : ReadFrom();
  IniFile ini = IniFile::Load(FileName(base));
  write(ini);
  // Only an IoError from saving is turned into false.
  try {
    ini.Save(FileName(target));
  } catch (const IoError&) {
    return false;
  }
  return true;
}

bool SettingsFile::SaveWith(const std::function<void(IniFile&)>& write) const {
  // The file beside the program is tried first even when the settings were read from the user's
  // folder. Once that place can be written, saves go back beside the program.
  if (SaveTo(besideProgram_, write)) return true;
  if (inUserConfig_.isEmpty()) return false;
  // The result of mkpath is not checked. A folder that could not be made fails CanWrite inside
  // SaveTo.
  QDir().mkpath(QFileInfo(inUserConfig_).absolutePath());
  return SaveTo(inUserConfig_, write);
}

// nullptr leaves the file's Kopirovani keys as they are.
bool SettingsFile::Save(const PathSettings& paths) const { return SaveBoth(paths, nullptr); }

bool SettingsFile::Save(const PathSettings& paths, const WorkSettings& work) const {
  return SaveBoth(paths, &work);
}

bool SettingsFile::SaveBoth(const PathSettings& paths, const WorkSettings* work) const {
  return SaveWith([&](IniFile& ini) {
    // The paths are written every time; the work follows only when given.
    for (const auto& [key, value] : PathKeys) ini.WriteString(Section, key, Stored(paths.*value));
    if (work == nullptr) return;
    for (const auto& [key, value, typed] : WorkTexts) {
      ini.WriteString(WorkSection, key, Stored(work->*value));
    }
    // copyMode is written as a plain decimal, the form LoadWork reads back with toInt.
    ini.WriteString(WorkSection, "TypKopirovani", std::to_string(work->copyMode));
    ini.WriteString(WorkSection, "PreskocitID", Stored(work->skipList));
    for (const auto& [key, value] : WorkTicks) {
      // The same "1"/"0" form that LoadWork accepts.
      ini.WriteString(WorkSection, key, (work->*value) ? "1" : "0");
    }
  });
}

BackupSettings SettingsFile::LoadBackups() const {
  const IniFile ini = IniFile::Load(FileName(ReadFrom()));
  BackupSettings backups;
  // Any value but "0", a missing key included, keeps backups on.
  backups.keep = ini.ReadString(BackupSection, "Keep", "1") != "0";
  return backups;
}

bool SettingsFile::Save(const BackupSettings& backups) const {
  return SaveWith(
      [&](IniFile& ini) { ini.WriteString(BackupSection, "Keep", backups.keep ? "1" : "0"); });
}

LanguageSettings SettingsFile::LoadLanguage() const {
  const IniFile ini = IniFile::Load(FileName(ReadFrom()));
  const std::string stored = ini.ReadString(LanguageSection, "Language", "");
  LanguageSettings settings;
  // The index into LanguageNames is the enum's value, so the table has to keep the order System,
  // English, Czech. A stored name not in the table leaves System.
  for (std::size_t i = 0; i < std::size(LanguageNames); ++i) {
    if (stored == LanguageNames[i]) settings.language = static_cast<Language>(i);
  }
  return settings;
}

bool SettingsFile::Save(const LanguageSettings& language) const {
  return SaveWith([&](IniFile& ini) {
    // The same index rule in reverse: English is written as "en".
    ini.WriteString(LanguageSection, "Language",
                    LanguageNames[static_cast<std::size_t>(language.language)]);
  });
}

}  // namespace quorvane::ui
