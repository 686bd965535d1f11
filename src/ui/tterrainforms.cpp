/*
 * Builds the two terrain windows, export and import, on a shared base that lays out the map path,
 * map height, two picture fields, an information line and a progress row with a percent label and
 * the run button. Each derived constructor adds its own rows around the picture rows (export puts
 * its region above them, import puts its place and statics below), then calls Arrange once to
 * finish the layout. Run disables the button and hands the work a ProgressWindows whose every step
 * writes into the window's own lines. It runs the work through ShowingFailures between BeginWork
 * and EndWork. Each click handler copies the trimmed fields into a request, calls ExportTerrain or
 * ImportTerrain and writes a timed summary into the information line.
 */
#include "ui/tterrainforms.hpp"

#include <QCheckBox>
#include <QFile>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QShowEvent>
#include <QStyle>
#include <QVBoxLayout>
#include <algorithm>
#include <chrono>
#include <memory>

#include "tools/terrainpictures.hpp"
#include "ui/dialogchooser.hpp"
#include "ui/formrows.hpp"
#include "ui/outcome.hpp"
#include "ui/windowfit.hpp"

namespace quorvane::ui {
namespace {

// The engine takes std::string paths, so the path goes through Qt's local 8-bit file-name encoding
// rather than plain UTF-8.
std::string FileName(const QString& path) { return QFile::encodeName(path).toStdString(); }

// Trimming keeps spaces typed around a number or a height out of the request text the engine
// parses.
QString Trimmed(const QLineEdit* field) { return field->text().trimmed(); }

// The engine opens a progress window per step; here every step shows in the window's own lines.
class OwnLines final : public ProgressWindows {
 public:
  // Holds only a reference: in Run the wrapped window outlives this local object.
  explicit OwnLines(ProgressWindow& lines) : lines_(lines) {}

  // Every step the engine opens is a fresh forwarder to the same lines, so successive steps
  // overwrite one another's text and bar rather than stacking windows, and destroying a step
  // closes nothing.
  std::unique_ptr<ProgressWindow> Open() override { return std::make_unique<Step>(lines_); }

 private:
  class Step final : public ProgressWindow {
   public:
    explicit Step(ProgressWindow& lines) : lines_(lines) {}
    void SetInfo(const std::string& text) override { lines_.SetInfo(text); }
    void SetSecondLine(const std::string& text) override { lines_.SetSecondLine(text); }
    void SetPercent(int percent) override { lines_.SetPercent(percent); }
    void SetBar(int position, int maximum) override { lines_.SetBar(position, maximum); }
    void SetPercentText(const std::string& text) override { lines_.SetPercentText(text); }
    void ProcessMessages() override { lines_.ProcessMessages(); }
    void Linger(std::chrono::milliseconds duration) override { lines_.Linger(duration); }

   private:
    ProgressWindow& lines_;
  };

  ProgressWindow& lines_;
};

// The owner is the connection's context, so the click callback stops being called once the owner
// is destroyed.
QHBoxLayout* BrowseRow(QWidget* owner, QLineEdit* field, const char* buttonName,
                       const std::function<void()>& click) {
  auto* button = new QPushButton(QStringLiteral("..."), owner);
  button->setObjectName(QString::fromLatin1(buttonName));
  QObject::connect(button, &QPushButton::clicked, owner, click);
  auto* row = new QHBoxLayout;
  row->addWidget(field, 1);
  row->addWidget(button);
  return row;
}

// X1 [  ]  Y1 [  ] ... on one row.
QHBoxLayout* NumbersRow(QWidget* owner,
                        std::initializer_list<std::pair<QString, QLineEdit*>> fields) {
  auto* row = new QHBoxLayout;
  for (const auto& [label, field] : fields) {
    row->addWidget(LabelOf(owner, label, field));
    // Each number field is narrowed to seven digits' advance plus 16 pixels of padding, so four
    // coordinates fit on one row.
    field->setMaximumWidth(field->fontMetrics().horizontalAdvance(QStringLiteral("0000000")) + 16);
    row->addWidget(field);
  }
  // The trailing stretch keeps the fixed-width fields packed to the left; the import window
  // inserts its tick just before it.
  row->addStretch(1);
  return row;
}

QCheckBox* Tick(QWidget* owner, const char* name, const QString& text) {
  auto* tick = new QCheckBox(text, owner);
  tick->setObjectName(QString::fromLatin1(name));
  return tick;
}

}  // namespace

// ---- Both windows -------------------------------------------------------------------------

TerrainWindow::TerrainWindow(QWidget* owner, MessageSink& messages, CommandHistory& commands,
                             const QString& buttonText, bool saving)
    : ToolWindow(owner, messages, commands),
      map_(Field(this, "MapPath")),
      height_(Field(this, "MapHeight")),
      altitude_(Field(this, "AltitudePath")),
      tiles_(Field(this, "TilesPath")),
      run_(new QPushButton(buttonText, this)),
      information_(new QLabel(this)),
      bar_(new QProgressBar(this)),
      rows_(new QFormLayout) {
  height_->setPlaceholderText(tr("only for a map of an unknown size"));
  information_->setObjectName(QStringLiteral("Information"));
  information_->setWordWrap(true);
  bar_->setObjectName(QStringLiteral("ProgressBar"));
  bar_->setRange(0, 100);
  bar_->setValue(0);

  rows_->addRow(LabelOf(this, tr("&Map:"), map_),
                PathRow(this, map_, "MapBrowse", MapFilesFilter()));
  rows_->addRow(LabelOf(this, tr("Map &height:"), height_), height_);
  // Export writes these pictures and import reads them, so the hints describe either the format
  // produced or what a transparent pixel means.
  altitude_->setPlaceholderText(saving ? tr("8-bit grey, altitude + 128; empty for none")
                                       : tr("grey; a transparent pixel keeps its cell"));
  tiles_->setPlaceholderText(saving ? tr("16-bit grey, the tile's number; empty for none")
                                    : tr("16-bit grey; a transparent pixel keeps its cell"));
  // The click lambda outlives the constructor, so the field, title, proposed name and the saving
  // flag are captured by value, with only this by pointer.
  const auto pictureRow = [&](QLineEdit* field, const char* button, const QString& title,
                              const QString& proposed) {
    return BrowseRow(this, field, button, [this, field, title, proposed, saving] {
      if (saving) {
        // With an empty field the save dialog proposes the default name, for example altitude.png;
        // otherwise it starts from what is typed.
        const QString name = field->text().isEmpty() ? proposed : field->text();
        // A cancelled dialog yields no value and leaves the field as it was.
        if (const auto chosen = Dialogs().ChooseSaveFile(this, name, PictureFilter(), title)) {
          field->setText(*chosen);
        }
      } else if (const auto chosen = Dialogs().ChooseOpenFile(this, PictureFilter(), title)) {
        field->setText(*chosen);
      }
    });
  };
  // The picture rows are built here but added later, so each derived window chooses where they sit
  // among its own rows.
  pictureRows_ = {{LabelOf(this, tr("&Altitude picture:"), altitude_),
                   pictureRow(altitude_, "AltitudeBrowse",
                              saving ? tr("Choose the altitude picture to write")
                                     : tr("Choose the altitude picture to read"),
                              QStringLiteral("altitude.png"))},
                  {LabelOf(this, tr("&Tiles picture:"), tiles_),
                   pictureRow(tiles_, "TilesBrowse",
                              saving ? tr("Choose the tiles picture to write")
                                     : tr("Choose the tiles picture to read"),
                              QStringLiteral("tiles.png"))}};
}

void TerrainWindow::AddPictureRows() {
  for (const auto& [label, row] : pictureRows_) rows_->addRow(label, row);
}

// Must run after every row is added: it creates the window's top layout around rows_.
void TerrainWindow::Arrange() {
  auto* percent = new QLabel(this);
  percent->setObjectName(QStringLiteral("Percent"));
  // The label is wide enough for "100 %" from the start, so the bar does not shrink as the percent
  // text grows.
  percent->setMinimumWidth(percent->fontMetrics().horizontalAdvance(QStringLiteral("100 %")));
  // The bar's own text is hidden because the percent label beside it shows the value.
  bar_->setTextVisible(false);
  auto* progress = new QHBoxLayout;
  progress->addWidget(bar_, 1);
  progress->addWidget(percent);
  progress->addWidget(run_);
  // The button's own size hint leaves some styles too little room for a longer translation.
  const int margin = run_->style()->pixelMetric(QStyle::PM_ButtonMargin, nullptr, run_);
  run_->setMinimumWidth(
      std::max(run_->sizeHint().width(),
               run_->fontMetrics().size(Qt::TextShowMnemonic, run_->text()).width() + 4 * margin));
  BindProgress(information_, bar_, percent);

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(rows_);
  layout->addWidget(information_);
  layout->addLayout(progress);
  // Room for long paths where the screen has it; on a small screen no more than it has.
  const int pathWidth = map_->fontMetrics().horizontalAdvance(QLatin1Char('x')) * 48;
  // For example, with an 'x' advance of 7 pixels pathWidth is 336, 336 + 200 = 536, and the
  // maximum with 560 gives 560; the result is then cut down to the room the screen leaves for the
  // client area.
  resize(QSize(std::max(560, pathWidth + 200), sizeHint().height())
             .boundedTo(RoomForClientArea(this)));
}

void TerrainWindow::Run(const std::function<void(Backups*, ProgressWindows&)>& work) {
  // A second request while a run is under way returns at once instead of starting nested work.
  if (Working()) return;
  BeginWork();
  run_->setEnabled(false);
  information_->clear();
  // The window itself is the ProgressWindow every step forwards to.
  OwnLines lines(*this);
  // Whether the window should close when the work ends comes back from ShowingFailures and is
  // passed on to EndWork.
  const bool closeNow = ShowingFailures([&](Backups* backups) { work(backups, lines); });
  // On again after a refusal too: the fields can be corrected and tried again.
  run_->setEnabled(true);
  EndWork(closeNow);
}

// The frame is known from now on; the window stays inside the screen with it.
void TerrainWindow::showEvent(QShowEvent* event) {
  // The base handling runs first, so the frame is in place before the position is corrected.
  ToolWindow::showEvent(event);
  KeepOnScreen(this);
}

// ---- Export -------------------------------------------------------------------------------

TExportTerrainForm::TExportTerrainForm(QWidget* owner, MessageSink& messages,
                                       CommandHistory& commands)
    : TerrainWindow(owner, messages, commands, tr("&Export"), true),
      x1_(Field(this, "X1")),
      y1_(Field(this, "Y1")),
      x2_(Field(this, "X2")),
      y2_(Field(this, "Y2")) {
  setObjectName(QStringLiteral("TExportTerrainForm"));
  setWindowTitle(tr("Export terrain"));
  run_->setObjectName(QStringLiteral("ExportButton"));
  rows_->addRow(new QLabel(tr("Region:"), this), NumbersRow(this, {{QStringLiteral("X&1"), x1_},
                                                                   {QStringLiteral("Y1"), y1_},
                                                                   {QStringLiteral("X&2"), x2_},
                                                                   {QStringLiteral("Y2"), y2_}}));
  AddPictureRows();
  Arrange();
  connect(run_, &QPushButton::clicked, this, &TExportTerrainForm::ExportClick);
}

// Only fills the fields; nothing runs until the Export button is clicked.
void TExportTerrainForm::SetSource(const QString& map, const QString& height, const QString& x1,
                                   const QString& y1, const QString& x2, const QString& y2) {
  map_->setText(map);
  height_->setText(height);
  x1_->setText(x1);
  y1_->setText(y1);
  x2_->setText(x2);
  y2_->setText(y2);
}

void TExportTerrainForm::ExportClick() {
  // Export is given no backups because it writes only the pictures, never the map.
  Run([this](Backups*, ProgressWindows& lines) {
    ExportTerrainRequest request;
    request.mapPath = FileName(map_->text());
    request.heightText = Trimmed(height_).toStdString();
    request.x1 = Trimmed(x1_).toStdString();
    request.y1 = Trimmed(y1_).toStdString();
    request.x2 = Trimmed(x2_).toStdString();
    request.y2 = Trimmed(y2_).toStdString();
    request.altitudePath = FileName(altitude_->text());
    request.tilesPath = FileName(tiles_->text());
    // The timing covers only the engine call and building the summary, not reading the fields.
    const auto start = std::chrono::steady_clock::now();
    ExportTerrain(request, lines);
    QStringList written;
    // Only picture fields with a path are named, so with only the altitude field filled the line
    // reads "Wrote altitude.png: ...".
    for (const QLineEdit* field : {altitude_, tiles_}) {
      if (!field->text().isEmpty()) written << QFileInfo(field->text()).fileName();
    }
    // The cells shown are the typed texts, not values the engine derived from them.
    information_->setText(tr("Wrote %1: the cells %2,%3 to %4,%5 in %6.")
                              .arg(written.join(tr(" and ")), Trimmed(x1_), Trimmed(y1_),
                                   Trimmed(x2_), Trimmed(y2_),
                                   Seconds(std::chrono::steady_clock::now() - start)));
  });
}

// ---- Import -------------------------------------------------------------------------------

TImportTerrainForm::TImportTerrainForm(QWidget* owner, MessageSink& messages,
                                       CommandHistory& commands)
    : TerrainWindow(owner, messages, commands, tr("&Import"), false),
      x_(Field(this, "X")),
      y_(Field(this, "Y")),
      fromRegion_(Tick(this, "PlaceFromRegion", tr("or where it was &exported from"))),
      staidx_(Field(this, "StaidxPath")),
      statics_(Field(this, "StaticsPath")),
      follow_(Tick(this, "StaticsFollow", tr("Statics &follow the land's altitude"))),
      inMemory_(Tick(this, "InMemory", tr("&Load files into memory"))) {
  setObjectName(QStringLiteral("TImportTerrainForm"));
  setWindowTitle(tr("Import terrain"));
  run_->setObjectName(QStringLiteral("ImportButton"));
  fromRegion_->setToolTip(tr("Uses the Region an exported picture carries instead of X and Y"));
  staidx_->setPlaceholderText(tr("empty: the statics are not touched"));
  statics_->setPlaceholderText(tr("empty: the statics are not touched"));
  follow_->setChecked(true);
  inMemory_->setChecked(true);

  AddPictureRows();
  // The place and its alternative on one row, so that the window fits a small screen.
  QHBoxLayout* place = NumbersRow(this, {{QStringLiteral("&X"), x_}, {QStringLiteral("&Y"), y_}});
  // Inserting at count() - 1 places the tick before the row's trailing stretch, next to the Y
  // field.
  place->insertWidget(place->count() - 1, fromRegion_);
  rows_->addRow(new QLabel(tr("Top left cell:"), this), place);
  rows_->addRow(LabelOf(this, tr("Static i&ndex:"), staidx_),
                PathRow(this, staidx_, "StaidxBrowse", StaidxFilter()));
  rows_->addRow(LabelOf(this, tr("&Statics:"), statics_),
                PathRow(this, statics_, "StaticsBrowse", StaticsFilter()));
  auto* ticks = new QHBoxLayout;
  ticks->addWidget(follow_);
  ticks->addWidget(inMemory_);
  ticks->addStretch(1);
  // An empty label puts the two ticks under the fields' column.
  rows_->addRow(QString(), ticks);
  Arrange();

  // While the tick is on, X and Y are disabled; ImportClick then leaves the target place empty for
  // the engine to take from the picture.
  connect(fromRegion_, &QCheckBox::toggled, this, [this](bool fromRegion) {
    x_->setEnabled(!fromRegion);
    y_->setEnabled(!fromRegion);
  });
  connect(run_, &QPushButton::clicked, this, &TImportTerrainForm::ImportClick);
}

void TImportTerrainForm::SetDestination(const QString& map, const QString& height, const QString& x,
                                        const QString& y, const QString& staidx,
                                        const QString& statics, bool inMemory) {
  map_->setText(map);
  height_->setText(height);
  x_->setText(x);
  y_->setText(y);
  staidx_->setText(staidx);
  statics_->setText(statics);
  inMemory_->setChecked(inMemory);
}

void TImportTerrainForm::ImportClick() {
  Run([this](Backups* backups, ProgressWindows& lines) {
    ImportTerrainRequest request;
    request.mapPath = FileName(map_->text());
    request.heightText = Trimmed(height_).toStdString();
    request.altitudePath = FileName(altitude_->text());
    request.tilesPath = FileName(tiles_->text());
    // With the tick on, toX and toY keep their default values, so the typed X and Y never reach
    // the engine.
    if (!fromRegion_->isChecked()) {
      request.toX = Trimmed(x_).toStdString();
      request.toY = Trimmed(y_).toStdString();
    }
    request.staidxPath = FileName(staidx_->text());
    request.staticsPath = FileName(statics_->text());
    request.staticsAltitude =
        follow_->isChecked() ? StaticsAltitude::Follow : StaticsAltitude::Keep;
    // A ticked box asks the engine to load the files whole; unticked, it works in the files
    // directly.
    request.wholeFile = inMemory_->isChecked();
    const auto start = std::chrono::steady_clock::now();
    // The summary reports the result's place and size, which with the region option come from the
    // picture rather than the fields.
    const ImportTerrainResult result = ImportTerrain(request, lines, backups);
    QString text = tr("Terrain imported at %1,%2 (%3x%4 cells): %5 changed")
                       .arg(result.x)
                       .arg(result.y)
                       .arg(result.width)
                       .arg(result.height)
                       .arg(Cells(static_cast<std::int64_t>(result.changedCells)));
    // The statics count is added only when a static index path was given, judged on the encoded
    // path, so an empty field leaves it out.
    if (!request.staidxPath.empty()) {
      text += tr(", %1 statics moved").arg(Count(static_cast<std::int64_t>(result.movedStatics)));
    }
    information_->setText(text +
                          tr(" in %1.").arg(Seconds(std::chrono::steady_clock::now() - start)));
  });
}

}  // namespace quorvane::ui
