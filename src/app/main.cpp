#include <QApplication>

#include "core/version.hpp"
#include "ui/tquorvaneform.hpp"

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Quorvane"));
  QApplication::setApplicationVersion(QString::fromUtf8(quorvane::VersionText));
  // Ties the window to the installed desktop entry, and so to its name and icon.
  QGuiApplication::setDesktopFileName(QStringLiteral("org.quorvane.Quorvane"));
  quorvane::ui::TQuorvaneForm form;
  form.show();
  return QApplication::exec();
}
