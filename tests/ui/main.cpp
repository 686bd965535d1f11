/*
 * Runs every UI test suite in turn in one process, under one QApplication made before any of them.
 * Each suite gets the same arguments, and their results are added up: the process exits with 1
 * when any suite reported a failure and with 0 otherwise.
 */
#include <QApplication>

int RunSettingsTests(int argc, char** argv);
int RunMainWindowTests(int argc, char** argv);
int RunCopyWindowTests(int argc, char** argv);
int RunMapPreviewTests(int argc, char** argv);
int RunFilesFoundTests(int argc, char** argv);
int RunKeyboardTests(int argc, char** argv);
int RunUndoTests(int argc, char** argv);
int RunLanguageTests(int argc, char** argv);

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Quorvane"));
  int failed = 0;
  failed += RunSettingsTests(argc, argv);
  failed += RunMainWindowTests(argc, argv);
  failed += RunCopyWindowTests(argc, argv);
  failed += RunMapPreviewTests(argc, argv);
  failed += RunFilesFoundTests(argc, argv);
  failed += RunKeyboardTests(argc, argv);
  failed += RunUndoTests(argc, argv);
  failed += RunLanguageTests(argc, argv);
  return failed == 0 ? 0 : 1;
}
