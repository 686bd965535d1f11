// Every window on a 1280x800 screen at the scale factor this run was started with
// (QT_SCALE_FACTOR, set by CTest): it lies inside the screen's available area and shows every
// text whole, with the desktop's usual font sizes.

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStatusBar>
#include <QtTest>
#include <functional>
#include <memory>

#include "support/controls.hpp"
#include "support/fixtures.hpp"
#include "support/recordingsink.hpp"
#include "support/uncut.hpp"
#include "ui/commandhistory.hpp"
#include "ui/tcompactform.hpp"
#include "ui/tinfoform.hpp"
#include "ui/tmapextendform.hpp"
#include "ui/tnovamapaform.hpp"
#include "ui/tpomocform.hpp"
#include "ui/tprubehform.hpp"
#include "ui/tquorvaneform.hpp"
#include "ui/tterrainforms.hpp"
#include "ui/tverifyform.hpp"

using quorvane::test::Child;
using quorvane::test::TempDir;

namespace {

constexpr std::uint64_t LegacyMapBytes = 89'915'392;

// Frame and client area, each inside the available area.
QString OutsideOf(const QWidget& window, const QRect& area) {
  if (!area.contains(window.frameGeometry())) {
    return QStringLiteral("frame %1,%2 %3x%4 is not inside %5x%6")
        .arg(window.frameGeometry().x())
        .arg(window.frameGeometry().y())
        .arg(window.frameGeometry().width())
        .arg(window.frameGeometry().height())
        .arg(area.width())
        .arg(area.height());
  }
  return {};
}

QString Scale() { return qEnvironmentVariable("QT_SCALE_FACTOR", QStringLiteral("1")); }

// Checks one shown window at one font size and keeps a picture of it.
void CheckFits(QWidget& window, const QString& name) {
  window.show();
  QVERIFY(QTest::qWaitForWindowExposed(&window));
  QApplication::processEvents();
  const QRect area = window.screen()->availableGeometry();
  QCOMPARE(area.size(), (QSize(1280, 800) / Scale().toDouble()));
  const QString outside = OutsideOf(window, area);
  QVERIFY2(outside.isEmpty(), qPrintable(name + ": " + outside));
  const QStringList cut = quorvane::test::CutTexts(&window);
  QVERIFY2(cut.isEmpty(), qPrintable(name + ": " + cut.join(", ")));
  quorvane::test::SaveGrab(
      &window, QStringLiteral("fit-%1-%2-%3.png")
                   .arg(name, Scale(), QString::number(QApplication::font().pointSize())));
}

}  // namespace

class FitTest : public QObject {
  Q_OBJECT

 private slots:
  void init() {
    QFETCH_GLOBAL(int, points);
    QFont font = QApplication::font();
    font.setPointSize(points);
    QApplication::setFont(font);
  }

  void cleanup() { QApplication::setFont(defaultFont_); }

  void initTestCase_data() {
    QTest::addColumn<int>("points");
    // The sizes of the common desktops' interface fonts.
    QTest::newRow("9 pt") << 9;
    QTest::newRow("11 pt") << 11;
  }

  void initTestCase() { defaultFont_ = QApplication::font(); }

  // With the longest map names the window can show, in both map boxes.
  void mainWindow() {
    TempDir dir;
    const QString map = QString::fromStdString(dir.File("map1.mul"));
    quorvane::test::MakeSparseFile(map.toStdString(), LegacyMapBytes);
    quorvane::ui::ProgramPlaces places;
    places.programFolder = QString::fromStdString(dir.Path().string());
    places.settingsBesideProgram = QString::fromStdString(dir.File("quorvane.ini"));
    quorvane::test::RecordingSink sink;
    quorvane::ui::TQuorvaneForm form(places, sink);
    Child<QLineEdit>(form, "ZdrojCesta")->setText(map);
    Child<QLineEdit>(form, "CilCesta")->setText(map);
    CheckFits(form, QStringLiteral("main"));

    // The menu and COPY are always in view; every other control can be scrolled to and then
    // shows whole, never squeezed below the height it asks for.
    const QRect client = form.rect();
    QVERIFY(client.contains(form.menuBar()->geometry()));
    auto* copy = Child<QPushButton>(form, "Kopirovat");
    QVERIFY(copy->isVisible());
    QVERIFY(client.contains(QRect(copy->mapTo(&form, QPoint(0, 0)), copy->size())));
    auto* scroll = Child<QScrollArea>(form, "ClientScroll");
    QCOMPARE(scroll->horizontalScrollBar()->maximum(), 0);
    for (QWidget* control : scroll->widget()->findChildren<QWidget*>()) {
      if (!control->isVisibleTo(&form) || control->objectName().isEmpty()) continue;
      QVERIFY2(control->height() >= control->minimumSizeHint().height(),
               qPrintable(control->objectName()));
      scroll->ensureWidgetVisible(control, 0, 0);
      const QRect shown(control->mapTo(scroll->viewport(), QPoint(0, 0)), control->size());
      QVERIFY2(scroll->viewport()->rect().contains(shown), qPrintable(control->objectName()));
    }
  }

  void toolAndHelpWindows_data() {
    QTest::addColumn<QString>("window");
    for (const char* name : {"empty map", "enlargement", "help", "about", "progress", "verify",
                             "compact", "export terrain", "import terrain"}) {
      QTest::newRow(name) << QString::fromLatin1(name);
    }
  }

  void toolAndHelpWindows() {
    QFETCH(QString, window);
    QWidget owner;
    owner.resize(400, 300);
    owner.show();
    quorvane::test::RecordingSink sink;
    quorvane::ui::CommandHistory commands;
    std::unique_ptr<QWidget> shown;
    if (window == QLatin1String("empty map")) {
      shown = std::make_unique<quorvane::ui::TNovaMapaForm>(&owner, sink, commands);
    } else if (window == QLatin1String("enlargement")) {
      shown = std::make_unique<quorvane::ui::TMapExtendForm>(&owner, sink, commands);
    } else if (window == QLatin1String("verify")) {
      shown = std::make_unique<quorvane::ui::TVerifyForm>(&owner, sink);
    } else if (window == QLatin1String("compact")) {
      shown = std::make_unique<quorvane::ui::TCompactForm>(&owner, sink, commands);
    } else if (window == QLatin1String("export terrain")) {
      shown = std::make_unique<quorvane::ui::TExportTerrainForm>(&owner, sink, commands);
    } else if (window == QLatin1String("import terrain")) {
      shown = std::make_unique<quorvane::ui::TImportTerrainForm>(&owner, sink, commands);
    } else if (window == QLatin1String("help")) {
      shown = std::make_unique<quorvane::ui::TPomocForm>(&owner);
    } else if (window == QLatin1String("about")) {
      shown = std::make_unique<quorvane::ui::TInfoForm>(&owner);
    } else {
      auto progress = std::make_unique<quorvane::ui::TPrubehForm>();
      progress->CentreOver(&owner);
      shown = std::move(progress);
    }
    CheckFits(*shown, window);
  }

 private:
  QFont defaultFont_;
};

QTEST_MAIN(FitTest)
#include "fit_test.moc"
