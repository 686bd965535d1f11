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
#include <algorithm>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "copy/coordinatechecks.hpp"
#include "support/controls.hpp"
#include "support/fixtures.hpp"
#include "support/recordingsink.hpp"
#include "support/uncut.hpp"
#include "ui/commandhistory.hpp"
#include "ui/language.hpp"
#include "ui/mappreview.hpp"
#include "ui/mappreviewpane.hpp"
#include "ui/tcompactform.hpp"
#include "ui/tconvertform.hpp"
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

// The windows' language of this run (QUORVANE_TEST_LANGUAGE, set by CTest): Czech texts are
// longer than their English sources.
QString LanguageOfRun() {
  return qEnvironmentVariable("QUORVANE_TEST_LANGUAGE", quorvane::ui::EnglishCode);
}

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
      &window,
      QStringLiteral("fit-%1-%2-%3%4.png")
          .arg(name, Scale(), QString::number(QApplication::font().pointSize()),
               LanguageOfRun() == quorvane::ui::EnglishCode ? QString()
                                                            : QLatin1Char('-') + LanguageOfRun()));
}

// The preview's files without a main window: one custom map 64 cells square on both sides.
class FixedHost final : public quorvane::ui::PreviewHost {
 public:
  explicit FixedHost(QString map) : map_(std::move(map)) {}
  quorvane::ui::PreviewFiles Files(quorvane::ui::PreviewSide) const override {
    quorvane::ui::PreviewFiles files;
    files.map = map_;
    files.customHeight = QStringLiteral("64");
    files.mapGreen = true;
    return files;
  }
  QString Coordinate(quorvane::CoordinateField) const override { return QStringLiteral("0"); }
  bool CoordinateRed(quorvane::CoordinateField) const override { return false; }
  void SetCoordinate(quorvane::CoordinateField, const QString&) override {}
  bool StaticsInBlocks() const override { return false; }

 private:
  QString map_;
};

// On the screen and at least a few cells across, so that a click can land there.
QString Unreachable(const QWidget& widget, const QRect& area, int least) {
  const QRect shown(widget.mapToGlobal(QPoint(0, 0)), widget.size());
  if (!widget.isVisible() || !area.contains(shown) || shown.width() < least ||
      shown.height() < least) {
    return QStringLiteral("%1 at %2,%3 %4x%5")
        .arg(widget.objectName())
        .arg(shown.x())
        .arg(shown.y())
        .arg(shown.width())
        .arg(shown.height());
  }
  return {};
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

  void initTestCase() {
    defaultFont_ = QApplication::font();
    QVERIFY(quorvane::ui::UseLanguage(LanguageOfRun()));
  }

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
                             "compact", "convert", "export terrain", "import terrain"}) {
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
    } else if (window == QLatin1String("convert")) {
      shown = std::make_unique<quorvane::ui::TConvertForm>(&owner, sink, commands);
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

  // The preview opens beside the main window where the screen has room for it, and inside the
  // screen with both panes, their buttons and the cell line in view where it has not; Fit makes
  // a map smaller than the pane fill it.
  void mapPreview() {
    TempDir dir;
    const std::string map = dir.File("custom.mul");
    quorvane::test::WriteBytes(map, std::vector<std::byte>(8 * 8 * 196));
    FixedHost host(QString::fromStdString(map));
    quorvane::test::RecordingSink sink;
    QWidget owner;
    const QRect area = owner.screen()->availableGeometry();
    // Where the main window opens on a small screen, about as large.
    owner.resize(QSize(480, 700).boundedTo(area.size()));
    owner.move(area.topLeft());
    owner.show();
    QVERIFY(QTest::qWaitForWindowExposed(&owner));
    quorvane::ui::MapPreview preview(host, sink, &owner);
    CheckFits(preview, QStringLiteral("preview"));

    if (area.right() - owner.frameGeometry().right() >= preview.minimumSizeHint().width()) {
      QVERIFY2(!preview.frameGeometry().intersects(owner.frameGeometry()),
               qPrintable(QStringLiteral("the preview at %1,%2 covers the main window")
                              .arg(preview.frameGeometry().x())
                              .arg(preview.frameGeometry().y())));
    }
    for (const char* name : {"SourcePane", "DestinationPane"}) {
      const QString off = Unreachable(*Child<QWidget>(preview, name), area, 48);
      QVERIFY2(off.isEmpty(), qPrintable(off));
    }
    for (const char* name :
         {"SourceFit", "SourceSave", "DestinationZoomOut", "DestinationZoomIn", "DestinationFit",
          "DestinationSave", "PreviewColours", "PreviewStatus"}) {
      const QString off = Unreachable(*Child<QWidget>(preview, name), area, 1);
      QVERIFY2(off.isEmpty(), qPrintable(off));
    }

    // 64 cells meet the pane's nearer edge, on both sides, after opening and after Fit.
    for (const auto side :
         {quorvane::ui::PreviewSide::Source, quorvane::ui::PreviewSide::Destination}) {
      quorvane::ui::MapPane& pane = preview.Pane(side);
      QVERIFY(pane.Map() != nullptr);
      pane.ZoomOut();
      Child<QPushButton>(preview,
                         side == quorvane::ui::PreviewSide::Source ? "SourceFit" : "DestinationFit")
          ->click();
      const QSize port = pane.viewport()->size();
      const double shown = 64 * pane.Zoom();
      const double filled = std::max(shown / port.width(), shown / port.height());
      QVERIFY2(filled > 0.99 && filled < 1.0001,
               qPrintable(QStringLiteral("64 cells at %1 px each in %2x%3")
                              .arg(pane.Zoom())
                              .arg(port.width())
                              .arg(port.height())));
    }
  }

 private:
  QFont defaultFont_;
};

QTEST_MAIN(FitTest)
#include "fit_test.moc"
