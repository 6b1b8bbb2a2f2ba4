#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/terminal/display.h"
#include "platform/files/files.h"
#include "platform/terminal/keyboard.h"
#include "platform/terminal/screen.h"
#include "qvnhlp/hlp.h"
#include "tests/support/test_env.h"

namespace {

int run(std::vector<const char*> args) {
  std::vector<char*> argv;
  for (const char* a : args) argv.push_back(const_cast<char*>(a));
  return qvnhlp_run(static_cast<int>(argv.size()), argv.data());
}

std::string screen_text(const TestEnv& env) { return env.rows(1, 25); }

}  // namespace

// The selector is exact: nothing or a lower-case h is refused with its text and status 1,
// and the viewer is never opened (no key is read).
TEST(Qvnhlp, RefusesMissingOrWrongSelector) {
  struct Case {
    std::vector<const char*> args;
    const char* text;
  };
  const Case cases[] = {
      {{"qvnhlp"}, "USO non ammesso ...."},
      {{"qvnhlp", "h"}, "OPZIONI non ammesse ...."},
      {{"qvnhlp", "HH"}, "OPZIONI non ammesse ...."},
  };
  for (const Case& c : cases) {
    TestEnv env;
    env.write("qvn.hlp", "riga\r\n");
    EXPECT_EQ(run(c.args), 1);
    EXPECT_NE(screen_text(env).find(c.text), std::string::npos) << c.text;
    EXPECT_NE(screen_text(env).find("By T.Brugola"), std::string::npos);
  }
}

// "H X" behaves as "H": the help is shown in its frame and Esc ends the program.
TEST(Qvnhlp, ShowsTheHelpAndEndsOnEsc) {
  for (auto args : {std::vector<const char*>{"qvnhlp", "H"},
                    std::vector<const char*>{"qvnhlp", "H", "X"}}) {
    TestEnv env;
    env.write("qvn.hlp", "Prima riga dell'aiuto\r\nSeconda riga\r\n");
    bool seen = false;
    platform::set_key_pump([&] {
      if (screen_text(env).find("Prima riga dell'aiuto") != std::string::npos &&
          screen_text(env).find("HELP") != std::string::npos)
        seen = true;
    });
    env.keys.keys({platform::key::Esc});
    EXPECT_EQ(run(args), 0);
    platform::set_key_pump(nullptr);
    EXPECT_TRUE(seen);
    EXPECT_EQ(env.keys.remaining(), 0u);
  }
}

// Without the help file the viewer's message slides in on row 25, the warble sounds, and the
// program ends.
TEST(Qvnhlp, MissingHelpFileIsReported) {
  struct RowWatcher : platform::Display {
    void flush(const platform::Screen& s) override {
      if (s.row_text(25).find("could not find file qvn.hlp") != std::string::npos) seen = true;
    }
    void suspend() override {}
    void resume() override {}
    bool has_colors() const override { return true; }
    void shutdown() override {}
    bool seen = false;
  };
  TestEnv env;
  if (!platform::installed_data_file("qvn.hlp").empty())
    GTEST_SKIP() << "an installed qvn.hlp stands in for the missing one";
  auto watcher = std::make_unique<RowWatcher>();
  RowWatcher& w = *watcher;
  platform::set_display(std::move(watcher));
  EXPECT_EQ(run({"qvnhlp", "H"}), 0);
  EXPECT_TRUE(w.seen);
  EXPECT_FALSE(env.speaker.events.empty());
}

// The shipped qvn.hlp through the viewer: a page that opens with the last line of the
// previous paragraph (the text shifted by a line) reads as nonsense, whether the operator
// pages forward from the start or back from End. Every page starts at a section, and the
// analyzer's keys are there.
TEST(Qvnhlp, EveryPageOfTheShippedHelpStartsAtASection) {
  TestEnv env;
  std::filesystem::copy_file(std::filesystem::path(QVN_SOURCE_DIR) / "data" / "qvn.hlp",
                             env.dir / "qvn.hlp");
  std::vector<std::string> firsts;  // row 2, the page's first line, of every page shown
  std::string last;
  bool analyzer = false;
  platform::set_key_pump([&] {
    const std::string page = env.rows(2, 21);
    if (page == last) return;
    last = page;
    firsts.push_back(env.row(2));
    analyzer = analyzer || (page.find("ANALIZZATORE DI SPETTRO: I TASTI") != std::string::npos &&
                            page.find("C apre il cursore") != std::string::npos);
  });
  for (int i = 0; i < 15; ++i) env.keys.keys({platform::key::PgDn});
  env.keys.keys({platform::key::End});
  for (int i = 0; i < 15; ++i) env.keys.keys({platform::key::PgUp});
  env.keys.keys({platform::key::Esc});
  EXPECT_EQ(run({"qvnhlp", "H"}), 0);
  platform::set_key_pump(nullptr);
  // Forward through all eleven pages and back from End to the first: 21 pages shown.
  ASSERT_EQ(firsts.size(), 21u);
  for (size_t i = 0; i < firsts.size(); ++i) {
    SCOPED_TRACE(::testing::Message() << "page " << i << ": " << firsts[i]);
    const bool title = firsts[i].find("QUORVAN  -  GUIDA ALL'USO DEL PROGRAMMA") != std::string::npos;
    EXPECT_TRUE(title == (i == 0 || i == 20));
    EXPECT_TRUE(title || firsts[i].find("│ =====") == 0);  // a section's rule, in the frame
  }
  EXPECT_TRUE(analyzer);
}
