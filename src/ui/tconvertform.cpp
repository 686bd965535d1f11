/*
 * A window that converts a map file between MUL and UOP. The browse buttons fill the path fields,
 * and Request turns the three fields into a ConvertRequest. ConvertClick runs ConvertMapFile
 * inside ShowingFailures, which hands it a Backups pointer. The window itself is passed as the
 * conversion's progress target. Each run is bracketed by BeginWork and EndWork, and Working makes
 * a second click do nothing while one is running.
 */
#include "ui/tconvertform.hpp"

#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

#include "core/intparse.hpp"
#include "tools/convert.hpp"
#include "ui/dialogchooser.hpp"
#include "ui/formrows.hpp"
#include "ui/windowfit.hpp"

namespace quorvane::ui {
namespace {

// Returns the widget it named, so a widget can be created, named and stored in one expression.
template <typename Widget>
Widget* Named(Widget* widget, const char* name) {
  widget->setObjectName(QString::fromLatin1(name));
  return widget;
}

}  // namespace

TConvertForm::TConvertForm(QWidget* owner, MessageSink& messages, CommandHistory& commands)
    : ToolWindow(owner, messages, commands) {
  setWindowTitle(tr("Quorvane - Convert MUL / UOP"));
  auto* grid = new QGridLayout;
  input_ = Named(new QLineEdit(this), "InputMap");
  output_ = Named(new QLineEdit(this), "OutputMap");
  number_ = Named(new QLineEdit(this), "MapNumber");
  // Room for every form the integer rule reads of 0 to 9, "0x09" and " +9" among them.
  number_->setMaxLength(6);
  number_->setPlaceholderText(tr("from the UOP name"));
  auto* inputBrowse = Named(new QPushButton(QStringLiteral("..."), this), "InputBrowse");
  auto* outputBrowse = Named(new QPushButton(QStringLiteral("..."), this), "OutputBrowse");
  grid->addWidget(new QLabel(tr("Map to convert :"), this), 0, 0);
  grid->addWidget(input_, 0, 1);
  grid->addWidget(inputBrowse, 0, 2);
  grid->addWidget(new QLabel(tr("New map (*.uop for UOP) :"), this), 1, 0);
  grid->addWidget(output_, 1, 1);
  grid->addWidget(outputBrowse, 1, 2);
  grid->addWidget(new QLabel(tr("Map number :"), this), 2, 0);
  grid->addWidget(number_, 2, 1, Qt::AlignLeft);
  // Room for a long path where the screen has it; a small screen gets a narrower field.
  const int pathWidth = input_->fontMetrics().horizontalAdvance(QLatin1Char('x')) * 48;
  // Only half of pathWidth is a hard minimum, so the field can shrink to 24 x-widths; the other
  // half is added to the window's first size below.
  input_->setMinimumWidth(pathWidth / 2);

  convert_ = Named(new QPushButton(tr("Convert"), this), "Convert");
  information_ = Named(new QLabel(this), "Information");
  bar_ = Named(new QProgressBar(this), "ProgressBar");
  bar_->setTextVisible(false);

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(grid);
  layout->addWidget(convert_, 0, Qt::AlignRight);
  layout->addWidget(information_);
  layout->addWidget(bar_);
  BindProgress(information_, bar_, information_);
  // For example, a sizeHint 300 wide with pathWidth 480 asks for 540. That is capped by the room
  // the screen has and then raised to at least minimumSizeHint, so a small screen never cuts the
  // layout below what it needs.
  resize(QSize(sizeHint().width() + pathWidth / 2, sizeHint().height())
             .boundedTo(RoomForClientArea(this))
             .expandedTo(minimumSizeHint()));

  connect(inputBrowse, &QPushButton::clicked, this, &TConvertForm::InputBrowseClick);
  connect(outputBrowse, &QPushButton::clicked, this, &TConvertForm::OutputBrowseClick);
  connect(convert_, &QPushButton::clicked, this, &TConvertForm::ConvertClick);
}

TConvertForm::~TConvertForm() = default;

void TConvertForm::showEvent(QShowEvent* event) {
  ToolWindow::showEvent(event);
  // The base event runs first, so the window is already shown when its position is checked.
  KeepOnScreen(this);
}

void TConvertForm::InputBrowseClick() {
  if (const auto chosen =
          Dialogs().ChooseOpenFile(this, MapFilesFilter(), tr("Choose the map to convert"))) {
    input_->setText(*chosen);
  }
}

void TConvertForm::OutputBrowseClick() {
  // The other kind of the map chosen is the likely wish: a container for a MUL file and back.
  const QString name = QFileInfo(input_->text()).fileName();
  // The test is on the file name alone and ignores case, so "C:/maps/MAP2.UOP" suggests map0.mul
  // and any other name suggests map0LegacyMUL.uop.
  const QString suggested = name.endsWith(QStringLiteral(".uop"), Qt::CaseInsensitive)
                                ? QStringLiteral("map0.mul")
                                : QStringLiteral("map0LegacyMUL.uop");
  if (const auto chosen = Dialogs().ChooseSaveFile(this, suggested, MapFilesFilter(),
                                                   tr("Save the converted map as"))) {
    output_->setText(*chosen);
  }
}

ConvertRequest TConvertForm::Request() const {
  ConvertRequest request;
  request.sourcePath = input_->text().toStdString();
  request.newPath = output_->text().toStdString();
  const QString number = number_->text().trimmed();
  // A blank or all-space field leaves request.number unset; anything else goes to ParseInt as
  // typed after trimming.
  if (!number.isEmpty()) request.number = ParseInt(number.toStdString());
  return request;
}

void TConvertForm::ConvertClick() {
  if (Working()) return;
  BeginWork();
  convert_->setEnabled(false);
  // Request() is read inside the lambda, so a refused map number counts as a failure of the run,
  // like one from the conversion.
  const bool closeNow = ShowingFailures([&](Backups* backups) {
    ConvertMapFile(Request(), *this, backups);
    // Reached only when ConvertMapFile returns without throwing, so "Done." never follows a failed
    // conversion.
    information_->setText(tr("Done."));
  });
  // Enabled again after a failure too: the fields can be corrected and tried again.
  convert_->setEnabled(true);
  EndWork(closeNow);
}

}  // namespace quorvane::ui
