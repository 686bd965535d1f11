#include "ui/tmapextendform.hpp"

#include <QCheckBox>
#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QtTest>
#include <filesystem>

#include "controls.hpp"
#include "recordingsink.hpp"
#include "scriptedchooser.hpp"
#include "support/fixtures.hpp"
#include "tools/enlarge.hpp"
#include "uncut.hpp"

using quorvane::test::CellAt;
using quorvane::test::Child;
using quorvane::test::MakeSparseFile;
using quorvane::test::Q;
using quorvane::test::ReadBytes;
using quorvane::test::RecordingSink;
using quorvane::test::ScriptedChooser;
using quorvane::test::TempDir;
using quorvane::ui::TMapExtendForm;

namespace {

QString Label(QWidget& form, const char* name) { return Child<QLabel>(form, name)->text(); }

const QString kFilter = QStringLiteral("Ultima Online MAP (*.mul)");

// Chooses the source through the window's open dialog, as the user does.
void ChooseSource(TMapExtendForm& form, ScriptedChooser& chooser, const QString& path) {
  chooser.Answer(path);
  QTest::mouseClick(Child<QPushButton>(form, "TLMapLoad"), Qt::LeftButton);
}

}  // namespace

class TMapExtendFormTest : public QObject {
  Q_OBJECT

 private slots:
  void windowAndControlsAtStart() {
    QWidget owner;
    TMapExtendForm form(&owner);
    QCOMPARE(form.windowTitle(), QStringLiteral("Quorvane -  Extend map"));
    QCOMPARE(Label(form, "Label1"), QStringLiteral("Path to destination map :"));
    auto* source = Child<QLineEdit>(form, "SourceMap");
    QVERIFY(!source->isEnabled());
    QVERIFY(source->text().isEmpty());
    QCOMPARE(Child<QPushButton>(form, "TLMapLoad")->text(), QStringLiteral("..."));
    QCOMPARE(Label(form, "Label2"), QStringLiteral("Program extend map only (not statics)"));
    QCOMPARE(Child<QGroupBox>(form, "MapInfoPanel")->title(),
             QStringLiteral(" Source map information : "));
    QCOMPARE(Label(form, "MapInfo"), QStringLiteral("Unknown"));
    QCOMPARE(Label(form, "MapSize"), QStringLiteral("???"));
    QCOMPARE(Child<QCheckBox>(form, "CheckBox")->text(), QStringLiteral("Create map in &memory"));
    QVERIFY(Child<QCheckBox>(form, "CheckBox")->isChecked());
    QVERIFY(Label(form, "ProgressInfo").isEmpty());
    QCOMPARE(Child<QProgressBar>(form, "ProgressBar")->value(), 0);
    QCOMPARE(Child<QPushButton>(form, "TLMapSave")->text(),
             QStringLiteral("&Enlarge to Mondain's Legacy"));
    QVERIFY(Child<QPushButton>(form, "TLMapSave")->isEnabled());
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QVERIFY2(quorvane::test::CutTexts(&form).isEmpty(),
             qPrintable(quorvane::test::CutTexts(&form).join(", ")));
    QCOMPARE(form.minimumSize(), form.maximumSize());
    quorvane::test::SaveGrab(&form, QStringLiteral("tmapextendform.png"));
  }

  void theOpenDialogFillsTheSourceAndItIsRecognised() {
    TempDir dir;
    RecordingSink sink;
    ScriptedChooser chooser;
    MakeSparseFile(dir.File("map4.mul"), 6'421'156);
    MakeSparseFile(dir.File("map0.mul"), 77'108'927);
    QWidget owner;
    TMapExtendForm form(&owner);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));

    ChooseSource(form, chooser, QString::fromStdString(dir.File("map4.mul")));
    QCOMPARE(chooser.Asked(), QStringList{"open " + kFilter});
    QCOMPARE(Child<QLineEdit>(form, "SourceMap")->text(),
             QString::fromStdString(dir.File("map4.mul")));
    QCOMPARE(Label(form, "MapInfo"), QStringLiteral("Tokuno"));
    QCOMPARE(Label(form, "MapSize"), QStringLiteral("1448x1448"));
    QVERIFY2(quorvane::test::CutTexts(&form).isEmpty(),
             qPrintable(quorvane::test::CutTexts(&form).join(", ")));

    // Cancelling keeps what was chosen.
    chooser.Cancel();
    QTest::mouseClick(Child<QPushButton>(form, "TLMapLoad"), Qt::LeftButton);
    QCOMPARE(Label(form, "MapInfo"), QStringLiteral("Tokuno"));

    // The odd map0.mul only this window knows; its long name shows whole.
    ChooseSource(form, chooser, QString::fromStdString(dir.File("map0.mul")));
    QCOMPARE(Label(form, "MapInfo"), QStringLiteral("Felucca+Trammel (Unknown version)"));
    QCOMPARE(Label(form, "MapSize"), QStringLiteral("6144x4096"));
    quorvane::test::SaveGrab(&form, QStringLiteral("tmapextendform-source.png"));
    QVERIFY2(quorvane::test::CutTexts(&form).isEmpty(),
             qPrintable(quorvane::test::CutTexts(&form).join(", ")));

    // The same name chosen again after the file changed is looked at anew.
    std::filesystem::resize_file(dir.File("map0.mul"), 77'070'336);
    ChooseSource(form, chooser, QString::fromStdString(dir.File("map0.mul")));
    QCOMPARE(Label(form, "MapInfo"), QStringLiteral("Felucca+Trammel"));

    // A name that does not exist: nothing of the earlier file is carried over.
    ChooseSource(form, chooser, QString::fromStdString(dir.File("map2.mul")));
    QCOMPARE(Label(form, "MapInfo"), QStringLiteral("Unknown"));
    QCOMPARE(Label(form, "MapSize"), QStringLiteral("???"));
    QVERIFY(sink.Shown().isEmpty());
    QVERIFY(chooser.AllAnswered());
  }

  void refusals_data() {
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<qint64>("size");
    QTest::addColumn<QString>("message");
    QTest::addRow("no source") << QString() << qint64{0} << Q(quorvane::UnrecognisedSourceMessage);
    QTest::addRow("7168x4096 source")
        << "map0.mul" << qint64{89'915'392} << Q(quorvane::AlreadyLargestMessage);
    QTest::addRow("7168x4096 patch source")
        << "map1.mul" << qint64{89'915'392} << Q(quorvane::AlreadyLargestMessage);
    QTest::addRow("map0.mul only the main window knows")
        << "map0.mul" << qint64{77'170'884} << Q(quorvane::UnrecognisedSourceMessage);
    QTest::addRow("standard map under another name")
        << "felucca.mul" << qint64{77'070'336} << Q(quorvane::UnrecognisedSourceMessage);
  }

  void refusals() {
    QFETCH(QString, fileName);
    QFETCH(qint64, size);
    QFETCH(QString, message);
    TempDir dir;
    RecordingSink sink;
    ScriptedChooser chooser;
    QWidget owner;
    TMapExtendForm form(&owner);
    form.show();
    if (!fileName.isEmpty()) {
      MakeSparseFile(dir.File(fileName.toStdString()), static_cast<std::uint64_t>(size));
      ChooseSource(form, chooser, QString::fromStdString(dir.File(fileName.toStdString())));
    }
    const qsizetype asked = chooser.Asked().size();
    QTest::mouseClick(Child<QPushButton>(form, "TLMapSave"), Qt::LeftButton);
    QCOMPARE(sink.Shown(), QStringList{"message: " + message});
    QCOMPARE(Label(form, "ProgressInfo"), message);
    // Refused before the save dialog, and the button is back.
    QCOMPARE(chooser.Asked().size(), asked);
    QVERIFY(Child<QPushButton>(form, "TLMapSave")->isEnabled());
    QCOMPARE(std::distance(std::filesystem::directory_iterator(dir.Path()), {}),
             fileName.isEmpty() ? 0 : 1);
  }

  void cancellingTheSaveDialogLeavesTheButtonEnabled() {
    TempDir dir;
    RecordingSink sink;
    ScriptedChooser chooser;
    MakeSparseFile(dir.File("map4.mul"), 6'421'156);
    QWidget owner;
    TMapExtendForm form(&owner);
    form.show();
    ChooseSource(form, chooser, QString::fromStdString(dir.File("map4.mul")));
    chooser.Cancel();
    QTest::mouseClick(Child<QPushButton>(form, "TLMapSave"), Qt::LeftButton);
    QCOMPARE(chooser.Asked().last(), "save map0.mul " + kFilter);
    QVERIFY(sink.Shown().isEmpty());
    QVERIFY(Child<QPushButton>(form, "TLMapSave")->isEnabled());
    QCOMPARE(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 1);
  }

  void theRealDialogsAskAsTheyShould() {
    TempDir dir;
    RecordingSink sink;
    MakeSparseFile(dir.File("map4.mul"), 6'421'156);
    QWidget owner;
    TMapExtendForm form(&owner);
    form.show();
    QStringList seen;
    const auto look = [&] {
      auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
      if (dialog == nullptr) {
        seen << QStringLiteral("no dialog");
        return;
      }
      seen << QStringLiteral("%1 %2 %3 %4")
                  .arg(dialog->acceptMode() == QFileDialog::AcceptSave ? "save" : "open")
                  .arg(dialog->fileMode() == QFileDialog::AnyFile ? "any name" : "existing only")
                  .arg(dialog->nameFilters().join(";"))
                  .arg(dialog->testOption(QFileDialog::DontConfirmOverwrite) ? "no prompt"
                                                                             : "prompt");
      if (dialog->acceptMode() == QFileDialog::AcceptSave) {
        seen << dialog->selectedFiles().value(0).section(QLatin1Char('/'), -1);
        dialog->reject();
      } else {
        dialog->selectFile(QString::fromStdString(dir.File("map4.mul")));
        static_cast<QDialog*>(dialog)->accept();
      }
    };
    QTimer::singleShot(0, &form, look);
    QTest::mouseClick(Child<QPushButton>(form, "TLMapLoad"), Qt::LeftButton);
    QCOMPARE(Label(form, "MapInfo"), QStringLiteral("Tokuno"));
    QTimer::singleShot(0, &form, look);
    QTest::mouseClick(Child<QPushButton>(form, "TLMapSave"), Qt::LeftButton);
    QCOMPARE(seen, (QStringList{"open any name " + kFilter + " prompt",
                                "save any name " + kFilter + " prompt", "map0.mul"}));
    QVERIFY(sink.Shown().isEmpty());
    QVERIFY(Child<QPushButton>(form, "TLMapSave")->isEnabled());
  }

  void enlargesTokunoWithTheButtonDisabledMeanwhile() {
    TempDir dir;
    RecordingSink sink;
    ScriptedChooser chooser;
    std::vector<std::byte> tokuno(6'421'156);
    quorvane::test::SetCell(tokuno, 0, 0, 181, {0x1234, -5});
    quorvane::test::SetCell(tokuno, 1447, 1447, 181, {7, 100});
    tokuno[0] = std::byte{0xAA};  // a block header that must not be carried over
    quorvane::test::WriteBytes(dir.File("map4.mul"), tokuno);
    QWidget owner;
    TMapExtendForm form(&owner);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    ChooseSource(form, chooser, QString::fromStdString(dir.File("map4.mul")));
    const QString newPath = QString::fromStdString(dir.File("big.mul"));
    chooser.Answer(newPath);
    QList<bool> enabledWhileWorking;
    QTimer::singleShot(0, &form, [&] {
      enabledWhileWorking << Child<QPushButton>(form, "TLMapSave")->isEnabled();
    });
    QTest::mouseClick(Child<QPushButton>(form, "TLMapSave"), Qt::LeftButton);
    QCOMPARE(enabledWhileWorking, QList<bool>{false});
    QVERIFY2(sink.Shown().isEmpty(), qPrintable(sink.Shown().join(" | ")));
    QVERIFY(Child<QPushButton>(form, "TLMapSave")->isEnabled());
    QCOMPARE(quorvane::test::Timeless(Label(form, "ProgressInfo")),
             QStringLiteral("Done. Enlarged map4.mul (1448x1448) into big.mul (7168x4096) in # s"));
    QCOMPARE(Child<QProgressBar>(form, "ProgressBar")->value(), 0);
    const auto big = ReadBytes(newPath.toStdString());
    QCOMPARE(big.size(), std::size_t{89'915'392});
    QCOMPARE(int(big[0]), 0);
    QVERIFY(CellAt(big, 0, 0, 512) == (quorvane::test::Cell{0x1234, -5}));
    QVERIFY(CellAt(big, 1447, 1447, 512) == (quorvane::test::Cell{7, 100}));
    QVERIFY(CellAt(big, 1448, 0, 512) == (quorvane::test::Cell{0, 0}));
    QVERIFY(CellAt(big, 0, 1448, 512) == (quorvane::test::Cell{0, 0}));
    QVERIFY(ReadBytes(dir.File("map4.mul")) == tokuno);
  }

  void closingWhileWorkingWaitsForTheEnd() {
    TempDir dir;
    RecordingSink sink;
    ScriptedChooser chooser;
    MakeSparseFile(dir.File("map4.mul"), 6'421'156);
    QWidget owner;
    TMapExtendForm form(&owner);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    ChooseSource(form, chooser, QString::fromStdString(dir.File("map4.mul")));
    chooser.Answer(QString::fromStdString(dir.File("big.mul")));
    bool visibleAfterClose = false;
    QTimer::singleShot(0, &form, [&] {
      form.close();
      visibleAfterClose = form.isVisible();
    });
    QTest::mouseClick(Child<QPushButton>(form, "TLMapSave"), Qt::LeftButton);
    QVERIFY(visibleAfterClose);
    QVERIFY(!form.isVisible());
    QCOMPARE(ReadBytes(dir.File("big.mul")).size(), std::size_t{89'915'392});
  }
};

QTEST_MAIN(TMapExtendFormTest)
#include "tmapextendform_test.moc"
