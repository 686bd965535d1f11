#include "ui/tverifyform.hpp"

#include <QFile>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "core/errorreport.hpp"
#include "tools/verify.hpp"
#include "ui/formrows.hpp"
#include "ui/messagesink.hpp"
#include "ui/windowfit.hpp"

namespace quorvane::ui {
namespace {

std::string FileName(const QString& path) { return QFile::encodeName(path).toStdString(); }

QString Count(std::uint64_t n, const char* one, const char* many) {
  return QString::number(n) + QLatin1Char(' ') + QLatin1String(n == 1 ? one : many);
}

}  // namespace

TVerifyForm::TVerifyForm(QWidget* owner, MessageSink& messages)
    : QDialog(owner),
      messages_(messages),
      map_(Field(this, "MapPath")),
      staidx_(Field(this, "StaidxPath")),
      statics_(Field(this, "StaticsPath")),
      height_(Field(this, "MapHeight")),
      tileData_(Field(this, "TileDataPath")),
      verify_(new QPushButton(QStringLiteral("&Verify"), this)),
      findings_(new QTreeWidget(this)),
      summary_(new QLabel(this)) {
  setObjectName(QStringLiteral("TVerifyForm"));
  setWindowTitle(QStringLiteral("Verify files"));
  verify_->setObjectName(QStringLiteral("VerifyButton"));
  findings_->setObjectName(QStringLiteral("Findings"));
  summary_->setObjectName(QStringLiteral("Summary"));
  height_->setPlaceholderText(QStringLiteral("only for a map of an unknown size"));
  findings_->setRootIsDecorated(false);
  findings_->setHeaderLabels({QStringLiteral("Kind"), QStringLiteral("Block"),
                              QStringLiteral("(bx, by)"), QStringLiteral("Finding")});
  findings_->header()->setStretchLastSection(true);

  auto* mapBrowse = new QPushButton(QStringLiteral("..."), this);
  mapBrowse->setObjectName(QStringLiteral("MapBrowse"));
  auto* mapRow = new QHBoxLayout;
  mapRow->addWidget(map_, 1);
  mapRow->addWidget(mapBrowse);
  auto* paths = new QFormLayout;
  paths->addRow(LabelOf(this, QStringLiteral("&Map:"), map_), mapRow);
  paths->addRow(LabelOf(this, QStringLiteral("Static &index:"), staidx_),
                PathRow(this, staidx_, "StaidxBrowse", QStringLiteral("Staidx MUL (*.mul)")));
  paths->addRow(LabelOf(this, QStringLiteral("&Statics:"), statics_),
                PathRow(this, statics_, "StaticsBrowse", QStringLiteral("Statics MUL (*.mul)")));
  paths->addRow(QStringLiteral("Map &height:"), height_);
  tileData_->setPlaceholderText(QStringLiteral("tiledata.mul beside the map when empty"));
  paths->addRow(LabelOf(this, QStringLiteral("&Tile data:"), tileData_),
                PathRow(this, tileData_, "TileDataBrowse", QStringLiteral("Tile data (*.mul)")));
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(paths);
  layout->addWidget(verify_);
  layout->addWidget(findings_, 1);
  layout->addWidget(summary_);
  // Room for long paths where the screen has it; on a small screen no more than it has.
  const int pathWidth = map_->fontMetrics().horizontalAdvance(QLatin1Char('x')) * 48;
  resize(QSize(std::max(720, pathWidth + 160), std::max(420, sizeHint().height()))
             .boundedTo(RoomForClientArea(this)));

  connect(mapBrowse, &QPushButton::clicked, this, &TVerifyForm::MapBrowseClick);
  connect(verify_, &QPushButton::clicked, this, &TVerifyForm::VerifyClick);
}

void TVerifyForm::SetPaths(const QString& map, const QString& staidx, const QString& statics) {
  map_->setText(map);
  staidx_->setText(staidx);
  statics_->setText(statics);
}

void TVerifyForm::MapBrowseClick() { PickMapWithStatics(this, map_, staidx_, statics_); }

void TVerifyForm::VerifyClick() {
  findings_->clear();
  summary_->clear();
  VerifyRequest request;
  request.mapPath = FileName(map_->text());
  request.staidxPath = FileName(staidx_->text());
  request.staticsPath = FileName(statics_->text());
  request.heightText = height_->text().trimmed().toStdString();
  request.tileDataPath = FileName(tileData_->text());
  verify_->setEnabled(false);
  const auto failure = Attempt([&] {
    SilentProgress progress;
    const VerifyReport report = VerifyFiles(request, progress);
    const FindingList& list = report.findings;
    for (const Finding& f : list.Findings()) {
      auto* row = new QTreeWidgetItem(findings_);
      row->setText(0, QString::fromUtf8(SeverityName(f.severity)));
      if (f.block) row->setText(1, QString::number(*f.block));
      if (f.bx && f.by) {
        row->setText(2, QStringLiteral("(%1, %2)").arg(*f.bx).arg(*f.by));
      }
      row->setText(3, QString::fromStdString(f.text));
    }
    summary_->setText(
        Count(list.CountOf(Severity::Error), "error", "errors") + QStringLiteral(", ") +
        Count(list.CountOf(Severity::Warning), "warning", "warnings") + QStringLiteral(", ") +
        Count(list.CountOf(Severity::Note), "note", "notes") + QLatin1Char('.'));
  });
  verify_->setEnabled(true);
  if (failure) ShowReport(this, messages_, *failure);
}

// The frame is known from now on; the window stays inside the screen with it.
void TVerifyForm::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  KeepOnScreen(this);
}

}  // namespace quorvane::ui
