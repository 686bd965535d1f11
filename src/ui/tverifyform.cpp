/*
 * Builds a verify dialog from the shared map file rows plus a tile data path. Each Verify click
 * gathers the paths and height text into a request and runs VerifyFiles with a silent progress. It
 * then fills a flat tree with one row per finding and a summary line of the three counts. Nothing
 * is written to any file, and a failure inside the run is shown as a report once the button is
 * back on.
 */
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
#include "ui/outcome.hpp"

namespace quorvane::ui {

// The English source names the one case of each count, so that it reads right without a
// translation; a translation gives every plural form of the other.
QString TVerifyForm::Errors(std::uint64_t n) {
  return n == 1 ? tr("1 error") : tr("%1 errors", nullptr, Plural(n)).arg(n);
}
QString TVerifyForm::Warnings(std::uint64_t n) {
  return n == 1 ? tr("1 warning") : tr("%1 warnings", nullptr, Plural(n)).arg(n);
}
QString TVerifyForm::Notes(std::uint64_t n) {
  return n == 1 ? tr("1 note") : tr("%1 notes", nullptr, Plural(n)).arg(n);
}

// The engine's severity, as the command line names it, in the window's language.
QString TVerifyForm::Kind(Severity severity) {
  switch (severity) {
    case Severity::Error:
      return tr("error");
    case Severity::Warning:
      return tr("warning");
    case Severity::Note:
      return tr("note");
  }
  // Reached only for a value outside the three cases; the engine's own name is then shown
  // untranslated.
  return QString::fromUtf8(SeverityName(severity));
}

TVerifyForm::TVerifyForm(QWidget* owner, MessageSink& messages)
    : MapFilesDialog(owner, messages),
      tileData_(Field(this, "TileDataPath")),
      verify_(new QPushButton(tr("&Verify"), this)),
      findings_(new QTreeWidget(this)),
      summary_(new QLabel(this)) {
  setObjectName(QStringLiteral("TVerifyForm"));
  setWindowTitle(tr("Verify files"));
  verify_->setObjectName(QStringLiteral("VerifyButton"));
  findings_->setObjectName(QStringLiteral("Findings"));
  summary_->setObjectName(QStringLiteral("Summary"));
  // Findings have no children, so no expand column is drawn.
  findings_->setRootIsDecorated(false);
  findings_->setHeaderLabels({tr("Kind"), tr("Block"), QStringLiteral("(bx, by)"), tr("Finding")});
  findings_->header()->setStretchLastSection(true);

  auto* layout = new QVBoxLayout(this);
  QFormLayout* rows = FileRows();
  tileData_->setPlaceholderText(tr("tiledata.mul beside the map when empty"));
  rows->addRow(LabelOf(this, tr("&Tile data:"), tileData_),
               PathRow(this, tileData_, "TileDataBrowse", tr("Tile data (*.mul)"),
                       tr("Choose the tile data file")));
  layout->addLayout(rows);
  layout->addWidget(verify_);
  layout->addWidget(findings_, 1);
  layout->addWidget(summary_);
  SizeForPaths(QSize(720, 420));

  connect(verify_, &QPushButton::clicked, this, &TVerifyForm::VerifyClick);
}

void TVerifyForm::VerifyClick() {
  // The earlier results go first, so a failed run never shows the previous run's findings.
  findings_->clear();
  summary_->clear();
  VerifyRequest request;
  request.mapPath = MapFile();
  request.staidxPath = StaidxFile();
  request.staticsPath = StaticsFile();
  request.heightText = HeightText();
  // The field's text is converted to the local file name encoding before it goes into the request.
  request.tileDataPath = QFile::encodeName(tileData_->text()).toStdString();
  // The button stays off for the whole run, so a second click cannot start another; it is turned
  // back on before any failure report.
  verify_->setEnabled(false);
  const auto failure = Attempt([&] {
    SilentProgress progress;
    const VerifyReport report = VerifyFiles(request, progress);
    const FindingList& list = report.findings;
    for (const Finding& f : list.Findings()) {
      auto* row = new QTreeWidgetItem(findings_);
      row->setText(0, Kind(f.severity));
      // Block and place are optional, and a missing one leaves its column blank; the place is
      // shown only when both bx and by are set.
      if (f.block) row->setText(1, QString::number(*f.block));
      if (f.bx && f.by) {
        row->setText(2, QStringLiteral("(%1, %2)").arg(*f.bx).arg(*f.by));
      }
      row->setText(3, QString::fromStdString(f.text));
    }
    // For counts 3, 1 and 0, this reads "3 errors, 1 warning, 0 notes." in the English source.
    summary_->setText(tr("%1, %2, %3.")
                          .arg(Errors(list.CountOf(Severity::Error)),
                               Warnings(list.CountOf(Severity::Warning)),
                               Notes(list.CountOf(Severity::Note))));
  });
  verify_->setEnabled(true);
  if (failure) ShowReport(this, Sink(), WithReason(*failure));
}

}  // namespace quorvane::ui
