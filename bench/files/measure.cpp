// File-walk benchmark: the host's content search and listing bodies beside
// grep and find on the same trees, in the same run. Prints each figure, its
// anchor, the ratio and whether the goal is met.
//
//   measure ROOT     (ROOT: an empty scratch folder; trees are made there)
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "files/dir_walk.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
// An odd count, so that the median is one measured time and not a mix of two.
constexpr int kRounds = 7;

// Runs a program with its output thrown away; returns its exit status.
int run_quietly(std::vector<std::string> argv) {
  // These pointers borrow the buffers of argv, which is taken by value so that the strings are
  // writable and stay alive until the child has been waited for.
  std::vector<char*> args;
  for (auto& a : argv) args.push_back(a.data());
  args.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Only descriptor 1 is redirected, so the child's error messages still reach the terminal.
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  pid_t pid;
  if (posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ) != 0) {
    std::perror(args[0]);
    std::exit(2);
  }
  posix_spawn_file_actions_destroy(&actions);
  int status = 0;
  // Waiting here puts the child's whole run, start-up included, inside the time median_ms takes.
  waitpid(pid, &status, 0);
  // A child ended by a signal has no exit status and gives -1.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Runs the job eight times, one untimed and kRounds timed, so jobs must be repeatable and leave
// the trees unchanged.
double median_ms(const std::function<void()>& job) {
  std::vector<double> times;
  job();  // warm-up: page cache and allocator
  for (int i = 0; i < kRounds; ++i) {
    auto start = Clock::now();
    job();
    times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
  }
  std::sort(times.begin(), times.end());
  // With seven rounds this is index 3, the fourth smallest time, so a few slow outliers don't move
  // the result.
  return times[times.size() / 2];
}

// Lower is better: a figure of 30 ms beside an anchor of 20 ms gives 1.50, which still meets a
// goal of 1.5.
bool report(const char* what, double figure, const char* anchor_name, double anchor, double goal) {
  const double ratio = figure / anchor;
  const bool met = ratio <= goal;
  std::printf("%s: %.1f ms; %s: %.1f ms; ratio %.2f (goal <= %.1f): %s\n", what, figure, anchor_name, anchor,
              ratio, goal, met ? "met" : "not met");
  return met;
}

// 20,000 text files of about 2 KB over six levels; the query is in 12.
std::string make_search_tree(const std::string& root) {
  const std::string line = "The quick brown fox jumps over the lazy dog, again and again.\n";
  std::string body;
  for (int i = 0; i < 32; ++i) body += line;
  for (int i = 0; i < 20000; ++i) {
    std::string dir = root + "/search";
    // Depth runs from 0 to 5 folders. File 8 has 8 % 6 = 2 levels starting from 8 / 6 = 1, so it
    // lands in /l1/l2; file 6 sits directly in the search folder.
    for (int level = 0; level < i % 6; ++level) dir += "/l" + std::to_string((i / 6 + level) % 4);
    std::filesystem::create_directories(dir);
    std::ofstream out(dir + "/file" + std::to_string(i) + ".txt");
    out << body;
    // The multiples of 1700 below 20,000 run from 0 to 18,700, which makes 12 files. The capital Z
    // means the lower-case query matches only when case is ignored.
    if (i % 1700 == 0) out << "a rare Zebrafinch appears here\n";
  }
  return root + "/search";
}

// 5,000 entries: 50 folders of 99 files each.
std::string make_listing_tree(const std::string& root) {
  for (int d = 0; d < 50; ++d) {
    std::string dir = root + "/listing/d" + std::to_string(d);
    std::filesystem::create_directories(dir);
    // The temporary stream closes at the end of the statement, so no file stays open across
    // iterations.
    for (int f = 0; f < 99; ++f) std::ofstream(dir + "/entry-" + std::to_string(f) + ".dat") << d << f;
  }
  return root + "/listing";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s SCRATCH_DIR\n", argv[0]);
    return 2;
  }
  const std::string root = argv[1];
  tvk::Caller caller{"bench", nullptr};
  // The context keeps a reference to caller, which must therefore outlive it.
  tvk::Context context{caller};

  const std::string search = make_search_tree(root);
  std::size_t matches = 0;
  const double ours_search = median_ms([&] {
    // The limit of 1000 is far above the 12 expected matches, so it shouldn't cut the search
    // short.
    auto found = tvk::files::fs_search_content(context, {search, "zebrafinch", 1000, std::nullopt});
    matches = found ? found->size() : 0;
    // The JSON text is built and dropped so that its cost counts in the host's figure.
    if (found) (void)found->dump();
  });
  const double grep = median_ms([&] { run_quietly({"grep", "-rli", "zebrafinch", search}); });
  std::printf("content search: %zu matches in 20,000 files\n", matches);
  // A failed search leaves 0 here and stops the run too: a time for a wrong answer is not worth
  // comparing. Status 2 keeps this apart from a missed goal, which is 1.
  if (matches != 12) {
    std::fprintf(stderr, "content search found %zu matches, expected 12\n", matches);
    return 2;
  }

  const std::string listing = make_listing_tree(root);
  std::size_t entries = 0;
  const double ours_list = median_ms([&] {
    auto listed = tvk::files::fs_list_directory(context, {listing, true, 10});
    entries = listed ? listed->size() : 0;
    if (listed) (void)listed->dump();
  });
  // Asking for size and modification time makes find fetch metadata for the entries rather than
  // names alone.
  const double find = median_ms([&] { run_quietly({"find", listing, "-printf", "%s %T@ %p\n"}); });
  std::printf("listing: %zu entries\n", entries);
  if (entries != 5000) {
    std::fprintf(stderr, "listing gave %zu entries, expected 5000\n", entries);
    return 2;
  }

  bool met = report("fs_search_content", ours_search, "grep -rli", grep, 1.5);
  // The non-short-circuiting &= lets the second report print even when the first goal was missed.
  met &= report("fs_list_directory", ours_list, "find -printf", find, 1.5);
  return met ? 0 : 1;
}
