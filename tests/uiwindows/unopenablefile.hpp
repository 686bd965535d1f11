#pragma once

// The Verify and Compact windows' shared case: a file of the three that cannot be opened is named
// in the one message shown, with the system's reason, and the folder stays as it was.

#include <QLineEdit>
#include <QPushButton>
#include <QStringList>
#include <QTest>
#include <cerrno>
#include <filesystem>
#include <system_error>
#include <vector>

#include "support/controls.hpp"
#include "support/fixtures.hpp"
#include "support/recordingsink.hpp"

namespace quorvane::test {

// The rows: each of the three fields, missing, and as a path through a file that is no folder.
inline void AddUnopenableFileRows() {
  QTest::addColumn<QString>("field");
  QTest::addColumn<QString>("name");
  QTest::addColumn<int>("error");
  for (const char* field : {"MapPath", "StaidxPath", "StaticsPath"}) {
    QTest::addRow("%s missing", field) << field << "none.mul" << ENOENT;
    QTest::addRow("%s under a file", field) << field << "map.mul/x.mul" << ENOTDIR;
  }
}

// Writes a 12-block map with an empty statics pair into `dir`, gives the window those paths with
// `field` changed to `name` in that folder, and presses `button`.
template <typename Form>
void ExpectUnopenableFileNamedWithReason(Form& form, const RecordingSink& sink, const TempDir& dir,
                                         const char* button, const QString& field,
                                         const QString& name, int error) {
  WriteBytes(dir.File("map.mul"), std::vector<std::byte>(12 * 196));
  WriteBytes(dir.File("staidx.mul"), std::vector<std::byte>(12 * 12, std::byte{0xFF}));
  WriteBytes(dir.File("statics.mul"), {});
  form.SetPaths(QString::fromStdString(dir.File("map.mul")),
                QString::fromStdString(dir.File("staidx.mul")),
                QString::fromStdString(dir.File("statics.mul")));
  Child<QLineEdit>(form, "MapHeight")->setText(QStringLiteral("32"));
  const QString broken = QString::fromStdString(dir.File(name.toStdString()));
  Child<QLineEdit>(form, qPrintable(field))->setText(broken);
  const auto entries = [&] {
    QStringList names;
    for (const auto& entry : std::filesystem::directory_iterator(dir.Path())) {
      names << QString::fromStdString(entry.path().filename().string());
    }
    names.sort();
    return names;
  };
  const QStringList before = entries();
  QTest::mouseClick(Child<QPushButton>(form, button), Qt::LeftButton);
  QCOMPARE(sink.Shown().size(), 1);
  const QString shown = sink.Shown()[0];
  QVERIFY2(shown.contains(broken), qPrintable(shown));
  const QString reason = QString::fromStdString(std::system_category().message(error));
  QVERIFY2(shown.contains(reason), qPrintable(shown + " lacks " + reason));
  QCOMPARE(entries(), before);
}

}  // namespace quorvane::test
