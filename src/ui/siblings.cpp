#include "ui/siblings.hpp"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringList>

namespace quorvane::ui {
namespace {

// The facet number of a map file's name, or an empty text for any other name.
QString FacetNumber(const QString& fileName) {
  static const QRegularExpression mapName(QStringLiteral("^map([0-9]+)(?:\\.mul|legacymul\\.uop)$"),
                                          QRegularExpression::CaseInsensitiveOption);
  const QRegularExpressionMatch match = mapName.match(fileName);
  return match.hasMatch() ? match.captured(1) : QString();
}

// The stored name that equals wanted but for letter case; the all-lower-case one when the
// folder holds several.
QString StoredName(const QStringList& names, const QString& wanted) {
  QString found;
  for (const QString& name : names) {
    if (name.compare(wanted, Qt::CaseInsensitive) != 0) continue;
    if (name == wanted) return name;
    if (found.isEmpty()) found = name;
  }
  return found;
}

}  // namespace

namespace {

// A map typed without a folder keeps its siblings without one too.
QString BesideMap(const QFileInfo& map, const QString& name) {
  if (name.isEmpty()) return {};
  return map.path() == QLatin1String(".") ? name : map.dir().filePath(name);
}

}  // namespace

SiblingFiles FindSiblings(const QString& mapPath) {
  const QFileInfo map(mapPath);
  const QString number = FacetNumber(map.fileName());
  if (number.isEmpty()) return {};
  const QStringList names = map.dir().entryList(QDir::Files | QDir::Hidden | QDir::System);
  SiblingFiles siblings;
  siblings.staidx = BesideMap(map, StoredName(names, QStringLiteral("staidx") + number + ".mul"));
  siblings.statics = BesideMap(map, StoredName(names, QStringLiteral("statics") + number + ".mul"));
  return siblings;
}

SiblingFiles SiblingPlaces(const QString& mapPath) {
  const QFileInfo map(mapPath);
  const QString number = FacetNumber(map.fileName());
  if (number.isEmpty()) return {};
  SiblingFiles places = FindSiblings(mapPath);
  if (places.staidx.isEmpty()) places.staidx = BesideMap(map, "staidx" + number + ".mul");
  if (places.statics.isEmpty()) places.statics = BesideMap(map, "statics" + number + ".mul");
  return places;
}

QString SplitFolders(const QString& map, const QString& staidx, const QString& statics) {
  // Folders in the order their first file comes, each with its files.
  QStringList folders;
  QList<QStringList> files;
  for (const QString& path : {map, staidx, statics}) {
    if (path.isEmpty()) continue;
    const QFileInfo file(path);
    const QString folder = QDir::toNativeSeparators(QDir::cleanPath(file.absolutePath()));
    qsizetype at = folders.indexOf(folder);
    if (at < 0) {
      folders << folder;
      files << QStringList();
      at = folders.size() - 1;
    }
    files[at] << file.fileName();
  }
  if (folders.size() < 2) return {};
  QStringList parts;
  for (qsizetype i = 0; i < folders.size(); ++i) {
    const QString names =
        files[i].join(QCoreApplication::translate("quorvane::ui::Siblings", " and "));
    parts
        << QCoreApplication::translate("quorvane::ui::Siblings", "%1 in %2").arg(names, folders[i]);
  }
  return parts.join(QStringLiteral("; "));
}

}  // namespace quorvane::ui
