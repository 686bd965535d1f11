#include "ui/tcompactform.hpp"

#include <QFile>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/errorreport.hpp"
#include "tools/compact.hpp"
#include "ui/commandhistory.hpp"
#include "ui/messagesink.hpp"

namespace quorvane::ui {
namespace {

QLineEdit* Field(QWidget* owner, const char* name) {
  auto* field = new QLineEdit(owner);
  field->setObjectName(QString::fromLatin1(name));
  return field;
}

std::string FileName(const QString& path) { return QFile::encodeName(path).toStdString(); }

}  // namespace

TCompactForm::TCompactForm(QWidget* owner)
    : QDialog(owner),
      staidx_(Field(this, "StaidxPath")),
      statics_(Field(this, "StaticsPath")),
      compact_(new QPushButton(QStringLiteral("&Compact"), this)),
      summary_(new QLabel(this)) {
  setObjectName(QStringLiteral("TCompactForm"));
  setWindowTitle(QStringLiteral("Compact statics"));
  compact_->setObjectName(QStringLiteral("CompactButton"));
  summary_->setObjectName(QStringLiteral("Summary"));
  summary_->setWordWrap(true);

  auto* paths = new QFormLayout;
  paths->addRow(QStringLiteral("Static &index:"), staidx_);
  paths->addRow(QStringLiteral("&Statics:"), statics_);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(paths);
  layout->addWidget(compact_);
  layout->addWidget(summary_);
  resize(520, 160);

  connect(compact_, &QPushButton::clicked, this, &TCompactForm::CompactClick);
}

void TCompactForm::CompactClick() {
  summary_->clear();
  const CompactRequest request{FileName(staidx_->text()), FileName(statics_->text())};
  compact_->setEnabled(false);
  const auto failure = Attempt([&] {
    SilentProgress progress;
    CompactResult result;
    Commands().Run([&] { result = CompactStatics(request, progress); });
    if (!result.written) {
      summary_->setText(QStringLiteral("The statics are already compact (%1 bytes); nothing was "
                                       "written.")
                            .arg(result.bytesAfter));
      return;
    }
    summary_->setText(QStringLiteral("Statics: %1 bytes before, %2 after; %3 of %4 blocks have "
                                     "statics.")
                          .arg(result.bytesBefore)
                          .arg(result.bytesAfter)
                          .arg(result.blocksWithStatics)
                          .arg(result.entries));
  });
  compact_->setEnabled(true);
  if (failure) ShowReport(this, *failure);
}

}  // namespace quorvane::ui
