// The list as what an export plan takes: copies of its pictures in list order, as they are
// when the run starts; and the run's source handing each of them out once to its workers.
#include <atomic>
#include <set>
#include <thread>

#include "ExportPlan.h"
#include "PictureSource.h"
#include "picturelist_support.h"

using namespace picturelist_test;

TEST(PictureListSupply, PlanTakesTheListAsItIsAtTheStart) {
  PictureListWidget list;
  for (int i = 0; i < 5; ++i) list.AddFile(QStringLiteral("/pictures/P%1.JPG").arg(i));
  list.RemoveAt(0);
  list.RemoveAt(1);  // P2
  const ExportPlan plan = MakeExportPlan(SettingsData{}, list.Pictures());
  ASSERT_EQ(plan.pictures.size(), 3u);
  // Lower-cased for naming, as found on disk for opening.
  const std::pair<const char*, const char*> expected[] = {{"/pictures/p1.jpg", "/pictures/P1.JPG"},
                                                          {"/pictures/p3.jpg", "/pictures/P3.JPG"},
                                                          {"/pictures/p4.jpg", "/pictures/P4.JPG"}};
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(plan.pictures[i].path, QString::fromUtf8(expected[i].first));
    EXPECT_EQ(plan.pictures[i].filePath, QString::fromUtf8(expected[i].second));
    EXPECT_EQ(plan.pictures[i].index, int(i));
  }
  // Later changes of the list do not reach a plan already made.
  list.RemoveAll();
  EXPECT_EQ(plan.pictures.size(), 3u);
  EXPECT_TRUE(list.Pictures().empty());
}

TEST(PictureListSupply, TwoWorkersTakeEveryPictureOnce) {
  PictureListWidget list;
  for (int i = 0; i < 6500; ++i) list.AddFile(QStringLiteral("/start/p%1.jpg").arg(i));
  const ExportPlan plan = MakeExportPlan(SettingsData{}, list.Pictures());
  PictureSource source(plan.pictures);
  EXPECT_EQ(source.Count(), 6500);
  std::vector<int> taken[2];
  auto work = [&](int w) {
    PictureItem item;
    while (source.Next(item)) taken[w].push_back(item.index);
  };
  std::thread first(work, 0), second(work, 1);
  first.join();
  second.join();
  std::set<int> all(taken[0].begin(), taken[0].end());
  all.insert(taken[1].begin(), taken[1].end());
  EXPECT_EQ(all.size(), 6500u);
  EXPECT_EQ(taken[0].size() + taken[1].size(), 6500u) << "a picture was handed out twice";
  // Each worker takes them in list order.
  for (const auto& list : taken) EXPECT_TRUE(std::is_sorted(list.begin(), list.end()));
  EXPECT_EQ(source.Remaining(), 0);
  PictureItem item;
  EXPECT_FALSE(source.Next(item));
}
