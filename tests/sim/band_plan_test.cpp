// The band plan text: fields, errors with line numbers, and the built-in plan.
#include "sim/band_plan.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "sim/receiver.h"

namespace {

TEST(BandPlan, ParsesFieldsCommentsAndPatterns) {
  // Guards against misread frequencies (decimal scaling), patterns or comment handling.
  auto r = sim::parse_band_plan(
      "# header\r\n"
      "\n"
      "145.5 N 12000 N   # trailing comment\r\n"
      "\t0.1000\tA\t9000\tA\t20\t15.5\n"
      "2032 C 10 P");
  ASSERT_TRUE(r.errors.empty()) << r.errors[0].text();
  ASSERT_EQ(r.plan.emitters.size(), 3u);
  const auto& e = r.plan.emitters;
  EXPECT_EQ(e[0].freq, 1455000);
  EXPECT_EQ(e[0].mode, 'N');
  EXPECT_EQ(e[0].width_hz, 12000);
  EXPECT_EQ(e[0].level, 13);
  EXPECT_EQ(e[0].on_ms, 0u);
  EXPECT_EQ(e[1].freq, 1000);
  EXPECT_EQ(e[1].on_ms, 20000u);
  EXPECT_EQ(e[1].off_ms, 15500u);
  EXPECT_EQ(e[2].freq, 20320000);
  EXPECT_EQ(e[2].level, 15);
}

TEST(BandPlan, MalformedLinesAreReportedWithTheirNumbers) {
  // Guards against a bad line being silently taken, crashing the parser, or being reported
  // on the wrong line.
  struct Row {
    const char* line;
    const char* starts;
  };
  const Row rows[] = {
      {"145.50001 N 12000 K", "frequenza \"145.50001\""},
      {"0.0999 N 12000 K", "frequenza"},
      {"2032.0001 N 12000 K", "frequenza"},
      {"99999999999999999999 N 12000 K", "frequenza"},
      {"145. N 12000 K", "frequenza"},
      {".5 N 12000 K", "frequenza"},
      {"145.500 X 12000 K", "modo \"X\""},
      {"145.500 NN 12000 K", "modo"},
      {"145.500 N 12k K", "larghezza \"12k\""},
      {"145.500 N 5 K", "larghezza"},
      {"145.500 N 12000 Q", "livello \"Q\""},
      {"145.500 N 12000 a", "livello"},
      {"145.500 N 12000 K 20", "numero di campi"},
      {"145.500 N 12000 K 20 15 3", "numero di campi"},
      {"145.500 N", "numero di campi"},
      {"145.500 N 12000 K 0 15", "tempo \"0\""},
      {"145.500 N 12000 K 20 1.0001", "tempo"},
      {"145.500 N 12000 K 20 86401", "tempo"},
      {"145\x01.500 N 12000 K", "frequenza \"145?.500\""},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.line);
    auto res = sim::parse_band_plan(std::string("# ok\n145.5 N 12000 N\n\n") + r.line + "\n88.1 W 200000 K\n");
    ASSERT_EQ(res.errors.size(), 1u);
    EXPECT_EQ(res.errors[0].line, 4);
    EXPECT_EQ(res.errors[0].text().rfind(std::string("riga 4: ") + r.starts, 0), 0u) << res.errors[0].text();
    EXPECT_EQ(res.plan.emitters.size(), 2u);  // the good lines around it are kept
  }
}

TEST(BandPlan, BuiltInPlanIsTheShippedFile) {
  // Guards against the compiled-in plan and data/bandplan.txt drifting apart, or the shipped
  // file failing to parse.
  std::ifstream in(QVN_SOURCE_DIR "/data/bandplan.txt", std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  EXPECT_EQ(ss.str(), sim::default_band_plan_text());
  auto r = sim::parse_band_plan(sim::default_band_plan_text());
  EXPECT_TRUE(r.errors.empty());
  EXPECT_EQ(r.plan.emitters.size(), sim::default_band_plan().emitters.size());
}

TEST(BandPlan, BuiltInPlanHasSomethingEverywhereTheSuiteLooks) {
  // Guards against a first run showing nothing: every band the suite's functions visit has a
  // signal at time 0, and the 2 m raster scan finds several.
  const auto& plan = sim::default_band_plan();
  struct Row {
    int32_t freq;
    char mode;
  };
  const Row rows[] = {{1455000, 'N'}, {1455500, 'N'}, {1450250, 'N'}, {1450750, 'N'},
                      {989000, 'W'},  {1192500, 'A'}, {12962000, 'C'}, {142000, 'U'},
                      {70300, 'C'},   {70900, 'L'},   {5940, 'A'}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.freq);
    EXPECT_NE(sim::level_at(plan, r.freq, r.mode, false, 0), '%');
  }
  int hits = 0;
  for (int32_t f = 1450000; f <= 1451000; f += 250) hits += sim::level_at(plan, f, 'N', false, 0) >= 'B';
  EXPECT_GE(hits, 4);
  int wfm = 0;
  for (int32_t f = 880000; f <= 1080000; f += 1000) wfm += sim::level_at(plan, f, 'W', false, 0) != '%';
  EXPECT_GE(wfm, 5);
}

}  // namespace
