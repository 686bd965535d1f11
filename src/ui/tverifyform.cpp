#include "ui/tverifyform.hpp"

#include <QFile>
#include <QFormLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "core/errorreport.hpp"
#include "tools/verify.hpp"
#include "ui/formrows.hpp"
#include "ui/messagesink.hpp"

namespace quorvane::ui {
namespace {

QString Count(std::uint64_t n, const char* one, const char* many) {
  return QString::number(n) + QLatin1Char(' ') + QLatin1String(n == 1 ? one : many);
}

}  // namespace

TVerifyForm::TVerifyForm(QWidget* owner, MessageSink& messages)
    : MapFilesDialog(owner, messages),
      tileData_(Field(this, "TileDataPath")),
      verify_(new QPushButton(QStringLiteral("&Verify"), this)),
      findings_(new QTreeWidget(this)),
      summary_(new QLabel(this)) {
  setObjectName(QStringLiteral("TVerifyForm"));
  setWindowTitle(QStringLiteral("Verify files"));
  verify_->setObjectName(QStringLiteral("VerifyButton"));
  findings_->setObjectName(QStringLiteral("Findings"));
  summary_->setObjectName(QStringLiteral("Summary"));
  findings_->setRootIsDecorated(false);
  findings_->setHeaderLabels({QStringLiteral("Kind"), QStringLiteral("Block"),
                              QStringLiteral("(bx, by)"), QStringLiteral("Finding")});
  findings_->header()->setStretchLastSection(true);

  auto* layout = new QVBoxLayout(this);
  QFormLayout* rows = FileRows();
  tileData_->setPlaceholderText(QStringLiteral("tiledata.mul beside the map when empty"));
  rows->addRow(LabelOf(this, QStringLiteral("&Tile data:"), tileData_),
               PathRow(this, tileData_, "TileDataBrowse", QStringLiteral("Tile data (*.mul)"),
                       tr("Choose the tile data file")));
  layout->addLayout(rows);
  layout->addWidget(verify_);
  layout->addWidget(findings_, 1);
  layout->addWidget(summary_);
  SizeForPaths(QSize(720, 420));

  connect(verify_, &QPushButton::clicked, this, &TVerifyForm::VerifyClick);
}

void TVerifyForm::VerifyClick() {
  findings_->clear();
  summary_->clear();
  VerifyRequest request;
  request.mapPath = MapFile();
  request.staidxPath = StaidxFile();
  request.staticsPath = StaticsFile();
  request.heightText = HeightText();
  request.tileDataPath = QFile::encodeName(tileData_->text()).toStdString();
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
  if (failure) ShowReport(this, Sink(), WithReason(*failure));
}

}  // namespace quorvane::ui
