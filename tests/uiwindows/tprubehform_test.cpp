/*
 * Tests the progress window that PrubehProgress opens and its handle drives: its initial look and
 * centring over the main window, how the setters fill its labels and bar, how it widens for long
 * lines yet stays steady while counters tick, and how it throttles rapid step texts to one drawing
 * per 50 ms. Every test gets a fresh 600 by 400 main window from init, destroyed again in cleanup.
 * Open returns a handle that owns the window; resetting it closes the form, so tests find the form
 * through OpenForms and count top-level windows to prove that only one exists at a time.
 * ProcessMessages and Linger are the handle's ways to let queued work run and to keep the window
 * up.
 */
#include "ui/tprubehform.hpp"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QProgressBar>
#include <QTimer>
#include <QtTest>
#include <chrono>
#include <string>

#include "support/controls.hpp"
#include "support/uncut.hpp"

namespace quorvane::test {

using ui::PrubehProgress;
using ui::TPrubehForm;

namespace {

// Scans every top-level widget, since Open hands back only a handle and never the form itself.
QList<TPrubehForm*> OpenForms() {
  QList<TPrubehForm*> forms;
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (auto* form = qobject_cast<TPrubehForm*>(w)) forms << form;
  }
  return forms;
}

// The label's text fits in the label, so nothing is cut off.
bool ShowsWhole(QWidget* form, const char* name) {
  const auto* label = Child<QLabel>(*form, name);
  // Both must hold: the label is as wide as its text in its own font, and its right edge lies
  // inside the form.
  return label->width() >= label->fontMetrics().horizontalAdvance(label->text()) &&
         label->geometry().right() <= form->width();
}

}  // namespace

class TPrubehFormTest : public QObject {
  Q_OBJECT

 private slots:
  void init() {
    main_ = std::make_unique<QWidget>();
    // A known frame in the middle of the screen, so the progress window's centring over it can be
    // measured.
    main_->setGeometry(300, 200, 600, 400);
    main_->show();
  }
  // Destroys the main window after each test, so no window carries over into the next one.
  void cleanup() { main_.reset(); }

  void opensShownWithItsInitialTexts() {
    PrubehProgress progress(main_.get());
    // Keeping the handle alive keeps the window open until the end of the test.
    auto window = progress.Open();
    const auto forms = OpenForms();
    QCOMPARE(forms.size(), 1);
    TPrubehForm* form = forms.front();
    QVERIFY(form->isVisible());
    QVERIFY(!form->isModal());
    QCOMPARE(form->windowTitle(), QStringLiteral("Quorvane - Progress ..."));
    // Neither a close button nor a system menu is asked for, so the title bar offers no way to
    // close.
    QVERIFY(!(form->windowFlags() & Qt::WindowCloseButtonHint));
    QVERIFY(!(form->windowFlags() & Qt::WindowSystemMenuHint));
    auto* bar = Child<QProgressBar>(*form, "ProgressBar");
    QCOMPARE(bar->minimum(), 0);
    QCOMPARE(bar->maximum(), 100);
    QCOMPARE(bar->value(), 0);
    // The initial text has no space before the sign, unlike what SetPercent writes.
    QCOMPARE(Label(*form, "ProcentText"), QStringLiteral("100%"));
    QCOMPARE(Label(*form, "Label1"), QStringLiteral("Informace:"));
    QCOMPARE(Label(*form, "Preskoceno"), QStringLiteral("Skipped IDs:"));
    QVERIFY(form->width() >= 210);
    QVERIFY(form->height() >= 53);
    QCOMPARE(CutTexts(form).join(", "), QString());
    SaveGrab(form, QStringLiteral("tprubehform.png"));
    // Centred over the main window, give or take the rounding of a half.
    const QPoint offset = form->geometry().center() - main_->frameGeometry().center();
    QVERIFY2(offset.manhattanLength() <= 2,
             qPrintable(QStringLiteral("off by %1,%2").arg(offset.x()).arg(offset.y())));
  }

  void showsWhatTheEngineSets() {
    PrubehProgress progress(main_.get());
    auto window = progress.Open();
    TPrubehForm* form = OpenForms().front();
    window->SetInfo("Copying map ...");
    window->SetSecondLine("Skipped IDs: 12");
    window->SetPercent(37);
    QCOMPARE(Label(*form, "Label1"), QStringLiteral("Copying map ..."));
    QCOMPARE(Label(*form, "Preskoceno"), QStringLiteral("Skipped IDs: 12"));
    // SetPercent writes the number, a space and the sign, and puts the same number into the bar.
    QCOMPARE(Label(*form, "ProcentText"), QStringLiteral("37 %"));
    QCOMPARE(Child<QProgressBar>(*form, "ProgressBar")->value(), 37);
    window->SetPercent(100);
    QCOMPARE(Label(*form, "ProcentText"), QStringLiteral("100 %"));
    QCOMPARE(Child<QProgressBar>(*form, "ProgressBar")->value(), 100);
    // The first argument becomes the bar's value and the second its maximum, so the bar is not
    // tied to a range of 100.
    window->SetBar(5, 7168);
    QCOMPARE(Child<QProgressBar>(*form, "ProgressBar")->maximum(), 7168);
    QCOMPARE(Child<QProgressBar>(*form, "ProgressBar")->value(), 5);
    // Text set this way is shown as given, with no space added.
    window->SetPercentText("99%");
    QCOMPARE(Label(*form, "ProcentText"), QStringLiteral("99%"));
  }

  void growsForALongLine() {
    PrubehProgress progress(main_.get());
    auto window = progress.Open();
    TPrubehForm* form = OpenForms().front();
    const int initialWidth = form->width();
    QVERIFY(ShowsWhole(form, "Label1"));
    QVERIFY(ShowsWhole(form, "Preskoceno"));
    window->SetInfo("Writing the destination static index file, this may take a while ...");
    // The form widens rather than cutting the line; the second, longer line must then fit without
    // pushing the first one out.
    QVERIFY(form->width() > initialWidth);
    QVERIFY(ShowsWhole(form, "Label1"));
    SaveGrab(form, QStringLiteral("tprubehform-long.png"));
    window->SetSecondLine("A second line that is longer still than the information line above it");
    QVERIFY(ShowsWhole(form, "Preskoceno"));
    QVERIFY(ShowsWhole(form, "Label1"));
  }

  void countersKeepTheWindowSteadyAndWhole_data() {
    QTest::addColumn<bool>("secondLine");
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("last");
    QTest::addColumn<QString>("lastShown");
    // Each row gives the narrowest and the widest text of one counter: the width taken after the
    // first must already be enough for the last, so the window does not jump while counting.
    QTest::newRow("statics blocks") << false << "Copying statics (0/0)-(0/8)"
                                    << "Copying statics (3672/4088)-(3672/4088)"
                                    << "Copying statics (3672/4088)-(3672/4088)";
    QTest::newRow("statics cell by cell") << false << "Copying statics cell by cell (8/0)"
                                          << "Copying statics cell by cell (7160/4088)"
                                          << "Copying statics cell by cell (7160/4088)";
    // The engine's count is misspelt; the window spells it right.
    QTest::newRow("skipped tiles") << true << "Skiped Tiles: 0"
                                   << "Skiped Tiles: 4096"
                                   << "Skipped Tiles: 4096";
  }
  void countersKeepTheWindowSteadyAndWhole() {
    QFETCH(bool, secondLine);
    QFETCH(QString, first);
    QFETCH(QString, last);
    QFETCH(QString, lastShown);
    PrubehProgress progress(main_.get());
    auto window = progress.Open();
    TPrubehForm* form = OpenForms().front();
    // Routes each text to the line that the row tests.
    const auto set = [&](const QString& text) {
      if (secondLine) {
        window->SetSecondLine(text.toStdString());
      } else {
        window->SetInfo(text.toStdString());
      }
    };
    const char* label = secondLine ? "Preskoceno" : "Label1";
    set(first);
    // Measured after the first counter text, before the widest one is set.
    const int width = form->width();
    set(last);
    // Shows what was set last, without the wait between two drawn steps.
    window->Linger(std::chrono::milliseconds(0));
    QCOMPARE(Label(*form, label), lastShown);
    QVERIFY(ShowsWhole(form, label));
    QCOMPARE(form->width(), width);
    QCOMPARE(CutTexts(form).join(", "), QString());
  }

  void titleFitsBesideATitleBarsIconAndButtons() {
    PrubehProgress progress(main_.get());
    auto window = progress.Open();
    TPrubehForm* form = OpenForms().front();
    QFont bold = form->font();
    bold.setBold(true);
    const QFontMetrics title(bold);
    // Room for the bold title plus four line heights, to leave space for the title bar's icon and
    // buttons.
    QVERIFY2(form->width() >= title.horizontalAdvance(form->windowTitle()) + 4 * title.height(),
             qPrintable(QString::number(form->width())));
  }

  // A loop may report a step for every block it copies, as a new information line or as a step
  // the engine says is worded as the one before it; either way the window draws what says
  // something new at once, and the steps between at most every 50 ms, the last of them before it
  // lingers.
  void stepsAreDrawnAtMostEvery50Ms_data() {
    QTest::addColumn<bool>("asSteps");
    QTest::newRow("information lines") << false;
    QTest::newRow("steps") << true;
  }
  // Sets a new step text as fast as the loop can for 300 ms, letting events run every 64 steps,
  // and counts how often the shown text changes.
  void stepsAreDrawnAtMostEvery50Ms() {
    QFETCH(bool, asSteps);
    PrubehProgress progress(main_.get());
    auto window = progress.Open();
    const auto set = [&](const std::string& text) {
      if (asSteps) {
        window->SetStepInfo(text);
      } else {
        window->SetInfo(text);
      }
    };
    TPrubehForm* form = OpenForms().front();
    window->SetInfo("Loading source map into memory ...");
    QCOMPARE(form->Info(), QStringLiteral("Loading source map into memory ..."));
    // The first step of a loop follows another text: it is new, and seen at once.
    set("Copying statics (0/0)-(0/8)");
    QCOMPARE(form->Info(), QStringLiteral("Copying statics (0/0)-(0/8)"));

    QElapsedTimer clock;
    clock.start();
    int steps = 0;
    int drawn = 0;
    QString shown = form->Info();
    std::string step;
    // Each step differs from the one before, so every drawing the window allows shows up as a
    // change of Info.
    while (clock.elapsed() < 300) {
      ++steps;
      step = "Copying statics (" + std::to_string(steps) + "/0)-(" + std::to_string(steps) + "/8)";
      set(step);
      // Events get a chance only here, as in a copying loop that calls ProcessMessages now and
      // then.
      if (steps % 64 == 0) window->ProcessMessages();
      if (form->Info() != shown) {
        shown = form->Info();
        ++drawn;
      }
    }
    const qint64 elapsed = clock.elapsed();
    QVERIFY2(drawn >= 2, qPrintable(QStringLiteral("%1 of %2 steps drawn").arg(drawn).arg(steps)));
    // At most one drawing per 50 ms plus two to spare: after 300 ms, 300 / 50 + 2 = 8 drawings at
    // most.
    QVERIFY2(
        drawn <= elapsed / 50 + 2,
        qPrintable(
            QStringLiteral("%1 of %2 steps drawn in %3 ms").arg(drawn).arg(steps).arg(elapsed)));

    // A step left pending is drawn once its time has come, at the next chance events get.
    set("Copying statics (1/1)-(1/9)");
    set("Copying statics (2/1)-(2/9)");
    // The sleep passes the 50 ms, so the next ProcessMessages draws the latest pending step, not
    // the one before it.
    QTest::qSleep(60);
    window->ProcessMessages();
    QCOMPARE(form->Info(), QStringLiteral("Copying statics (2/1)-(2/9)"));

    // Text that is not a step of the loop is shown at once, whatever the time since the last
    // drawing.
    window->SetInfo("Saving staidx file");
    QCOMPARE(form->Info(), QStringLiteral("Saving staidx file"));
    window->SetPercent(40);
    window->SetPercent(41);
    // Reaching 100 shows at once even right after two quick updates.
    window->SetPercent(100);
    QCOMPARE(form->PercentText(), QStringLiteral("100 %"));
    QCOMPARE(Child<QProgressBar>(*form, "ProgressBar")->value(), 100);
  }

  void cannotBeClosedByTheUserAndGoesWithItsOperation() {
    PrubehProgress progress(main_.get());
    auto window = progress.Open();
    TPrubehForm* form = OpenForms().front();
    // close() returns false: the user cannot close the window, and it stays visible.
    QVERIFY(!form->close());
    QVERIFY(form->isVisible());
    // Releasing the handle is what removes the window.
    window.reset();
    QVERIFY(OpenForms().isEmpty());
  }

  void oneWindowPerStepEvenWithoutAMainWindow() {
    // No main window: the form has no parent to centre on or to be owned by, yet the handle still
    // closes it.
    PrubehProgress progress(nullptr);
    auto first = progress.Open();
    first.reset();
    auto second = progress.Open();
    // The first window is gone once its handle is reset, so only the second remains.
    QCOMPARE(OpenForms().size(), 1);
    QVERIFY(OpenForms().front()->isVisible());
  }

  void processMessagesLetsPendingWorkRun() {
    PrubehProgress progress(main_.get());
    auto window = progress.Open();
    bool ran = false;
    // Queued for the next event loop pass; only ProcessMessages gives it that pass here.
    QTimer::singleShot(0, this, [&ran] { ran = true; });
    window->ProcessMessages();
    QVERIFY(ran);
  }

  void lingerKeepsTheWindowUpForTheTimeGiven() {
    PrubehProgress progress(main_.get());
    auto window = progress.Open();
    window->SetInfo("Done");
    QElapsedTimer clock;
    clock.start();
    // Linger blocks for at least the time given and leaves the window up afterwards.
    window->Linger(std::chrono::milliseconds(150));
    QVERIFY(clock.elapsed() >= 150);
    QVERIFY(OpenForms().front()->isVisible());
  }

  void survivesTheMainWindowGoingFirst() {
    PrubehProgress progress(main_.get());
    auto window = progress.Open();
    // The main window goes while the progress window is open; the form must keep working without
    // it.
    main_.reset();
    window->SetInfo("still here");
    window->ProcessMessages();
    QCOMPARE(Label(*OpenForms().front(), "Label1"), QStringLiteral("still here"));
    window.reset();
    // A later Open after the main window is gone still leaves exactly one window.
    auto next = progress.Open();
    QCOMPARE(OpenForms().size(), 1);
  }

 private:
  // Created in init and destroyed in cleanup; a test may reset it earlier.
  std::unique_ptr<QWidget> main_;
};

}  // namespace quorvane::test

QTEST_MAIN(quorvane::test::TPrubehFormTest)
#include "tprubehform_test.moc"
