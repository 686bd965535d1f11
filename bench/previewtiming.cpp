// Times the map preview pane on a real-sized map: how long from opening the files until the
// first complete picture is on screen, then how long each view takes to be drawn in full after a
// pan or a zoom. Run it offscreen (QT_QPA_PLATFORM=offscreen); it prints figures and never judges
// them.
//
//   quorvane-preview-timing MAP [STAIDX STATICS] [--steps N] [--size WxH] [--height H]

#include <QAbstractScrollArea>
#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QScrollBar>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/recognition.hpp"
#include "render/bytesource.hpp"
#include "render/radarcommand.hpp"
#include "ui/mappreviewpane.hpp"

namespace {

using quorvane::ui::MapPane;
using quorvane::ui::PaneMap;

struct Options {
  std::string map;
  std::string staticIndex;
  std::string statics;
  // As the main window's height field reads by default; a recognised map ignores it.
  std::string height = "4096";
  int steps = 40;
  int width = 1024;
  int viewHeight = 768;
};

[[noreturn]] void Usage() {
  std::fprintf(stderr,
               "usage: quorvane-preview-timing MAP [STAIDX STATICS] [--steps N] [--size WxH] "
               "[--height H]\n");
  std::exit(2);
}

Options ParseArguments(int argc, char** argv) {
  Options options;
  std::vector<std::string> files;
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    const auto value = [&]() -> std::string {
      if (i + 1 >= argc) Usage();
      return argv[++i];
    };
    if (argument == "--steps") {
      options.steps = std::atoi(value().c_str());
      if (options.steps < 1) Usage();
    } else if (argument == "--size") {
      const std::string size = value();
      if (std::sscanf(size.c_str(), "%dx%d", &options.width, &options.viewHeight) != 2 ||
          options.width < 160 || options.viewHeight < 120) {
        Usage();
      }
    } else if (argument == "--height") {
      options.height = value();
    } else if (!argument.empty() && argument[0] == '-') {
      Usage();
    } else {
      files.push_back(argument);
    }
  }
  if (files.size() != 1 && files.size() != 3) Usage();
  options.map = files[0];
  if (files.size() == 3) {
    options.staticIndex = files[1];
    options.statics = files[2];
  }
  return options;
}

// Opens the files as the preview window does.
std::shared_ptr<const PaneMap> OpenMap(const Options& options) {
  auto map = std::make_shared<PaneMap>();
  map->map = quorvane::OpenMapBytes(options.map);
  map->shape = quorvane::ShapeOfMap(quorvane::Recognise(quorvane::MainWindowMaps, options.map),
                                    map->map->Size(), options.height);
  if (!options.statics.empty()) {
    map->staticIndex = quorvane::FileByteSource::Open(options.staticIndex, "Read static index");
    map->statics = quorvane::FileByteSource::Open(options.statics, "Read statics");
  }
  const std::string palette = quorvane::FindRadarColours(options.map);
  if (!palette.empty()) map->palette = quorvane::RadarPalette::Load(palette);
  return map;
}

// Runs the event loop until the pane's view is drawn in full and painted; milliseconds since
// `clock` started. A picture that never completes ends the run rather than hanging it.
double WaitForPicture(MapPane& pane, const QElapsedTimer& clock) {
  constexpr qint64 GiveUpMs = 60000;
  QEventLoop loop;
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
    if (pane.PictureComplete() || clock.elapsed() > GiveUpMs) loop.quit();
  });
  poll.start(0);
  loop.exec();
  if (!pane.PictureComplete()) {
    std::fprintf(stderr, "the picture was not complete after %lld ms\n",
                 static_cast<long long>(GiveUpMs));
    std::exit(1);
  }
  // The completed picture reaches the screen with the paint the pane asked for.
  pane.viewport()->repaint();
  return static_cast<double>(clock.nsecsElapsed()) / 1e6;
}

constexpr int MinColoursOfAMap = 64;

int DistinctColours(const QImage& image) {
  std::set<QRgb> colours;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      colours.insert(image.pixel(x, y));
      if (colours.size() >= MinColoursOfAMap) return MinColoursOfAMap;
    }
  }
  return static_cast<int>(colours.size());
}

struct Summary {
  double median = 0;
  double max = 0;
};

Summary Summarise(std::vector<double> times) {
  Summary summary;
  if (times.empty()) return summary;
  std::sort(times.begin(), times.end());
  const std::size_t middle = times.size() / 2;
  summary.median = times.size() % 2 == 1 ? times[middle] : (times[middle - 1] + times[middle]) / 2;
  summary.max = times.back();
  return summary;
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  const Options options = ParseArguments(argc, argv);

  MapPane pane;
  pane.resize(options.width, options.viewHeight);
  pane.show();
  QApplication::processEvents();

  QElapsedTimer clock;
  clock.start();
  try {
    pane.SetMap(OpenMap(options));
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
  const double first = WaitForPicture(pane, clock);
  // A failed read also completes a picture, as a message on a blank pane: such a run has
  // measured nothing. The map's cells show as many colours; the message as a few.
  if (DistinctColours(pane.viewport()->grab().toImage()) < MinColoursOfAMap) {
    std::fprintf(stderr, "the pane shows no map\n");
    return 1;
  }
  std::printf("view %dx%d, map %dx%d%s\n", pane.viewport()->width(), pane.viewport()->height(),
              pane.Map()->shape.Width(), pane.Map()->shape.Height(),
              options.statics.empty() ? "" : " with statics");
  std::printf("first picture (open, fit at zoom level %d, draw): %.1f ms\n", pane.ZoomLevel(),
              first);

  // Panning: one cell per screen pixel, a tenth of the view per step as a drag moves it,
  // right and down across the map's middle, then back.
  pane.SetZoomLevel(0);
  pane.horizontalScrollBar()->setValue(pane.horizontalScrollBar()->maximum() / 3);
  pane.verticalScrollBar()->setValue(pane.verticalScrollBar()->maximum() / 3);
  clock.restart();
  WaitForPicture(pane, clock);
  std::vector<double> pans;
  const int dx = pane.viewport()->width() / 10;
  const int dy = pane.viewport()->height() / 10;
  for (int step = 0; step < options.steps; ++step) {
    const int sign = step < options.steps / 2 ? 1 : -1;
    clock.restart();
    pane.horizontalScrollBar()->setValue(pane.horizontalScrollBar()->value() + sign * dx);
    pane.verticalScrollBar()->setValue(pane.verticalScrollBar()->value() + sign * dy / 2);
    pans.push_back(WaitForPicture(pane, clock));
  }

  // Zooming: one wheel notch at a time, all the way out to the coarsest overview and back in.
  std::vector<double> zooms;
  std::map<int, std::vector<double>> zoomsByLevel;
  int direction = -1;
  for (int step = 0; step < options.steps; ++step) {
    if (pane.ZoomLevel() + direction < MapPane::MinZoomLevel ||
        pane.ZoomLevel() + direction > MapPane::MaxZoomLevel) {
      direction = -direction;
    }
    clock.restart();
    pane.SetZoomLevel(pane.ZoomLevel() + direction);
    zooms.push_back(WaitForPicture(pane, clock));
    zoomsByLevel[pane.ZoomLevel()].push_back(zooms.back());
  }

  const Summary pan = Summarise(pans);
  const Summary zoom = Summarise(zooms);
  std::printf("pan:  %d steps, complete frame median %.1f ms, max %.1f ms\n", options.steps,
              pan.median, pan.max);
  std::printf("zoom: %d steps, complete frame median %.1f ms, max %.1f ms\n", options.steps,
              zoom.median, zoom.max);
  for (const auto& [level, times] : zoomsByLevel) {
    const Summary at = Summarise(times);
    std::printf("  zoom level %3d: %2zu frames, median %.1f ms, max %.1f ms\n", level, times.size(),
                at.median, at.max);
  }
  return 0;
}
