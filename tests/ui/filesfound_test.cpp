// The main window finds files for its user: the dialogs open where the files are, a map brings
// its facet's index and statics along, and a file dropped onto a path field names it.

#include <QApplication>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QLineEdit>
#include <QMimeData>
#include <QTest>
#include <QToolButton>
#include <QUrl>

#include "support/controls.hpp"
#include "support/programfolder.hpp"
#include "support/recordingsink.hpp"
#include "ui/tquorvaneform.hpp"

namespace quorvane::test {

using ui::TQuorvaneForm;

namespace {

struct Side {
  const char* name;
  const char* map;
  const char* picker;
  const char* staidx;
  const char* statics;
};
constexpr Side Sides[] = {
    {"source", "ZdrojCesta", "NajitZdrojTL", "ZCestaStaidx", "ZCestaStatics"},
    {"destination", "CilCesta", "NajitCilTL", "CCestaStaidx", "CCestaStatics"}};

// Before a pick: "" an empty field, "red" a path to no file, "green" a path to another file.
QString FieldText(const ProgramFolder& folder, const QString& state) {
  if (state == QLatin1String("red")) return folder.File("gone/nothing.mul");
  if (state == QLatin1String("green")) return folder.File("elsewhere/kept.mul");
  return {};
}

void DropFile(QLineEdit* field, const QUrl& url, bool* entered, bool* dropped) {
  QMimeData data;
  data.setUrls({url});
  const QPoint at = field->rect().center();
  QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(field, &enter);
  *entered = enter.isAccepted();
  QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(field, &drop);
  *dropped = drop.isAccepted();
}

}  // namespace

class FilesFoundTest : public QObject {
  Q_OBJECT

 private slots:
  // Each row runs for both sides, picked through the side's map dialog.
  void pickedMapFillsItsSiblings_data() {
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QString>("picked");
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("staidx");
    QTest::addColumn<QString>("statics");
    const auto row = [](const char* name, const QStringList& files, const char* picked,
                        const char* before, const char* staidx, const char* statics) {
      QTest::newRow(name) << files << QString::fromLatin1(picked) << QString::fromLatin1(before)
                          << QString::fromLatin1(staidx) << QString::fromLatin1(statics);
    };
    // An empty expectation: the field keeps what it held before.
    row("lower case", {"map2.mul", "staidx2.mul", "statics2.mul"}, "map2.mul", "red", "staidx2.mul",
        "statics2.mul");
    row("upper case", {"MAP2.MUL", "STAIDX2.MUL", "STATICS2.MUL"}, "MAP2.MUL", "red", "STAIDX2.MUL",
        "STATICS2.MUL");
    row("mixed case", {"Map5.mul", "StaIdx5.MUL", "statics5.Mul"}, "Map5.mul", "red", "StaIdx5.MUL",
        "statics5.Mul");
    row("container", {"map0LegacyMUL.uop", "staidx0.mul", "statics0.mul"}, "map0LegacyMUL.uop",
        "red", "staidx0.mul", "statics0.mul");
    row("container in capitals", {"MAP1LEGACYMUL.UOP", "staidx1.mul", "statics1.mul"},
        "MAP1LEGACYMUL.UOP", "red", "staidx1.mul", "statics1.mul");
    row("two-digit facet", {"map12.mul", "staidx1.mul", "staidx12.mul", "statics12.mul"},
        "map12.mul", "red", "staidx12.mul", "statics12.mul");
    row("lower case wins a tie", {"map4.mul", "STAIDX4.MUL", "staidx4.mul", "Statics4.mul"},
        "map4.mul", "red", "staidx4.mul", "Statics4.mul");
    row("empty fields", {"map2.mul", "staidx2.mul", "statics2.mul"}, "map2.mul", "", "staidx2.mul",
        "statics2.mul");
    row("only the index exists", {"map3.mul", "staidx3.mul"}, "map3.mul", "red", "staidx3.mul", "");
    row("fields naming files are left alone", {"map2.mul", "staidx2.mul", "statics2.mul"},
        "map2.mul", "green", "", "");
    row("another facet's files", {"map2.mul", "staidx3.mul", "statics3.mul"}, "map2.mul", "red", "",
        "");
    row("no facet number", {"map.mul", "staidx.mul", "statics.mul"}, "map.mul", "red", "", "");
    row("other name", {"mymap2.mul", "staidx2.mul", "statics2.mul"}, "mymap2.mul", "red", "", "");
    row("backup of a map", {"map2.mul.bak", "staidx2.mul", "statics2.mul"}, "map2.mul.bak", "red",
        "", "");
    row("container name on a MUL file", {"map2LegacyMUL.mul", "staidx2.mul", "statics2.mul"},
        "map2LegacyMUL.mul", "red", "", "");
  }

  void pickedMapFillsItsSiblings() {
    QFETCH(QStringList, files);
    QFETCH(QString, picked);
    QFETCH(QString, before);
    QFETCH(QString, staidx);
    QFETCH(QString, statics);
    for (const Side& side : Sides) {
      ProgramFolder folder;
      for (const QString& name : files) folder.Write("uo/" + name, "");
      folder.Write("elsewhere/kept.mul", "");
      RecordingSink sink;
      TQuorvaneForm form(folder.Places(), sink);
      auto* staidxField = Child<QLineEdit>(form, side.staidx);
      auto* staticsField = Child<QLineEdit>(form, side.statics);
      staidxField->setText(FieldText(folder, before));
      staticsField->setText(FieldText(folder, before));
      const QString staidxBefore = staidxField->text();
      const QString staticsBefore = staticsField->text();
      form.SetFilePicker([&](QWidget*, const TQuorvaneForm::FileDialogRequest&) {
        return folder.File("uo/" + picked);
      });

      QTest::mouseClick(Child<QToolButton>(form, side.picker), Qt::LeftButton);
      QCOMPARE(Child<QLineEdit>(form, side.map)->text(), folder.File("uo/" + picked));
      QCOMPARE(staidxField->text(), staidx.isEmpty() ? staidxBefore : folder.File("uo/" + staidx));
      QCOMPARE(staticsField->text(),
               statics.isEmpty() ? staticsBefore : folder.File("uo/" + statics));
      if (!staidx.isEmpty()) QCOMPARE(TextColour(staidxField), Green);
      QVERIFY(sink.Shown().isEmpty());
    }
  }

  // Typed character by character, a relative name in the current folder brings relative names.
  void typedMapFillsItsSiblings() {
    ProgramFolder folder;
    for (const char* name : {"map2.mul", "staidx2.mul", "statics2.mul"}) folder.Write(name, "");
    RecordingSink sink;
    TQuorvaneForm form(folder.Places(), sink);
    auto* map = Child<QLineEdit>(form, "CilCesta");
    map->clear();
    QTest::keyClicks(map, QStringLiteral("map2.mul"));
    QCOMPARE(Child<QLineEdit>(form, "CCestaStaidx")->text(), QStringLiteral("staidx2.mul"));
    QCOMPARE(Child<QLineEdit>(form, "CCestaStatics")->text(), QStringLiteral("statics2.mul"));
    QCOMPARE(TextColour(Child<QLineEdit>(form, "CCestaStatics")), Green);
    // The source side is not touched.
    QCOMPARE(Child<QLineEdit>(form, "ZCestaStaidx")->text(), QStringLiteral("staidx"));
  }

  // After a map filled its side's fields, the map's path changes; each row runs for both sides.
  // A field still holding what the map put there goes with the map, also to a file not there yet;
  // one the user set stays.
  void filledFieldsFollowTheirMap_data() {
    QTest::addColumn<QString>("then");
    QTest::addColumn<QString>("userStaidx");
    QTest::addColumn<QString>("staidx");
    QTest::addColumn<QString>("statics");
    const auto row = [](const char* name, const char* then, const char* userStaidx,
                        const char* staidx, const char* statics) {
      QTest::newRow(name) << QString::fromLatin1(then) << QString::fromLatin1(userStaidx)
                          << QString::fromLatin1(staidx) << QString::fromLatin1(statics);
    };
    // Every folder holds map0, and a/ and b/ hold their staidx0 and statics0; a/ holds facet 1
    // too, with STATICS1.MUL in capitals. c/ holds only map0.mul.
    row("another folder", "b/map0.mul", "", "b/staidx0.mul", "b/statics0.mul");
    row("another number", "a/map1.mul", "", "a/staidx1.mul", "a/STATICS1.MUL");
    row("a folder without them", "c/map0.mul", "", "c/staidx0.mul", "c/statics0.mul");
    row("typed into afterwards", "b/map0.mul", "a/staidx1.mul", "a/staidx1.mul", "b/statics0.mul");
    row("picked from the same folder", "b/map0.mul", "a/staidx0.mul", "a/staidx0.mul",
        "b/statics0.mul");
    row("no facet number", "b/map.mul", "", "a/staidx0.mul", "a/statics0.mul");
  }

  void filledFieldsFollowTheirMap() {
    QFETCH(QString, then);
    QFETCH(QString, userStaidx);
    QFETCH(QString, staidx);
    QFETCH(QString, statics);
    for (const Side& side : Sides) {
      ProgramFolder folder;
      for (const char* name : {"a/map0.mul", "a/staidx0.mul", "a/statics0.mul", "a/map1.mul",
                               "a/staidx1.mul", "a/STATICS1.MUL", "b/map0.mul", "b/staidx0.mul",
                               "b/statics0.mul", "b/map.mul", "c/map0.mul"}) {
        folder.Write(name, "");
      }
      RecordingSink sink;
      TQuorvaneForm form(folder.Places(), sink);
      auto* map = Child<QLineEdit>(form, side.map);
      auto* staidxField = Child<QLineEdit>(form, side.staidx);
      auto* staticsField = Child<QLineEdit>(form, side.statics);
      map->setText(folder.File("a/map0.mul"));
      QCOMPARE(staidxField->text(), folder.File("a/staidx0.mul"));
      // Set again by the user, even to the same text: from then on it is the user's.
      if (!userStaidx.isEmpty()) {
        staidxField->clear();
        QTest::keyClicks(staidxField, folder.File(userStaidx));
      }

      map->setText(folder.File(then));
      QCOMPARE(staidxField->text(), folder.File(staidx));
      QCOMPARE(staticsField->text(), folder.File(statics));
      QCOMPARE(TextColour(staticsField), QFileInfo::exists(folder.File(statics)) ? Green : Red);
      QVERIFY(sink.Shown().isEmpty());
    }
  }

  // Saved beside their map, the fields follow it after a start too; saved elsewhere, they stay.
  void savedFieldsBesideTheirMapFollowIt() {
    ProgramFolder folder;
    for (const char* name : {"a/map2.mul", "a/staidx2.mul", "a/statics2.mul", "b/map2.mul",
                             "b/staidx2.mul", "b/statics2.mul", "c/statics2.mul"}) {
      folder.Write(name, "");
    }
    folder.Write("quorvane.ini", "[Cesty]\nCilMapa=" + folder.File("a/map2.mul").toUtf8() +
                                     "\nCilStaidx=" + folder.File("a/staidx2.mul").toUtf8() +
                                     "\nCilStatics=" + folder.File("c/statics2.mul").toUtf8() +
                                     "\n");
    RecordingSink sink;
    TQuorvaneForm form(folder.Places(), sink);
    Child<QLineEdit>(form, "CilCesta")->setText(folder.File("b/map2.mul"));
    QCOMPARE(Child<QLineEdit>(form, "CCestaStaidx")->text(), folder.File("b/staidx2.mul"));
    QCOMPARE(Child<QLineEdit>(form, "CCestaStatics")->text(), folder.File("c/statics2.mul"));
  }

  // Saved paths come back as they were saved, red ones too.
  void startUpFillsNothingIn() {
    ProgramFolder folder;
    for (const char* name : {"map2.mul", "staidx2.mul", "statics2.mul"}) folder.Write(name, "");
    folder.Write("quorvane.ini", "[Cesty]\nZdrojMapa=" + folder.File("map2.mul").toUtf8() +
                                     "\nZdrojStaidx=gone.mul\n");
    RecordingSink sink;
    TQuorvaneForm form(folder.Places(), sink);
    QCOMPARE(Child<QLineEdit>(form, "ZCestaStaidx")->text(), QStringLiteral("gone.mul"));
    QCOMPARE(Child<QLineEdit>(form, "ZCestaStatics")->text(), QStringLiteral("statics"));
  }

  void dialogStartFolders() {
    ProgramFolder folder;
    folder.Write("maps/map2.mul", "");
    folder.Write("picked/map3.mul", "");
    QDir().mkpath(folder.File("folder only"));
    RecordingSink sink;
    TQuorvaneForm form(folder.Places(), sink);
    QStringList startedIn;
    QString answer;
    form.SetFilePicker([&](QWidget*, const TQuorvaneForm::FileDialogRequest& request) {
      startedIn << request.startFolder;
      return answer;
    });
    auto* field = Child<QLineEdit>(form, "ZCestaStatics");
    auto* button = Child<QToolButton>(form, "ZdrojStatics");
    const auto startFor = [&](const QString& text) {
      field->setText(text);
      startedIn.clear();
      QTest::mouseClick(button, Qt::LeftButton);
      return startedIn.value(0, QStringLiteral("<not asked>"));
    };

    // The default name, relative: the current folder.
    QCOMPARE(startFor(QStringLiteral("statics")), QDir::currentPath());
    QCOMPARE(startFor(folder.File("maps/map2.mul")), folder.File("maps"));
    QCOMPARE(startFor(folder.File("maps/not yet there.mul")), folder.File("maps"));
    QCOMPARE(startFor(folder.File("folder only")), folder.File("folder only"));
    QCOMPARE(startFor(QString()), QString());
    QCOMPARE(startFor(folder.File("gone/statics2.mul")), QString());

    // Once a file was picked, by any dialog, its folder is where a field without one starts.
    answer = folder.File("picked/map3.mul");
    QTest::mouseClick(Child<QToolButton>(form, "NajitCilTL"), Qt::LeftButton);
    answer.clear();
    QCOMPARE(startFor(folder.File("gone/statics2.mul")), folder.File("picked"));
    QCOMPARE(startFor(QString()), folder.File("picked"));
    QCOMPARE(startFor(folder.File("maps/map2.mul")), folder.File("maps"));
  }

  void droppedFileNamesTheField() {
    ProgramFolder folder;
    for (const char* name : {"uo/map4.mul", "uo/staidx4.mul", "uo/statics4.mul"}) {
      folder.Write(name, "");
    }
    RecordingSink sink;
    TQuorvaneForm form(folder.Places(), sink);
    QStringList startedIn;
    form.SetFilePicker([&](QWidget*, const TQuorvaneForm::FileDialogRequest& request) {
      startedIn << request.startFolder;
      return QString();
    });
    auto* statics = Child<QLineEdit>(form, "CCestaStatics");
    bool entered = false;
    bool dropped = false;

    DropFile(statics, QUrl::fromLocalFile(folder.File("uo/statics4.mul")), &entered, &dropped);
    QVERIFY(entered);
    QVERIFY(dropped);
    QCOMPARE(statics->text(), folder.File("uo/statics4.mul"));
    QCOMPARE(TextColour(statics), Green);

    // A map dropped on its field brings its siblings like a picked one.
    auto* map = Child<QLineEdit>(form, "ZdrojCesta");
    DropFile(map, QUrl::fromLocalFile(folder.File("uo/map4.mul")), &entered, &dropped);
    QCOMPARE(map->text(), folder.File("uo/map4.mul"));
    QCOMPARE(Child<QLineEdit>(form, "ZCestaStaidx")->text(), folder.File("uo/staidx4.mul"));

    // Only local files name a field.
    const QString before = map->text();
    DropFile(map, QUrl(QStringLiteral("https://example.org/map1.mul")), &entered, &dropped);
    QVERIFY(!entered);
    QVERIFY(!dropped);
    QCOMPARE(map->text(), before);

    // The folder of a dropped file is the next dialog's start where the field has none.
    Child<QLineEdit>(form, "CCestaStaidx")->clear();
    QTest::mouseClick(Child<QToolButton>(form, "CilStaidx"), Qt::LeftButton);
    QCOMPARE(startedIn, QStringList(folder.File("uo")));
    QVERIFY(sink.Shown().isEmpty());
  }
};

}  // namespace quorvane::test

int RunFilesFoundTests(int argc, char** argv) {
  quorvane::test::FilesFoundTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "filesfound_test.moc"
