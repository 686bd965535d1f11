/*
 * Drives the main window TQuorvaneForm through its named child widgets: path fields with their
 * "..." buttons, coordinate fields, copy modes, ticks, the skip list and menu actions. Each test
 * makes a ProgramFolder for the program's files and settings, a RecordingSink that collects the
 * messages the window shows, and a form over folder.Places(). The test then types, clicks or
 * triggers and compares colours, labels, enabled states, tab order, saved settings or the messages
 * in the sink. Map recognition goes by file size, so sparse files of the known byte counts are
 * made where a map is needed. Data-driven tests pair a _data slot that adds rows with a slot that
 * QFETCHes them.
 */
#include "ui/tquorvaneform.hpp"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <csignal>
#include <filesystem>
#include <functional>

#include "core/version.hpp"
#include "support/controls.hpp"
#include "support/fixtures.hpp"
#include "support/programfolder.hpp"
#include "support/recordingsink.hpp"
#include "support/urlcatcher.hpp"

namespace quorvane::test {

using ui::ProgramPlaces;
using ui::TQuorvaneForm;

namespace {

// Byte counts the window recognises; each equals the map's cells divided by 64, times 196:
// 2304x1600 is 3,686,400 cells, 57,600 blocks, 11,289,600 bytes.
constexpr std::uint64_t IlshenarBytes = 11'289'600;
constexpr std::uint64_t MalasBytes = 16'056'320;
constexpr std::uint64_t TokunoBytes = 6'421'156;

// Makes a file of exactly size bytes at path; the window measures only the size, so no content
// needs writing.
void Sparse(const QString& path, std::uint64_t size) { MakeSparseFile(path.toStdString(), size); }

// Returns the combo box's item texts in order; the edit text, such as "none", is not an item, so a
// list without definitions gives an empty list.
QStringList Items(const QComboBox* box) {
  QStringList items;
  for (int i = 0; i < box->count(); ++i) items << box->itemText(i);
  return items;
}

// The copy modes the list offers, as the user sees them: one not offered greys where it stands.
QStringList Modes(const QWidget& form) {
  QStringList modes;
  for (const char* name : {"TypKopirovani0", "TypKopirovani1", "TypKopirovani2"}) {
    const auto* item = Child<QRadioButton>(form, name);
    // A hidden item would leave a gap: it shows in the list as one, so that no list compares equal.
    if (item->isHidden()) {
      modes << QStringLiteral("<gap>");
    } else if (item->isEnabled()) {
      // A greyed mode is left out, and the '&' marking the shortcut letter is stripped so texts
      // compare as the user reads them.
      modes << item->text().remove(QLatin1Char('&'));
    }
  }
  return modes;
}

// Returns the text of the first mode that is both enabled and checked, or an empty string; a
// checked but greyed mode counts as no choice.
QString SelectedMode(const QWidget& form) {
  for (const char* name : {"TypKopirovani0", "TypKopirovani1", "TypKopirovani2"}) {
    const auto* item = Child<QRadioButton>(form, name);
    if (item->isEnabled() && item->isChecked()) return item->text().remove(QLatin1Char('&'));
  }
  return {};
}

// One map file of each known size, and a name for an unknown one, each in its own folder.
QString MapOfSize(const ProgramFolder& folder, const QString& sizeText) {
  struct Known {
    const char* sizeText;
    const char* name;
    std::uint64_t bytes;
  };
  // Two sizes share the file name map0.mul, but each sits in a folder named after its size text,
  // so they never collide.
  static constexpr Known known[] = {{"7168x4096", "map0.mul", 89'915'392},
                                    {"6144x4096", "map0.mul", 77'070'336},
                                    {"2304x1600", "map2.mul", IlshenarBytes},
                                    {"2560x2048", "map3.mul", MalasBytes},
                                    {"1448x1448", "map4.mul", TokunoBytes}};
  for (const Known& k : known) {
    if (sizeText != QLatin1String(k.sizeText)) continue;
    const QString path = folder.File(sizeText + "/" + k.name);
    QDir().mkpath(QFileInfo(path).absolutePath());
    // The file is made once; a second call for the same size in the same folder returns the same
    // path.
    if (!QFileInfo::exists(path)) Sparse(path, k.bytes);
    return path;
  }
  return folder.File(QStringLiteral("unknown/map9.mul"));
}

// "red" or "normal" for a coordinate field.
QString ColourName(const QLineEdit* field) {
  if (TextColour(field) == Red) return QStringLiteral("red");
  if (TextColour(field) == NormalColour()) return QStringLiteral("normal");
  // Any other colour is returned as its QColor name, so a failing compare shows which colour it
  // was.
  return TextColour(field).name();
}

}  // namespace

// Each slot builds its own folder, sink and form, so no test depends on another's state.
class TQuorvaneFormTest : public QObject {
  Q_OBJECT

 private slots:
  void firstStartWithoutSettingsFile() {
    ProgramFolder folder;
    RecordingSink sink;
    TQuorvaneForm form(folder.Places(), sink);

    // The title joins the program name with the version text from core/version.hpp.
    QCOMPARE(form.windowTitle(), QStringLiteral("Quorvane ") + Q(VersionText));
    // Each path field starts with its relative default name; none of these files exists in a new
    // folder, so all six are red.
    const std::pair<const char*, const char*> paths[] = {
        {"ZdrojCesta", "map"},        {"CilCesta", "map"},        {"ZCestaStaidx", "staidx"},
        {"ZCestaStatics", "statics"}, {"CCestaStaidx", "staidx"}, {"CCestaStatics", "statics"}};
    for (const auto& [name, text] : paths) {
      const auto* field = Child<QLineEdit>(form, name);
      QCOMPARE(field->text(), QString::fromLatin1(text));
      QCOMPARE(TextColour(field), Red);
    }
    QCOMPARE(Label(form, "ZJmenoMapy"), QStringLiteral("Unknown (Custom)"));
    QCOMPARE(Label(form, "ZRozmerMapy"), QStringLiteral("???"));
    QCOMPARE(Label(form, "CJmenoMapy"), QStringLiteral("Unknown (Custom)"));
    QCOMPARE(Label(form, "CRozmerMapy"), QStringLiteral("???"));

    for (const char* name : {"ZAX", "ZAY", "ZBX", "ZBY", "CAX", "CAY", "CAZ1", "CAZ2"}) {
      const auto* field = Child<QLineEdit>(form, name);
      QCOMPARE(field->text(), QStringLiteral("0"));
      // Four characters is the most a coordinate field takes, set on the field itself.
      QCOMPARE(field->maxLength(), 4);
      QCOMPARE(TextColour(field), NormalColour());
      // The altitudes are kept: Z1 and Z2 have nothing to say.
      QCOMPARE(field->isEnabled(), QByteArray(name).startsWith("CAZ") ? false : true);
    }
    QCOMPARE(Child<QLineEdit>(form, "SCMapY")->text(), QStringLiteral("0"));
    QCOMPARE(Child<QLineEdit>(form, "DCMapY")->text(), QStringLiteral("0"));
    QCOMPARE(Modes(form), QStringList({"Don't change any altitude", "Set fixed altitude",
                                       "Add/Subtract to original altitude"}));
    // The mode that changes least is chosen, so that a first COPY is not refused for want of one.
    QCOMPARE(SelectedMode(form), QStringLiteral("Don't change any altitude"));
    QVERIFY(!Child<QCheckBox>(form, "CheckBox1")->isChecked());
    QVERIFY(!Child<QCheckBox>(form, "CheckBox2")->isChecked());
    // CheckBox3 is the only copy tick that starts ticked.
    QVERIFY(Child<QCheckBox>(form, "CheckBox3")->isChecked());
    // Statics move in whole blocks and, cell by cell, follow the land; none of it applies before
    // Copy statics is ticked.
    QVERIFY(Child<QRadioButton>(form, "ZpusobStatiky0")->isChecked());
    QVERIFY(!Child<QRadioButton>(form, "ZpusobStatiky1")->isChecked());
    QVERIFY(!Child<QCheckBox>(form, "PonechatStatiku")->isChecked());
    QVERIFY(Child<QCheckBox>(form, "StatikaSTerenem")->isChecked());
    for (const char* name :
         {"ZpusobStatiky0", "ZpusobStatiky1", "PonechatStatiku", "StatikaSTerenem"}) {
      QVERIFY2(!Child<QAbstractButton>(form, name)->isEnabled(), name);
    }
    // "none" is the edit text of the combo box, not an item.
    QCOMPARE(Child<QComboBox>(form, "PreskocitID")->currentText(), QStringLiteral("none"));
    QVERIFY(Child<QPushButton>(form, "Kopirovat")->isEnabled());
    // No changelog file lies in the folder, so both changelog actions are hidden.
    QVERIFY(!Child<QAction>(form, "ChangelogEnglish")->isVisible());
    QVERIFY(!Child<QAction>(form, "ChangelogCesky")->isVisible());
    QVERIFY(sink.Shown().isEmpty());
    // Nothing is written at start.
    QVERIFY(!QFileInfo::exists(folder.Places().settingsBesideProgram));
    QVERIFY(!QFileInfo::exists(folder.Places().settingsInUserConfig));
  }

  // Where Z1 and Z2 are typed, the window says that a random draw never reaches Z2.
  void altitudeFieldsTellTheDraw() {
    ProgramFolder folder;
    RecordingSink sink;
    TQuorvaneForm form(folder.Places(), sink);
    // The tooltip is on the fields and on their labels, so either can be pointed at.
    for (const char* name : {"CAZ1", "CAZ2", "CAZ1Text", "CAZ2Text"}) {
      QVERIFY2(Child<QWidget>(form, name)
                   ->toolTip()
                   .contains(QStringLiteral("a random altitude from Z1 up to Z2 - 1")),
               name);
    }
  }

  void skipListNames() {
    ProgramFolder folder;
    {
      RecordingSink sink;
      TQuorvaneForm form(folder.Places(), sink);
      auto* box = Child<QComboBox>(form, "PreskocitID");
      QCOMPARE(Items(box), QStringList());
      QCOMPARE(box->currentText(), QStringLiteral("none"));
    }
    // Section names of definitions.ini become the items in file order; the Map values are not
    // shown.
    folder.Write("definitions.ini", "[A]\nMap=1, 2\n[B]\nMap=$11\n");
    RecordingSink sink;
    TQuorvaneForm form(folder.Places(), sink);
    auto* box = Child<QComboBox>(form, "PreskocitID");
    // The list is editable, so a name not among the items can be typed.
    QVERIFY(box->isEditable());
    QCOMPARE(Items(box), QStringList({"A", "B"}));
    QCOMPARE(box->currentText(), QStringLiteral("none"));
  }

  // Today's size is the least the window takes; it grows only wider, and the path fields take
  // the room.
  void growsOnlyWiderWithThePathFields() {
    ProgramFolder folder;
    RecordingSink sink;
    TQuorvaneForm form(folder.Places(), sink);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    // The minimum size is the size hint, and the window opens at exactly that size.
    QCOMPARE(form.minimumSize(), form.sizeHint());
    QCOMPARE(form.size(), form.sizeHint());
    QVERIFY(form.centralWidget()->width() >= 399);
    QVERIFY(form.centralWidget()->height() >= 448);

    const char* paths[] = {"ZdrojCesta",   "CilCesta",      "ZCestaStaidx",
                           "CCestaStaidx", "ZCestaStatics", "CCestaStatics"};
    QList<int> before;
    for (const char* name : paths) before << Child<QLineEdit>(form, name)->width();
    // Both sides grow by 200, but the height returns to the hint while the width keeps all 200.
    form.resize(form.width() + 200, form.height() + 200);
    QApplication::processEvents();
    QCOMPARE(form.height(), form.sizeHint().height());
    QCOMPARE(form.width(), form.sizeHint().width() + 200);
    // Each path field must take at least 90 of the 200 added pixels, so the extra width goes to
    // the paths and not to other controls.
    for (int i = 0; i < 6; ++i) {
      const int grown = Child<QLineEdit>(form, paths[i])->width() - before[i];
      QVERIFY2(grown >= 90, paths[i]);
    }
    // Asking for less than the hint leaves the window at the hint.
    form.resize(form.sizeHint() - QSize(50, 50));
    QCOMPARE(form.size(), form.sizeHint());
  }

  // Tab reads the window column by column: the source's paths, each with its "..." button, then
  // the destination's, the source region before where it lands, then the choices, COPY last.
  void tabOrder() {
    ProgramFolder folder;
    RecordingSink sink;
    TQuorvaneForm form(folder.Places(), sink);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    // Each group is read top to bottom and left to right; each next group starts below the one
    // before or in the column to its right.
    const QList<QStringList> groups = {
        {"ZdrojCesta", "NajitZdrojTL", "ZCestaStaidx", "ZdrojStaidx", "ZCestaStatics",
         "ZdrojStatics"},
        {"CilCesta", "NajitCilTL", "CCestaStaidx", "CilStaidx", "CCestaStatics", "CilStatics"},
        {"SCMapY", "DCMapY"},
        {"ZAX", "ZAY", "ZBX", "ZBY"},
        {"CAX", "CAY", "CAZ1", "CAZ2"},
        {"TypKopirovani0", "TypKopirovani1", "TypKopirovani2", "PreskocitID", "CheckBox2",
         "CheckBox1", "ZpusobStatiky0", "ZpusobStatiky1", "PonechatStatiku", "StatikaSTerenem",
         "CheckBox3", "NahledMapyTL", "Kopirovat"}};
    QStringList expected;
    for (const QStringList& group : groups) expected << group;
    // Every control Tab stops at, the text field inside the skip list counting as the list.
    QList<QWidget*> stops;
    // Walks the focus chain from ZdrojCesta and keeps each visible widget that Tab can reach and
    // that has no focus proxy.
    QWidget* start = Child<QLineEdit>(form, "ZdrojCesta");
    QWidget* w = start;
    do {
      if (w->isVisibleTo(&form) && (w->focusPolicy() & Qt::TabFocus) &&
          w->focusProxy() == nullptr) {
        QWidget* control = w;
        // The line edit inside the editable skip list takes the focus, so it is counted as the
        // combo box itself.
        if (qobject_cast<QComboBox*>(w->parentWidget()) != nullptr) control = w->parentWidget();
        stops << control;
      }
      w = w->nextInFocusChain();
    } while (w != start && stops.size() <= 2 * expected.size());
    QStringList chain;
    for (const QWidget* stop : stops) chain << stop->objectName();
    QCOMPARE(chain, expected);

    // The rectangle of the i-th stop in the form's own coordinates, so widgets in different groups
    // compare.
    const auto place = [&](qsizetype i) {
      return QRect(stops[i]->mapTo(&form, QPoint(0, 0)), stops[i]->size());
    };
    qsizetype at = 0;
    qsizetype previousFirst = -1;
    for (const QStringList& group : groups) {
      // Each group's first control must lie lower than the previous group's first or wholly to the
      // right of it.
      if (previousFirst >= 0) {
        const QRect before = place(previousFirst);
        const QRect first = place(at);
        QVERIFY2(first.top() > before.top() || first.left() > before.right(),
                 qPrintable(chain[previousFirst] + " group before " + chain[at]));
      }
      previousFirst = at;
      for (qsizetype i = at + 1; i < at + group.size(); ++i) {
        const QRect before = place(i - 1);
        const QRect here = place(i);
        // Two controls share a row when their centres differ by less than half the smaller height;
        // heights 20 and 22 with centres 8 apart are one row, 12 apart two rows.
        const bool sameRow = std::abs(before.center().y() - here.center().y()) <
                             std::min(before.height(), here.height()) / 2;
        // In one row the next control must stand further right; otherwise it must start lower.
        const bool readOn = sameRow ? here.left() > before.left() : here.top() > before.top();
        QVERIFY2(readOn, qPrintable(chain[i - 1] + " before " + chain[i]));
      }
      at += group.size();
    }
  }

  // Every "..." button is reached by Tab and opens its dialog from the keyboard.
  void fileButtonsFromTheKeyboard() {
    ProgramFolder folder;
    RecordingSink sink;
    TQuorvaneForm form(folder.Places(), sink);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QStringList titles;
    // The picker records each dialog's title and returns an empty string, as a cancelled dialog
    // would.
    form.SetFilePicker([&](QWidget*, const TQuorvaneForm::FileDialogRequest& request) {
      titles << request.title;
      return QString();
    });
    auto* field = Child<QLineEdit>(form, "ZCestaStatics");
    field->setFocus();
    // Tab from the statics field must land on its own "..." button.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), Child<QToolButton>(form, "ZdrojStatics"));
    // Space presses the focused button, which must open its dialog through the picker.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    QCOMPARE(titles, QStringList("Choose the source statics file"));
  }

  // With the longest texts the labels and fields can get, everything still shows whole.
  void everyTextShowsWhole() {
    ProgramFolder folder;
    // A file of the largest map size named map1.mul gives the longest map name the window shows.
    const QString longest = folder.File("map1.mul");
    Sparse(longest, 89'915'392);
    RecordingSink sink;
    TQuorvaneForm form(folder.Places(), sink);
    Child<QLineEdit>(form, "ZdrojCesta")->setText(longest);
    Child<QLineEdit>(form, "CilCesta")->setText(longest);
    QCOMPARE(Label(form, "ZJmenoMapy"), QStringLiteral("Mondains Legacy (Patch 6.0.x.x)"));
    // The name label carries its own text as tooltip, so it can be read even if cut.
    QCOMPARE(Child<QLabel>(form, "ZJmenoMapy")->toolTip(), Label(form, "ZJmenoMapy"));
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));

    QStringList cut;
    // Records each visible widget smaller than its content needs or whose bottom-right corner lies
    // outside the form, with its size, the size needed and that corner.
    const auto check = [&](const QWidget* w, QSize needed) {
      if (!w->isVisibleTo(&form)) return;
      const QPoint right = w->mapTo(&form, QPoint(w->width(), w->height()));
      if (w->width() < needed.width() || w->height() < needed.height() ||
          right.x() > form.width() || right.y() > form.height()) {
        cut << w->objectName() + QStringLiteral(" %1x%2 needs %3x%4 at %5,%6")
                                     .arg(w->width())
                                     .arg(w->height())
                                     .arg(needed.width())
                                     .arg(needed.height())
                                     .arg(right.x())
                                     .arg(right.y());
      }
    };
    for (const QLabel* label : form.findChildren<QLabel*>()) {
      // A label with a buddy shows a mnemonic, so its '&' takes no width and is measured as the
      // user sees it.
      const int flags = label->buddy() != nullptr ? Qt::TextShowMnemonic : 0;
      check(label, label->fontMetrics().size(flags, label->text()));
    }
    for (const QAbstractButton* button : form.findChildren<QAbstractButton*>()) {
      check(button, button->sizeHint());
    }
    for (const QGroupBox* box : form.findChildren<QGroupBox*>()) {
      // Only the title's width is checked for a group box; its height is left to the layout.
      check(box, {box->fontMetrics().horizontalAdvance(box->title()), 0});
    }
    // Four characters, the most a number field holds, with the frame around them.
    for (const QLineEdit* field : form.findChildren<QLineEdit*>()) {
      if (field->maxLength() != 4) continue;
      // The four-character number fields need "-888" plus 8 pixels of frame.
      check(field, {field->fontMetrics().horizontalAdvance(QStringLiteral("-888")) + 8, 0});
    }
    const auto* box = Child<QComboBox>(form, "PreskocitID");
    check(box, {box->minimumSizeHint().width(), 0});
    // Joining the list gives one failure message naming every widget that was cut.
    QCOMPARE(cut.join(' '), QString());
  }

  void defaultNamesInTheCurrentFolder() {
    ProgramFolder folder;
    // One file named "map" turns both map fields green, since source and destination both default
    // to that name.
    folder.Write("map", "any bytes");
    QDir().mkdir(folder.File("staidx"));  // a folder is no file
    RecordingSink sink;
    TQuorvaneForm form(folder.Places(), sink);
    QCOMPARE(TextColour(Child<QLineEdit>(form, "ZdrojCesta")), Green);
    QCOMPARE(TextColour(Child<QLineEdit>(form, "CilCesta")), Green);
    QCOMPARE(TextColour(Child<QLineEdit>(form, "ZCestaStaidx")), Red);
    // A file named "map" is no known map.
    QCOMPARE(Label(form, "ZJmenoMapy"), QStringLiteral("Unknown (Custom)"));
  }

  // Paths saved in Cesty are loaded into their fields, coloured and recognised at construction.
  void savedPathsAreLoadedColouredAndRecognised() {
    ProgramFolder folder;
    Sparse(folder.File("map2.mul"), IlshenarBytes);
    // An empty statics file is still green: statics paths are coloured by existence alone.
    folder.Write("statics2.mul", "");
    folder.Write("quorvane.ini", "[Cesty]\nZdrojMapa=" + folder.File("map2.mul").toUtf8() +
                                     "\nCilMapa=nowhere/map3.mul\nZdrojStatics=" +
                                     folder.File("statics2.mul").toUtf8() + "\n");
    RecordingSink sink;
    TQuorvaneForm form(folder.Places(), sink);
    QCOMPARE(Child<QLineEdit>(form, "ZdrojCesta")->text(), folder.File("map2.mul"));
    QCOMPARE(TextColour(Child<QLineEdit>(form, "ZdrojCesta")), Green);
    QCOMPARE(Label(form, "ZJmenoMapy"), QStringLiteral("Ilshenar"));
    QCOMPARE(Label(form, "ZRozmerMapy"), QStringLiteral("2304x1600"));
    QCOMPARE(TextColour(Child<QLineEdit>(form, "CilCesta")), Red);
    QCOMPARE(Label(form, "CJmenoMapy"), QStringLiteral("Unknown (Custom)"));
    QCOMPARE(TextColour(Child<QLineEdit>(form, "ZCestaStatics")), Green);
    // A key absent from the file keeps the field's default name.
    QCOMPARE(Child<QLineEdit>(form, "CCestaStatics")->text(), QStringLiteral("statics"));
  }

  void settingsFromTheUserConfigFolder() {
    ProgramFolder folder;
    // Only the user's config file exists, so its value is loaded.
    folder.Write("config/Quorvane/quorvane.ini", "[Cesty]\nCilStaidx=from the user folder\n");
    RecordingSink sink;
    TQuorvaneForm form(folder.Places(), sink);
    QCOMPARE(Child<QLineEdit>(form, "CCestaStaidx")->text(),
             QStringLiteral("from the user folder"));
  }

  void recognitionFollowsEitherPathChange() {
    ProgramFolder folder;
    Sparse(folder.File("map2.mul"), IlshenarBytes);
    Sparse(folder.File("map3.mul"), MalasBytes);
    RecordingSink sink;
    TQuorvaneForm form(folder.Places(), sink);
    auto* source = Child<QLineEdit>(form, "ZdrojCesta");
    auto* destination = Child<QLineEdit>(form, "CilCesta");

    source->setText(folder.File("map2.mul"));
    QCOMPARE(TextColour(source), Green);
    QCOMPARE(Label(form, "ZJmenoMapy"), QStringLiteral("Ilshenar"));
    QCOMPARE(Label(form, "ZRozmerMapy"), QStringLiteral("2304x1600"));

    // The source file changes behind the window's back: only a destination change shows it.
    Sparse(folder.File("map2.mul"), IlshenarBytes + 1);
    QCOMPARE(Label(form, "ZJmenoMapy"), QStringLiteral("Ilshenar"));
    destination->setText(folder.File("map3.mul"));
    QCOMPARE(Label(form, "CJmenoMapy"), QStringLiteral("Malas"));
    QCOMPARE(Label(form, "CRozmerMapy"), QStringLiteral("2560x2048"));
    // Changing the destination re-recognises both maps, so the grown source now shows as unknown.
    QCOMPARE(Label(form, "ZJmenoMapy"), QStringLiteral("Unknown (Custom)"));
    QCOMPARE(Label(form, "ZRozmerMapy"), QStringLiteral("???"));

    // Typing character by character: each change colours and recognises.
    destination->clear();
    QCOMPARE(TextColour(destination), Red);
    QCOMPARE(Label(form, "CRozmerMapy"), QStringLiteral("???"));
    // keyClicks types the path one character at a time, passing through many missing paths before
    // the last character makes it green.
    QTest::keyClicks(destination, folder.File("map3.mul"));
    QCOMPARE(TextColour(destination), Green);
    QCOMPARE(Label(form, "CJmenoMapy"), QStringLiteral("Malas"));

    // A folder named like a map is red and never recognised.
    QDir().mkdir(folder.File("map4.mul"));
    destination->setText(folder.File("map4.mul"));
    QCOMPARE(TextColour(destination), Red);
    QCOMPARE(Label(form, "CJmenoMapy"), QStringLiteral("Unknown (Custom)"));
  }

  // Hint above, the whole path below, whatever part of it the field shows.
  void pathTooltipsShowHintAndFullPath() {
    ProgramFolder folder;
    RecordingSink sink;
    TQuorvaneForm form(folder.Places(), sink);
    const std::pair<const char*, const char*> fields[] = {
        {"ZdrojCesta", "Path to file MAPx.MUL"},
        {"CilCesta", "Path to file MAPx.MUL"},
        {"ZCestaStaidx", "Path to file STAIDXx.MUL"},
        {"CCestaStaidx", "Path to file STAIDXx.MUL"},
        {"ZCestaStatics", "Path to file STATICSx.MUL"},
        {"CCestaStatics", "Path to file STATICSx.MUL"}};
    const QString deep = folder.File("a rather long folder name/and another/map2.mul");
    for (const auto& [name, hint] : fields) {
      auto* field = Child<QLineEdit>(form, name);
      const QString initial = field->text();
      // The default name is relative: the tooltip tells where it is looked for.
      QCOMPARE(field->toolTip(), QString::fromLatin1(hint) + "\n" + folder.File(initial));
      field->setText(deep);
      QCOMPARE(field->toolTip(), QString::fromLatin1(hint) + "\n" + deep);
      field->clear();
      // With the field empty only the hint remains.
      QCOMPARE(field->toolTip(), QString::fromLatin1(hint));
    }
  }

  // The staidx and statics fields are only coloured; changing them does not rerun map recognition.
  void staticsPathsAreOnlyColoured() {
    ProgramFolder folder;
    Sparse(folder.File("map4.mul"), TokunoBytes);
    folder.Write("staidx4.mul", "");
    RecordingSink sink;
    TQuorvaneForm form(folder.Places(), sink);
    Child<QLineEdit>(form, "ZdrojCesta")->setText(folder.File("map4.mul"));
    QCOMPARE(Label(form, "ZJmenoMapy"), QStringLiteral("Tokuno"));
    // The map file is removed before the other fields change, and the label still says Tokuno.
    QFile::remove(folder.File("map4.mul"));
    for (const char* name : {"ZCestaStaidx", "ZCestaStatics", "CCestaStaidx", "CCestaStatics"}) {
      auto* field = Child<QLineEdit>(form, name);
      field->setText(folder.File("staidx4.mul"));
      QCOMPARE(TextColour(field), Green);
      field->setText(folder.File("missing.mul"));
      QCOMPARE(TextColour(field), Red);
    }
    QCOMPARE(Label(form, "ZJmenoMapy"), QStringLiteral("Tokuno"));
  }

  void filePickers() {
    ProgramFolder folder;
    Sparse(folder.File("map4.mul"), TokunoBytes);
    folder.Write("staidx4.mul", "");
    RecordingSink sink;
    TQuorvaneForm form(folder.Places(), sink);
    QString answer;
    QStringList asked;
    // The picker notes a wrong parent, then the dialog's title, its filters and the preselected
    // filter; it returns whatever answer holds at the time.
    form.SetFilePicker([&](QWidget* parent, const TQuorvaneForm::FileDialogRequest& request) {
      if (parent != &form) asked << QStringLiteral("wrong owner");
      asked << request.title + QStringLiteral(" | ") + request.filters.join(";;") + " | " +
                   request.selectedFilter;
      return answer;
    });

    struct Case {
      const char* button;
      const char* field;
      const char* title;
      const char* filter;
    };
    const Case cases[] = {
        {"NajitZdrojTL", "ZdrojCesta", "Choose the source map", "Map MUL (*.mul)"},
        {"ZdrojStaidx", "ZCestaStaidx", "Choose the source staidx file", "Staidx MUL (*.mul)"},
        {"ZdrojStatics", "ZCestaStatics", "Choose the source statics file", "Statics MUL (*.mul)"},
        {"NajitCilTL", "CilCesta", "Choose the destination map", "Map MUL (*.mul)"},
        {"CilStaidx", "CCestaStaidx", "Choose the destination staidx file", "Staidx MUL (*.mul)"},
        {"CilStatics", "CCestaStatics", "Choose the destination statics file",
         "Statics MUL (*.mul)"},
    };
    for (const Case& c : cases) {
      auto* button = Child<QToolButton>(form, c.button);
      auto* field = Child<QLineEdit>(form, c.field);
      QCOMPARE(button->text(), QStringLiteral("..."));
      QVERIFY(button->focusPolicy() & Qt::TabFocus);
      const QString before = field->text();

      asked.clear();
      answer.clear();  // cancelled
      QTest::mouseClick(button, Qt::LeftButton);
      // Each dialog offers the combined map filter first, then its own kind, then all files.
      const QString filters =
          QStringLiteral("Map files (*.mul *.uop);;") + c.filter + ";;All files (*)";
      // Map buttons preselect the combined filter; staidx and statics buttons preselect their own.
      const QString selected = QByteArray(c.filter).startsWith("Map")
                                   ? QStringLiteral("Map files (*.mul *.uop)")
                                   : QString::fromUtf8(c.filter);
      QCOMPARE(asked, QStringList(QString::fromUtf8(c.title) + " | " + filters + " | " + selected));
      // A cancelled dialog leaves the field as it was.
      QCOMPARE(field->text(), before);

      const bool map = QByteArray(c.filter).startsWith("Map");
      // A chosen file replaces the text and is coloured like typed text; map buttons get the
      // Tokuno-sized file, the others the empty staidx file.
      answer = folder.File(map ? "map4.mul" : "staidx4.mul");
      QTest::mouseClick(button, Qt::LeftButton);
      QCOMPARE(field->text(), answer);
      QCOMPARE(TextColour(field), Green);
    }
    // Both map labels show Tokuno because the picked paths were recognised as if typed.
    QCOMPARE(Label(form, "ZJmenoMapy"), QStringLiteral("Tokuno"));
    QCOMPARE(Label(form, "CJmenoMapy"), QStringLiteral("Tokuno"));
  }

  // Each step sets one field's text as typing or pasting would; the colours are then compared.
  void coordinateChecks_data() {
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("destination");
    QTest::addColumn<QStringList>("steps");
    // Each entry of steps and expected reads "FIELD=text"; the expected entries name a colour,
    // "normal" or "red".
    QTest::addColumn<QStringList>("expected");
    const auto row = [](const char* name, const char* source, const char* destination,
                        const QStringList& steps, const QStringList& expected) {
      QTest::newRow(name) << QString::fromLatin1(source) << QString::fromLatin1(destination)
                          << steps << expected;
    };
    // 7168 columns are numbered 0 to 7167, so 7167 is normal and 7168 red; heights work the same
    // way.
    row("X1 last column", "7168x4096", "???", {"ZAX=7167"}, {"ZAX=normal", "CAX=normal"});
    row("X1 past the width", "7168x4096", "???", {"ZAX=7168"}, {"ZAX=red", "CAX=normal"});
    row("Y1 last row", "7168x4096", "???", {"ZAY=4095"}, {"ZAY=normal"});
    row("Y1 past the height", "7168x4096", "???", {"ZAY=4096"}, {"ZAY=red"});
    row("X2 past a square map", "1448x1448", "???", {"ZBX=1448"}, {"ZBX=red"});
    // Going from 1448 back to 1447 must clear the red again.
    row("X2 on its edge", "1448x1448", "???", {"ZBX=1448", "ZBX=1447"}, {"ZBX=normal"});
    row("Y2 past a square map", "1448x1448", "???", {"ZBY=1448"}, {"ZBY=red"});
    row("Y2 on its edge", "1448x1448", "???", {"ZBY=1447"}, {"ZBY=normal"});
    row("other width", "6144x4096", "???", {"ZAX=6144", "ZBX=6143"}, {"ZAX=red", "ZBX=normal"});
    // With an unknown source X1 is not tested itself, but X1 of 2304 in a 2304-wide destination
    // turns the destination X red.
    row("X1 against the destination width", "???", "2304x1600", {"ZAX=2304"},
        {"ZAX=normal", "CAX=red"});
    row("X1 back inside the destination", "???", "2304x1600", {"ZAX=2304", "ZAX=2303"},
        {"CAX=normal"});
    // The destination X is red after 2304, but changing X1 to 5 repaints it normal, whatever it
    // holds.
    row("X1 colours X whatever it holds", "???", "2304x1600", {"CAX=2304", "ZAX=5"},
        {"CAX=normal"});
    // X1 100 to X2 2500 spans 2400 columns, more than the 2304 the destination has, so the
    // destination X turns red though X2 fits the source.
    row("extent past the destination", "7168x4096", "2304x1600", {"ZAX=100", "ZBX=2500"},
        {"ZBX=normal", "CAX=red"});
    // X1 100 to X2 300 spans 200 columns; from 2103 they end at 2303, the destination's last, so
    // normal; from 2104 they would end at 2304, which is red.
    row("destination X on the edge", "7168x4096", "2304x1600", {"ZAX=100", "ZBX=300", "CAX=2103"},
        {"CAX=normal"});
    row("destination X past the edge", "7168x4096", "2304x1600", {"ZAX=100", "ZBX=300", "CAX=2104"},
        {"CAX=red"});
    // Y1 0 to Y2 2 spans 2 rows; from 2046 they end at 2048, one past the last row of 2048.
    row("destination Y past the edge", "7168x4096", "2560x2048", {"ZBY=2", "CAY=2046"},
        {"CAY=red"});
    // Y2 2048 is past the 1448 rows of the source and, from Y 0, past the 2048 of the destination;
    // in a 4096-row source the same Y2 is normal.
    row("Y extent equal to the height", "1448x1448", "2560x2048", {"ZAY=0", "ZBY=2048"},
        {"ZBY=red", "CAY=red"});
    row("Y extent in a tall source", "7168x4096", "2560x2048", {"ZAY=0", "ZBY=2048"},
        {"ZBY=normal", "CAY=red"});
    // X2 below X1 gives a negative span, and the destination X passes.
    row("negative extent passes", "1448x1448", "2304x1600", {"ZAX=500", "CAX=2303", "ZBX=10"},
        {"ZBX=normal", "CAX=normal"});
    row("destination tests have no lower bound", "???", "2304x1600",
        {"ZAX=500", "ZBX=10", "CAX=2303"}, {"CAX=normal"});
    // X1 2400 turns the destination X red; typing 5 there reruns its own test, which passes, and
    // the later check's colour stays.
    row("last check of X wins", "7168x4096", "2304x1600", {"ZAX=2400", "CAX=5"},
        {"ZAX=normal", "CAX=normal"});
    // With neither map known, no value turns red.
    row("unknown maps colour nothing", "???", "???", {"ZAX=9999", "ZBY=9999", "CAX=9999"},
        {"ZAX=normal", "ZBY=normal", "CAX=normal"});
    // Emptying a red field makes it "0" again and normal.
    row("emptied field is 0 again", "1448x1448", "???", {"ZAX=9999", "ZAX="}, {"ZAX=normal"});
  }

  void coordinateChecks() {
    QFETCH(QString, source);
    QFETCH(QString, destination);
    QFETCH(QStringList, steps);
    QFETCH(QStringList, expected);
    ProgramFolder folder;
    RecordingSink sink;
    TQuorvaneForm form(folder.Places(), sink);
    Child<QLineEdit>(form, "ZdrojCesta")->setText(MapOfSize(folder, source));
    Child<QLineEdit>(form, "CilCesta")->setText(MapOfSize(folder, destination));
    // The labels are checked before any step so a misrecognised map fails here and not as a wrong
    // colour later.
    QCOMPARE(Label(form, "ZRozmerMapy"), source);
    QCOMPARE(Label(form, "CRozmerMapy"), destination);

    for (const QString& step : steps) {
      const QStringList parts = step.split('=');
      // setText acts as a paste: the key filter is skipped, but the check runs on the change.
      Child<QLineEdit>(form, parts[0].toLatin1().constData())->setText(parts[1]);
    }
    for (const QString& want : expected) {
      const QStringList parts = want.split('=');
      const auto* field = Child<QLineEdit>(form, parts[0].toLatin1().constData());
      QVERIFY2(ColourName(field) == parts[1], qPrintable(want + " but " + ColourName(field)));
    }
    // After every row X1 holds text, so an emptied X1 has been refilled.
    QCOMPARE(Child<QLineEdit>(form, "ZAX")->text().isEmpty(), false);
    // Plain numbers raise no message, whatever the colours.
    QVERIFY(sink.Shown().isEmpty());
  }

  void coordinateColoursOutliveAMapChange() {
    ProgramFolder folder;
    RecordingSink sink;
    TQuorvaneForm form(folder.Places(), sink);
    auto* x1 = Child<QLineEdit>(form, "ZAX");
    auto* destX = Child<QLineEdit>(form, "CAX");
    Child<QLineEdit>(form, "ZdrojCesta")->setText(MapOfSize(folder, "1448x1448"));
    Child<QLineEdit>(form, "CilCesta")->setText(MapOfSize(folder, "1448x1448"));
    // 2000 lies past the 1448 columns of both maps: X1 is red, and so is the destination X.
    x1->setText(QStringLiteral("2000"));
    QCOMPARE(ColourName(x1), QStringLiteral("red"));
    QCOMPARE(ColourName(destX), QStringLiteral("red"));

    // A larger destination map does not recolour anything by itself.
    Child<QLineEdit>(form, "CilCesta")->setText(MapOfSize(folder, "7168x4096"));
    // A larger destination alone does not rerun the coordinate tests.
    QCOMPARE(ColourName(destX), QStringLiteral("red"));

    // With an unknown source, editing X1 keeps its colour; the destination test still runs.
    Child<QLineEdit>(form, "ZdrojCesta")->setText(MapOfSize(folder, "???"));
    // With no known source X1 is not tested, so it stays red, while the destination test runs on
    // the new X1 and turns the destination X normal.
    x1->setText(QStringLiteral("5"));
    QCOMPARE(ColourName(x1), QStringLiteral("red"));
    QCOMPARE(ColourName(destX), QStringLiteral("normal"));
  }

  void coordinateTextThatIsNoNumber() {
    ProgramFolder folder;
    RecordingSink sink;
    TQuorvaneForm form(folder.Places(), sink);
    Child<QLineEdit>(form, "ZdrojCesta")->setText(MapOfSize(folder, "1448x1448"));
    auto* x2 = Child<QLineEdit>(form, "ZBX");
    // A number past the 1448 columns turns X2 red before the bad text arrives.
    x2->setText(QStringLiteral("9999"));
    QCOMPARE(ColourName(x2), QStringLiteral("red"));
    // Pasted text passes the key filter; the check stops at the conversion.
    x2->setText(QStringLiteral("12a"));
    // The sink records messages with an "error: " prefix; the text names what failed to convert.
    QCOMPARE(sink.Shown(), QStringList("error: '12a' is not a valid integer value."));
    // The failed conversion leaves the colour as it was.
    QCOMPARE(ColourName(x2), QStringLiteral("red"));
    // X2's check converts X1 as well.
    Child<QLineEdit>(form, "ZAX")->setText(QStringLiteral("$"));
    sink.Clear();
    // X2 is valid now, but its check converts X1's "$" and reports that.
    x2->setText(QStringLiteral("10"));
    QCOMPARE(sink.Shown(), QStringList("error: '$' is not a valid integer value."));
  }

  void keyFilters_data() {
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("expected");
    // The six position fields take digits only: letters, minus, blanks, plus and "$" are dropped.
    for (const char* field : {"ZAX", "ZAY", "ZBX", "ZBY", "CAX", "CAY"}) {
      QTest::addRow("%s digits", field) << field << "12"
                                        << "12";
      QTest::addRow("%s letters", field) << field << "a1b"
                                         << "1";
      QTest::addRow("%s minus", field) << field << "-5"
                                       << "5";
      QTest::addRow("%s blank and plus", field) << field << " +$7"
                                                << "7";
    }
    // Z1 and Z2 also take a minus, anywhere in the text; letters are still dropped, and the fourth
    // character is the last taken, so "-1234" becomes "-123".
    for (const char* field : {"CAZ1", "CAZ2"}) {
      QTest::addRow("%s minus", field) << field << "-12"
                                       << "-12";
      QTest::addRow("%s minus inside", field) << field << "1-2"
                                              << "1-2";
      QTest::addRow("%s letters", field) << field << "x-a5"
                                         << "-5";
      QTest::addRow("%s four at most", field) << field << "-1234"
                                              << "-123";
    }
  }

  void keyFilters() {
    QFETCH(QString, field);
    QFETCH(QString, typed);
    QFETCH(QString, expected);
    ProgramFolder folder;
    RecordingSink sink;
    TQuorvaneForm form(folder.Places(), sink);
    // A mode that takes the altitudes, so that Z1 and Z2 take keys.
    Child<QRadioButton>(form, "TypKopirovani1")->click();
    auto* edit = Child<QLineEdit>(form, field.toLatin1().constData());
    // The "0" the field holds is selected, so the first character that passes replaces it.
    edit->selectAll();
    QTest::keyClicks(edit, typed);
    QCOMPARE(edit->text(), expected);
  }

  void backspaceAndPastePassTheFilter() {
    ProgramFolder folder;
    RecordingSink sink;
    TQuorvaneForm form(folder.Places(), sink);
    Child<QRadioButton>(form, "TypKopirovani1")->click();
    auto* z1 = Child<QLineEdit>(form, "CAZ1");
    z1->setText(QStringLiteral("-12"));
    z1->end(false);
    // Backspace removes a character without passing the filter.
    QTest::keyClick(z1, Qt::Key_Backspace);
    QCOMPARE(z1->text(), QStringLiteral("-1"));
    // Pasted text is not filtered (only typed characters are).
    z1->clear();
    // insert stands for a paste, so letters reach an altitude field.
    z1->insert(QStringLiteral("ab"));
    QCOMPARE(z1->text(), QStringLiteral("ab"));
  }

  void copyModeChoice() {
    ProgramFolder folder;
    RecordingSink sink;
    TQuorvaneForm form(folder.Places(), sink);
    auto* z1 = Child<QLineEdit>(form, "CAZ1");
    auto* z2 = Child<QLineEdit>(form, "CAZ2");
    // Z1 and Z2 take text while disabled, since setText does not go through the keyboard.
    z1->setText(QStringLiteral("-5"));
    z2->setText(QStringLiteral("7"));

    QTest::mouseClick(Child<QRadioButton>(form, "TypKopirovani0"), Qt::LeftButton);
    QCOMPARE(SelectedMode(form), QStringLiteral("Don't change any altitude"));
    QVERIFY(!z1->isEnabled());
    QVERIFY(!z2->isEnabled());
    // Greying the altitude fields keeps what they hold.
    QCOMPARE(z1->text(), QStringLiteral("-5"));
    QCOMPARE(z2->text(), QStringLiteral("7"));

    QTest::mouseClick(Child<QRadioButton>(form, "TypKopirovani1"), Qt::LeftButton);
    QVERIFY(z1->isEnabled());
    QVERIFY(z2->isEnabled());
    // Mode 2 is clicked after passing through mode 0, so the fields it enables were greyed just
    // before.
    QTest::mouseClick(Child<QRadioButton>(form, "TypKopirovani0"), Qt::LeftButton);
    QTest::mouseClick(Child<QRadioButton>(form, "TypKopirovani2"), Qt::LeftButton);
    QVERIFY(z1->isEnabled());
    QVERIFY(z2->isEnabled());
  }

  void modeListUpkeep() {
    ProgramFolder folder;
    RecordingSink sink;
    TQuorvaneForm form(folder.Places(), sink);
    auto* statics = Child<QCheckBox>(form, "CheckBox1");
    auto* map = Child<QCheckBox>(form, "CheckBox2");
    const QStringList three = {"Don't change any altitude", "Set fixed altitude",
                               "Add/Subtract to original altitude"};
    const QStringList two = {"Don't change any altitude", "Set fixed altitude"};

    // The map copy alone keeps all three modes; adding the statics copy greys the third, and
    // taking either copy away offers it again.
    QTest::mouseClick(map, Qt::LeftButton);
    QCOMPARE(Modes(form), three);
    QTest::mouseClick(statics, Qt::LeftButton);
    QCOMPARE(Modes(form), two);
    QTest::mouseClick(statics, Qt::LeftButton);
    QCOMPARE(Modes(form), three);
    QTest::mouseClick(statics, Qt::LeftButton);
    QCOMPARE(Modes(form), two);
    QTest::mouseClick(map, Qt::LeftButton);
    QCOMPARE(Modes(form), three);
    // Offered again, the mode changes nothing of the choice.
    QCOMPARE(SelectedMode(form), QStringLiteral("Don't change any altitude"));

    // The selected third mode moves to "Set fixed altitude", altitude fields stay enabled.
    QTest::mouseClick(Child<QRadioButton>(form, "TypKopirovani2"), Qt::LeftButton);
    QTest::mouseClick(map, Qt::LeftButton);
    QCOMPARE(Modes(form), two);
    // Both copies in blocks grey adding, so the selection moves to the fixed altitude, which keeps
    // the altitude fields enabled.
    QCOMPARE(SelectedMode(form), QStringLiteral("Set fixed altitude"));
    QVERIFY(Child<QLineEdit>(form, "CAZ1")->isEnabled());
    QVERIFY(Child<QLineEdit>(form, "CAZ2")->isEnabled());
    QTest::mouseClick(map, Qt::LeftButton);
    QCOMPARE(Modes(form), three);
    // Offering adding again leaves the moved selection where it is.
    QCOMPARE(SelectedMode(form), QStringLiteral("Set fixed altitude"));
  }

  // The way statics move is chosen only for a statics copy, and the cell way's two ticks only for
  // it; adding to the altitudes stays on offer with both copies where statics follow each cell.
  void staticsChoices_data() {
    QTest::addColumn<bool>("copyMap");
    QTest::addColumn<bool>("copyStatics");
    QTest::addColumn<bool>("byCell");
    QTest::addColumn<bool>("wayEnabled");
    QTest::addColumn<bool>("ticksEnabled");
    // modes is the number of altitude modes offered; only both copies in blocks give two.
    QTest::addColumn<int>("modes");
    QTest::newRow("map alone, cell way chosen before")
        << true << false << true << false << false << 3;
    QTest::newRow("statics in blocks") << false << true << false << true << false << 3;
    QTest::newRow("statics cell by cell") << false << true << true << true << true << 3;
    QTest::newRow("both in blocks") << true << true << false << true << false << 2;
    QTest::newRow("both cell by cell") << true << true << true << true << true << 3;
  }
  void staticsChoices() {
    QFETCH(bool, copyMap);
    QFETCH(bool, copyStatics);
    QFETCH(bool, byCell);
    QFETCH(bool, wayEnabled);
    QFETCH(bool, ticksEnabled);
    QFETCH(int, modes);
    ProgramFolder folder;
    RecordingSink sink;
    TQuorvaneForm form(folder.Places(), sink);
    form.show();
    // The way is picked while it can be, then the ticks are set as the row has them.
    QTest::mouseClick(Child<QCheckBox>(form, "CheckBox1"), Qt::LeftButton);
    QTest::mouseClick(Child<QRadioButton>(form, byCell ? "ZpusobStatiky1" : "ZpusobStatiky0"),
                      Qt::LeftButton);
    // For a row without the statics copy the tick is taken off again, leaving the chosen way
    // checked but greyed.
    if (!copyStatics) QTest::mouseClick(Child<QCheckBox>(form, "CheckBox1"), Qt::LeftButton);
    if (copyMap) QTest::mouseClick(Child<QCheckBox>(form, "CheckBox2"), Qt::LeftButton);
    QCOMPARE(Child<QRadioButton>(form, "ZpusobStatiky1")->isChecked(), byCell);
    for (const char* name : {"ZpusobStatiky0", "ZpusobStatiky1"}) {
      QVERIFY2(Child<QRadioButton>(form, name)->isEnabled() == wayEnabled, name);
    }
    for (const char* name : {"PonechatStatiku", "StatikaSTerenem"}) {
      QVERIFY2(Child<QCheckBox>(form, name)->isEnabled() == ticksEnabled, name);
    }
    QCOMPARE(Modes(form).size(), modes);
    QVERIFY(sink.Shown().isEmpty());
  }

  // Adding, chosen with both copies cell by cell, gives way to the fixed altitude when the
  // statics go back to whole blocks, as when the second copy is ticked.
  void addingGivesWayToTheBlockWay() {
    ProgramFolder folder;
    RecordingSink sink;
    TQuorvaneForm form(folder.Places(), sink);
    form.show();
    // Map then statics, both in blocks, leaves two modes.
    QTest::mouseClick(Child<QCheckBox>(form, "CheckBox2"), Qt::LeftButton);
    QTest::mouseClick(Child<QCheckBox>(form, "CheckBox1"), Qt::LeftButton);
    QCOMPARE(Modes(form).size(), 2);
    // Greyed in its place: the items below it do not move up into a gap.
    auto* adding = Child<QRadioButton>(form, "TypKopirovani2");
    // The position of the greyed item is taken while it is visible and greyed.
    const QRect greyedAt = adding->geometry();
    QVERIFY(adding->isVisible());
    // Choosing the cell way with both copies offers adding again, in the same place.
    QTest::mouseClick(Child<QRadioButton>(form, "ZpusobStatiky1"), Qt::LeftButton);
    QCOMPARE(Modes(form).size(), 3);
    QCOMPARE(adding->geometry(), greyedAt);
    // Shown again a moment ago, it has its place only once the layout has run.
    Child<QRadioButton>(form, "TypKopirovani2")->click();
    QCOMPARE(SelectedMode(form), QStringLiteral("Add/Subtract to original altitude"));
    // Back to whole blocks, adding is greyed and the selection moves to the fixed altitude, whose
    // altitude fields stay enabled.
    QTest::mouseClick(Child<QRadioButton>(form, "ZpusobStatiky0"), Qt::LeftButton);
    QCOMPARE(Modes(form).size(), 2);
    QCOMPARE(SelectedMode(form), QStringLiteral("Set fixed altitude"));
    QVERIFY(Child<QLineEdit>(form, "CAZ1")->isEnabled());
  }

  void changeLogItems() {
    ProgramFolder folder;
    // Only the English changelog exists, so only its action shows; the form in its own scope is
    // gone before the Czech file is written.
    folder.Write("changelog_english.txt", "English");
    {
      RecordingSink sink;
      TQuorvaneForm form(folder.Places(), sink);
      QVERIFY(Child<QAction>(form, "ChangelogEnglish")->isVisible());
      QVERIFY(!Child<QAction>(form, "ChangelogCesky")->isVisible());
    }
    folder.Write("changelog.txt", "Česky");
    RecordingSink sink;
    TQuorvaneForm form(folder.Places(), sink);
    auto* english = Child<QAction>(form, "ChangelogEnglish");
    auto* czech = Child<QAction>(form, "ChangelogCesky");
    QVERIFY(english->isVisible());
    QVERIFY(czech->isVisible());
    QCOMPARE(english->text(), QStringLiteral("Changelog (&english)"));
    QCOMPARE(czech->text(), QStringLiteral("Changelog (česk&y)"));

    // catcher.opened collects the URLs the window asks to open, in the order the actions are
    // triggered.
    UrlCatcher catcher;
    english->trigger();
    czech->trigger();
    // Each action opens its own file from the program folder as a local file URL.
    QCOMPARE(catcher.opened, QList<QUrl>({QUrl::fromLocalFile(folder.File("changelog_english.txt")),
                                          QUrl::fromLocalFile(folder.File("changelog.txt"))}));
  }

  // Installed, the change logs stand in the shared data folder and the skip lists may be the
  // user's own.
  void documentsAndDefinitionsOfAnInstalledProgram() {
    ProgramFolder folder;
    // The Czech changelog lies in the share folder and no definitions.ini lies beside the program,
    // so the user's definitions give the skip list.
    folder.Write("share/changelog.txt", "Česky");
    folder.Write("config/Quorvane/definitions.ini", "[Rocks]\nMap=1\n");
    ProgramPlaces places = folder.Places();
    // The document folder is set by hand, and the changelogs are looked for there only.
    places.documentFolder = folder.File("share");
    RecordingSink sink;
    TQuorvaneForm form(places, sink);
    QVERIFY(Child<QAction>(form, "ChangelogCesky")->isVisible());
    // The English file does not exist in the share folder, so its action is hidden.
    QVERIFY(!Child<QAction>(form, "ChangelogEnglish")->isVisible());
    QCOMPARE(Items(Child<QComboBox>(form, "PreskocitID")), QStringList({"Rocks"}));
    UrlCatcher catcher;
    Child<QAction>(form, "ChangelogCesky")->trigger();
    QCOMPARE(catcher.opened,
             QList<QUrl>({QUrl::fromLocalFile(folder.File("share/changelog.txt"))}));
  }

  // Each menu window is made for one modal showing, owned by the main window, and gone after.
  void menuWindows_data() {
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("window");
    // Each row gives the action's object name, its menu text with '&' shortcut, and the class of
    // window it must open.
    QTest::newRow("empty map") << "PrazdnaMapa"
                               << "&Create empty map/statics"
                               << "quorvane::ui::TNovaMapaForm";
    QTest::newRow("enlargement") << "RozsiritMapu"
                                 << "&Enlarge map to Mondain's Legacy"
                                 << "quorvane::ui::TMapExtendForm";
    QTest::newRow("about") << "Oprogramu"
                           << "&About Quorvane"
                           << "quorvane::ui::TInfoForm";
    QTest::newRow("help") << "Napoveda"
                          << "&Help"
                          << "quorvane::ui::TPomocForm";
  }

  void menuWindows() {
    QFETCH(QString, action);
    QFETCH(QString, caption);
    QFETCH(QString, window);
    ProgramFolder folder;
    RecordingSink sink;
    TQuorvaneForm form(folder.Places(), sink);
    form.show();
    auto* item = Child<QAction>(form, action.toLatin1().constData());
    QCOMPARE(item->text(), caption);

    QString shownClass;
    QWidget* owner = nullptr;
    bool modal = false;
    QPointer<QWidget> shown;
    // A 10 ms timer polls for a modal window; trigger does not return while that window is open,
    // so the timer fires during it.
    QTimer closer;
    closer.setInterval(10);
    connect(&closer, &QTimer::timeout, [&] {
      // Until the window appears there is nothing to record.
      QWidget* modalWidget = QApplication::activeModalWidget();
      if (modalWidget == nullptr) return;
      shownClass = QString::fromLatin1(modalWidget->metaObject()->className());
      owner = modalWidget->parentWidget();
      modal = modalWidget->isModal();
      shown = modalWidget;
      // The timer stops before closing so the next tick cannot see a second modal window.
      closer.stop();
      modalWidget->close();
    });
    closer.start();
    item->trigger();
    QCOMPARE(shownClass, window);
    // The owner must be the main window itself, not some other parent.
    QCOMPARE(owner, &form);
    QVERIFY(modal);
    // The QPointer is null once the window has closed, so the window is deleted after its one
    // showing.
    QVERIFY(shown.isNull());
    QVERIFY(sink.Shown().isEmpty());
  }

  void closingWritesThePathsForTheNextStart() {
    ProgramFolder folder;
    // A foreign section written by hand must survive the save at close.
    folder.Write("quorvane.ini", "[Mine]\nkeep=1\n");
    // A file of the largest size named map0.mul is recognised as plain Mondains Legacy.
    Sparse(folder.File("map0.mul"), 89'915'392);
    {
      RecordingSink sink;
      TQuorvaneForm form(folder.Places(), sink);
      form.show();
      Child<QLineEdit>(form, "ZdrojCesta")->setText(folder.File("map0.mul"));
      Child<QLineEdit>(form, "CilCesta")->clear();  // empty and red, written as it is
      // A path to a file that does not exist is saved as typed.
      Child<QLineEdit>(form, "CCestaStatics")->setText(QStringLiteral("not there"));
      // Konec1 closes the window, and closing writes the settings.
      Child<QAction>(form, "Konec1")->trigger();
      QVERIFY(!form.isVisible());
      QVERIFY(sink.Shown().isEmpty());
    }
    QVERIFY(folder.Read("quorvane.ini").contains("keep"));
    RecordingSink sink;
    TQuorvaneForm again(folder.Places(), sink);
    QCOMPARE(Child<QLineEdit>(again, "ZdrojCesta")->text(), folder.File("map0.mul"));
    // Recognition runs at construction on the loaded path.
    QCOMPARE(Label(again, "ZJmenoMapy"), QStringLiteral("Mondains Legacy"));
    QCOMPARE(Child<QLineEdit>(again, "CilCesta")->text(), QString());
    // The empty destination path comes back empty and red, not replaced by the default name.
    QCOMPARE(TextColour(Child<QLineEdit>(again, "CilCesta")), Red);
    QCOMPARE(Child<QLineEdit>(again, "CCestaStatics")->text(), QStringLiteral("not there"));
  }

  // What the settings keep is written soon after it changes, and at once after every command,
  // so that a window the system ends (a logout) forgets nothing typed long before.
  void changesAreWrittenWithoutAClose() {
    ProgramFolder folder;
    RecordingSink sink;
    TQuorvaneForm form(folder.Places(), sink);
    const ui::SettingsFile file(folder.Places().settingsBesideProgram,
                                folder.Places().settingsInUserConfig);
    struct Case {
      const char* what;
      std::function<void()> change;
      std::function<bool()> written;
    };
    // Each case changes one kind of setting and gives a check reading the file as it stands.
    const Case cases[] = {
        {"a path", [&] { Child<QLineEdit>(form, "CCestaStatics")->setText("st.mul"); },
         [&] { return file.Load().cilStatics == QLatin1String("st.mul"); }},
        {"a coordinate", [&] { Child<QLineEdit>(form, "ZBX")->setText("17"); },
         [&] { return file.LoadWork().zbx == QLatin1String("17"); }},
        {"a tick", [&] { Child<QCheckBox>(form, "CheckBox3")->click(); },
         [&] { return !file.LoadWork().wholeFile; }},
        {"the copy mode", [&] { Child<QRadioButton>(form, "TypKopirovani1")->click(); },
         [&] { return file.LoadWork().copyMode == 1; }},
        {"the skip list", [&] { Child<QComboBox>(form, "PreskocitID")->setEditText("Trees"); },
         [&] { return file.LoadWork().skipList == QLatin1String("Trees"); }},
    };
    for (const Case& c : cases) {
      // The value is absent before the change, so it is the change that writes it.
      QVERIFY2(!c.written(), c.what);
      c.change();
      // QTRY retries for up to 3000 ms, since the write happens after a delay and not inside
      // setText.
      QTRY_VERIFY2_WITH_TIMEOUT(c.written(), c.what, 3000);
    }
    // A command writes them before anything else can happen.
    Child<QLineEdit>(form, "CAZ2")->setText("9");
    // Just after the edit the file still holds the old "0".
    QCOMPARE(file.LoadWork().caz2, QStringLiteral("0"));
    // Running even an empty command through History writes the pending change before the command's
    // own work.
    form.History().Run([](Backups*) {});
    QCOMPARE(file.LoadWork().caz2, QStringLiteral("9"));
    QVERIFY(sink.Shown().isEmpty());
  }

  // A polite kill closes the window as the user would: what was typed a moment before is kept.
  void quitSignalClosesAndSaves() {
#ifdef Q_OS_WIN
    QSKIP("A window program gets no SIGTERM on Windows.");
#else
    ProgramFolder folder;
    RecordingSink sink;
    TQuorvaneForm form(folder.Places(), sink);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    // Called before raising the signal, so SIGTERM closes the window instead of taking its default
    // action, which would end the test process.
    form.CloseOnQuitSignals();
    Child<QLineEdit>(form, "ZdrojCesta")->setText(QStringLiteral("typed.mul"));
    std::raise(SIGTERM);
    // The close happens later through the event loop, so the check is retried until the window is
    // hidden.
    QTRY_VERIFY(!form.isVisible());
    const ui::SettingsFile file(folder.Places().settingsBesideProgram,
                                folder.Places().settingsInUserConfig);
    // The path typed just before the signal is saved by that close.
    QCOMPARE(file.Load().zdrojMapa, QStringLiteral("typed.mul"));
    QVERIFY(sink.Shown().isEmpty());
#endif
  }

  // Everything the user set up comes back at the next start, with the colours its checks give.
  void rememberedWorkComesBack_data() {
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("copyMap");
    QTest::addColumn<bool>("copyStatics");
    QTest::addColumn<QString>("restoredMode");
    // Statics cell by cell, keeping the destination's, not following the land.
    QTest::addColumn<bool>("cellWay");
    QTest::newRow("keep altitude, map")
        << 0 << true << false << "Don't change any altitude" << false;
    QTest::newRow("add, statics") << 2 << false << true << "Add/Subtract to original altitude"
                                  << false;
    QTest::newRow("fixed, both") << 1 << true << true << "Set fixed altitude" << false;
    // A file that names no mode gives the one a first start has.
    QTest::newRow("nothing chosen") << -1 << false << false << "Don't change any altitude" << false;
    QTest::newRow("add, both cell by cell")
        << 2 << true << true << "Add/Subtract to original altitude" << true;
  }

  void rememberedWorkComesBack() {
    QFETCH(int, mode);
    QFETCH(bool, copyMap);
    QFETCH(bool, copyStatics);
    QFETCH(QString, restoredMode);
    QFETCH(bool, cellWay);
    ProgramFolder folder;
    folder.Write("definitions.ini", "[Trees]\nMap=1\n[Rocks]\nMap=2\n");
    const QString source = MapOfSize(folder, "1448x1448");
    // Tokuno as source and Ilshenar as destination give the coordinate colours checked at the end.
    const QString destination = MapOfSize(folder, "2304x1600");
    const std::pair<const char*, const char*> texts[] = {
        {"ZAX", "100"}, {"ZAY", "0"},    {"ZBX", "1500"}, {"ZBY", "10"},    {"CAX", "2000"},
        {"CAY", "5"},   {"CAZ1", "-12"}, {"CAZ2", "40"},  {"SCMapY", "64"}, {"DCMapY", "128"}};
    {
      RecordingSink sink;
      TQuorvaneForm form(folder.Places(), sink);
      form.show();
      Child<QLineEdit>(form, "ZdrojCesta")->setText(source);
      Child<QLineEdit>(form, "CilCesta")->setText(destination);
      // Altitudes are set while the fields may be greyed; setText puts them in regardless of the
      // mode.
      for (const auto& [name, text] : texts) Child<QLineEdit>(form, name)->setText(text);
      // The ticks are clicked in the order map, statics, then the cell way with its two ticks,
      // since the way is enabled only with the statics copy.
      if (copyMap) Child<QCheckBox>(form, "CheckBox2")->click();
      if (copyStatics) Child<QCheckBox>(form, "CheckBox1")->click();
      if (cellWay) {
        Child<QRadioButton>(form, "ZpusobStatiky1")->click();
        Child<QCheckBox>(form, "PonechatStatiku")->click();
        Child<QCheckBox>(form, "StatikaSTerenem")->click();
      }
      // CheckBox3 starts ticked, so one click leaves it unticked for the next start.
      Child<QCheckBox>(form, "CheckBox3")->click();
      if (mode >= 0) {
        Child<QRadioButton>(form, QByteArray("TypKopirovani" + QByteArray::number(mode)))->click();
      }
      // Index 1 is Rocks, the second section of the definitions file.
      Child<QComboBox>(form, "PreskocitID")->setCurrentIndex(1);
      // close returns true only once the settings were written.
      QVERIFY(form.close());
      QVERIFY(sink.Shown().isEmpty());
    }

    RecordingSink sink;
    TQuorvaneForm again(folder.Places(), sink);
    for (const auto& [name, text] : texts) {
      QCOMPARE(Child<QLineEdit>(again, name)->text(), QString::fromLatin1(text));
    }
    QCOMPARE(Child<QCheckBox>(again, "CheckBox2")->isChecked(), copyMap);
    QCOMPARE(Child<QCheckBox>(again, "CheckBox1")->isChecked(), copyStatics);
    QVERIFY(!Child<QCheckBox>(again, "CheckBox3")->isChecked());
    QCOMPARE(SelectedMode(again), restoredMode);
    // Only both copies in blocks leave adding greyed; the cell way offers all three again.
    QCOMPARE(Modes(again).size(), copyMap && copyStatics && !cellWay ? 2 : 3);
    QCOMPARE(Child<QRadioButton>(again, "ZpusobStatiky1")->isChecked(), cellWay);
    QCOMPARE(Child<QRadioButton>(again, "ZpusobStatiky0")->isChecked(), !cellWay);
    QCOMPARE(Child<QCheckBox>(again, "PonechatStatiku")->isChecked(), cellWay);
    QCOMPARE(Child<QCheckBox>(again, "StatikaSTerenem")->isChecked(), !cellWay);
    // The cell way's ticks are enabled only when that way is chosen, and the way buttons only with
    // the statics copy.
    QCOMPARE(Child<QCheckBox>(again, "PonechatStatiku")->isEnabled(), cellWay);
    QCOMPARE(Child<QRadioButton>(again, "ZpusobStatiky1")->isEnabled(), copyStatics);
    // Z1 and Z2 take input in modes 1 and 2 only; with mode -1 the first-start mode 0 greys them.
    QCOMPARE(Child<QLineEdit>(again, "CAZ1")->isEnabled(), mode > 0);
    QCOMPARE(Child<QLineEdit>(again, "CAZ2")->isEnabled(), mode > 0);
    auto* skip = Child<QComboBox>(again, "PreskocitID");
    QCOMPARE(skip->currentText(), QStringLiteral("Rocks"));
    QCOMPARE(skip->currentIndex(), 1);
    // X2 lies past the 1448 columns of the source; the destination X, 1400 columns after 2000,
    // past the 2304 of the destination. The other fields are within both maps.
    const std::pair<const char*, const char*> colours[] = {{"ZAX", "normal"}, {"ZAY", "normal"},
                                                           {"ZBX", "red"},    {"ZBY", "normal"},
                                                           {"CAX", "red"},    {"CAY", "normal"}};
    for (const auto& [name, colour] : colours) {
      QCOMPARE(ColourName(Child<QLineEdit>(again, name)), QString::fromLatin1(colour));
    }
    QVERIFY(sink.Shown().isEmpty());
  }

  // A saved list name that the definitions no longer hold is shown as the text it was.
  void rememberedSkipListThatIsGone() {
    ProgramFolder folder;
    folder.Write("definitions.ini", "[Trees]\nMap=1\n");
    // The saved name Rocks is not a section of the definitions file.
    folder.Write("quorvane.ini", "[Kopirovani]\nPreskocitID=Rocks\n");
    RecordingSink sink;
    TQuorvaneForm form(folder.Places(), sink);
    auto* skip = Child<QComboBox>(form, "PreskocitID");
    QCOMPARE(skip->currentText(), QStringLiteral("Rocks"));
    // The saved name is shown as edit text without being added to the items.
    QCOMPARE(Items(skip), QStringList({"Trees"}));
  }

  void closingWhenNoSettingsFileCanBeWritten() {
    ProgramFolder folder;
    // Both the program folder and the home folder are plain files, so neither settings file can be
    // written.
    folder.Write("install", "a file where the program's folder should be");
    folder.Write("home", "and another where the user's folder should be");
    ProgramPlaces places = folder.Places();
    places.settingsBesideProgram = folder.File("install/quorvane.ini");
    places.settingsInUserConfig = folder.File("home/Quorvane/quorvane.ini");
    RecordingSink sink;
    TQuorvaneForm form(places, sink);
    form.show();
    // close is refused when the settings cannot be written, and the window stays open.
    QVERIFY(!form.close());
    QVERIFY(form.isVisible());
    // The message names the beside-the-program file, the first place tried.
    QCOMPARE(sink.Shown(),
             QStringList("error: Unable to write to " + places.settingsBesideProgram + "."));
  }
};

}  // namespace quorvane::test

// Runs every slot of TQuorvaneFormTest with the given arguments; QTest::qExec returns zero only
// when all passed.
int RunMainWindowTests(int argc, char** argv) {
  quorvane::test::TQuorvaneFormTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "tquorvaneform_test.moc"
