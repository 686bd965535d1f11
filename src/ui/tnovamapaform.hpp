#pragma once

// The controls keep their Czech names (Nova mapa = new map):
//   MapaVyber   the list of map sizes          Vyska      altitude (Z)
//   Podklad     ground tile ID                 Vytvorit   create
//   CheckBox1   map                            CheckBox2  statics
//   CheckBox3   create in memory (unticked: write directly into the files)
//   CheckBoxUop the map as map<n>LegacyMUL.uop
//   Dokonceno   done: the percent text         Volby      options

#include <QStringList>
#include <chrono>
#include <memory>
#include <string>

#include "ui/toolwindow.hpp"

class QCheckBox;
class QKeyEvent;

namespace Ui {
class TNovaMapaForm;
}

namespace quorvane {
struct EmptyMapItem;
struct EmptyMapRequest;
}  // namespace quorvane

namespace quorvane::ui {

// The empty map window: writes a map of one of the six sizes filled with one tile and altitude,
// and/or empty statics files, into a chosen folder. It shows its own progress.
class TNovaMapaForm : public ToolWindow {
  Q_OBJECT

 public:
  TNovaMapaForm(QWidget* owner, MessageSink& messages, CommandHistory& commands);
  ~TNovaMapaForm() override;

  // The folder chosen last in any empty map window of this run; empty until one is chosen.
  static QString RememberedFolder();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private slots:
  void VytvoritClick();

 private:
  // Key filters of the two number fields: true when the key may reach the field.
  static bool VyskaKeyPress(const QKeyEvent& key);
  static bool PodkladKeyPress(const QKeyEvent& key);

  // True when none of the files the ticked boxes make is in the folder yet, or the user agrees
  // to replace those that are.
  bool ReplacingAgreed(const QString& folder, const EmptyMapItem& item);

  // What the fields say now; each writer takes it when it starts.
  EmptyMapRequest Request(const QString& folder) const;

  // The information line after the work: "Done." and what was made, in one line.
  static QString DoneText(const QStringList& created, std::chrono::nanoseconds worked);

  std::unique_ptr<Ui::TNovaMapaForm> ui_;
  QCheckBox* uop_ = nullptr;  // "Create as UOP"
};

}  // namespace quorvane::ui
