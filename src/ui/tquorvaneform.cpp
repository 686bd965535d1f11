#include "ui/tquorvaneform.hpp"

#include <QActionGroup>
#include <QApplication>
#include <QButtonGroup>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QScopeGuard>
#include <QScreen>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QSocketNotifier>
#include <QStatusBar>
#include <QStyle>
#include <QTimer>
#include <QUrl>
#include <QWindow>
#include <algorithm>
#include <chrono>
#include <iterator>
#include <memory>
#include <string>
#include <utility>

#include "copy/coordinatechecks.hpp"
#include "copy/copychecks.hpp"
#include "copy/copycommand.hpp"
#include "copy/skiplist.hpp"
#include "core/errorreport.hpp"
#include "core/errors.hpp"
#include "core/fileio.hpp"
#include "core/fileview.hpp"
#include "core/geometry.hpp"
#include "core/interrupt.hpp"
#include "core/recognition.hpp"
#include "core/version.hpp"
#include "tools/compact.hpp"
#include "ui/commandhistory.hpp"
#include "ui/formrows.hpp"
#include "ui/mappreview.hpp"
#include "ui/messagesink.hpp"
#include "ui/outcome.hpp"
#include "ui/siblings.hpp"
#include "ui/tcompactform.hpp"
#include "ui/tconvertform.hpp"
#include "ui/tinfoform.hpp"
#include "ui/tmapextendform.hpp"
#include "ui/tmergediffsform.hpp"
#include "ui/tnovamapaform.hpp"
#include "ui/tpomocform.hpp"
#include "ui/tprubehform.hpp"
#include "ui/tterrainforms.hpp"
#include "ui/tverifyform.hpp"
#include "ui/windowfit.hpp"
#include "ui_tquorvaneform.h"

namespace quorvane::ui {
namespace {

const QColor PathGreen(0, 128, 0);
const QColor FieldRed(255, 0, 0);

std::string FileName(const QString& path) { return QFile::encodeName(path).toStdString(); }

QColor TextColour(const QLineEdit* field) {
  return field->palette().color(QPalette::Active, QPalette::Text);
}

bool IsRed(const QLineEdit* field) { return TextColour(field) == FieldRed; }

// The system's window-text colour of an edit field.
QColor NormalColour(const QLineEdit* field) {
  return QApplication::palette(field).color(QPalette::Active, QPalette::Text);
}

void SetTextColour(QLineEdit* field, const QColor& colour) {
  if (TextColour(field) == colour) return;
  QPalette palette = field->palette();
  palette.setColor(QPalette::Text, colour);
  field->setPalette(palette);
}

QString DefaultPicker(QWidget* parent, const TQuorvaneForm::FileDialogRequest& request) {
  QString selected = request.selectedFilter;
  return QFileDialog::getOpenFileName(parent, request.title, request.startFolder,
                                      request.filters.join(QStringLiteral(";;")), &selected);
}

QString MapFilter() { return TQuorvaneForm::tr("Map MUL (*.mul)"); }
// Offered by every path dialog around the field's own filter.
QString AnyMapFilter() { return TQuorvaneForm::tr("Map files (*.mul *.uop)"); }
QString AllFilesFilter() { return TQuorvaneForm::tr("All files (*)"); }

// The controls whose state the settings file keeps, each with where it is kept.
using EditOfForm = QLineEdit* Ui::TQuorvaneForm::*;
using TickOfForm = QCheckBox* Ui::TQuorvaneForm::*;
constexpr std::pair<EditOfForm, QString PathSettings::*> PathFields[] = {
    {&Ui::TQuorvaneForm::ZdrojCesta, &PathSettings::zdrojMapa},
    {&Ui::TQuorvaneForm::CilCesta, &PathSettings::cilMapa},
    {&Ui::TQuorvaneForm::ZCestaStaidx, &PathSettings::zdrojStaidx},
    {&Ui::TQuorvaneForm::ZCestaStatics, &PathSettings::zdrojStatics},
    {&Ui::TQuorvaneForm::CCestaStaidx, &PathSettings::cilStaidx},
    {&Ui::TQuorvaneForm::CCestaStatics, &PathSettings::cilStatics}};
// The six coordinate fields come first: they are put back without their checks.
constexpr std::pair<EditOfForm, QString WorkSettings::*> WorkFields[] = {
    {&Ui::TQuorvaneForm::ZAX, &WorkSettings::zax},
    {&Ui::TQuorvaneForm::ZAY, &WorkSettings::zay},
    {&Ui::TQuorvaneForm::ZBX, &WorkSettings::zbx},
    {&Ui::TQuorvaneForm::ZBY, &WorkSettings::zby},
    {&Ui::TQuorvaneForm::CAX, &WorkSettings::cax},
    {&Ui::TQuorvaneForm::CAY, &WorkSettings::cay},
    {&Ui::TQuorvaneForm::CAZ1, &WorkSettings::caz1},
    {&Ui::TQuorvaneForm::CAZ2, &WorkSettings::caz2},
    {&Ui::TQuorvaneForm::SCMapY, &WorkSettings::scMapY},
    {&Ui::TQuorvaneForm::DCMapY, &WorkSettings::dcMapY}};
constexpr std::size_t CoordinateFields = 6;
constexpr std::pair<TickOfForm, bool WorkSettings::*> WorkTicks[] = {
    {&Ui::TQuorvaneForm::CheckBox1, &WorkSettings::copyStatics},
    {&Ui::TQuorvaneForm::CheckBox2, &WorkSettings::copyMap},
    {&Ui::TQuorvaneForm::CheckBox3, &WorkSettings::wholeFile},
    {&Ui::TQuorvaneForm::PonechatStatiku, &WorkSettings::keepDestStatics},
    {&Ui::TQuorvaneForm::StatikaSTerenem, &WorkSettings::staticsFollowLand}};

// The first local file of a drag, if it carries one.
QString DraggedFile(const QMimeData* data) {
  if (data == nullptr || !data->hasUrls()) return {};
  for (const QUrl& url : data->urls()) {
    if (url.isLocalFile()) return QDir::toNativeSeparators(url.toLocalFile());
  }
  return {};
}

}  // namespace

TQuorvaneForm::TQuorvaneForm(MessageSink& messages, QWidget* parent)
    : TQuorvaneForm(DefaultProgramPlaces(), messages, parent) {}

namespace {

// The copy as the window runs it: the counts are the command line's.
void RunWholeCopy(const CopyRequest& request, ProgressWindows& progress, Backups* backups) {
  RunCopy(request, progress, backups);
}

}  // namespace

TQuorvaneForm::TQuorvaneForm(ProgramPlaces places, MessageSink& messages, QWidget* parent)
    : QMainWindow(parent),
      ui_(std::make_unique<Ui::TQuorvaneForm>()),
      messages_(messages),
      places_(std::move(places)),
      picker_(DefaultPicker),
      runCopy_(RunWholeCopy) {
  ui_->setupUi(this);
  setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                 Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                 Qt::WindowCloseButtonHint);

  copyMode_ = new QButtonGroup(this);
  copyMode_->addButton(ui_->TypKopirovani0, 0);
  copyMode_->addButton(ui_->TypKopirovani1, 1);
  copyMode_->addButton(ui_->TypKopirovani2, 2);
  staticsWay_ = new QButtonGroup(this);
  staticsWay_->addButton(ui_->ZpusobStatiky0, 0);
  staticsWay_->addButton(ui_->ZpusobStatiky1, 1);

  for (QLineEdit* field :
       {ui_->ZAX, ui_->ZAY, ui_->ZBX, ui_->ZBY, ui_->CAX, ui_->CAY, ui_->CAZ1, ui_->CAZ2}) {
    field->installEventFilter(this);
  }
  // A file dropped onto a path field names it, as if it had been picked.
  for (QLineEdit* field : {ui_->ZdrojCesta, ui_->ZCestaStaidx, ui_->ZCestaStatics, ui_->CilCesta,
                           ui_->CCestaStaidx, ui_->CCestaStatics}) {
    field->installEventFilter(this);
    pathHints_.insert(field, field->toolTip());
  }

  // Room for the longest map name the recognition can show, so that a new map never cuts one.
  const auto widthOf = [this](std::string_view name) {
    const QString text = QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
    return ui_->ZJmenoMapy->fontMetrics().size(0, text).width();
  };
  int longestName = widthOf(UnknownCustomName);
  for (const KnownMap& map : MainWindowMaps.rows) {
    longestName = std::max(longestName, widthOf(map.displayName));
  }
  ui_->ZJmenoMapy->setMinimumWidth(longestName);
  ui_->CJmenoMapy->setMinimumWidth(longestName);

  // The draw never reaches the upper bound; said where the bounds are typed, since "from 10 to
  // 20" reads as 20 included.
  const QString altitudeHint =
      tr("The altitude the copy sets or adds: Z1 when Z2 equals it, otherwise a random altitude "
         "from Z1 up to Z2 - 1 for each cell");
  for (QWidget* altitude :
       {static_cast<QWidget*>(ui_->CAZ1), static_cast<QWidget*>(ui_->CAZ2),
        static_cast<QWidget*>(ui_->CAZ1Text), static_cast<QWidget*>(ui_->CAZ2Text)}) {
    altitude->setToolTip(altitudeHint);
  }

  BuildFrame();
  AddMapPreviewControls();
  AddLanguageMenu();
  ConnectHandlers();
  Guarded([this] { FormCreate(); });
  ConnectSettingsSaves();
  commands_.SetAfterChange([this] { AfterCommand(); });

  FitToScreen();
  if (const QScreen* shownOn = screen()) {
    const QRect area = shownOn->availableGeometry();
    move(area.center() - QPoint(width() / 2, height() / 2));
  }
}

TQuorvaneForm::~TQuorvaneForm() = default;

void TQuorvaneForm::BuildFrame() {
  // The fields scroll on a screen too small for them; the menu, the outcome line and COPY stay
  // in view above and below them.
  auto* scroll = new ContentScrollArea(this);
  scroll->setObjectName(QStringLiteral("ClientScroll"));
  scroll->setWidget(takeCentralWidget());
  setCentralWidget(scroll);
  scroll_ = scroll;

  // COPY lines up with the fields above it.
  const QMargins fields = ui_->ClientLayout->contentsMargins();
  auto* outcome = new ElidedLabel(ui_->StavovyRadek);
  outcome->setObjectName(QStringLiteral("Vysledek"));
  outcome->setContentsMargins(0, 0, fields.right(), 0);
  ui_->StavovyRadek->addWidget(outcome, 1);
  outcome_ = outcome;
  ui_->StavovyRadek->addPermanentWidget(ui_->Kopirovat);
  ui_->StavovyRadek->setContentsMargins(fields.left(), 0, fields.right(), fields.bottom());
  // Tab reads the window as its user does, one side's column after the other: the source's
  // paths (each with its "..." button, so that every dialog opens from the keyboard), the
  // destination's, then the source region before where it lands, then the choices. COPY,
  // moved out of the fields, comes last, where it stands.
  for (QToolButton* button : {ui_->NajitZdrojTL, ui_->ZdrojStaidx, ui_->ZdrojStatics,
                              ui_->NajitCilTL, ui_->CilStaidx, ui_->CilStatics}) {
    button->setFocusPolicy(Qt::StrongFocus);
  }
  QWidget* const order[] = {ui_->ZdrojCesta,
                            ui_->NajitZdrojTL,
                            ui_->ZCestaStaidx,
                            ui_->ZdrojStaidx,
                            ui_->ZCestaStatics,
                            ui_->ZdrojStatics,
                            ui_->CilCesta,
                            ui_->NajitCilTL,
                            ui_->CCestaStaidx,
                            ui_->CilStaidx,
                            ui_->CCestaStatics,
                            ui_->CilStatics,
                            ui_->SCMapY,
                            ui_->DCMapY,
                            ui_->ZAX,
                            ui_->ZAY,
                            ui_->ZBX,
                            ui_->ZBY,
                            ui_->CAX,
                            ui_->CAY,
                            ui_->CAZ1,
                            ui_->CAZ2,
                            ui_->TypKopirovani0,
                            ui_->TypKopirovani1,
                            ui_->TypKopirovani2,
                            ui_->PreskocitID,
                            ui_->CheckBox2,
                            ui_->CheckBox1,
                            ui_->ZpusobStatiky0,
                            ui_->ZpusobStatiky1,
                            ui_->PonechatStatiku,
                            ui_->StatikaSTerenem,
                            ui_->CheckBox3,
                            ui_->Kopirovat};
  for (std::size_t i = 1; i < std::size(order); ++i) {
    setTabOrder(order[i - 1], order[i]);
  }
  // Reached by the wheel and the scroll bar; the keyboard goes from field to field, starting at
  // the first.
  scroll_->setFocusPolicy(Qt::NoFocus);
  ui_->ZdrojCesta->setFocus();
}

void TQuorvaneForm::FitToScreen() {
  // Scrolled rather than squeezed: every control keeps the height its text needs.
  QWidget* fields = scroll_->widget();
  fields->setMinimumHeight(fields->sizeHint().height());
  const QSize natural = sizeHint();
  const QSize room = RoomForClientArea(this);
  QSize smallest = natural.boundedTo(room);
  if (natural.height() > room.height()) {
    // The scroll bar takes its width from the fields.
    smallest.setWidth(
        std::min(room.width(), natural.width() + scroll_->verticalScrollBar()->sizeHint().width()));
  }
  setMinimumSize(smallest);
  // Nothing grows downwards: only the path fields have a use for more room.
  setMaximumSize(QWIDGETSIZE_MAX, smallest.height());
  resize(std::max(width(), smallest.width()), smallest.height());
  KeepOnScreen(this);
}

void TQuorvaneForm::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  // The frame is known from now on; it takes its share of the screen too.
  FitToScreen();
  if (QWindow* shown = windowHandle(); shown != nullptr && !followsScreen_) {
    followsScreen_ = true;
    connect(shown, &QWindow::screenChanged, this, [this] { FitToScreen(); });
  }
}

void TQuorvaneForm::moveEvent(QMoveEvent* event) {
  QMainWindow::moveEvent(event);
  // A window manager puts its frame around the window only after it was shown: once the frame
  // is there, it takes its share of the screen too.
  if (!fittedWithFrame_ && isVisible() && frameGeometry().size() != size()) {
    fittedWithFrame_ = true;
    FitToScreen();
  }
}

void TQuorvaneForm::SetFilePicker(FilePicker picker) {
  picker_ = picker ? std::move(picker) : FilePicker(DefaultPicker);
}

void TQuorvaneForm::SetProgressWindows(ProgressWindows* progress) { progress_ = progress; }

void TQuorvaneForm::SetCopyRunner(CopyRunner runner) {
  runCopy_ = runner ? std::move(runner) : CopyRunner(RunWholeCopy);
}

void TQuorvaneForm::ConnectHandlers() {
  const auto guarded = [this](void (TQuorvaneForm::*handler)()) {
    return [this, handler] { Guarded([this, handler] { (this->*handler)(); }); };
  };
  connect(ui_->ZdrojCesta, &QLineEdit::textChanged, this,
          guarded(&TQuorvaneForm::ZdrojCestaChange));
  connect(ui_->CilCesta, &QLineEdit::textChanged, this, guarded(&TQuorvaneForm::CilCestaChange));
  connect(ui_->ZCestaStaidx, &QLineEdit::textChanged, this,
          guarded(&TQuorvaneForm::ZCestaStaidxChange));
  connect(ui_->ZCestaStatics, &QLineEdit::textChanged, this,
          guarded(&TQuorvaneForm::ZCestaStaticsChange));
  connect(ui_->CCestaStaidx, &QLineEdit::textChanged, this,
          guarded(&TQuorvaneForm::CCestaStaidxChange));
  connect(ui_->CCestaStatics, &QLineEdit::textChanged, this,
          guarded(&TQuorvaneForm::CCestaStaticsChange));

  // A static index or statics path the user typed is the user's, whatever the map does later.
  for (QLineEdit* field :
       {ui_->ZCestaStaidx, ui_->ZCestaStatics, ui_->CCestaStaidx, ui_->CCestaStatics}) {
    connect(field, &QLineEdit::textEdited, this, [this, field] { followed_.remove(field); });
  }

  connect(ui_->NajitZdrojTL, &QToolButton::clicked, this,
          guarded(&TQuorvaneForm::NajitZdrojTLClick));
  connect(ui_->ZdrojStaidx, &QToolButton::clicked, this, guarded(&TQuorvaneForm::ZdrojStaidxClick));
  connect(ui_->ZdrojStatics, &QToolButton::clicked, this,
          guarded(&TQuorvaneForm::ZdrojStaticsClick));
  connect(ui_->NajitCilTL, &QToolButton::clicked, this, guarded(&TQuorvaneForm::NajitCilTLClick));
  connect(ui_->CilStaidx, &QToolButton::clicked, this, guarded(&TQuorvaneForm::CilStaidxClick));
  connect(ui_->CilStatics, &QToolButton::clicked, this, guarded(&TQuorvaneForm::CilStaticsClick));

  connect(ui_->ZAX, &QLineEdit::textChanged, this, guarded(&TQuorvaneForm::ZAXChange));
  connect(ui_->ZAY, &QLineEdit::textChanged, this, guarded(&TQuorvaneForm::ZAYChange));
  connect(ui_->ZBX, &QLineEdit::textChanged, this, guarded(&TQuorvaneForm::ZBXChange));
  connect(ui_->ZBY, &QLineEdit::textChanged, this, guarded(&TQuorvaneForm::ZBYChange));
  connect(ui_->CAX, &QLineEdit::textChanged, this, guarded(&TQuorvaneForm::CAXChange));
  connect(ui_->CAY, &QLineEdit::textChanged, this, guarded(&TQuorvaneForm::CAYChange));

  // COPY enables itself again whatever happens, so it takes no part in the common wrapper.
  connect(ui_->Kopirovat, &QPushButton::clicked, this, &TQuorvaneForm::KopirovatClick);

  connect(copyMode_, &QButtonGroup::idClicked, this,
          [this](int item) { Guarded([this, item] { TypKopirovaniClick(item); }); });
  connect(ui_->CheckBox1, &QCheckBox::clicked, this, guarded(&TQuorvaneForm::CheckBox1Click));
  connect(ui_->CheckBox2, &QCheckBox::clicked, this, guarded(&TQuorvaneForm::CheckBox1Click));
  connect(staticsWay_, &QButtonGroup::idClicked, this, guarded(&TQuorvaneForm::CheckBox1Click));

  connect(ui_->Konec1, &QAction::triggered, this, guarded(&TQuorvaneForm::Konec1Click));
  connect(ui_->VratitPrikaz, &QAction::triggered, this, guarded(&TQuorvaneForm::VratitPrikazClick));
  connect(ui_->Zalohovat, &QAction::triggered, this, guarded(&TQuorvaneForm::ZalohovatClick));
  connect(ui_->PrazdnaMapa, &QAction::triggered, this, guarded(&TQuorvaneForm::PrazdnaMapaClick));
  connect(ui_->RozsiritMapu, &QAction::triggered, this, guarded(&TQuorvaneForm::RozsiritMapuClick));
  QAction* convert = ui_->Nastroje->addAction(tr("Con&vert MUL / UOP…"));
  convert->setObjectName(QStringLiteral("PrevestMapu"));
  connect(convert, &QAction::triggered, this,
          [this] { Guarded([this] { TConvertForm(this, messages_, commands_).exec(); }); });
  connect(ui_->OveritSoubory, &QAction::triggered, this,
          guarded(&TQuorvaneForm::OveritSouboryClick));
  connect(ui_->ZhutnitStatiku, &QAction::triggered, this,
          guarded(&TQuorvaneForm::ZhutnitStatikuClick));
  QAction* mergeDiffs = ui_->Nastroje->addAction(tr("&Merge diff files…"));
  mergeDiffs->setObjectName(QStringLiteral("SloucitRozdily"));
  connect(mergeDiffs, &QAction::triggered, this, [this] {
    Guarded([this] {
      TMergeDiffsForm window(this, messages_, commands_);
      window.SetPaths(ui_->CilCesta->text(), ui_->CCestaStaidx->text(), ui_->CCestaStatics->text());
      window.exec();
    });
  });
  // Terrain goes out of the source's region (a selection in the preview fills it) and back in
  // at the destination's place, the destination's statics following when statics are copied.
  QAction* exportTerrain = ui_->Nastroje->addAction(tr("E&xport terrain…"));
  exportTerrain->setObjectName(QStringLiteral("VyveztTeren"));
  connect(exportTerrain, &QAction::triggered, this, [this] {
    Guarded([this] {
      TExportTerrainForm window(this, messages_, commands_);
      window.SetSource(ui_->ZdrojCesta->text(), ui_->SCMapY->text(), ui_->ZAX->text(),
                       ui_->ZAY->text(), ui_->ZBX->text(), ui_->ZBY->text());
      window.exec();
    });
  });
  QAction* importTerrain = ui_->Nastroje->addAction(tr("&Import terrain…"));
  importTerrain->setObjectName(QStringLiteral("DoveztTeren"));
  connect(importTerrain, &QAction::triggered, this, [this] {
    Guarded([this] {
      TImportTerrainForm window(this, messages_, commands_);
      const bool statics = ui_->CheckBox1->isChecked();
      window.SetDestination(ui_->CilCesta->text(), ui_->DCMapY->text(), ui_->CAX->text(),
                            ui_->CAY->text(), statics ? ui_->CCestaStaidx->text() : QString(),
                            statics ? ui_->CCestaStatics->text() : QString(),
                            ui_->CheckBox3->isChecked());
      window.exec();
    });
  });
  connect(ui_->Oprogramu, &QAction::triggered, this, guarded(&TQuorvaneForm::OprogramuClick));
  connect(ui_->Napoveda, &QAction::triggered, this, guarded(&TQuorvaneForm::NapovedaClick));
  connect(ui_->ChangelogEnglish, &QAction::triggered, this,
          guarded(&TQuorvaneForm::ChangelogEnglishClick));
  connect(ui_->ChangelogCesky, &QAction::triggered, this,
          guarded(&TQuorvaneForm::ChangelogCeskyClick));
}

QString TQuorvaneForm::DocumentFile(const QString& name) const {
  return DocumentPath(places_, name);
}

QString TQuorvaneForm::DefinitionsPath() const { return ui::DefinitionsPath(places_); }

// ---- Start-up and closing -------------------------------------------------------------------

void TQuorvaneForm::FormCreate() {
  setWindowTitle(QStringLiteral("Quorvane ") + QString::fromUtf8(VersionText));

  ui_->ChangelogCesky->setVisible(IsExistingFile(FileName(DocumentFile("changelog.txt"))));
  ui_->ChangelogEnglish->setVisible(
      IsExistingFile(FileName(DocumentFile("changelog_english.txt"))));

  // The list loses its "none" item, the box keeps the text.
  ui_->PreskocitID->clear();
  for (const std::string& name : ListSkipListNames(FileName(DefinitionsPath()))) {
    ui_->PreskocitID->addItem(QString::fromStdString(name));
  }
  ui_->PreskocitID->setCurrentIndex(-1);
  ui_->PreskocitID->setEditText(QStringLiteral("none"));

  // What was saved comes back as it was saved.
  restoring_ = true;
  const auto restored = qScopeGuard([this] { restoring_ = false; });
  const SettingsFile settings(places_.settingsBesideProgram, places_.settingsInUserConfig);
  const PathSettings paths = settings.Load();
  for (const auto& [field, value] : PathFields) (ui_.get()->*field)->setText(paths.*value);
  const BackupSettings backups =
      SettingsFile(places_.settingsBesideProgram, places_.settingsInUserConfig).LoadBackups();
  commands_.SetKeepBackups(backups.keep);
  ui_->Zalohovat->setChecked(backups.keep);

  // Fields whose text did not change are coloured too.
  ZdrojCestaChange();
  CilCestaChange();
  ZCestaStaidxChange();
  CCestaStaidxChange();
  ZCestaStaticsChange();
  CCestaStaticsChange();
  RecogniseMaps();

  // With both maps recognised, the work comes back and is checked against them.
  RestoreWork(settings.LoadWork());
}

void TQuorvaneForm::RestoreWork(const WorkSettings& work) {
  for (std::size_t i = 0; i < std::size(WorkFields); ++i) {
    QLineEdit* field = ui_.get()->*WorkFields[i].first;
    // The coordinates are checked once when everything is back, rather than field by field as
    // each returns.
    const QSignalBlocker unchecked(i < CoordinateFields ? field : nullptr);
    field->setText(work.*WorkFields[i].second);
  }

  // The ticks first: they decide which copy modes are offered.
  for (const auto& [tick, value] : WorkTicks) (ui_.get()->*tick)->setChecked(work.*value);
  (work.staticsByCell ? ui_->ZpusobStatiky1 : ui_->ZpusobStatiky0)->setChecked(true);
  CheckBox1Click();
  // Without a saved mode (a first start, an older settings file) the altitudes are kept, the
  // mode that changes least, so that no COPY is refused for want of one. A mode no longer
  // offered gives way to the fixed altitude, as when the boxes are ticked.
  const int saved = std::max(work.copyMode, 0);
  const int mode = saved < CopyModeCount() ? saved : 1;
  copyMode_->button(mode)->setChecked(true);
  TypKopirovaniClick(mode);

  const int listed = ui_->PreskocitID->findText(work.skipList);
  if (listed >= 0) ui_->PreskocitID->setCurrentIndex(listed);
  ui_->PreskocitID->setEditText(work.skipList);

  // The destination checks go last: theirs is the colour the destination fields keep.
  ZAXChange();
  ZAYChange();
  ZBXChange();
  ZBYChange();
  CAXChange();
  CAYChange();
}

WorkSettings TQuorvaneForm::ReadWork() const {
  WorkSettings work;
  for (const auto& [field, value] : WorkFields) work.*value = (ui_.get()->*field)->text();
  for (const auto& [tick, value] : WorkTicks) work.*value = (ui_.get()->*tick)->isChecked();
  work.copyMode = SelectedCopyMode();
  work.skipList = ui_->PreskocitID->currentText();
  work.staticsByCell = StaticsByCell();
  return work;
}

bool TQuorvaneForm::SaveSettings() const {
  PathSettings paths;
  for (const auto& [field, value] : PathFields) paths.*value = (ui_.get()->*field)->text();
  const SettingsFile file(places_.settingsBesideProgram, places_.settingsInUserConfig);
  return file.Save(paths, ReadWork());
}

bool TQuorvaneForm::FormClose() {
  saveSoon_->stop();
  if (SaveSettings()) return true;
  messages_.ShowError(
      this, tr("Unable to write to %1")
                .arg(SettingsFile(places_.settingsBesideProgram, places_.settingsInUserConfig)
                         .BesideProgram()));
  return false;
}

void TQuorvaneForm::ConnectSettingsSaves() {
  saveSoon_ = new QTimer(this);
  saveSoon_->setSingleShot(true);
  // Long enough to write once for a path typed or a field edited, short enough that little is
  // lost.
  saveSoon_->setInterval(std::chrono::milliseconds(500));
  connect(saveSoon_, &QTimer::timeout, this, [this] { SaveSettings(); });
  const auto soon = [this] {
    if (!restoring_) saveSoon_->start();
  };
  for (const auto& [field, value] : PathFields) {
    connect(ui_.get()->*field, &QLineEdit::textChanged, this, soon);
  }
  for (const auto& [field, value] : WorkFields) {
    connect(ui_.get()->*field, &QLineEdit::textChanged, this, soon);
  }
  for (const auto& [tick, value] : WorkTicks) {
    connect(ui_.get()->*tick, &QCheckBox::toggled, this, soon);
  }
  connect(copyMode_, &QButtonGroup::idToggled, this, soon);
  connect(staticsWay_, &QButtonGroup::idToggled, this, soon);
  connect(ui_->PreskocitID, &QComboBox::currentTextChanged, this, soon);
}

void TQuorvaneForm::CloseOnQuitSignals() {
  const int pipe = RouteQuitSignalsToPipe();
  if (pipe < 0) return;
  auto* watch = new QSocketNotifier(pipe, QSocketNotifier::Read, this);
  connect(watch, &QSocketNotifier::activated, this, [this, pipe] {
    DrainQuitPipe(pipe);
    close();
  });
}

void TQuorvaneForm::AfterCommand() {
  saveSoon_->stop();
  SaveSettings();
  // A COPY redraws the preview when it ends, refused or not.
  if (preview_ != nullptr && !copying_) preview_->Reload();
}

void TQuorvaneForm::closeEvent(QCloseEvent* event) {
  if (!FormClose()) {
    event->ignore();
    return;
  }
  event->accept();
  if (preview_ != nullptr) preview_->close();
  // The window only hides: the COPY that runs below this call still uses it.
  if (copying_) endAfterCopy_ = true;
}

// ---- Paths and recognition ------------------------------------------------------------------

void TQuorvaneForm::ColourPath(QLineEdit* field) {
  SetTextColour(field, IsExistingFile(FileName(field->text())) ? PathGreen : FieldRed);
  // A field shows the end of a long path at most; the whole of it is a hover away.
  const QString hint = pathHints_.value(field);
  const QString text = field->text();
  field->setToolTip(text.isEmpty()
                        ? hint
                        : hint + QLatin1Char('\n') +
                              QDir::toNativeSeparators(QFileInfo(text).absoluteFilePath()));
}

void TQuorvaneForm::ZdrojCestaChange() {
  ColourPath(ui_->ZdrojCesta);
  RecogniseMaps();
  FillSiblings(ui_->ZdrojCesta, ui_->ZCestaStaidx, ui_->ZCestaStatics);
}

void TQuorvaneForm::CilCestaChange() {
  ColourPath(ui_->CilCesta);
  RecogniseMaps();
  FillSiblings(ui_->CilCesta, ui_->CCestaStaidx, ui_->CCestaStatics);
}

void TQuorvaneForm::FillSiblings(const QLineEdit* map, QLineEdit* staidx, QLineEdit* statics) {
  const SiblingFiles places = SiblingPlaces(map->text());
  if (restoring_) {
    // Saved beside their map, the files go on following it: that they were filled in is not
    // kept, and where they are shows it.
    for (QLineEdit* field : {staidx, statics}) {
      const QString& place = field == staidx ? places.staidx : places.statics;
      if (!place.isEmpty() && field->text() == place) followed_.insert(field, place);
    }
    return;
  }
  const SiblingFiles found = FindSiblings(map->text());
  const auto fill = [this](QLineEdit* field, const QString& existing, const QString& place) {
    // A field filled from the map goes where the map goes, also to a file not there yet (shown
    // red), so that a copy never pairs a map with the statics of the folder it came from.
    const auto followedText = followed_.constFind(field);
    const bool follows = followedText != followed_.cend() && *followedText == field->text();
    QString path;
    if (follows) {
      path = place;
    } else if (!existing.isEmpty() && (field->text().isEmpty() || IsRed(field))) {
      // A path the user set and that names a file stays as it is.
      path = existing;
    }
    if (path.isEmpty() || path == field->text()) return;
    field->setText(path);
    followed_.insert(field, path);
  };
  fill(staidx, found.staidx, places.staidx);
  fill(statics, found.statics, places.statics);
}

void TQuorvaneForm::ZCestaStaidxChange() { ColourPath(ui_->ZCestaStaidx); }
void TQuorvaneForm::ZCestaStaticsChange() { ColourPath(ui_->ZCestaStatics); }
void TQuorvaneForm::CCestaStaidxChange() { ColourPath(ui_->CCestaStaidx); }
void TQuorvaneForm::CCestaStaticsChange() { ColourPath(ui_->CCestaStatics); }

void TQuorvaneForm::RecogniseMaps() {
  const auto recognise = [](const QLineEdit* path, QLabel* name, QLabel* size) {
    // Only a path shown green is looked at; the rest is not searched at all.
    const Recognition found = TextColour(path) == PathGreen
                                  ? Recognise(MainWindowMaps, FileName(path->text()))
                                  : Recognise(MainWindowMaps, std::optional<FileIdentity>());
    name->setText(QString::fromStdString(found.displayName));
    // Whole on a hover too: " (UOP)" after the longest names may not fit the room they have.
    name->setToolTip(name->text());
    size->setText(QString::fromStdString(found.sizeText));
    return FindGeometry(found.sizeText);
  };
  sourceGeometry_ = recognise(ui_->ZdrojCesta, ui_->ZJmenoMapy, ui_->ZRozmerMapy);
  destGeometry_ = recognise(ui_->CilCesta, ui_->CJmenoMapy, ui_->CRozmerMapy);
}

QString TQuorvaneForm::StartFolder(const QLineEdit* field) const {
  const QString text = field->text();
  if (!text.isEmpty()) {
    const QFileInfo path(text);
    if (path.isDir()) return path.absoluteFilePath();
    if (path.absoluteDir().exists()) return path.absolutePath();
  }
  return lastFolder_;
}

void TQuorvaneForm::PickInto(QLineEdit* field, const QString& title, const QString& ownFilter) {
  FileDialogRequest request;
  request.title = title;
  request.startFolder = StartFolder(field);
  request.filters = QStringList{AnyMapFilter(), ownFilter, AllFilesFilter()};
  // A map may be a container too; an index or statics file is always a MUL file.
  request.selectedFilter = ownFilter == MapFilter() ? AnyMapFilter() : ownFilter;
  const QString chosen = picker_(this, request);
  if (chosen.isEmpty()) return;
  lastFolder_ = QFileInfo(chosen).absolutePath();
  followed_.remove(field);
  field->setText(chosen);
}

// Each dialog's title names the one file it picks.
void TQuorvaneForm::NajitZdrojTLClick() {
  PickInto(ui_->ZdrojCesta, tr("Choose the source map"), MapFilter());
}
void TQuorvaneForm::ZdrojStaidxClick() {
  PickInto(ui_->ZCestaStaidx, tr("Choose the source staidx file"), StaidxFilter());
}
void TQuorvaneForm::ZdrojStaticsClick() {
  PickInto(ui_->ZCestaStatics, tr("Choose the source statics file"), StaticsFilter());
}
void TQuorvaneForm::NajitCilTLClick() {
  PickInto(ui_->CilCesta, tr("Choose the destination map"), MapFilter());
}
void TQuorvaneForm::CilStaidxClick() {
  PickInto(ui_->CCestaStaidx, tr("Choose the destination staidx file"), StaidxFilter());
}
void TQuorvaneForm::CilStaticsClick() {
  PickInto(ui_->CCestaStatics, tr("Choose the destination statics file"), StaticsFilter());
}

// ---- Coordinate checks --------------------------------------------------------------------

QLineEdit* TQuorvaneForm::CoordinateEdit(CoordinateField field) const {
  switch (field) {
    case CoordinateField::X1:
      return ui_->ZAX;
    case CoordinateField::Y1:
      return ui_->ZAY;
    case CoordinateField::X2:
      return ui_->ZBX;
    case CoordinateField::Y2:
      return ui_->ZBY;
    case CoordinateField::DestX:
      return ui_->CAX;
    case CoordinateField::DestY:
      return ui_->CAY;
  }
  return ui_->ZAX;
}

void TQuorvaneForm::CheckCoordinateField(CoordinateField changed) {
  QLineEdit* field = CoordinateEdit(changed);
  // Putting "0" back is a change of its own and runs this check for it first.
  if (field->text().isEmpty()) field->setText(QStringLiteral("0"));
  const RegionNumbers numbers = ReadRegion();
  const CoordinateOutcome outcome =
      CheckCoordinate(changed, numbers, sourceGeometry_, destGeometry_);
  if (outcome.notANumber) {
    throw ConversionError(numbers[static_cast<std::size_t>(*outcome.notANumber)].text);
  }
  if (outcome.changedFieldRed) {
    SetTextColour(field, *outcome.changedFieldRed ? FieldRed : NormalColour(field));
  }
  if (outcome.destFieldRed) {
    QLineEdit* dest = CoordinateEdit(outcome.destField);
    SetTextColour(dest, *outcome.destFieldRed ? FieldRed : NormalColour(dest));
  }
}

void TQuorvaneForm::ZAXChange() { CheckCoordinateField(CoordinateField::X1); }
void TQuorvaneForm::ZAYChange() { CheckCoordinateField(CoordinateField::Y1); }
void TQuorvaneForm::ZBXChange() { CheckCoordinateField(CoordinateField::X2); }
void TQuorvaneForm::ZBYChange() { CheckCoordinateField(CoordinateField::Y2); }
void TQuorvaneForm::CAXChange() { CheckCoordinateField(CoordinateField::DestX); }
void TQuorvaneForm::CAYChange() { CheckCoordinateField(CoordinateField::DestY); }

// ---- Key filters ----------------------------------------------------------------------------

void TQuorvaneForm::keyPressEvent(QKeyEvent* event) {
  // Return, from whichever field it was pressed in, is COPY; a field that has a use for the
  // key (an open list) takes it before it gets here.
  const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
  if (enter && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
    if (ui_->Kopirovat->isEnabled()) ui_->Kopirovat->click();
    event->accept();
    return;
  }
  QMainWindow::keyPressEvent(event);
}

bool TQuorvaneForm::IsPathField(const QObject* object) const {
  return object == ui_->ZdrojCesta || object == ui_->ZCestaStaidx || object == ui_->ZCestaStatics ||
         object == ui_->CilCesta || object == ui_->CCestaStaidx || object == ui_->CCestaStatics;
}

bool TQuorvaneForm::DropOntoPath(QLineEdit* field, QEvent* event) {
  switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
      auto* drag = static_cast<QDragMoveEvent*>(event);
      if (DraggedFile(drag->mimeData()).isEmpty()) return false;
      drag->acceptProposedAction();
      return true;
    }
    case QEvent::Drop: {
      auto* drop = static_cast<QDropEvent*>(event);
      const QString file = DraggedFile(drop->mimeData());
      if (file.isEmpty()) return false;
      drop->acceptProposedAction();
      // The whole field takes the file's path, not the spot where the drop landed.
      Guarded([&] {
        lastFolder_ = QFileInfo(file).absolutePath();
        followed_.remove(field);
        field->setText(file);
      });
      return true;
    }
    default:
      return false;
  }
}

bool TQuorvaneForm::eventFilter(QObject* watched, QEvent* event) {
  if (IsPathField(watched) && DropOntoPath(static_cast<QLineEdit*>(watched), event)) return true;
  if (event->type() == QEvent::KeyPress) {
    const bool coordinate = watched == ui_->ZAX || watched == ui_->ZAY || watched == ui_->ZBX ||
                            watched == ui_->ZBY || watched == ui_->CAX || watched == ui_->CAY;
    const bool altitude = watched == ui_->CAZ1 || watched == ui_->CAZ2;
    if (coordinate || altitude) {
      // Only typed characters are filtered; editing keys and shortcuts (paste among them)
      // carry no printable text and pass.
      const QString text = static_cast<QKeyEvent*>(event)->text();
      for (const QChar key : text) {
        if (!key.isPrint()) continue;
        if (coordinate ? ZAXKeyPress(key) : CAZ1KeyPress(key)) return true;
      }
    }
  }
  return QMainWindow::eventFilter(watched, event);
}

bool TQuorvaneForm::ZAXKeyPress(QChar key) const {
  return !(key == QChar(8) || (key >= QChar('0') && key <= QChar('9')));
}

bool TQuorvaneForm::CAZ1KeyPress(QChar key) const {
  return !(key == QChar(8) || key == QChar('-') || (key >= QChar('0') && key <= QChar('9')));
}

// ---- Copy mode ------------------------------------------------------------------------------

int TQuorvaneForm::CopyModeCount() const { return ui_->TypKopirovani2->isEnabled() ? 3 : 2; }

int TQuorvaneForm::SelectedCopyMode() const { return copyMode_->checkedId(); }

void TQuorvaneForm::TypKopirovaniClick(int item) {
  if (item < 0) return;
  const bool altitude = item != 0;
  ui_->CAZ1->setEnabled(altitude);
  ui_->CAZ2->setEnabled(altitude);
}

bool TQuorvaneForm::StaticsByCell() const { return ui_->ZpusobStatiky1->isChecked(); }

void TQuorvaneForm::CheckBox1Click() {
  const bool statics = ui_->CheckBox1->isChecked();
  ui_->ZpusobStatiky0->setEnabled(statics);
  ui_->ZpusobStatiky1->setEnabled(statics);
  ui_->PonechatStatiku->setEnabled(statics && StaticsByCell());
  ui_->StatikaSTerenem->setEnabled(statics && StaticsByCell());
  // A block's statics keep their altitudes while an added altitude would move the land under
  // them, so adding is offered with both copies only where the statics follow each cell.
  // The item greys where it stands, so that nothing below it moves.
  if (statics && ui_->CheckBox2->isChecked() && !StaticsByCell()) {
    if (CopyModeCount() == 3) {
      if (ui_->TypKopirovani2->isChecked()) {
        ui_->TypKopirovani1->setChecked(true);
        TypKopirovaniClick(1);
      }
      ui_->TypKopirovani2->setEnabled(false);
    }
  } else if (CopyModeCount() == 2) {
    ui_->TypKopirovani2->setEnabled(true);
  }
}

// ---- COPY ---------------------------------------------------------------------------------

namespace {
FieldNumber NumberIn(const QLineEdit* field) { return ReadNumber(field->text().toStdString()); }
}  // namespace

RegionNumbers TQuorvaneForm::ReadRegion() const {
  RegionNumbers numbers;
  for (std::size_t i = 0; i < numbers.size(); ++i) {
    numbers[i] = NumberIn(CoordinateEdit(static_cast<CoordinateField>(i)));
  }
  return numbers;
}

CopyInput TQuorvaneForm::ReadCopyInput() const {
  CopyInput in;
  in.sourceMapPath = FileName(ui_->ZdrojCesta->text());
  in.destMapPath = FileName(ui_->CilCesta->text());
  in.sourceStaidxPath = FileName(ui_->ZCestaStaidx->text());
  in.sourceStaticsPath = FileName(ui_->ZCestaStatics->text());
  in.destStaidxPath = FileName(ui_->CCestaStaidx->text());
  in.destStaticsPath = FileName(ui_->CCestaStatics->text());
  in.region = ReadRegion();
  in.z1 = NumberIn(ui_->CAZ1);
  in.z2 = NumberIn(ui_->CAZ2);
  in.source = {sourceGeometry_, NumberIn(ui_->SCMapY), ExamineCopyMap(in.sourceMapPath), {}};
  in.dest = {destGeometry_, NumberIn(ui_->DCMapY), ExamineCopyMap(in.destMapPath), {}};
  in.mode = AltitudeModeOfItem(SelectedCopyMode());
  in.copyMap = ui_->CheckBox2->isChecked();
  in.copyStatics = ui_->CheckBox1->isChecked();
  in.wholeFile = ui_->CheckBox3->isChecked();
  // Choices that are off are not the user's: the request gets their defaults.
  if (in.copyStatics && StaticsByCell()) {
    in.staticsBy = StaticsWay::ByCell;
    in.keepDestStatics = ui_->PonechatStatiku->isChecked();
    in.staticsFollowLand = ui_->StatikaSTerenem->isChecked();
  }
  in.skipListName = ui_->PreskocitID->currentText().toStdString();
  in.definitionsPath = FileName(DefinitionsPath());
  // The fields were checked while they were typed; their colours say what those checks found.
  const std::pair<QLineEdit*, CopyField> shown[] = {{ui_->ZAX, CopyField::X1},
                                                    {ui_->ZAY, CopyField::Y1},
                                                    {ui_->ZBX, CopyField::X2},
                                                    {ui_->ZBY, CopyField::Y2},
                                                    {ui_->CAX, CopyField::DestX},
                                                    {ui_->CAY, CopyField::DestY},
                                                    {ui_->ZdrojCesta, CopyField::SourceMap},
                                                    {ui_->CilCesta, CopyField::DestMap}};
  in.fieldRefusals.emplace();
  for (const auto& [field, name] : shown) {
    if (IsRed(field)) in.fieldRefusals->push_back({name, {}, RefusalKind::WrongField});
  }
  return in;
}

namespace {

// The sides of a copy whose files lie in more than one folder, each with where its files are:
// "destination: map0.mul in /maps/new; staidx0.mul and statics0.mul in /maps/old". Only a
// statics copy pairs a map with other files.
QString SplitSides(const CopyRequest& request) {
  if (!request.copyStatics) return {};
  const auto path = [](const std::string& name) { return QFile::decodeName(name.c_str()); };
  QStringList sides;
  const QString source = SplitFolders(path(request.sourceMapPath), path(request.sourceStaidxPath),
                                      path(request.sourceStaticsPath));
  if (!source.isEmpty()) sides << TQuorvaneForm::tr("source: %1").arg(source);
  const QString dest = SplitFolders(path(request.destMapPath), path(request.destStaidxPath),
                                    path(request.destStaticsPath));
  if (!dest.isEmpty()) sides << TQuorvaneForm::tr("destination: %1").arg(dest);
  return sides.join(QStringLiteral(", "));
}

// A statics copy appends the blocks it writes and leaves the ones they replace behind: after a
// few, most of the file is old records that only a compact gives back.
bool MostlyUnreferenced(const std::string& staidx, const std::string& statics) {
  try {
    const std::optional<std::uint64_t> size = RegularFileSize(statics);
    if (!size || *size == 0) return false;
    const FileView index =
        FileView::Of(DirectFile::Open(staidx, OpenMode::ReadOnly, "Read static index"));
    return MostlyUnreferencedStatics(index.Bytes(), *size);
  } catch (const QuorvaneError&) {
    // Only a hint: a file that cannot be read now gives none.
    return false;
  }
}

}  // namespace

void TQuorvaneForm::KopirovatClick() {
  ui_->Kopirovat->setEnabled(false);
  // What undo would put back is what the copy is changing.
  ui_->VratitPrikaz->setEnabled(false);
  copying_ = true;
  const auto failure = Attempt([this] {
    // The request is taken now; edits made while the stages run do not reach it.
    const CopyRequest request = SettleCopyRequest(ReadCopyInput());
    // A map and statics from different folders are most likely a path that was changed on one
    // field only; the user says whether it is meant before anything is written.
    const QString split = SplitSides(request);
    if (!split.isEmpty() &&
        !messages_.Ask(
            this,
            tr("The files of one side are not in one folder: %1.\nCopy anyway?").arg(split))) {
      ShowOutcome(
          tr("Nothing was copied: the files of one side are not in one folder (%1)").arg(split));
      return;
    }
    PrubehProgress windows(this);
    OutcomeProgress progress(progress_ != nullptr ? *progress_ : windows);
    const auto start = std::chrono::steady_clock::now();
    // Through the history, so that Edit -> "Undo last command" can take the copy back.
    commands_.Run([&](Backups* backups) { runCopy_(request, progress, backups); });
    const auto worked = std::chrono::steady_clock::now() - start - progress.Lingered();
    QString outcome = CopyOutcome(request, progress.SkippedTiles(), worked);
    if (!split.isEmpty()) outcome += QStringLiteral(" (%1)").arg(split);
    if (request.copyStatics &&
        MostlyUnreferenced(request.destStaidxPath, request.destStaticsPath)) {
      outcome += tr("; more than half of %1 is records no block uses any more: Tools → Compact "
                    "statics gives the room back")
                     .arg(QFileInfo(QFile::decodeName(request.destStaticsPath.c_str())).fileName());
    }
    ShowOutcome(outcome);
  });
  // The outcome line keeps what stopped the copy after its message has gone.
  if (failure) ShowOutcome(FailureLine(*failure));
  Report(failure);
  copying_ = false;
  ui_->Kopirovat->setEnabled(true);
  ui_->VratitPrikaz->setEnabled(true);
  emit CopyFinished();
  if (endAfterCopy_) QCoreApplication::quit();
}

void TQuorvaneForm::ShowOutcome(const QString& text) {
  // The window keeps its size: a line longer than the room it has ends in an ellipsis and shows
  // whole as the tooltip.
  static_cast<ElidedLabel*>(outcome_)->SetWholeText(text);
}

// ---- Menu -----------------------------------------------------------------------------------

void TQuorvaneForm::Konec1Click() { close(); }

void TQuorvaneForm::VratitPrikazClick() {
  if (commands_.Undo(this, messages_)) {
    messages_.ShowMessage(this, tr("The files of the last command were put back."));
  }
}

// The choice holds from now on, also for the next start.
void TQuorvaneForm::ZalohovatClick() {
  const bool keep = ui_->Zalohovat->isChecked();
  commands_.SetKeepBackups(keep);
  const SettingsFile file(places_.settingsBesideProgram, places_.settingsInUserConfig);
  if (!file.Save(BackupSettings{keep})) {
    messages_.ShowError(this, tr("Unable to write to %1").arg(file.BesideProgram()));
  }
}

namespace {

// Each window is made for one showing and goes when it ends, also when it ends by an error.
template <class Window, class... Context>
void ShowOnce(QWidget* parent, Context&... context) {
  Window window(parent, context...);
  window.exec();
}

// A window over the files of one side: verify and compact start from the destination's, the
// ones the copies grow and change.
template <class Window, class... Context>
void ShowOnFiles(QWidget* parent, const QLineEdit* map, const QLineEdit* staidx,
                 const QLineEdit* statics, Context&... context) {
  Window window(parent, context...);
  window.SetPaths(map->text(), staidx->text(), statics->text());
  window.exec();
}

}  // namespace

void TQuorvaneForm::PrazdnaMapaClick() { ShowOnce<TNovaMapaForm>(this, messages_, commands_); }
void TQuorvaneForm::RozsiritMapuClick() { ShowOnce<TMapExtendForm>(this, messages_, commands_); }
void TQuorvaneForm::OprogramuClick() { ShowOnce<TInfoForm>(this); }
void TQuorvaneForm::NapovedaClick() { ShowOnce<TPomocForm>(this); }

void TQuorvaneForm::OveritSouboryClick() {
  ShowOnFiles<TVerifyForm>(this, ui_->CilCesta, ui_->CCestaStaidx, ui_->CCestaStatics, messages_);
}

void TQuorvaneForm::ZhutnitStatikuClick() {
  ShowOnFiles<TCompactForm>(this, ui_->CilCesta, ui_->CCestaStaidx, ui_->CCestaStatics, messages_,
                            commands_);
}

void TQuorvaneForm::ChangelogEnglishClick() {
  QDesktopServices::openUrl(QUrl::fromLocalFile(DocumentFile("changelog_english.txt")));
}

void TQuorvaneForm::ChangelogCeskyClick() {
  QDesktopServices::openUrl(QUrl::fromLocalFile(DocumentFile("changelog.txt")));
}

void TQuorvaneForm::AddLanguageMenu() {
  auto* menu = new QMenu(tr("&Language"), ui_->Pomoc1);
  menu->setObjectName(QStringLiteral("Jazyk"));
  ui_->Pomoc1->addMenu(menu);
  auto* choices = new QActionGroup(menu);
  const Language chosen = SettingsFile(places_.settingsBesideProgram, places_.settingsInUserConfig)
                              .LoadLanguage()
                              .language;
  struct Choice {
    Language language;
    QString text;
    const char* name;
  };
  // Each language is named in itself, so that whoever cannot read the current one finds theirs.
  const Choice offered[] = {{Language::System, tr("&System"), "JazykSystem"},
                            {Language::English, QStringLiteral("&English"), "JazykAnglicky"},
                            {Language::Czech, QStringLiteral("Če&ština"), "JazykCesky"}};
  for (const Choice& choice : offered) {
    QAction* action = menu->addAction(choice.text);
    action->setObjectName(QString::fromLatin1(choice.name));
    action->setCheckable(true);
    action->setChecked(choice.language == chosen);
    choices->addAction(action);
    connect(action, &QAction::triggered, this,
            [this, language = choice.language] { Guarded([&] { JazykClick(language); }); });
  }
}

void TQuorvaneForm::JazykClick(Language language) {
  const SettingsFile file(places_.settingsBesideProgram, places_.settingsInUserConfig);
  if (!file.Save(LanguageSettings{language})) {
    messages_.ShowError(this, tr("Unable to write to %1").arg(file.BesideProgram()));
    return;
  }
  messages_.ShowMessage(this,
                        tr("The chosen language is used from the next start of the program."));
}

// ---- Map preview --------------------------------------------------------------------------

void TQuorvaneForm::AddMapPreviewControls() {
  auto* view = new QMenu(tr("&View"), ui_->HlavniMenu);
  view->setObjectName(QStringLiteral("Zobrazit"));
  QAction* preview = view->addAction(tr("&Map preview"));
  preview->setObjectName(QStringLiteral("NahledMapy"));
  ui_->HlavniMenu->insertMenu(ui_->Pomoc1->menuAction(), view);
  connect(preview, &QAction::triggered, this, [this] { ShowMapPreview(); });

  // The button sits just before COPY, wherever COPY is.
  auto* button = new QPushButton(tr("Map p&review"), this);
  button->setObjectName(QStringLiteral("NahledMapyTL"));
  // The status bar squeezes what it holds; the button keeps room for its whole text.
  const int margin = button->style()->pixelMetric(QStyle::PM_ButtonMargin, nullptr, button);
  button->setMinimumWidth(button->fontMetrics().size(Qt::TextShowMnemonic, button->text()).width() +
                          4 * margin);
  button->setAutoDefault(false);
  connect(button, &QPushButton::clicked, this, [this] { ShowMapPreview(); });
  for (auto* grid : findChildren<QGridLayout*>()) {
    const int at = grid->indexOf(ui_->Kopirovat);
    if (at < 0) continue;
    int row = 0, column = 0, rows = 0, columns = 0;
    grid->getItemPosition(at, &row, &column, &rows, &columns);
    grid->removeWidget(ui_->Kopirovat);
    auto* pair = new QHBoxLayout;
    pair->addWidget(button);
    pair->addWidget(ui_->Kopirovat);
    grid->addLayout(pair, row, column, rows, columns);
    return;
  }
  // COPY lives at the right end of the status bar.
  ui_->StavovyRadek->removeWidget(ui_->Kopirovat);
  ui_->StavovyRadek->addPermanentWidget(button);
  ui_->StavovyRadek->addPermanentWidget(ui_->Kopirovat);
  ui_->Kopirovat->show();
  setTabOrder(ui_->CheckBox3, button);
  setTabOrder(button, ui_->Kopirovat);
}

MapPreview* TQuorvaneForm::ShowMapPreview() {
  if (preview_ == nullptr) {
    // Owned here until the window that uses it stands, so that a window that cannot be made
    // takes its host with it.
    auto host = std::make_unique<FormPreviewHost>(*this);
    preview_ = new MapPreview(*host, messages_, this);
    // The host goes with the window that uses it.
    host.release()->setParent(preview_);
  }
  preview_->show();
  preview_->activateWindow();
  return preview_;
}

// ---- Errors ---------------------------------------------------------------------------------

void TQuorvaneForm::Guarded(const std::function<void()>& handler) { Report(Attempt(handler)); }

void TQuorvaneForm::Report(const std::optional<ErrorReport>& failure) {
  if (!failure) return;
  // A file that cannot be opened ends the command, not the program: the window stays open with
  // everything typed (a write-protected destination must not cost that), and the report adds
  // the system's reason to the operation and the file.
  ErrorReport report = *failure;
  if (report.kind == ErrorKind::FileOpen && !report.reason.empty()) {
    report.text += "\r\n" + report.reason;
  }
  ShowReport(this, messages_, report);
}

}  // namespace quorvane::ui
