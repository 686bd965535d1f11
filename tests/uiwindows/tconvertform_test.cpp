#include "ui/tconvertform.hpp"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>
#include <filesystem>

#include "support/controls.hpp"
#include "support/fixtures.hpp"
#include "support/recordingsink.hpp"
#include "support/scriptedchooser.hpp"
#include "support/uopfixtures.hpp"
#include "tools/convert.hpp"
#include "ui/commandhistory.hpp"

namespace quorvane::test {

using ui::TConvertForm;

namespace {

const QString MapFilter = QStringLiteral("Ultima Online MAP (*.mul *.uop)");

// A shown window, its message boxes and dialogs taken by the test, and a fresh folder holding
// a map of three entries and a bit.
struct Scene {
  TempDir dir;
  RecordingSink sink;
  ScriptedChooser chooser;
  QWidget owner;
  ui::CommandHistory commands;
  TConvertForm form{&owner, sink, commands};
  std::vector<std::byte> mul = RandomBytes(3 * MapEntryBytes + 196, 8);

  Scene() {
    WriteBytes(dir.File("map2.mul"), mul);
    form.show();
  }
  QString File(const std::string& name) const { return QString::fromStdString(dir.File(name)); }
  void Convert(const QString& in, const QString& out, const QString& number = QString()) {
    Child<QLineEdit>(form, "InputMap")->setText(in);
    Child<QLineEdit>(form, "OutputMap")->setText(out);
    Child<QLineEdit>(form, "MapNumber")->setText(number);
    QTest::mouseClick(Child<QPushButton>(form, "Convert"), Qt::LeftButton);
  }
};

}  // namespace

class TConvertFormTest : public QObject {
  Q_OBJECT

 private slots:
  void convertsBothWaysByTheNewName() {
    Scene s;
    QCOMPARE(s.form.windowTitle(), QStringLiteral("Quorvane - Convert MUL / UOP"));
    // The pickers fill the fields; the suggested name is the other kind of the map chosen.
    s.chooser.Answer(s.File("map2.mul"));
    QTest::mouseClick(Child<QPushButton>(s.form, "InputBrowse"), Qt::LeftButton);
    s.chooser.Answer(s.File("map2LegacyMUL.uop"));
    QTest::mouseClick(Child<QPushButton>(s.form, "OutputBrowse"), Qt::LeftButton);
    QCOMPARE(s.chooser.Asked(),
             (QStringList{"open " + MapFilter, "save map0LegacyMUL.uop " + MapFilter}));
    QCOMPARE(Child<QLineEdit>(s.form, "OutputMap")->text(), s.File("map2LegacyMUL.uop"));
    QCOMPARE(s.chooser.Titles(),
             (QStringList{"Choose the map to convert", "Save the converted map as"}));
    QTest::mouseClick(Child<QPushButton>(s.form, "Convert"), Qt::LeftButton);
    QVERIFY(s.sink.Shown().isEmpty());
    QCOMPARE(Label(s.form, "Information"), QStringLiteral("Done."));
    QVERIFY(MulOf(ReadContainerStrictly(ReadBytes(s.dir.File("map2LegacyMUL.uop"))), 2) == s.mul);

    // Back to MUL, and to a container named freely with the number given.
    s.Convert(s.File("map2LegacyMUL.uop"), s.File("back.mul"));
    QVERIFY(ReadBytes(s.dir.File("back.mul")) == s.mul);
    s.Convert(s.File("map2.mul"), s.File("other.uop"), QStringLiteral("3"));
    QVERIFY(MulOf(ReadContainerStrictly(ReadBytes(s.dir.File("other.uop"))), 3) == s.mul);
    QVERIFY(s.sink.Shown().isEmpty());
    QVERIFY(Child<QPushButton>(s.form, "Convert")->isEnabled());
  }

  // The map number is read as every number field is: each form of 3 makes map 3's container.
  void theMapNumberTakesEveryFormOfTheIntegerRule() {
    for (const char* typed : {"3", "$3", "x3", "0x3", "0X03", "+3", " 3"}) {
      Scene s;
      const QString target = s.File("number.uop");
      s.Convert(s.File("map2.mul"), target, QString::fromLatin1(typed));
      QCOMPARE(Child<QLineEdit>(s.form, "MapNumber")->text(), QString::fromLatin1(typed));
      QVERIFY2(s.sink.Shown().isEmpty(), typed);
      QVERIFY2(MulOf(ReadContainerStrictly(ReadBytes(target.toStdString())), 3) == s.mul, typed);
    }
  }

  void refusalsAreShownAndWriteNothing() {
    Scene s;
    s.Convert(s.File("map2.mul"), s.File("new.uop"));
    s.Convert(s.File("map2.mul"), s.File("new.uop"), QStringLiteral("x"));
    s.Convert(s.File("map2.mul"), s.File("back.mul"));
    // A text file named as a map is no map, and becomes no container.
    WriteBytes(s.dir.File("map0.mul"), RandomBytes(24, 1));
    s.Convert(s.File("map0.mul"), s.File("map0LegacyMUL.uop"));
    QCOMPARE(s.sink.Shown().size(), 4);
    QCOMPARE(s.sink.Shown()[3], "message: Not a map: \"" + s.File("map0.mul") +
                                    "\" holds 24 bytes, no whole number of 196-byte blocks.");
    QCOMPARE(Label(s.form, "Information"), s.sink.Shown()[3].mid(9));
    QVERIFY(s.sink.Shown()[0].contains(Q(quorvane::UnknownMapNumberMessage)));
    QVERIFY(s.sink.Shown()[1].contains(QStringLiteral("'x' is not a valid integer value")));
    QVERIFY(s.sink.Shown()[2].contains(QStringLiteral("is not a UOP file!")));
    QCOMPARE(std::distance(std::filesystem::directory_iterator(s.dir.Path()), {}), 2);
    QVERIFY(Child<QPushButton>(s.form, "Convert")->isEnabled());
  }
};

}  // namespace quorvane::test

QTEST_MAIN(quorvane::test::TConvertFormTest)
#include "tconvertform_test.moc"
