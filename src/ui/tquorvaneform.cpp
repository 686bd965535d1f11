#include "ui/tquorvaneform.hpp"

#include <QApplication>
#include <QButtonGroup>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QScreen>
#include <QUrl>
#include <algorithm>
#include <string>

#include "copy/coordinatechecks.hpp"
#include "copy/copychecks.hpp"
#include "copy/copycommand.hpp"
#include "copy/skiplist.hpp"
#include "core/errorreport.hpp"
#include "core/fileio.hpp"
#include "core/recognition.hpp"
#include "core/version.hpp"
#include "ui/commandhistory.hpp"
#include "ui/messagesink.hpp"
#include "ui/tcompactform.hpp"
#include "ui/tinfoform.hpp"
#include "ui/tmapextendform.hpp"
#include "ui/tnovamapaform.hpp"
#include "ui/tpomocform.hpp"
#include "ui/tprubehform.hpp"
#include "ui/tverifyform.hpp"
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

QString DefaultPicker(QWidget* parent, const QString& title, const QString& filter) {
  return QFileDialog::getOpenFileName(parent, title, QString(), filter);
}

const QString SourceTitle = QStringLiteral("Vyberte zdrojovou mapu ...");
const QString DestinationTitle = QStringLiteral("Vyberte cílovou mapu...");
const QString MapFilter = QStringLiteral("Map MUL (*.mul)");
const QString StaidxFilter = QStringLiteral("Staidx MUL (*.mul)");
const QString StaticsFilter = QStringLiteral("Statics MUL (*.mul)");

}  // namespace

TQuorvaneForm::TQuorvaneForm(QWidget* parent) : TQuorvaneForm(DefaultProgramPlaces(), parent) {}

TQuorvaneForm::TQuorvaneForm(ProgramPlaces places, QWidget* parent)
    : QMainWindow(parent),
      ui_(std::make_unique<Ui::TQuorvaneForm>()),
      places_(std::move(places)),
      picker_(DefaultPicker) {
  ui_->setupUi(this);
  setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                 Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                 Qt::WindowCloseButtonHint);

  copyMode_ = new QButtonGroup(this);
  copyMode_->addButton(ui_->TypKopirovani0, 0);
  copyMode_->addButton(ui_->TypKopirovani1, 1);
  copyMode_->addButton(ui_->TypKopirovani2, 2);

  for (QLineEdit* field :
       {ui_->ZAX, ui_->ZAY, ui_->ZBX, ui_->ZBY, ui_->CAX, ui_->CAY, ui_->CAZ1, ui_->CAZ2}) {
    field->installEventFilter(this);
  }

  // Room for the longest map name the recognition can show, so the fixed size never cuts one.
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

  ConnectHandlers();
  Guarded([this] { FormCreate(); });

  // The window keeps its size; fonts wider than the ones it was drawn for make it larger.
  setFixedSize(sizeHint());
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    const QRect area = screen->availableGeometry();
    move(area.center() - QPoint(width() / 2, height() / 2));
  }
}

TQuorvaneForm::~TQuorvaneForm() = default;

void TQuorvaneForm::SetFilePicker(FilePicker picker) {
  picker_ = picker ? std::move(picker) : FilePicker(DefaultPicker);
}

void TQuorvaneForm::SetProgressWindows(ProgressWindows* progress) { progress_ = progress; }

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

  connect(ui_->Konec1, &QAction::triggered, this, guarded(&TQuorvaneForm::Konec1Click));
  connect(ui_->VratitPrikaz, &QAction::triggered, this, guarded(&TQuorvaneForm::VratitPrikazClick));
  connect(ui_->Zalohovat, &QAction::triggered, this, guarded(&TQuorvaneForm::ZalohovatClick));
  connect(ui_->PrazdnaMapa, &QAction::triggered, this, guarded(&TQuorvaneForm::PrazdnaMapaClick));
  connect(ui_->RozsiritMapu, &QAction::triggered, this, guarded(&TQuorvaneForm::RozsiritMapuClick));
  connect(ui_->OveritSoubory, &QAction::triggered, this,
          guarded(&TQuorvaneForm::OveritSouboryClick));
  connect(ui_->ZhutnitStatiku, &QAction::triggered, this,
          guarded(&TQuorvaneForm::ZhutnitStatikuClick));
  connect(ui_->Oprogramu, &QAction::triggered, this, guarded(&TQuorvaneForm::OprogramuClick));
  connect(ui_->Napoveda, &QAction::triggered, this, guarded(&TQuorvaneForm::NapovedaClick));
  connect(ui_->ChangelogEnglish, &QAction::triggered, this,
          guarded(&TQuorvaneForm::ChangelogEnglishClick));
  connect(ui_->ChangelogCesky, &QAction::triggered, this,
          guarded(&TQuorvaneForm::ChangelogCeskyClick));
}

QString TQuorvaneForm::ProgramFile(const QString& name) const {
  return QDir(places_.programFolder).filePath(name);
}

QString TQuorvaneForm::DefinitionsPath() const {
  return ProgramFile(QStringLiteral("definitions.ini"));
}

// ---- Start-up and closing -------------------------------------------------------------------

void TQuorvaneForm::FormCreate() {
  setWindowTitle(QStringLiteral("Quorvane ") + QString::fromUtf8(VersionText));

  ui_->ChangelogCesky->setVisible(IsExistingFile(FileName(ProgramFile("changelog.txt"))));
  ui_->ChangelogEnglish->setVisible(IsExistingFile(FileName(ProgramFile("changelog_english.txt"))));

  // The list loses its "none" item, the box keeps the text.
  ui_->PreskocitID->clear();
  for (const std::string& name : ListSkipListNames(FileName(DefinitionsPath()))) {
    ui_->PreskocitID->addItem(QString::fromStdString(name));
  }
  ui_->PreskocitID->setCurrentIndex(-1);
  ui_->PreskocitID->setEditText(QStringLiteral("none"));

  const PathSettings paths =
      SettingsFile(places_.settingsBesideProgram, places_.settingsInUserConfig).Load();
  ui_->ZdrojCesta->setText(paths.zdrojMapa);
  ui_->CilCesta->setText(paths.cilMapa);
  ui_->ZCestaStaidx->setText(paths.zdrojStaidx);
  ui_->ZCestaStatics->setText(paths.zdrojStatics);
  ui_->CCestaStaidx->setText(paths.cilStaidx);
  ui_->CCestaStatics->setText(paths.cilStatics);
  const BackupSettings backups =
      SettingsFile(places_.settingsBesideProgram, places_.settingsInUserConfig).LoadBackups();
  Commands().SetKeepBackups(backups.keep);
  ui_->Zalohovat->setChecked(backups.keep);

  // Fields whose text did not change are coloured too.
  ZdrojCestaChange();
  CilCestaChange();
  ZCestaStaidxChange();
  CCestaStaidxChange();
  ZCestaStaticsChange();
  CCestaStaticsChange();
  RecogniseMaps();
}

bool TQuorvaneForm::FormClose() {
  PathSettings paths;
  paths.zdrojMapa = ui_->ZdrojCesta->text();
  paths.zdrojStaidx = ui_->ZCestaStaidx->text();
  paths.zdrojStatics = ui_->ZCestaStatics->text();
  paths.cilMapa = ui_->CilCesta->text();
  paths.cilStaidx = ui_->CCestaStaidx->text();
  paths.cilStatics = ui_->CCestaStatics->text();
  const SettingsFile file(places_.settingsBesideProgram, places_.settingsInUserConfig);
  if (file.Save(paths)) return true;
  Messages().ShowError(this, QStringLiteral("Unable to write to %1").arg(file.BesideProgram()));
  return false;
}

void TQuorvaneForm::closeEvent(QCloseEvent* event) {
  if (!FormClose()) {
    event->ignore();
    return;
  }
  event->accept();
  // The window only hides: the COPY that runs below this call still uses it.
  if (copying_) endAfterCopy_ = true;
}

// ---- Paths and recognition ------------------------------------------------------------------

void TQuorvaneForm::ColourPath(QLineEdit* field) {
  SetTextColour(field, IsExistingFile(FileName(field->text())) ? PathGreen : FieldRed);
}

void TQuorvaneForm::ZdrojCestaChange() {
  ColourPath(ui_->ZdrojCesta);
  RecogniseMaps();
}

void TQuorvaneForm::CilCestaChange() {
  ColourPath(ui_->CilCesta);
  RecogniseMaps();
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
    size->setText(QString::fromStdString(found.sizeText));
  };
  recognise(ui_->ZdrojCesta, ui_->ZJmenoMapy, ui_->ZRozmerMapy);
  recognise(ui_->CilCesta, ui_->CJmenoMapy, ui_->CRozmerMapy);
}

void TQuorvaneForm::PickInto(QLineEdit* field, const QString& title, const QString& filter) {
  const QString chosen = picker_(this, title, filter);
  if (!chosen.isEmpty()) field->setText(chosen);
}

void TQuorvaneForm::NajitZdrojTLClick() { PickInto(ui_->ZdrojCesta, SourceTitle, MapFilter); }
void TQuorvaneForm::ZdrojStaidxClick() { PickInto(ui_->ZCestaStaidx, SourceTitle, StaidxFilter); }
void TQuorvaneForm::ZdrojStaticsClick() {
  PickInto(ui_->ZCestaStatics, SourceTitle, StaticsFilter);
}
void TQuorvaneForm::NajitCilTLClick() { PickInto(ui_->CilCesta, DestinationTitle, MapFilter); }
void TQuorvaneForm::CilStaidxClick() {
  PickInto(ui_->CCestaStaidx, DestinationTitle, StaidxFilter);
}
void TQuorvaneForm::CilStaticsClick() {
  PickInto(ui_->CCestaStatics, DestinationTitle, StaticsFilter);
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
  const CoordinateOutcome outcome = CheckCoordinate(
      changed, [this](CoordinateField f) { return CoordinateEdit(f)->text().toStdString(); },
      ui_->ZRozmerMapy->text().toStdString(), ui_->CRozmerMapy->text().toStdString());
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

bool TQuorvaneForm::eventFilter(QObject* watched, QEvent* event) {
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

int TQuorvaneForm::CopyModeCount() const { return ui_->TypKopirovani2->isHidden() ? 2 : 3; }

int TQuorvaneForm::SelectedCopyMode() const { return copyMode_->checkedId(); }

void TQuorvaneForm::TypKopirovaniClick(int item) {
  if (item < 0) return;
  const bool altitude = item != 0;
  ui_->CAZ1->setEnabled(altitude);
  ui_->CAZ2->setEnabled(altitude);
}

void TQuorvaneForm::CheckBox1Click() {
  // Adding to the original altitude is offered only while not both copies are ticked.
  if (ui_->CheckBox1->isChecked() && ui_->CheckBox2->isChecked()) {
    if (CopyModeCount() == 3) {
      if (ui_->TypKopirovani2->isChecked()) ui_->TypKopirovani1->setChecked(true);
      ui_->TypKopirovani2->setHidden(true);
    }
  } else if (CopyModeCount() == 2) {
    ui_->TypKopirovani2->setHidden(false);
  }
}

// ---- COPY ---------------------------------------------------------------------------------

CopyWindowState TQuorvaneForm::ReadCopyWindowState() const {
  const auto text = [](const QLineEdit* field) { return field->text().toStdString(); };
  CopyWindowState s;
  s.sourceMapPath = FileName(ui_->ZdrojCesta->text());
  s.destMapPath = FileName(ui_->CilCesta->text());
  s.sourceStaidxPath = FileName(ui_->ZCestaStaidx->text());
  s.sourceStaticsPath = FileName(ui_->ZCestaStatics->text());
  s.destStaidxPath = FileName(ui_->CCestaStaidx->text());
  s.destStaticsPath = FileName(ui_->CCestaStatics->text());
  s.x1Text = text(ui_->ZAX);
  s.y1Text = text(ui_->ZAY);
  s.x2Text = text(ui_->ZBX);
  s.y2Text = text(ui_->ZBY);
  s.destXText = text(ui_->CAX);
  s.destYText = text(ui_->CAY);
  s.z1Text = text(ui_->CAZ1);
  s.z2Text = text(ui_->CAZ2);
  s.sourceCustomHeightText = text(ui_->SCMapY);
  s.destCustomHeightText = text(ui_->DCMapY);
  s.modeIndex = SelectedCopyMode();
  s.copyMap = ui_->CheckBox2->isChecked();
  s.copyStatics = ui_->CheckBox1->isChecked();
  s.wholeFile = ui_->CheckBox3->isChecked();
  s.skipListName = ui_->PreskocitID->currentText().toStdString();
  s.sourceMapName = ui_->ZJmenoMapy->text().toStdString();
  s.destMapName = ui_->CJmenoMapy->text().toStdString();
  s.sourceSizeText = ui_->ZRozmerMapy->text().toStdString();
  s.destSizeText = ui_->CRozmerMapy->text().toStdString();
  s.fieldsValid = true;
  for (const QLineEdit* field : {ui_->ZAX, ui_->ZAY, ui_->ZBX, ui_->ZBY, ui_->CAX, ui_->CAY,
                                 ui_->ZdrojCesta, ui_->CilCesta}) {
    if (IsRed(field)) s.fieldsValid = false;
  }
  s.definitionsPath = FileName(DefinitionsPath());
  return s;
}

void TQuorvaneForm::KopirovatClick() {
  ui_->Kopirovat->setEnabled(false);
  copying_ = true;
  Guarded([this] {
    // The request is taken now; edits made while the stages run do not reach it.
    const CopyRequest request = CheckCopyRequest(ReadCopyWindowState());
    Commands().Run([&] {
      if (progress_ != nullptr) {
        RunCopy(request, *progress_);
      } else {
        PrubehProgress windows(this);
        RunCopy(request, windows);
      }
    });
  });
  copying_ = false;
  ui_->Kopirovat->setEnabled(true);
  if (endAfterCopy_) QCoreApplication::quit();
}

// ---- Menu -----------------------------------------------------------------------------------

void TQuorvaneForm::Konec1Click() { close(); }

void TQuorvaneForm::VratitPrikazClick() {
  if (Commands().Undo(this)) {
    Messages().ShowMessage(this, QStringLiteral("The files of the last command were put back."));
  }
}

// The choice holds from now on, also for the next start.
void TQuorvaneForm::ZalohovatClick() {
  const bool keep = ui_->Zalohovat->isChecked();
  Commands().SetKeepBackups(keep);
  const SettingsFile file(places_.settingsBesideProgram, places_.settingsInUserConfig);
  if (!file.Save(BackupSettings{keep})) {
    Messages().ShowError(this, QStringLiteral("Unable to write to %1").arg(file.BesideProgram()));
  }
}

// Each window is made for one showing and goes when it ends, also when it ends by an error.
void TQuorvaneForm::PrazdnaMapaClick() {
  TNovaMapaForm window(this);
  window.exec();
}

void TQuorvaneForm::RozsiritMapuClick() {
  TMapExtendForm window(this);
  window.exec();
}

void TQuorvaneForm::OveritSouboryClick() {
  TVerifyForm window(this);
  window.exec();
}

void TQuorvaneForm::ZhutnitStatikuClick() {
  TCompactForm window(this);
  window.exec();
}

void TQuorvaneForm::OprogramuClick() {
  TInfoForm window(this);
  window.exec();
}

void TQuorvaneForm::NapovedaClick() {
  TPomocForm window(this);
  window.exec();
}

void TQuorvaneForm::ChangelogEnglishClick() {
  QDesktopServices::openUrl(QUrl::fromLocalFile(ProgramFile("changelog_english.txt")));
}

void TQuorvaneForm::ChangelogCeskyClick() {
  QDesktopServices::openUrl(QUrl::fromLocalFile(ProgramFile("changelog.txt")));
}

// ---- Errors ---------------------------------------------------------------------------------

void TQuorvaneForm::Guarded(const std::function<void()>& handler) {
  const auto failure = Attempt(handler);
  if (!failure) return;
  ShowReport(this, *failure);
  // A stage that cannot open its file ends the program.
  if (failure->kind == ErrorKind::FileOpen) close();
}

}  // namespace quorvane::ui
