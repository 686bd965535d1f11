/*
 * Translates the English texts the engines write into the window's language. EngineText tries
 * three things in turn: it rewrites the misspelt count of skipped tiles, then looks for an exact
 * match among the fixed texts, then looks for a message that starts with one of the fixed
 * sentences followed by a blank or a line break. In that last case only the sentence is translated
 * and the rest is kept as it came. Any other text passes through unchanged. The fixed texts are
 * marked with QT_TRANSLATE_NOOP under one context so that the translation tools collect them, and
 * Translated looks them up under that same context at run time.
 */
#include "ui/enginetexts.hpp"

#include <QCoreApplication>
#include <algorithm>
#include <iterator>
#include <string_view>

namespace quorvane::ui {
namespace {

// This must match the context of every QT_TRANSLATE_NOOP below; a text marked under another
// context would never be found and would stay in English.
constexpr const char* Context = "quorvane::ui::EngineTexts";

// The engines' fixed texts that the windows show, as the engines write them.
constexpr const char* FixedTexts[] = {
    // Refusals of a command's input.
    QT_TRANSLATE_NOOP("quorvane::ui::EngineTexts", "Some coordinates are wrong!"),
    QT_TRANSLATE_NOOP("quorvane::ui::EngineTexts", "You must select Copy mode!"),
    QT_TRANSLATE_NOOP("quorvane::ui::EngineTexts", "Z altitude must be between -128 and 127!"),
    QT_TRANSLATE_NOOP("quorvane::ui::EngineTexts",
                      "Add/Subtract to original altitude cannot be used when map and statics are "
                      "copied together!"),
    QT_TRANSLATE_NOOP("quorvane::ui::EngineTexts", "Cannot copy from unknown source map!"),
    QT_TRANSLATE_NOOP("quorvane::ui::EngineTexts", "Cannot copy from unknown destination map!"),
    QT_TRANSLATE_NOOP("quorvane::ui::EngineTexts", "X1 and Y1 cannot be bigger than X2 and Y2!"),
    QT_TRANSLATE_NOOP("quorvane::ui::EngineTexts", "Coordinates X1,Y1,X2,Y2 cannot be 0!"),
    QT_TRANSLATE_NOOP("quorvane::ui::EngineTexts",
                      "Statics are copied in whole 8x8 blocks: X1, Y1, X and Y must be multiples "
                      "of 8."),
    QT_TRANSLATE_NOOP("quorvane::ui::EngineTexts", "Region does not fit into the source map file."),
    QT_TRANSLATE_NOOP("quorvane::ui::EngineTexts",
                      "Region does not fit into the destination map file."),
    QT_TRANSLATE_NOOP("quorvane::ui::EngineTexts",
                      "Statics need both the static index and the statics file!"),
    QT_TRANSLATE_NOOP("quorvane::ui::EngineTexts", "Source map have Mondain's Legacy size!"),
    QT_TRANSLATE_NOOP("quorvane::ui::EngineTexts", "The map number must be between 0 and 9!"),
    QT_TRANSLATE_NOOP("quorvane::ui::EngineTexts", "Tile ID must be between 0 and 16382!"),
    QT_TRANSLATE_NOOP("quorvane::ui::EngineTexts",
                      "An empty map cannot be written as a UOP container."),
    QT_TRANSLATE_NOOP("quorvane::ui::EngineTexts",
                      "Give the altitude picture, the tiles picture or both."),
    QT_TRANSLATE_NOOP("quorvane::ui::EngineTexts", "The place needs both X and Y."),
    QT_TRANSLATE_NOOP("quorvane::ui::EngineTexts", "The height of the map must be at least 8."),
    QT_TRANSLATE_NOOP("quorvane::ui::EngineTexts", "There is no command to undo."),
    // The stages of a progress window.
    QT_TRANSLATE_NOOP("quorvane::ui::EngineTexts", "Done"),
    QT_TRANSLATE_NOOP("quorvane::ui::EngineTexts", "Checking the land tile ids"),
    QT_TRANSLATE_NOOP("quorvane::ui::EngineTexts", "Checking the map file"),
    QT_TRANSLATE_NOOP("quorvane::ui::EngineTexts", "Checking the static index and the statics"),
    QT_TRANSLATE_NOOP("quorvane::ui::EngineTexts", "Checking the static index"),
    QT_TRANSLATE_NOOP("quorvane::ui::EngineTexts", "Copying map ..."),
    QT_TRANSLATE_NOOP("quorvane::ui::EngineTexts", "Loading destination map into memory ..."),
    QT_TRANSLATE_NOOP("quorvane::ui::EngineTexts", "Loading destination statics into memory ..."),
    QT_TRANSLATE_NOOP("quorvane::ui::EngineTexts", "Loading map ..."),
    QT_TRANSLATE_NOOP("quorvane::ui::EngineTexts", "Loading source map into memory ..."),
    QT_TRANSLATE_NOOP("quorvane::ui::EngineTexts", "Loading source statics into memory ..."),
    QT_TRANSLATE_NOOP("quorvane::ui::EngineTexts", "Map in progress ..."),
    QT_TRANSLATE_NOOP("quorvane::ui::EngineTexts", "Moving the statics with the land ..."),
    QT_TRANSLATE_NOOP("quorvane::ui::EngineTexts", "Putting the new files in place"),
    QT_TRANSLATE_NOOP("quorvane::ui::EngineTexts", "Reading the pictures ..."),
    QT_TRANSLATE_NOOP("quorvane::ui::EngineTexts", "Reading the source map's altitudes ..."),
    QT_TRANSLATE_NOOP("quorvane::ui::EngineTexts", "Reading the static index and the statics"),
    QT_TRANSLATE_NOOP("quorvane::ui::EngineTexts", "Reading the static index file"),
    QT_TRANSLATE_NOOP("quorvane::ui::EngineTexts", "Reading the statics file"),
    QT_TRANSLATE_NOOP("quorvane::ui::EngineTexts", "Saving destination map ..."),
    QT_TRANSLATE_NOOP("quorvane::ui::EngineTexts", "Saving destination statics ..."),
    QT_TRANSLATE_NOOP("quorvane::ui::EngineTexts", "Saving map file"),
    QT_TRANSLATE_NOOP("quorvane::ui::EngineTexts", "Saving staidx file"),
    QT_TRANSLATE_NOOP("quorvane::ui::EngineTexts", "Writing map file ..."),
    QT_TRANSLATE_NOOP("quorvane::ui::EngineTexts", "Writing statics data ..."),
    QT_TRANSLATE_NOOP("quorvane::ui::EngineTexts", "Writing statics files ..."),
    QT_TRANSLATE_NOOP("quorvane::ui::EngineTexts", "Writing the compacted statics"),
    QT_TRANSLATE_NOOP("quorvane::ui::EngineTexts", "Writing the pictures ..."),
};

// QCoreApplication::translate hands back the text itself when the translation in use has no entry
// for it, so an untranslated fixed text still shows in English.
QString Translated(const char* text) { return QCoreApplication::translate(Context, text); }

}  // namespace

QString EngineText(const std::string& text) {
  // The map copy's count of skipped tiles is misspelt "Skiped", which the command line prints as
  // it is; the window spells it right.
  constexpr std::string_view SkippedTiles = "Skiped Tiles: ";
  // For example "Skiped Tiles: 42" keeps "42" exactly as the engine wrote it and puts it in place
  // of %1 in the translated, correctly spelt line.
  if (text.starts_with(SkippedTiles)) {
    return QCoreApplication::translate("quorvane::ui::EngineTexts", "Skipped Tiles: %1")
        .arg(QString::fromStdString(text.substr(SkippedTiles.size())));
  }
  // The comparison goes by content, because std::string == const char* compares the characters,
  // not the pointers.
  const auto same = [&](const char* fixed) { return text == fixed; };
  // The exact match comes first, so that a whole fixed text such as "Done" or "Copying map ..." is
  // translated whole and is never taken as the start of a longer message.
  if (const auto* found = std::find_if(std::begin(FixedTexts), std::end(FixedTexts), same);
      found != std::end(FixedTexts)) {
    return Translated(*found);
  }
  // "Some coordinates are wrong! X1 is -3." and the like: a whole sentence of a refusal, then
  // what it is about.
  for (const char* fixed : FixedTexts) {
    const std::string_view sentence(fixed);
    // Only texts ending in '!' or '.' count as sentences that can lead a message; a stage such as
    // "Checking the map file" is never taken as a prefix.
    if (!sentence.ends_with('!') && !sentence.ends_with('.')) continue;
    // The separator must be followed by at least one more character, so a sentence with only a
    // trailing blank is not split. Checking the separator also keeps a fixed sentence from
    // matching a longer text that merely begins with the same letters. The first fixed text in
    // array order that matches wins.
    if (text.size() > sentence.size() + 1 && text.starts_with(sentence) &&
        (text[sentence.size()] == ' ' || text[sentence.size()] == '\r' ||
         text[sentence.size()] == '\n')) {
      // The rest keeps its leading separator, so the translated sentence and the detail stay
      // apart, e.g. the translated "Some coordinates are wrong!" followed by " X1 is -3.".
      return Translated(fixed) + QString::fromStdString(text.substr(sentence.size()));
    }
  }
  // A text with file names, counts or the system's reason is shown as the engine wrote it, read as
  // UTF-8.
  return QString::fromStdString(text);
}

}  // namespace quorvane::ui
