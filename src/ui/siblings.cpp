#include "ui/siblings.hpp"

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

SiblingFiles FindSiblings(const QString& mapPath) {
  const QFileInfo map(mapPath);
  const QString number = FacetNumber(map.fileName());
  if (number.isEmpty()) return {};
  const QDir folder = map.dir();
  const QStringList names = folder.entryList(QDir::Files | QDir::Hidden | QDir::System);
  // A map typed without a folder keeps its siblings without one too.
  const auto path = [&](const QString& name) -> QString {
    if (name.isEmpty()) return {};
    return map.path() == QLatin1String(".") ? name : folder.filePath(name);
  };
  SiblingFiles siblings;
  siblings.staidx = path(StoredName(names, QStringLiteral("staidx") + number + ".mul"));
  siblings.statics = path(StoredName(names, QStringLiteral("statics") + number + ".mul"));
  return siblings;
}

}  // namespace quorvane::ui
