// Several plans at the same time: the same pictures exported with different settings by jobs
// running side by side give, file for file, the bytes each plan writes when it runs alone.
#include <QCryptographicHash>
#include <QFile>
#include <map>

#include "batch_support.h"

namespace {

using namespace batchtest;

const fs::path kNature = "/usr/share/backgrounds/mate/nature";

// File name -> SHA-256 of every file in a folder.
std::map<std::string, QByteArray> Hashes(const fs::path& dir) {
  std::map<std::string, QByteArray> out;
  for (const std::string& name : FileNames(dir)) {
    QFile f(Q(dir / name));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << name;
    out[name] = QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
  }
  return out;
}

struct PlanCase {
  const char* name;
  void (*set)(SettingsData&);
};

const PlanCase kPlans[] = {
    {"slim500-text",
     [](SettingsData& s) {
       s.bPhotoResize = 1, s.nResizeSimpleType = 1;
       s.bPhotoMark = 1, s.nMarkStyle = 0, s.strMarkText = QStringLiteral("样品 sample"), s.nMarkPosStyle = 1;
     }},
    {"slim310-corners",
     [](SettingsData& s) {
       s.bPhotoResize = 1, s.nResizeSimpleType = 3, s.nResizeWidth = 310, s.nResizeQuality = 0;
       s.bPhotoFrames = 1, s.nFrameType = 0, s.nFrameRoundRize = 2;
     }},
    {"showcase",
     [](SettingsData& s) {
       s.bPhotoGIF = 1, s.nGIFSpeed = 300, s.bPhotoResize = 1, s.nResizeSimpleType = 0;
     }},
};

class PlansTest : public BatchTest {};

TEST_F(PlansTest, PlansRunningTogetherWriteWhatEachWritesAlone) {
  std::vector<fs::path> photos;
  for (const char* name :
       {"Wood.jpg", "Dune.jpg", "FreshFlower.jpg", "GreenMeadow.jpg", "Storm.jpg", "Blinds.jpg"})
    photos.push_back(kNature / name);
  for (const fs::path& p : photos)
    ASSERT_TRUE(fs::exists(p)) << "install the Debian package mate-backgrounds";
  // Two pictures with the same name: the "[1]" naming must stay within each plan's folder.
  photos.push_back(photos[0]);

  auto planFor = [&](const PlanCase& c, const fs::path& dir) {
    fs::create_directories(dir);
    SettingsData s;
    c.set(s);
    s.strExportDir = Q(dir) + QLatin1Char('/');
    s.strGIFPath = Q(dir / "showcase.gif");
    return MakeExportPlan(s, Items(photos));
  };

  // Each plan alone.
  const fs::path root = gallivo::test::freshDir("plans");
  std::vector<std::map<std::string, QByteArray>> alone;
  for (const PlanCase& c : kPlans) {
    ExportJob job(planFor(c, root / "alone" / c.name), 2);
    job.Start();
    job.Wait();
    EXPECT_TRUE(job.Summary().failures.isEmpty()) << c.name;
    alone.push_back(Hashes(root / "alone" / c.name));
  }

  // All of them at once, two workers each, while the process-wide settings say something else.
  CSetMgr::Instance().set_bPhotoGIF(1);
  CSetMgr::Instance().set_strExportDir(QStringLiteral("/nonexistent/"));
  std::vector<std::unique_ptr<ExportJob>> jobs;
  for (const PlanCase& c : kPlans)
    jobs.push_back(std::make_unique<ExportJob>(planFor(c, root / "together" / c.name), 2));
  for (auto& job : jobs) job->Start();
  for (auto& job : jobs) job->Wait();
  for (size_t i = 0; i < std::size(kPlans); ++i) {
    SCOPED_TRACE(kPlans[i].name);
    const ExportSummary s = jobs[i]->Summary();
    EXPECT_TRUE(s.failures.isEmpty());
    EXPECT_EQ(s.written, int(photos.size()));
    const auto together = Hashes(root / "together" / kPlans[i].name);
    EXPECT_EQ(together.size(), kPlans[i].name == std::string("showcase") ? 1u : photos.size());
    EXPECT_TRUE(together == alone[i]) << "the files differ from those of the plan run alone";
  }
}

}  // namespace
