#pragma once

// The controls keep their Czech names (the object names the tests and the settings use):
//   Zdroj / Z...    source: ZdrojCesta source map path, ZCestaStaidx / ZCestaStatics its static
//                   index and statics, ZAX ZAY ZBX ZBY the region's corners A and B
//   Cil / C...      destination: CilCesta, CCestaStaidx / CCestaStatics, CAX CAY where the
//                   region lands, CAZ1 CAZ2 the altitudes Z1 and Z2
//   Cesta, Cesty    path, paths (also the section of the settings file)
//   NajitZdrojTL, NajitCilTL  find (TL = button): the open-file buttons of the two maps;
//                   ZdrojStaidx ... CilStatics those of the four statics files
//   JmenoMapy       map name, RozmerMapy map size, of the recognised map
//   SCMapY, DCMapY  height in cells of a source / destination map of a custom size
//   TypKopirovani   copy mode (items 0 to 2)      Kopirovat      copy (the COPY button)
//   PreskocitID     skip list (IDs to skip)       Konec1         exit
//   CheckBox1       copy statics                  CheckBox2      copy map
//   CheckBox3       load files into memory (unticked: work directly in the files)
//   Upravy          edit: VratitPrikaz (undo last command), Zalohovat (keep backups)
//   Nastroje        tools: PrazdnaMapa (empty map), RozsiritMapu (enlarge map), OveritSoubory
//                   (verify files), ZhutnitStatiku (compact statics)
//   Pomoc1          help menu: Napoveda (help), Oprogramu (about), ChangelogCesky (Czech)

#include <QMainWindow>
#include <QString>
#include <functional>
#include <memory>

#include "ui/settings.hpp"

class QButtonGroup;
class QLineEdit;

namespace Ui {
class TQuorvaneForm;
}

namespace quorvane {
class ProgressWindows;
enum class CoordinateField;
struct CopyWindowState;
}  // namespace quorvane

namespace quorvane::ui {

// The main window: the six paths of a copy, the region and destination, the altitude, the copy
// mode, the skip list, the options and COPY, and the menu of the other windows. Its controls are
// the state; COPY reads them once into the engine's request.
class TQuorvaneForm : public QMainWindow {
  Q_OBJECT

 public:
  // Shows an open-file dialog; returns the chosen path, or an empty text when cancelled.
  using FilePicker =
      std::function<QString(QWidget* parent, const QString& title, const QString& filter)>;

  explicit TQuorvaneForm(QWidget* parent = nullptr);
  explicit TQuorvaneForm(ProgramPlaces places, QWidget* parent = nullptr);
  ~TQuorvaneForm() override;

  // Replace the dialogs and the progress windows, so that a test never waits for a user.
  void SetFilePicker(FilePicker picker);
  // nullptr restores the progress windows drawn over this window. Not owned.
  void SetProgressWindows(ProgressWindows* progress);

  // True from the start of a COPY to its end.
  bool IsCopying() const { return copying_; }

 protected:
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void ConnectHandlers();

  void FormCreate();
  // Writes the six paths; false (after saying so) when the settings file could not be written.
  bool FormClose();

  // Path colouring; the two map fields then recognise both maps.
  void ZdrojCestaChange();
  void CilCestaChange();
  void ZCestaStaidxChange();
  void ZCestaStaticsChange();
  void CCestaStaidxChange();
  void CCestaStaticsChange();
  void RecogniseMaps();

  // Coordinate checks of the region and destination fields.
  void ZAXChange();
  void ZAYChange();
  void ZBXChange();
  void ZBYChange();
  void CAXChange();
  void CAYChange();

  // Key filters; true when the typed character is to be discarded.
  bool ZAXKeyPress(QChar key) const;
  bool CAZ1KeyPress(QChar key) const;

  void TypKopirovaniClick(int item);
  void CheckBox1Click();

  void NajitZdrojTLClick();
  void ZdrojStaidxClick();
  void ZdrojStaticsClick();
  void NajitCilTLClick();
  void CilStaidxClick();
  void CilStaticsClick();

  void KopirovatClick();

  void Konec1Click();
  void VratitPrikazClick();
  void ZalohovatClick();
  void PrazdnaMapaClick();
  void RozsiritMapuClick();
  void OveritSouboryClick();
  void ZhutnitStatikuClick();
  void OprogramuClick();
  void NapovedaClick();
  void ChangelogEnglishClick();
  void ChangelogCeskyClick();

  // Runs a handler and shows what escapes it, the one place where errors become message boxes.
  // After a file that could not be opened the main window closes and the program ends.
  void Guarded(const std::function<void()>& handler);

  void PickInto(QLineEdit* field, const QString& title, const QString& filter);
  void ColourPath(QLineEdit* field);
  QLineEdit* CoordinateEdit(CoordinateField field) const;
  void CheckCoordinateField(CoordinateField changed);
  CopyWindowState ReadCopyWindowState() const;
  int CopyModeCount() const;
  int SelectedCopyMode() const;
  QString DefinitionsPath() const;
  QString ProgramFile(const QString& name) const;

  std::unique_ptr<Ui::TQuorvaneForm> ui_;
  QButtonGroup* copyMode_ = nullptr;
  ProgramPlaces places_;
  FilePicker picker_;
  ProgressWindows* progress_ = nullptr;
  bool copying_ = false;
  // The window was closed while a COPY ran: the program ends once it returns.
  bool endAfterCopy_ = false;
};

}  // namespace quorvane::ui
