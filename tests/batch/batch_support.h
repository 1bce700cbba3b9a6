// Shared fixtures of the batch tests: the engine from the build folder, fresh settings,
// small pictures written and read through the engine, and a job run to its end.
#pragma once

#include <gtest/gtest.h>

#include <QImage>
#include <QString>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "EngineApi.h"
#include "EngineObjects.h"
#include "ExportJob.h"
#include "ExportPlan.h"
#include "GifCollector.h"
#include "Picture.h"
#include "SetMgr.h"
#include "StepChain.h"
#include "TestEnv.h"

namespace batchtest {

namespace fs = std::filesystem;

inline QString Q(const fs::path& p) { return QString::fromStdString(p.string()); }

// One shell word holding `text` as it is: each ' becomes '\'' inside single quotes, so a quoted
// script can itself be quoted again.
inline std::string ShellQuote(const std::string& text) {
  std::string quoted = "'";
  for (char ch : text) quoted += ch == '\'' ? std::string("'\\''") : std::string(1, ch);
  return quoted + "'";
}

// Binds the engine of the build folder once per process.
inline void BindTestEngine() {
  if (EngineReady()) return;
  QString problem;
  ASSERT_TRUE(BindEngineFrom(QStringLiteral(GALLIVO_BUILD_DIR "/libzelvo.so"), &problem))
      << problem.toStdString();
}

// Engine bound, settings at their defaults.
class BatchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    BindTestEngine();
    CSetMgr::Instance().ResetToDefaults();
  }
};

// The current settings, as a plan copies them.
inline const SettingsData& Settings() { return CSetMgr::Instance().Data(); }

// The plan of the current settings over these pictures, as the generate command makes it.
inline ExportPlan PlanOf(std::vector<PictureItem> items = {}) {
  return MakeExportPlan(CSetMgr::Instance().Data(), std::move(items));
}

// An export chain of the current settings; a showcase one with this canvas and collector.
inline StepChain ExportChainOf(QSize canvas = {}, GifCollector* collector = nullptr) {
  static GifCollector unused;
  const ShowcaseRun run{canvas, collector ? *collector : unused};
  return BuildExportChain(PlanOf(), &run);
}

// A picture with a diagonal gradient and a marker: distinct content per seed.
inline QImage Pattern(int w, int h, int seed = 0) {
  QImage img(w, h, QImage::Format_RGB32);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      img.setPixel(x, y, qRgb((x * 255 / std::max(1, w - 1) + seed * 40) % 256,
                              (y * 255 / std::max(1, h - 1)) % 256, (seed * 97) % 256));
  return img;
}

inline Picture EngineImage(const QImage& picture) {
  Picture image = Picture::FromQImage(picture);
  EXPECT_TRUE(image) << "engine picture not made";
  return image;
}

// Writes a picture file through the engine in the given format (ZV_TYPE_*).
inline void WritePicture(const fs::path& path, const QImage& picture, uint32_t type = ZV_TYPE_JPG,
                         int quality = 92) {
  Picture image = EngineImage(picture);
  ASSERT_TRUE(image);
  image.SetJpegQuality(quality);
  ASSERT_TRUE(image.Save(Q(path), type)) << path << ": " << image.LastError().toStdString();
}

// Reads a picture back through the engine; null when unreadable.
inline QImage ReadPicture(const fs::path& path) {
  Picture image = Picture::Create();
  if (!image.Load(Q(path))) return {};
  return image.ToQImage();
}

inline std::vector<PictureItem> Items(const std::vector<fs::path>& files) {
  std::vector<PictureItem> items;
  for (const fs::path& f : files) {
    items.push_back(PictureItemFor(Q(f)));
    items.back().index = int(items.size()) - 1;
  }
  return items;
}

// Runs a job over the items to its end and gives its summary.
inline ExportSummary RunJob(const std::vector<PictureItem>& items, int workers = 2,
                            bool exactDecode = false) {
  ExportPlan plan = PlanOf(items);
  plan.exactDecode = exactDecode;
  ExportJob job(std::move(plan), workers);
  job.Start();
  job.Wait();
  EXPECT_TRUE(job.IsFinished());
  return job.Summary();
}

// Sorted names of the files in a folder.
inline std::vector<std::string> FileNames(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// Mean absolute difference per channel between two pictures of the same size (-1 otherwise).
inline double MeanDifference(const QImage& a, const QImage& b) {
  if (a.size() != b.size() || a.isNull()) return -1;
  const QImage x = a.convertToFormat(QImage::Format_RGB32), y = b.convertToFormat(QImage::Format_RGB32);
  double sum = 0;
  for (int row = 0; row < x.height(); ++row)
    for (int col = 0; col < x.width(); ++col) {
      const QRgb p = x.pixel(col, row), q = y.pixel(col, row);
      sum += std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) + std::abs(qBlue(p) - qBlue(q));
    }
  return sum / (3.0 * x.width() * x.height());
}

}  // namespace batchtest
