// The library programs over the hostile corpus: qvnhlp's viewer on qvn.hlp, the colour file
// qvn.CFG that every library program loads at start, TINTSET with its help TINTSET.HLP, and
// TINTSET given names a shell would mangle, and FIFOs, sockets, folders and devices under
// those names. No crash, no hang, the viewer pages and ends, TINTSET writes exactly 13 bytes
// to exactly the file it was given and never replaces a special file.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/terminal/keyboard.h"
#include "platform/platform.h"
#include "qvnhlp/hlp.h"
#include "tests/badfiles/badfiles.h"
#include "tests/support/test_env.h"
#include "tintset/tintset.h"

namespace {

namespace key = platform::key;

int run(int (*program)(int, char**), std::vector<std::string> args) {
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  return program(static_cast<int>(argv.size()), argv.data());
}

TEST(BadFilesLibrary, HelpViewerAndColourFileTakeHostileContent) {
  for (const badfiles::Content& c : badfiles::contents()) {
    SCOPED_TRACE(c.what);
    TestEnv env;
    env.write("qvn.hlp", c.bytes);
    env.write("qvn.CFG", c.bytes);
    bool framed = false;
    platform::set_key_pump([&] { framed |= env.row(1).find(" HELP ") != std::string::npos; });
    env.keys.keys({key::PgDn, key::PgDn, key::PgUp, key::End, key::Home, key::Esc});
    EXPECT_EQ(run(qvnhlp_run, {"qvnhlp", "H"}), 0);
    platform::set_key_pump(nullptr);
    EXPECT_TRUE(framed);
    EXPECT_EQ(env.keys.remaining(), 0u);
    EXPECT_EQ(env.read("qvn.hlp"), c.bytes);
    EXPECT_EQ(env.read("qvn.CFG"), c.bytes);
  }
}

TEST(BadFilesLibrary, TintsetTakesHostileColourAndHelpFiles) {
  for (const badfiles::Content& c : badfiles::contents()) {
    SCOPED_TRACE(c.what);
    TestEnv env;
    env.write("qvn.CFG", c.bytes);
    env.write("TINTSET.HLP", c.bytes);
    env.keys.keys({key::Esc, key::Esc});  // the help, then save and end
    EXPECT_EQ(run(tintset_run, {"TINTSET", "qvn.CFG"}), 0);
    std::string saved = env.read("qvn.CFG");
    ASSERT_EQ(saved.size(), 13u);
    // What the file held is kept byte for byte where it could be a colour.
    EXPECT_EQ(saved.substr(0, std::min<size_t>(c.bytes.size(), 12)), c.bytes.substr(0, 12));
  }
}

// Guards against the name on the command line being split, run or written elsewhere.
TEST(BadFilesLibrary, TintsetWritesTheFileItWasGivenWhateverItsName) {
  for (const std::string& name : badfiles::names()) {
    SCOPED_TRACE(name);
    TestEnv env;
    env.write("TINTSET.HLP", "x\r\n");
    env.keys.keys({key::Esc, key::Esc});
    EXPECT_EQ(run(tintset_run, {"TINTSET", name}), 0);
    EXPECT_EQ(env.read(name).size(), 13u);
    EXPECT_FALSE(env.exists("pwned"));
    size_t files = 0;
    for (const auto& e : std::filesystem::directory_iterator(env.dir)) files += e.is_regular_file();
    EXPECT_EQ(files, 2u);
  }
}

// Guards against a library program blocking at start on a FIFO named qvn.CFG or reading a
// device as colours, and TINTSET replacing a special file by a plain one.
TEST(BadFilesLibrary, SpecialFilesAsColourFileAndAsTintsetsTarget) {
  for (const badfiles::Special& sp : badfiles::special_sources()) {
    SCOPED_TRACE(sp.what);
    {
      TestEnv env;
      env.write("qvn.hlp", "Prima riga\r\n");
      badfiles::make_special(sp, (env.dir / "qvn.CFG").string(), env.files);
      env.keys.keys({key::Esc});
      EXPECT_EQ(run(qvnhlp_run, {"qvnhlp", "H"}), 0);
      EXPECT_EQ(env.keys.remaining(), 0u);
    }
    {
      TestEnv env;
      env.write("TINTSET.HLP", "x\r\n");
      const std::string path = (env.dir / "colori.cfg").string();
      badfiles::make_special(sp, path, env.files);
      const auto kind = badfiles::kind(path);
      env.keys.keys({key::Esc, key::Esc});
      try {
        run(tintset_run, {"TINTSET", "colori.cfg"});
        ADD_FAILURE() << "the program did not end with the alarm";
      } catch (const platform::ProgramExit&) {
      }
      EXPECT_NE(env.screen().row_bytes(25).find("Non \x8A possibile creare Video File."),
                std::string::npos)
          << env.row(25);
      EXPECT_EQ(badfiles::kind(path), kind);
    }
  }
}

}  // namespace
