// The command strings a radio takes, the level table and the device names.
#include <gtest/gtest.h>

#include <string>

#include "rig/device_name.h"
#include "rig/protocol.h"

namespace {

using radio::Tuning;

// Guards against a string tuning the radio when the receiver would refuse it, and against
// misreading the fields of one it takes.
TEST(Protocol, CommandStrings) {
  struct Row {
    const char* s;
    bool valid;
    Tuning t;
  } rows[] = {
      {"T0145.500.0N", true, {1455000, 'N', false}},
      {"R1950.101.0A", true, {19501010, 'A', true}},
      {"T0000.100.0L", true, {1000, 'L', false}},
      {"T2032.000.0U", true, {20320000, 'U', false}},
      {"T0001.000.0C", true, {10000, 'C', false}},
      {"T0088.000.0W", true, {880000, 'W', false}},
      {"T0000.099.9A", false, {}},   // below 100 kHz
      {"T2032.000.1A", false, {}},   // above 2032 MHz
      {"X0145.500.0N", false, {}},   // attenuator letter
      {"T0145.500.0Z", false, {}},   // mode letter
      {"T0145,500.0N", false, {}},   // separator
      {"T0145.5x0.0N", false, {}},   // digit
      {"T145.500.0N", false, {}},    // eleven characters
      {"T0145.500.0NN", false, {}},  // thirteen
      {"", false, {}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.s);
    auto t = radio::parse_tuning(r.s);
    ASSERT_EQ(t.has_value(), r.valid);
    if (r.valid) {
      EXPECT_EQ(*t, r.t);
    }
  }
  EXPECT_EQ(radio::parse_tuning("T0145.500.0N")->hz(), 145500000);
}

// Guards the S-meter table at every edge: a letter per S-unit up to S9, per 10 dB above.
TEST(Protocol, LevelTable) {
  struct Row {
    int db;
    char c;
  } rows[] = {
      {-200, '%'}, {-49, '%'}, {-48, 'A'}, {-43, 'A'}, {-42, 'B'}, {-36, 'C'}, {-30, 'D'},
      {-24, 'E'},  {-18, 'F'}, {-12, 'G'}, {-7, 'G'},  {-6, 'H'},  {-1, 'H'},  {0, 'I'},
      {9, 'I'},    {10, 'J'},  {20, 'K'},  {30, 'L'},  {40, 'M'},  {50, 'N'},  {60, 'O'},
      {69, 'O'},   {70, 'P'},  {200, 'P'},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.db);
    EXPECT_EQ(radio::level_for_strength(r.db), r.c);
  }
}

TEST(Protocol, Texts) {
  EXPECT_STREQ(radio::mode_name('W'), "FM larga");
  EXPECT_STREQ(radio::mode_name('x'), "?");
}

// Guards against a malformed name reaching Hamlib, and against losing the path, the speed or
// a colon inside the path.
TEST(DeviceName, Table) {
  struct Row {
    const char* name;
    bool ok;
    int model;
    const char* path;
    int baud;
    const char* why;  // a part of the reason
  } rows[] = {
      {"hamlib:1", true, 1, "", 0, ""},
      {"hamlib:3073:/dev/ttyUSB0@19200", true, 3073, "/dev/ttyUSB0", 19200, ""},
      {"hamlib:3073:/dev/ttyUSB0", true, 3073, "/dev/ttyUSB0", 0, ""},
      {"hamlib:2:localhost:4532", true, 2, "localhost:4532", 0, ""},
      {"rigctld:127.0.0.1:4532", true, 2, "127.0.0.1:4532", 0, ""},
      {"rigctld:radio.lan:4532", true, 2, "radio.lan:4532", 0, ""},
      {"hamlib:", false, 0, "", 0, "modello"},
      {"hamlib:abc", false, 0, "", 0, "modello"},
      {"hamlib:0", false, 0, "", 0, "modello"},
      {"hamlib:-5", false, 0, "", 0, "modello"},
      {"hamlib:1:", false, 0, "", 0, "dispositivo"},
      {"hamlib:3073:/dev/ttyUSB0@", false, 0, "", 0, "velocita`"},
      {"hamlib:3073:/dev/ttyUSB0@fast", false, 0, "", 0, "velocita`"},
      {"hamlib:3073:@9600", false, 0, "", 0, "dispositivo"},
      {"rigctld:", false, 0, "", 0, "indirizzo"},
      {"rigctld:localhost", false, 0, "", 0, "indirizzo"},
      {"rigctld::4532", false, 0, "", 0, "indirizzo"},
      {"rigctld:localhost:", false, 0, "", 0, "porta"},
      {"rigctld:localhost:65536", false, 0, "", 0, "porta"},
      {"rigctld:localhost:45x", false, 0, "", 0, "porta"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    radio::RigAddress a;
    std::string why;
    ASSERT_EQ(radio::parse_device_name(r.name, a, why), r.ok) << why;
    if (r.ok) {
      EXPECT_EQ(a.model, r.model);
      EXPECT_EQ(a.path, r.path);
      EXPECT_EQ(a.baud, r.baud);
    } else {
      EXPECT_NE(why.find(r.why), std::string::npos) << why;
    }
  }
}

}  // namespace
