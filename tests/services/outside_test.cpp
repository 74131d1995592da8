// The engine's outside-service stand-ins: the answer mailbox, the browser
// opener, device facts and identifiers.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <set>
#include <thread>

#include "engine/outside/browser.h"
#include "engine/outside/device_facts.h"
#include "engine/outside/guid.h"
#include "engine/outside/outside_services.h"
#include "services_fixture.h"

using namespace services_test;

// Answers are queued by Post and run by Step. The order list records what ran and when, including
// an answer that posts another one while it is being delivered.
TEST(OutsideServices, AnswersArriveOnALaterFrameAfterTheirRealTimeLatency) {
  engine::World w;
  auto& outside = w.GetSystem<engine::OutsideServices>();
  std::vector<std::string> order;
  // The inner Post happens during the first step, yet its answer must wait for the second, even
  // with zero latency. Otherwise an answer that keeps posting could hold a single frame for ever.
  outside.Post(0.0f, [&] {
    order.push_back("next");
    outside.Post(0.0f, [&] { order.push_back("posted by an answer"); });
  });
  outside.Post(0.25f, [&] { order.push_back("late"); });
  outside.Post(0.0f, [&] { order.push_back("next 2"); });
  EXPECT_TRUE(order.empty()) << "never inside the call";
  w.GetTime().SetTimeScale(0.0f);  // outside services do not wait for game time
  w.Step(kFrame);
  EXPECT_EQ(order, (std::vector<std::string>{"next", "next 2"}));
  w.Step(kFrame);
  EXPECT_EQ(order.back(), "posted by an answer");
  int frames = 2;
  // Two steps are already done, hence the count starts at 2. The limit of 100 ends the loop if the
  // late answer never comes.
  while (order.back() != "late" && frames < 100) {
    w.Step(kFrame);
    ++frames;
  }
  // The answer may come one step after its latency has run out. If kFrame were 1/60 s, 0.25 s
  // would be 15 steps, the expected value 16, and the tolerance of 1.5 steps would accept 15, 16
  // or 17.
  EXPECT_NEAR(frames * kFrame, 0.25 + kFrame, 1.5 * kFrame);
  EXPECT_EQ(outside.PendingAnswers(), 0u);
}

TEST(Browser, OnlyWebAddressesAreOpened) {
  struct Case {
    const char* address;
    bool web;
  };
  // The scheme is matched without regard to case, a host is required even when a path follows, and
  // a space or line break anywhere rejects the address.
  const Case cases[] = {
      {"https://privacy.test/policy?lang=en#top", true}, {"HTTP://Example.test", true},
      {"https://", false},                                {"https:///path", false},
      {"ftp://files.test/x", false},                      {"javascript:alert(1)", false},
      {"file:///etc/passwd", false},                      {"/usr/bin/xterm", false},
      {"https://a.test/x y", false},                      {"https://a.test/\nrm", false},
      {"--help", false},                                  {"", false},
  };
  engine::RecordingBrowser browser;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.address);
    EXPECT_EQ(engine::IsWebAddress(c.address), c.web);
    EXPECT_EQ(browser.OpenUrl(c.address), c.web);
  }
  // Just the first two rows are web addresses, so a refused address must leave no record in the
  // browser.
  EXPECT_EQ(browser.Opened().size(), 2u);
}

TEST(XdgBrowser, StartsTheOpenerWithTheAddressAsItsOnlyArgumentAndNoShell) {
  TempDir dir;
  // A stand-in opener that writes its argument count and arguments.
  dir.Write("bin/xdg-open", "#!/bin/sh\n{ echo \"$#\"; printf '%s\\n' \"$@\"; } > \"$OPENER_OUT.tmp\"\n"
                            "mv \"$OPENER_OUT.tmp\" \"$OPENER_OUT\"\n");
  // The script needs its execute bit, or it could not be started as a program.
  chmod(dir.File("bin/xdg-open").c_str(), 0755);
  EnvVar path("PATH", (dir.File("bin") + ":/usr/bin:/bin").c_str());
  EnvVar out("OPENER_OUT", dir.File("opened.txt").c_str());
  const std::string marker = dir.File("injected");
  // Addresses with spaces are refused, so ${IFS} takes their place here. A shell that expanded
  // either substitution would run touch and create the marker file, which the last check on this
  // browser looks for.
  const std::string address = "https://a.test/p?q=1;touch%20x&r=$(touch${IFS}" + marker + ")`touch${IFS}" + marker + "`";

  engine::XdgBrowser browser;
  EXPECT_FALSE(browser.OpenUrl("file:///etc/passwd"));
  ASSERT_TRUE(browser.OpenUrl(address));
  std::string written;
  // The opener is a separate process, so its output is polled for up to 200 waits of 10 ms, about
  // 2 seconds. The script renames a finished temporary file into place, so a non-empty read is the
  // complete output.
  for (int i = 0; i < 200 && written.empty(); ++i) {
    std::ifstream in(dir.File("opened.txt"));
    written.assign(std::istreambuf_iterator<char>(in), {});
    if (written.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  // The leading 1 is the argument count: the address arrived in one piece, with its semicolon,
  // ampersand and substitutions unchanged.
  EXPECT_EQ(written, "1\n" + address + "\n");
  EXPECT_FALSE(fs::exists(marker)) << "no shell ever read the address";

  // The constructor argument names the program to look up. When it cannot be found, OpenUrl
  // returns false and logs the reason.
  engine::XdgBrowser missing("dinoherd-no-such-opener");
  engine::LogCapture log;
  EXPECT_FALSE(missing.OpenUrl("https://a.test"));
  EXPECT_TRUE(log.Contains("was not found in PATH"));
}

// The second constructor argument replaces the root of the file system, so the facts come from
// files written here and not from the machine running the test.
TEST(LinuxDeviceFacts, ReadsTheMachinesFilesAndFallsBackWhenTheyAreMissing) {
  TempDir root;
  root.Write("sys/devices/virtual/dmi/id/product_name", "ThinkPad X1  \n");
  root.Write("proc/meminfo", "MemTotal:       16318480 kB\nMemFree:  100 kB\n");
  root.Write("proc/cpuinfo", "processor\t: 0\nmodel name\t: Test CPU @ 2.00GHz\ncpu MHz\t\t: 1999.6\n");
  root.Write("proc/net/route", "Iface\tDestination\tGateway\neth0\t00000000\t0101A8C0\n");
  engine::World w;
  engine::LinuxDeviceFacts facts(w.GetSystem<engine::OutsideServices>(), root.Path());
  EXPECT_EQ(facts.DeviceModel(), "ThinkPad X1");
  // The file counts in kB and the result is in MB: 16318480 / 1024 is about 15936.02, which gives
  // 15936.
  EXPECT_EQ(facts.SystemMemorySize(), 15936);
  EXPECT_EQ(facts.ProcessorType(), "Test CPU @ 2.00GHz");
  // 1999.6 MHz is rounded to the nearest whole number; cutting off the fraction would give 1999.
  EXPECT_EQ(facts.ProcessorFrequency(), 2000);
  // Destination 00000000 marks the default route, and one through eth0 counts as a local network.
  EXPECT_EQ(facts.InternetReachability(), engine::NetworkReachability::ReachableViaLocalAreaNetwork);
  facts.SetReachabilityOverride(engine::NetworkReachability::NotReachable);
  EXPECT_EQ(facts.InternetReachability(), engine::NetworkReachability::NotReachable);
  EXPECT_GE(facts.ProcessorCount(), 1);
  // With a start position of 0, rfind can match only at the beginning, so this asks for a text
  // that starts with "Linux".
  EXPECT_EQ(facts.OperatingSystem().rfind("Linux", 0), 0u);

  TempDir empty;
  // An empty root has none of the files. The model falls back to a fixed name, numbers fall back
  // to 0, and without a route table the device counts as offline.
  engine::LinuxDeviceFacts bare(w.GetSystem<engine::OutsideServices>(), empty.Path());
  EXPECT_EQ(bare.DeviceModel(), "Linux PC");
  EXPECT_EQ(bare.SystemMemorySize(), 0);
  EXPECT_EQ(bare.ProcessorFrequency(), 0);
  EXPECT_EQ(bare.InternetReachability(), engine::NetworkReachability::NotReachable);
}

TEST(LinuxDeviceFacts, IdentifiersAreMadeOnceAndKeptInThePreferences) {
  TempDir dir;
  std::string device, advertising;
  {
    // The scope destroys the first world before the second one opens the same file, so the
    // identifier compared later has to come from what was stored.
    engine::World w;
    w.SetPreferences(engine::OpenPreferencesFile(dir.File("prefs.sqlite")));
    auto& facts = w.GetSystem<engine::OutsideServices>().Device();
    device = facts.DeviceUniqueIdentifier();
    EXPECT_TRUE(engine::IsGuid(device)) << device;
    EXPECT_EQ(facts.DeviceUniqueIdentifier(), device);
    facts.RequestAdvertisingIdentifier([&](const engine::AdvertisingIdAnswer& a) { advertising = a.id; });
    EXPECT_EQ(advertising, "") << "answered on a later frame";
    w.Step(kFrame);
    EXPECT_TRUE(engine::IsGuid(advertising));
    EXPECT_NE(advertising, device);
  }
  engine::World again;
  again.SetPreferences(engine::OpenPreferencesFile(dir.File("prefs.sqlite")));
  EXPECT_EQ(again.GetSystem<engine::OutsideServices>().Device().DeviceUniqueIdentifier(), device);
  // This world is not given the preferences file, so it must make an identifier of its own. One
  // derived from the machine would be equal and fail here.
  engine::World otherInstall;
  EXPECT_NE(otherInstall.GetSystem<engine::OutsideServices>().Device().DeviceUniqueIdentifier(), device);
}

TEST(LinuxDeviceFacts, TheSystemLanguageComesFromTheLocale) {
  using L = engine::SystemLanguage;
  struct Case {
    const char* locale;
    L language;
  };
  // The region decides between the two Chinese scripts, and a bare "zh" stays general. Encodings
  // and modifiers such as "@latin" do not affect the result, and names that match no language give
  // Unknown.
  const Case cases[] = {{"de_DE.UTF-8", L::German},          {"fr", L::French},
                        {"zh_TW.UTF-8", L::ChineseTraditional}, {"zh_CN", L::ChineseSimplified},
                        {"zh", L::Chinese},                  {"nb_NO.UTF-8", L::Norwegian},
                        {"sr_RS@latin", L::SerboCroatian},   {"uk_UA", L::Ukrainian},
                        {"pt_BR", L::Portuguese},            {"en_US.UTF-8", L::English},
                        {"C", L::Unknown},                   {"POSIX", L::Unknown},
                        {"", L::Unknown},                    {"xx_YY", L::Unknown}};
  for (const Case& c : cases) EXPECT_EQ(engine::SystemLanguageFromLocale(c.locale), c.language) << c.locale;
  EXPECT_STREQ(engine::ToString(L::ChineseTraditional), "ChineseTraditional");

  // The two variables name different languages, so the result shows which one was used. They are
  // set before the world exists, so it does not matter whether the locale is read early or on
  // request.
  EnvVar all("LC_ALL", "it_IT.UTF-8");
  EnvVar lang("LANG", "de_DE.UTF-8");
  engine::World w;
  EXPECT_EQ(w.GetSystem<engine::OutsideServices>().Device().GetSystemLanguage(), L::Italian) << "LC_ALL wins";
}

// In the 8-4-4-4-12 layout, index 14 is the first digit of the third group (8+1+4+1) and holds the
// version. Index 19 is the first digit of the fourth group, whose value 8, 9, a or b marks the
// variant.
TEST(Guid, IdentifiersAreVersionFourAndDistinct) {
  std::set<std::string> seen;
  for (int i = 0; i < 100; ++i) {
    const std::string g = engine::NewGuid();
    EXPECT_TRUE(engine::IsGuid(g)) << g;
    EXPECT_EQ(g[14], '4');
    EXPECT_NE(std::string("89ab").find(g[19]), std::string::npos);
    seen.insert(g);
  }
  // The set drops duplicates, so a repeated identifier would leave fewer than 100 entries.
  EXPECT_EQ(seen.size(), 100u);
}
