/*
 * Drives the map enlarging window through its widgets, as a user would. Choosing a source through
 * the open dialog fills the disabled path field and shows the map's recognised name and size.
 * Sources that are unrecognised or already 7168x4096 are refused before any save dialog. The save
 * dialog proposes the source's own path, and a run writes a 7168x4096 map while the button is
 * disabled. Each dialog answer is queued on ScriptedChooser before the click that asks for it. One
 * test instead handles Qt's real QFileDialog from a zero-delay timer.
 */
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

#include "support/controls.hpp"
#include "support/fixtures.hpp"
#include "support/recordingsink.hpp"
#include "support/scriptedchooser.hpp"
#include "support/uncut.hpp"
#include "tools/enlarge.hpp"
#include "ui/commandhistory.hpp"

namespace quorvane::test {

using ui::TMapExtendForm;

namespace {

const QString MapFilter = QStringLiteral("Ultima Online MAP (*.mul *.uop)");

// Chooses the source through the window's open dialog, as the user does.
void ChooseSource(TMapExtendForm& form, ScriptedChooser& chooser, const QString& path) {
  // The answer must be queued before the click, because the dialog is asked for while the click is
  // being handled.
  chooser.Answer(path);
  QTest::mouseClick(Child<QPushButton>(form, "TLMapLoad"), Qt::LeftButton);
}

// A shown window, its message boxes and dialogs taken by the test, and a fresh folder.
struct Scene {
  TempDir dir;
  RecordingSink sink;
  ScriptedChooser chooser;
  QWidget owner;
  ui::CommandHistory commands;
  // Declared after the sink, chooser, owner and command history it uses, so these are built before
  // the form and, since members are destroyed in reverse order, are still alive when it goes.
  TMapExtendForm form{&owner, sink, commands};

  Scene() { form.show(); }
  QString File(const std::string& name) const { return QString::fromStdString(dir.File(name)); }
};

}  // namespace

class TMapExtendFormTest : public QObject {
  Q_OBJECT

 private slots:
  void windowAndControlsAtStart() {
    QWidget owner;
    RecordingSink sink;
    ui::CommandHistory commands;
    TMapExtendForm form(&owner, sink, commands);
    QCOMPARE(form.windowTitle(), QStringLiteral("Quorvane - Enlarge map"));
    QCOMPARE(Label(form, "Label1"), QStringLiteral("Map to enlarge :"));
    auto* source = Child<QLineEdit>(form, "SourceMap");
    // The path field is disabled, so the source can be set only through TLMapLoad.
    QVERIFY(!source->isEnabled());
    QVERIFY(source->text().isEmpty());
    QCOMPARE(Child<QPushButton>(form, "TLMapLoad")->text(), QStringLiteral("..."));
    QCOMPARE(Label(form, "Label2"),
             QStringLiteral("Only the map is enlarged; its statics stay as they are."));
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
    QCOMPARE(CutTexts(&form).join(", "), QString());
    QCOMPARE(form.minimumSize(), form.maximumSize());
    SaveGrab(&form, QStringLiteral("tmapextendform.png"));
  }

  void theOpenDialogFillsTheSourceAndItIsRecognised() {
    Scene s;
    // 6'421'156 bytes is 181 * 181 blocks of 196 bytes, and 181 = 1448 / 8, which matches the
    // "1448x1448" expected below. A sparse file gives the size without writing the data.
    MakeSparseFile(s.dir.File("map4.mul"), 6'421'156);
    MakeSparseFile(s.dir.File("map0.mul"), 77'108'927);
    QVERIFY(QTest::qWaitForWindowExposed(&s.form));

    ChooseSource(s.form, s.chooser, s.File("map4.mul"));
    QCOMPARE(s.chooser.Asked(), QStringList{"open " + MapFilter});
    QCOMPARE(Child<QLineEdit>(s.form, "SourceMap")->text(), s.File("map4.mul"));
    QCOMPARE(Label(s.form, "MapInfo"), QStringLiteral("Tokuno"));
    QCOMPARE(Label(s.form, "MapSize"), QStringLiteral("1448x1448"));
    QCOMPARE(CutTexts(&s.form).join(", "), QString());

    // Cancelling keeps what was chosen.
    s.chooser.Cancel();
    QTest::mouseClick(Child<QPushButton>(s.form, "TLMapLoad"), Qt::LeftButton);
    QCOMPARE(Label(s.form, "MapInfo"), QStringLiteral("Tokuno"));

    // The odd map0.mul only this window knows; its long name shows whole.
    ChooseSource(s.form, s.chooser, s.File("map0.mul"));
    QCOMPARE(Label(s.form, "MapInfo"), QStringLiteral("Felucca+Trammel (Unknown version)"));
    QCOMPARE(Label(s.form, "MapSize"), QStringLiteral("6144x4096"));
    SaveGrab(&s.form, QStringLiteral("tmapextendform-source.png"));
    QCOMPARE(CutTexts(&s.form).join(", "), QString());

    // The same name chosen again after the file changed is looked at anew.
    std::filesystem::resize_file(s.dir.File("map0.mul"), 77'070'336);
    ChooseSource(s.form, s.chooser, s.File("map0.mul"));
    QCOMPARE(Label(s.form, "MapInfo"), QStringLiteral("Felucca+Trammel"));

    // A name that does not exist: nothing of the earlier file is carried over.
    ChooseSource(s.form, s.chooser, s.File("map2.mul"));
    QCOMPARE(Label(s.form, "MapInfo"), QStringLiteral("Unknown"));
    QCOMPARE(Label(s.form, "MapSize"), QStringLiteral("???"));
    QVERIFY(s.sink.Shown().isEmpty());
    // AllAnswered confirms that every queued answer was used, so no click went by without asking a
    // dialog.
    QVERIFY(s.chooser.AllAnswered());
  }

  void refusals_data() {
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<qint64>("size");
    QTest::addColumn<QString>("message");
    // With an empty file name, refusals() chooses no source, and the click meets an empty path
    // field.
    QTest::addRow("no source") << QString() << qint64{0} << Q(quorvane::UnrecognisedSourceMessage);
    // 89'915'392 bytes is 896 * 512 blocks of 196 bytes, which is already 7168x4096. The same size
    // under map1.mul is refused alike.
    QTest::addRow("7168x4096 source")
        << "map0.mul" << qint64{89'915'392} << Q(quorvane::AlreadyLargestMessage);
    QTest::addRow("7168x4096 patch source")
        << "map1.mul" << qint64{89'915'392} << Q(quorvane::AlreadyLargestMessage);
    QTest::addRow("map0.mul only the main window knows")
        << "map0.mul" << qint64{77'170'884} << Q(quorvane::UnrecognisedSourceMessage);
    // felucca.mul has the 6144x4096 size that map0.mul is recognised by, yet it is refused, so
    // recognition also depends on the file name.
    QTest::addRow("standard map under another name")
        << "felucca.mul" << qint64{77'070'336} << Q(quorvane::UnrecognisedSourceMessage);
  }

  void refusals() {
    QFETCH(QString, fileName);
    QFETCH(qint64, size);
    QFETCH(QString, message);
    Scene s;
    if (!fileName.isEmpty()) {
      MakeSparseFile(s.dir.File(fileName.toStdString()), static_cast<std::uint64_t>(size));
      ChooseSource(s.form, s.chooser, s.File(fileName.toStdString()));
    }
    // The number of dialogs asked is counted before the click, to show that the refusal asks for
    // no save dialog.
    const qsizetype asked = s.chooser.Asked().size();
    QTest::mouseClick(Child<QPushButton>(s.form, "TLMapSave"), Qt::LeftButton);
    QCOMPARE(s.sink.Shown(), QStringList{"message: " + message});
    QCOMPARE(Label(s.form, "ProgressInfo"), message);
    // Refused before the save dialog, and the button is back.
    QCOMPARE(s.chooser.Asked().size(), asked);
    QVERIFY(Child<QPushButton>(s.form, "TLMapSave")->isEnabled());
    // The folder holds only the source, if one was made, so the refusal wrote nothing.
    QCOMPARE(std::distance(std::filesystem::directory_iterator(s.dir.Path()), {}),
             fileName.isEmpty() ? 0 : 1);
  }

  void cancellingTheSaveDialogLeavesTheButtonEnabled() {
    Scene s;
    MakeSparseFile(s.dir.File("map4.mul"), 6'421'156);
    ChooseSource(s.form, s.chooser, s.File("map4.mul"));
    s.chooser.Cancel();
    QTest::mouseClick(Child<QPushButton>(s.form, "TLMapSave"), Qt::LeftButton);
    // Entries read "save", then the proposed path, then the filter, and here the proposed path is
    // the source itself.
    QCOMPARE(s.chooser.Asked().last(), "save " + s.File("map4.mul") + " " + MapFilter);
    QVERIFY(s.sink.Shown().isEmpty());
    // Said, so that a click that made nothing is not taken for one that failed unseen.
    QCOMPARE(Label(s.form, "ProgressInfo"), QStringLiteral("Cancelled: no map was written."));
    QCOMPARE(s.chooser.Titles(),
             (QStringList{"Choose the map to enlarge", "Save the enlarged map as"}));
    QVERIFY(Child<QPushButton>(s.form, "TLMapSave")->isEnabled());
    // The one remaining file is the source map.
    QCOMPARE(std::distance(std::filesystem::directory_iterator(s.dir.Path()), {}), 1);
  }

  // The save dialog starts beside the map being enlarged, with its own name: the enlarged map
  // usually takes its place, whatever its number or kind.
  void theSaveDialogProposesTheMapsOwnPlaceAndName_data() {
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<qint64>("size");
    QTest::addRow("Tokuno") << "map4.mul" << qint64{6'421'156};
    QTest::addRow("Ter Mur") << "map5.mul" << qint64{16'056'320};
    // An upper-case name is still recognised, and the proposal keeps both its case and the maps
    // subfolder.
    QTest::addRow("Ilshenar") << "MAP2.MUL" << qint64{11'289'600};
  }

  void theSaveDialogProposesTheMapsOwnPlaceAndName() {
    QFETCH(QString, fileName);
    QFETCH(qint64, size);
    Scene s;
    std::filesystem::create_directory(s.dir.Path() / "maps");
    const std::string path = "maps/" + fileName.toStdString();
    MakeSparseFile(s.dir.File(path), static_cast<std::uint64_t>(size));
    ChooseSource(s.form, s.chooser, s.File(path));
    // The map must be recognised, or the click would be refused before the save dialog whose
    // proposal is checked below.
    QVERIFY(Label(s.form, "MapInfo") != QStringLiteral("Unknown"));
    s.chooser.Cancel();
    QTest::mouseClick(Child<QPushButton>(s.form, "TLMapSave"), Qt::LeftButton);
    QCOMPARE(s.chooser.Asked().last(), "save " + s.File(path) + " " + MapFilter);
    QVERIFY(s.sink.Shown().isEmpty());
  }

  // A line about one map never stands beside another: a refusal, a finished enlargement and a
  // cancel all go when another map is chosen.
  void statusTextsBelongToTheMapShown() {
    Scene s;
    MakeSparseFile(s.dir.File("map4.mul"), 6'421'156);
    // 1000 bytes is not a whole number of 196-byte blocks, so notes.mul cannot be recognised.
    MakeSparseFile(s.dir.File("notes.mul"), 1000);
    auto* bar = Child<QProgressBar>(s.form, "ProgressBar");

    ChooseSource(s.form, s.chooser, s.File("notes.mul"));
    QTest::mouseClick(Child<QPushButton>(s.form, "TLMapSave"), Qt::LeftButton);
    QVERIFY(
        Label(s.form, "ProgressInfo").startsWith(QStringLiteral("Source map is not recognised")));
    ChooseSource(s.form, s.chooser, s.File("map4.mul"));
    QCOMPARE(Label(s.form, "MapInfo"), QStringLiteral("Tokuno"));
    // Choosing a recognised map clears the refusal left by notes.mul.
    QCOMPARE(Label(s.form, "ProgressInfo"), QString());

    // This runs a real enlargement into big.mul, with its full output size.
    s.chooser.Answer(s.File("big.mul"));
    QTest::mouseClick(Child<QPushButton>(s.form, "TLMapSave"), Qt::LeftButton);
    QVERIFY(Label(s.form, "ProgressInfo").startsWith(QStringLiteral("Done. Enlarged map4.mul")));
    ChooseSource(s.form, s.chooser, s.File("notes.mul"));
    QCOMPARE(Label(s.form, "MapInfo"), QStringLiteral("Unknown"));
    QCOMPARE(Label(s.form, "ProgressInfo"), QString());
    // Choosing another map also resets the progress bar left by the finished run.
    QCOMPARE(bar->value(), 0);

    // The same map chosen again is looked at anew, and so is what is said of it.
    ChooseSource(s.form, s.chooser, s.File("map4.mul"));
    s.chooser.Cancel();
    QTest::mouseClick(Child<QPushButton>(s.form, "TLMapSave"), Qt::LeftButton);
    QCOMPARE(Label(s.form, "ProgressInfo"), QStringLiteral("Cancelled: no map was written."));
    ChooseSource(s.form, s.chooser, s.File("map4.mul"));
    QCOMPARE(Label(s.form, "ProgressInfo"), QString());
    // The notes.mul refusal was the only message; the cancels and the later choices showed none.
    QVERIFY(s.sink.Shown().size() == 1);
    QVERIFY(s.chooser.AllAnswered());
  }

  void theRealDialogsAskAsTheyShould() {
    TempDir dir;
    RecordingSink sink;
    MakeSparseFile(dir.File("map4.mul"), 6'421'156);
    QWidget owner;
    ui::CommandHistory commands;
    TMapExtendForm form(&owner, sink, commands);
    form.show();
    QStringList seen;
    // The lambda records how the modal dialog is set up, then either cancels it (save) or picks
    // map4.mul (open). It records "no dialog" when the active modal widget is not a QFileDialog.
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
        seen << dialog->selectedFiles().value(0);
        // Rejecting the save dialog takes the cancel path, so no map is written.
        dialog->reject();
      } else {
        dialog->selectFile(QString::fromStdString(dir.File("map4.mul")));
        // accept() is called through QDialog's public interface; the call is virtual, so
        // QFileDialog's own accept still runs.
        static_cast<QDialog*>(dialog)->accept();
      }
    };
    // A zero-delay timer set before the click fires once the dialog's own event loop is running,
    // which lets the lambda reach the open modal dialog.
    QTimer::singleShot(0, &form, look);
    QTest::mouseClick(Child<QPushButton>(form, "TLMapLoad"), Qt::LeftButton);
    QCOMPARE(Label(form, "MapInfo"), QStringLiteral("Tokuno"));
    QTimer::singleShot(0, &form, look);
    QTest::mouseClick(Child<QPushButton>(form, "TLMapSave"), Qt::LeftButton);
    // Both dialogs accept any file name and prompt before overwriting, and the save dialog
    // proposes map4.mul itself.
    QCOMPARE(seen, (QStringList{"open any name " + MapFilter + " prompt",
                                "save any name " + MapFilter + " prompt",
                                QString::fromStdString(dir.File("map4.mul"))}));
    QVERIFY(sink.Shown().isEmpty());
    QVERIFY(Child<QPushButton>(form, "TLMapSave")->isEnabled());
  }

  void enlargesTokunoWithTheButtonDisabledMeanwhile() {
    TempDir dir;
    RecordingSink sink;
    ScriptedChooser chooser;
    // A zero-filled buffer of Tokuno's size, 181 * 181 blocks of 196 bytes.
    std::vector<std::byte> tokuno(6'421'156);
    // 181 is 1448 / 8. Later, CellAt reads the result with 512, which is 4096 / 8.
    SetCell(tokuno, 0, 0, 181, {0x1234, -5});
    SetCell(tokuno, 1447, 1447, 181, {7, 100});
    tokuno[0] = std::byte{0xAA};  // a block header that must not be carried over
    WriteBytes(dir.File("map4.mul"), tokuno);
    QWidget owner;
    ui::CommandHistory commands;
    TMapExtendForm form(&owner, sink, commands);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    ChooseSource(form, chooser, QString::fromStdString(dir.File("map4.mul")));
    const QString newPath = QString::fromStdString(dir.File("big.mul"));
    chooser.Answer(newPath);
    QList<bool> enabledWhileWorking;
    // The timer can fire only if events are processed while the click is handled. The single
    // expected false shows that it fired while the work had the button disabled.
    QTimer::singleShot(0, &form, [&] {
      enabledWhileWorking << Child<QPushButton>(form, "TLMapSave")->isEnabled();
    });
    QTest::mouseClick(Child<QPushButton>(form, "TLMapSave"), Qt::LeftButton);
    QCOMPARE(enabledWhileWorking, QList<bool>{false});
    QVERIFY2(sink.Shown().isEmpty(), qPrintable(sink.Shown().join(" | ")));
    QVERIFY(Child<QPushButton>(form, "TLMapSave")->isEnabled());
    // Timeless turns the elapsed seconds into "#", so that the text can be compared.
    QCOMPARE(quorvane::test::Timeless(Label(form, "ProgressInfo")),
             QStringLiteral("Done. Enlarged map4.mul (1448x1448) into big.mul (7168x4096) in # s"));
    QCOMPARE(Child<QProgressBar>(form, "ProgressBar")->value(), 0);
    const auto big = ReadBytes(newPath.toStdString());
    // 89'915'392 bytes is 896 * 512 blocks of 196 bytes, the 7168x4096 size.
    QCOMPARE(big.size(), std::size_t{89'915'392});
    // The source's 0xAA header byte does not reach the output.
    QCOMPARE(int(big[0]), 0);
    QVERIFY(CellAt(big, 0, 0, 512) == (Cell{0x1234, -5}));
    QVERIFY(CellAt(big, 1447, 1447, 512) == (Cell{7, 100}));
    // Cells just beyond the 1448-cell source area are zero in both directions.
    QVERIFY(CellAt(big, 1448, 0, 512) == (Cell{0, 0}));
    QVERIFY(CellAt(big, 0, 1448, 512) == (Cell{0, 0}));
    // The source file is left unchanged.
    QVERIFY(ReadBytes(dir.File("map4.mul")) == tokuno);
  }

  void closingWhileWorkingWaitsForTheEnd() {
    Scene s;
    MakeSparseFile(s.dir.File("map4.mul"), 6'421'156);
    QVERIFY(QTest::qWaitForWindowExposed(&s.form));
    ChooseSource(s.form, s.chooser, s.File("map4.mul"));
    s.chooser.Answer(s.File("big.mul"));
    bool visibleAfterClose = false;
    // close() is called from the timer, once events are processed while the enlargement is
    // running.
    QTimer::singleShot(0, &s.form, [&] {
      s.form.close();
      visibleAfterClose = s.form.isVisible();
    });
    QTest::mouseClick(Child<QPushButton>(s.form, "TLMapSave"), Qt::LeftButton);
    // The window was still visible right after close(), so the close waited for the work to end.
    QVERIFY(visibleAfterClose);
    QVERIFY(!s.form.isVisible());
    // The output was still written in full despite the close.
    QCOMPARE(ReadBytes(s.dir.File("big.mul")).size(), std::size_t{89'915'392});
  }
};

}  // namespace quorvane::test

QTEST_MAIN(quorvane::test::TMapExtendFormTest)
#include "tmapextendform_test.moc"
