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
//   ZpusobStatiky   how statics move: item 0 whole 8x8 blocks, item 1 cell by cell; with the
//                   cell way PonechatStatiku (keep the destination's statics) and
//                   StatikaSTerenem (statics follow the land's altitude)
//   CheckBox3       load files into memory (unticked: work directly in the files)
//   Upravy          edit: VratitPrikaz (undo last command), Zalohovat (keep backups)
//   Nastroje        tools: PrazdnaMapa (empty map), RozsiritMapu (enlarge map), OveritSoubory
//                   (verify files), ZhutnitStatiku (compact statics)
//   Pomoc1          help menu: Napoveda (help), Oprogramu (about), ChangelogCesky (Czech),
//                   Jazyk (language: JazykSystem, JazykAnglicky, JazykCesky)
//   StavovyRadek    status bar under the window; Vysledek (result) its outcome line

#include <QHash>
#include <QMainWindow>
#include <QString>
#include <QStringList>
#include <array>
#include <functional>
#include <memory>
#include <optional>

#include "ui/commandhistory.hpp"
#include "ui/settings.hpp"

class QButtonGroup;
class QLabel;
class QLineEdit;
class QScrollArea;
class QTimer;

namespace Ui {
class TQuorvaneForm;
}

namespace quorvane::ui {
class MapPreview;
class MessageSink;
}  // namespace quorvane::ui

namespace quorvane {
class Backups;
class ProgressWindows;
struct CopyRequest;
enum class CoordinateField;
struct CopyInput;
struct FieldNumber;
struct MapGeometry;
struct ErrorReport;
}  // namespace quorvane

namespace quorvane::ui {

// The main window: the six paths of a copy, the region and destination, the altitude, the copy
// mode, the skip list, the options and COPY, and the menu of the other windows. Its controls are
// the state; COPY reads them once into the engine's request.
class TQuorvaneForm : public QMainWindow {
  Q_OBJECT

 public:
  // What an open-file dialog of a path field shows.
  struct FileDialogRequest {
    QString title;
    // Where the dialog opens; empty leaves it to the dialog.
    QString startFolder;
    QStringList filters;
    QString selectedFilter;
  };
  // Shows an open-file dialog; returns the chosen path, or an empty text when cancelled.
  using FilePicker = std::function<QString(QWidget* parent, const FileDialogRequest& request)>;
  // Runs a COPY the checks let through.
  using CopyRunner =
      std::function<void(const CopyRequest& request, ProgressWindows& progress, Backups* backups)>;

  // Every message box of this window and of the windows it opens goes through the sink.
  explicit TQuorvaneForm(MessageSink& messages, QWidget* parent = nullptr);
  TQuorvaneForm(ProgramPlaces places, MessageSink& messages, QWidget* parent = nullptr);
  ~TQuorvaneForm() override;

  // Replace the dialogs and the progress windows, so that a test never waits for a user.
  void SetFilePicker(FilePicker picker);
  // nullptr restores the progress windows drawn over this window. Not owned.
  void SetProgressWindows(ProgressWindows* progress);
  // An empty runner restores the copy engine; a test puts one in that keeps the request.
  void SetCopyRunner(CopyRunner runner);

  // True from the start of a COPY to its end.
  bool IsCopying() const { return copying_; }

  // The commands run from this window and from the windows it opens, the last of them to undo.
  CommandHistory& History() { return commands_; }

  // From now on a polite kill or a closed session (SIGTERM, SIGHUP) closes this window as the
  // user would, saving the settings on the way; a second one ends the program at once.
  void CloseOnQuitSignals();

  // The map preview window, made at its first showing.
  MapPreview* ShowMapPreview();

 signals:
  // After every COPY, whether it changed files or was refused.
  void CopyFinished();

 protected:
  void closeEvent(QCloseEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void moveEvent(QMoveEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void BuildFrame();
  void ConnectHandlers();
  void AddMapPreviewControls();
  void AddLanguageMenu();
  // Today's size at the least where the screen has room, only ever wider; on a smaller screen
  // the window takes what there is and the fields scroll.
  void FitToScreen();

  void FormCreate();
  // Writes the six paths and the work; false (after saying so) when the settings file could not
  // be written.
  bool FormClose();
  // Writes the six paths and the work without a word: the close says it when it cannot.
  bool SaveSettings() const;
  // Every change of what the settings keep is written shortly after, so that a window the
  // system ends forgets nothing but the last moment.
  void ConnectSettingsSaves();
  // After every command and undo: the settings are written and the preview reads the files again.
  void AfterCommand();
  // Puts back the copy being set up when the program last closed, then runs the coordinate
  // checks once so that the colours are right.
  void RestoreWork(const WorkSettings& work);
  WorkSettings ReadWork() const;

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
  // Offers what the ticks and the way statics move allow: the modes, and the cell way's choices.
  void CheckBox1Click();
  bool StaticsByCell() const;

  void NajitZdrojTLClick();
  void ZdrojStaidxClick();
  void ZdrojStaticsClick();
  void NajitCilTLClick();
  void CilStaidxClick();
  void CilStaticsClick();

  void KopirovatClick();
  void ShowOutcome(const QString& text);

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
  // Keeps the language for the next start: the windows already open keep theirs.
  void JazykClick(Language language);

  // Runs a handler and shows what escapes it, the one place where errors become message boxes.
  // The window stays open whatever the error, with everything typed.
  void Guarded(const std::function<void()>& handler);
  // Shows what stopped a handler, if anything.
  void Report(const std::optional<ErrorReport>& failure);

  void PickInto(QLineEdit* field, const QString& title, const QString& ownFilter);
  // The folder of the path the field holds, else the folder a file was last picked from.
  QString StartFolder(const QLineEdit* field) const;
  // A map named by its facet brings that facet's static index and statics files into the
  // fields of its side that hold nothing usable yet, and takes along those it filled before.
  void FillSiblings(const QLineEdit* map, QLineEdit* staidx, QLineEdit* statics);
  bool IsPathField(const QObject* object) const;
  bool DropOntoPath(QLineEdit* field, QEvent* event);
  void ColourPath(QLineEdit* field);
  QLineEdit* CoordinateEdit(CoordinateField field) const;
  void CheckCoordinateField(CoordinateField changed);
  std::array<FieldNumber, 6> ReadRegion() const;  // in the order of CoordinateField
  // Reads the maps' files as well: only COPY asks for it.
  CopyInput ReadCopyInput() const;
  int CopyModeCount() const;
  int SelectedCopyMode() const;
  QString DefinitionsPath() const;
  QString DocumentFile(const QString& name) const;

  std::unique_ptr<Ui::TQuorvaneForm> ui_;
  MessageSink& messages_;
  CommandHistory commands_;
  QScrollArea* scroll_ = nullptr;
  QTimer* saveSoon_ = nullptr;
  QLabel* outcome_ = nullptr;
  // The hint of each path field, which its tooltip shows above the full path.
  QHash<const QObject*, QString> pathHints_;
  QButtonGroup* copyMode_ = nullptr;
  QButtonGroup* staticsWay_ = nullptr;
  ProgramPlaces places_;
  FilePicker picker_;
  CopyRunner runCopy_;
  ProgressWindows* progress_ = nullptr;
  bool copying_ = false;
  bool followsScreen_ = false;
  bool fittedWithFrame_ = false;
  // Set while the saved work is put back: restoring fills in nothing of its own.
  bool restoring_ = false;
  QString lastFolder_;
  // The window was closed while a COPY ran: the program ends once it returns.
  bool endAfterCopy_ = false;
  MapPreview* preview_ = nullptr;
  // The text each static index or statics field was filled with from its map; while the field
  // still holds it, the field follows the map.
  QHash<const QLineEdit*, QString> followed_;
  // The sizes the map recognition showed; nullptr for a map of unknown size.
  const MapGeometry* sourceGeometry_ = nullptr;
  const MapGeometry* destGeometry_ = nullptr;
};

}  // namespace quorvane::ui
