/*
 * Follows an update from download through staging and checking to the start of its installer.
 * Staging puts the installer and a JSON record side by side in a private folder. The check reads
 * the record, compares version, path, permissions and digest with what is on disk, and normally
 * deletes a record it cannot use; applying starts the installer and uses the record up. Each
 * fixture test has a temporary root of its own, and the download test talks to a local HTTPS
 * server.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <sstream>
#include <thread>

#include <glib.h>

#include "../net/answered_call.h"
#include "../net/test_https_server.h"
#include "platform/update_staging.h"

namespace tvk::update {
namespace {

namespace fs = std::filesystem;

// Counts as the installed version; a staged one has to be higher to be offered.
constexpr const char* kRunning = "1.53.129";

std::string read_all(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void write_all(const fs::path& p, const std::string& data) { std::ofstream(p, std::ios::binary) << data; }

unsigned mode_of(const fs::path& p) {
  struct stat st;
  // lstat looks at the entry itself, so a link would show its own mode and not that of its target.
  // The mask keeps the permission bits with setuid, setgid and sticky.
  EXPECT_EQ(lstat(p.c_str(), &st), 0) << p;
  return st.st_mode & 07777;
}

class Staging : public ::testing::Test {
protected:
  void SetUp() override {
    // mkdtemp replaces the X characters in place, so this must be a writable array. Only the root
    // is created; the two levels below it are left for staging to make.
    char tmpl[] = "/tmp/tvk-update-XXXXXX";
    root_ = mkdtemp(tmpl);
    dir_ = root_ / "cache" / "updates";
  }
  void TearDown() override { fs::remove_all(root_); }

public:
  // Public because the lambdas in the record table reach these through a plain Staging&, which
  // protected access does not allow from a derived test class.
  fs::path installer(const std::string& version) const { return dir_ / installer_name(version); }
  fs::path record() const { return dir_ / kRecordName; }
  void stage(const std::string& version, const std::string& body) {
    // The digest is taken from the body itself, so it matches. A failed ASSERT leaves only this
    // helper, and the calling test carries on.
    auto staged = stage_update(dir_.string(), version, body, sha256_hex(body));
    ASSERT_TRUE(staged) << staged.error().message();
  }

protected:
  fs::path root_;
  fs::path dir_;
};

TEST(UpdateVersion, ComparesPartByPart) {
  struct Case {
    const char* staged;
    bool newer;
  } cases[] = {{"1.54", true},        {"2", true},          {"1.53.130", true},   {"1.53.129.1", true},
               {" 1 . 53 . +130", true}, {"1.53.129", false}, {"1.53.129.0", false}, {"1.53.99", false},
               {"v1.60.0", false},    {"1.53.130-rc1", false}, {"", false},     {"99999999999999999999", false}};
  for (const auto& c : cases) EXPECT_EQ(is_newer_version(c.staged, kRunning), c.newer) << c.staged;
  // Parts that are empty or not numeric keep their place as 0, so the later ones do not shift to
  // the left.
  EXPECT_EQ(parse_version_parts("1..x.+7"), (std::vector<std::uint64_t>{1, 0, 0, 7}));
}

TEST(UpdateVersion, RefusesNamesThatLeaveTheFolder) {
  // The version becomes part of a file name, so separators, "..", control characters and bytes
  // outside ASCII are refused. 64 characters pass and 65 do not. The row with a zero byte gives
  // its length, because the literal would otherwise end at that byte.
  struct Case {
    std::string version;
    bool refused;
  } cases[] = {{"1.53.130", false},     {"1.53.130-rc1", false},  {std::string(64, '1'), false},
               {std::string(65, '1'), true}, {"1/2", true},      {"1\\2", true},
               {"..", true},           {"1..2", true},           {"1.2\n", true},
               {std::string("1\0", 2), true}, {"1\x7f", true},   {"\xff", true}};
  for (const auto& c : cases) EXPECT_EQ(version_problem(c.version).has_value(), c.refused) << c.version;
}

TEST(UpdateDigest, FoldsCaseAndTrimsBlanks) {
  std::string hex = sha256_hex("installer");
  std::string upper = hex;
  for (auto& ch : upper) ch = g_ascii_toupper(ch);
  // Only letter case and blanks at the ends are forgiven. A digest one digit short or long fails,
  // so a partial match is not enough.
  struct Case {
    std::string expected;
    bool match;
  } cases[] = {{hex, true},           {upper, true},          {"  " + hex + "\n", true}, {"\t" + upper + " \r\n", true},
               {"", false},           {hex.substr(1), false}, {hex + "0", false},        {sha256_hex("other"), false}};
  for (const auto& c : cases) EXPECT_EQ(sha256_matches(c.expected, hex), c.match) << c.expected;
}

TEST_F(Staging, WritesPrivateFilesAndASortedCompactRecord) {
  stage("1.54.0", "#!/bin/sh\n");
  EXPECT_EQ(mode_of(dir_), 0700u);
  EXPECT_EQ(mode_of(installer("1.54.0")), 0700u);
  EXPECT_EQ(mode_of(record()), 0600u);
  // Compared byte for byte, so key order and the lack of spaces are part of the expectation.
  EXPECT_EQ(read_all(record()), "{\"installer\":\"" + installer("1.54.0").string() + "\",\"sha256\":\"" +
                                    sha256_hex("#!/bin/sh\n") + "\",\"version\":\"1.54.0\"}");
  auto pending = check_pending_update(dir_.string(), kRunning);
  ASSERT_TRUE(pending);
  EXPECT_EQ(pending->version, "1.54.0");
  EXPECT_EQ(pending->installer, installer("1.54.0").string());
  // Left in place: only the starters consume it.
  EXPECT_TRUE(fs::exists(record()));
  // No stray fresh-name files.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 2);
}

TEST_F(Staging, UnrunnableRecordsAreDeletedWithTheirInstaller) {
  // Each row stages an update, spoils one thing and expects the record to be gone after the check.
  // Where the version itself is the trouble, spoil does nothing. installer_deleted is false for
  // broken JSON, which names no installer, and for a path that is not the expected one, so a
  // record cannot direct the deletion to another place.
  struct Case {
    const char* name;
    std::string version;
    std::function<void(Staging&)> spoil;
    bool installer_deleted = true;
  } cases[] = {
      {"not json", "1.54", [](Staging& s) { write_all(s.record(), "{oops"); }, false},
      {"not newer", "1.53.129.0", [](Staging&) {}},
      {"no version", "", [](Staging&) {}},
      {"older", "1.53.99", [](Staging&) {}},
      {"installer removed", "1.54", [](Staging& s) { fs::remove(s.installer("1.54")); }},
      {"installer changed", "1.54", [](Staging& s) { write_all(s.installer("1.54"), "#!/bin/sh\nrm -rf ~\n"); }},
      {"installer open to others", "1.54", [](Staging& s) { chmod(s.installer("1.54").c_str(), 0755); }},
      {"installer not executable", "1.54", [](Staging& s) { chmod(s.installer("1.54").c_str(), 0600); }},
      {"record open to others", "1.54", [](Staging& s) { chmod(s.record().c_str(), 0644); }},
      {"no digest", "1.54",
       [](Staging& s) {
         // Writing over an existing file keeps its 0600 mode, so the missing digest is the only
         // thing wrong with the record.
         write_all(s.record(), "{\"installer\":\"" + s.installer("1.54").string() + "\",\"version\":\"1.54\"}");
       }},
      {"installer elsewhere", "1.54",
       [](Staging& s) {
         std::string text = read_all(s.record());
         // The new path leads to the same file by way of "..", but its text differs from the
         // expected path, and that is enough to refuse it. The 9 is the length of "/updates/".
         text.replace(text.find("/updates/"), 9, "/updates/../updates/");
         write_all(s.record(), text);
       },
       false},
      {"installer owned by another user", "1.54",
       [](Staging& s) {
         // Giving a file to another user needs root. Without it the row falls back to a mode that
         // cannot be executed, so a refusal is still expected.
         if (geteuid() == 0) EXPECT_EQ(chown(s.installer("1.54").c_str(), 65534, 65534), 0);
         else chmod(s.installer("1.54").c_str(), 0600);
       }},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    stage(c.version, "#!/bin/sh\nexit 0\n");
    c.spoil(*this);
    EXPECT_FALSE(check_pending_update(dir_.string(), kRunning));
    EXPECT_FALSE(fs::exists(record()));
    // Also holds for the row that removed the installer itself, since the file is gone either way.
    EXPECT_EQ(!fs::exists(installer(c.version)), c.installer_deleted);
    // The check has already deleted the record, so applying finds nothing and must say so without
    // starting anything.
    auto applied = apply_pending_update_now(dir_.string(), kRunning);
    ASSERT_FALSE(applied);
    EXPECT_EQ(applied.error().message(), "no pending update");
    // Removes the whole folder, so modes and leftovers of one row do not affect the next.
    fs::remove_all(dir_);
  }
}

TEST_F(Staging, UnreadableRecordIsLeftAlone) {
  stage("1.54", "x");
  // The byte 0xff is not valid UTF-8. Unlike the broken JSON in the table above, this record is
  // passed over without deleting either file.
  write_all(record(), "{\"version\":\"1.54\",\"installer\":\"\xff\"}");
  EXPECT_FALSE(check_pending_update(dir_.string(), kRunning));
  EXPECT_TRUE(fs::exists(record()));
  EXPECT_TRUE(fs::exists(installer("1.54")));
}

TEST_F(Staging, ALaterDownloadReplacesBothFiles) {
  // The same version twice gives the same installer name, so the second staging has to replace a
  // file that exists.
  stage("1.54", "first");
  stage("1.54", "second");
  EXPECT_EQ(read_all(installer("1.54")), "second");
  EXPECT_NE(read_all(record()).find(sha256_hex("second")), std::string::npos);
  stage("1.55", "third");
  EXPECT_NE(read_all(record()).find("\"version\":\"1.55\""), std::string::npos);
  EXPECT_EQ(read_all(installer("1.55")), "third");
  auto pending = check_pending_update(dir_.string(), kRunning);
  ASSERT_TRUE(pending);
  EXPECT_EQ(pending->version, "1.55");
}

TEST_F(Staging, PlantedLinksAreNotFollowed) {
  fs::create_directories(dir_);
  fs::path victim = root_ / "victim";
  write_all(victim, "keep");
  // Links wait at both final names before staging begins. If staging opened those names for
  // writing, the body would end up in victim; instead the links themselves are replaced by regular
  // files.
  fs::create_symlink(victim, installer("1.54"));
  fs::create_symlink(victim, record());
  stage("1.54", "body");
  EXPECT_EQ(read_all(victim), "keep");
  EXPECT_FALSE(fs::is_symlink(installer("1.54")));
  EXPECT_FALSE(fs::is_symlink(record()));

  // A link in place of the folder itself is refused.
  fs::path elsewhere = root_ / "elsewhere";
  fs::create_directories(elsewhere);
  fs::path linked = root_ / "linked";
  fs::create_directory_symlink(elsewhere, linked);
  auto staged = stage_update(linked.string(), "1.54", "body", sha256_hex("body"));
  ASSERT_FALSE(staged);
  EXPECT_TRUE(staged.error().message().starts_with("write installer failed: "));
  // Checks the far side of the link too, because an error alone would not show that nothing was
  // written there.
  EXPECT_TRUE(fs::is_empty(elsewhere));
  EXPECT_FALSE(check_pending_update(linked.string(), kRunning));
}

TEST_F(Staging, ApplyStartsTheInstallerOnceWithItsArguments) {
  fs::path out = root_ / "args.txt";
  // The script writes to a .part name and then renames it. The loop below waits for the final
  // name, so it cannot read a half-written file.
  stage("1.54", "#!/bin/sh\nprintf '%s\\n' \"$@\" > " + out.string() + ".part && mv " + out.string() + ".part " +
                    out.string() + "\n");
  auto applied = apply_pending_update_now(dir_.string(), kRunning);
  ASSERT_TRUE(applied) << applied.error().message();
  // The installer runs on its own after apply returns, so its output is awaited for up to 100 * 50
  // ms, five seconds.
  for (int i = 0; i < 100 && !fs::exists(out); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(read_all(out), "/VERYSILENT\n/SUPPRESSMSGBOXES\n/NORESTART\n");
  // Without the record a second apply starts nothing, although the installer is still on disk.
  EXPECT_FALSE(fs::exists(record()));
  EXPECT_TRUE(fs::exists(installer("1.54")));
  auto again = apply_pending_update_now(dir_.string(), kRunning);
  ASSERT_FALSE(again);
  EXPECT_EQ(again.error().message(), "no pending update");
}

TEST_F(Staging, DownloadStagesOnlyABodyWithTheExpectedDigest) {
  using net::testing::RecordedRequest;
  using net::testing::Scripted;
  using net::testing::TestHttpsServer;
  const std::string body = "#!/bin/sh\nexit 0\n";
  // The same body is sent for each path, so "/missing" differs only in its status and must fail
  // even though the digest is right.
  TestHttpsServer server([&](const RecordedRequest& r) {
    Scripted s;
    if (r.target == "/missing") s.status = 404;
    s.pieces = {body};
    return s;
  });
  net::Transport transport;
  transport.connect_to = server.address();
  transport.extra_ca_file = TestHttpsServer::ca_file();
  transport.use_proxy = false;
  auto download = [&](const std::string& path, const std::string& sha) {
    // Turns the callback into a return value: get blocks until the result has been set.
    std::promise<Result<Json>> got;
    download_and_stage(transport, dir_.string(), DownloadUpdateArgs{"https://public.example" + path, sha, "1.54"},
                       [&](Result<Json> r) { got.set_value(std::move(r)); });
    return got.get_future().get();
  };
  std::string hex = sha256_hex(body);
  // The message shows the expected digest after trimming: the blank and line break around "00..."
  // are gone, and an empty digest leaves nothing before the comma. The second row spoils only the
  // first two digits.
  struct Case {
    std::string path, sha, error;
  } refused[] = {
      {"/setup", "", "SHA-256 mismatch — refusing update (expected , got " + hex + ")"},
      {"/setup", " 00" + hex.substr(2) + "\n", "SHA-256 mismatch — refusing update (expected 00" + hex.substr(2) + ", got " + hex + ")"},
      {"/missing", hex, "download failed: HTTP 404 Not Found"},
  };
  for (const auto& c : refused) {
    auto result = download(c.path, c.sha);
    ASSERT_FALSE(result) << c.sha;
    EXPECT_EQ(result.error().message(), c.error);
    // Neither file may exist after a refusal, so a later check cannot pick up a body that failed.
    EXPECT_FALSE(fs::exists(dir_ / installer_name("1.54")));
    EXPECT_FALSE(fs::exists(dir_ / kRecordName));
  }
  std::string upper = hex;
  for (auto& ch : upper) ch = g_ascii_toupper(ch);
  auto staged = download("/setup", "\t" + upper + "\r\n");
  ASSERT_TRUE(staged) << staged.error().message();
  EXPECT_EQ(*staged, Json(nullptr));
  EXPECT_EQ(read_all(installer("1.54")), body);
  ASSERT_TRUE(check_pending_update(dir_.string(), kRunning));

  // A version that would leave the folder is refused before anything is fetched.
  CommandBodies bodies;
  install_update_bodies(bodies);
  auto result = tvk::testing::answered_call(bodies.download_update,
                                            DownloadUpdateArgs{"https://public.example/setup", hex, "../1.60"});
  ASSERT_FALSE(result);
  EXPECT_TRUE(result.error().message().starts_with("invalid update version")) << result.error().message();
  // Three refused downloads and one good one make four requests; the bad version adds none.
  EXPECT_EQ(server.requests().size(), 4u);
}

TEST_F(Staging, AnInstallerThatCannotStartIsReported) {
  auto failed = launch_installer((root_ / "missing").string());
  // A value here means failure: the result carries the error text, and an empty one would mean the
  // installer started.
  ASSERT_TRUE(failed);
  EXPECT_FALSE(failed->empty());
}

}  // namespace
}  // namespace tvk::update
