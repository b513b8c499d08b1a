/*
 * Runs tables of paths through lexical normalisation and the named path operations, and compares
 * exact results. The rows work on made-up paths, and each is traced, so a failure prints the row
 * behind it. The folder test compares only the end of the path, because the start depends on the
 * machine.
 */
#include "shell/path_ops.h"

#include <gtest/gtest.h>

namespace tvk {
namespace {

TEST(PathOps, NormalizeIsLexical) {
  struct Case { const char* in; const char* out; };
  // Climbing stops at the root, so "/../a" gives "/a". A relative path keeps what it cannot
  // cancel: in "../a/.." the second ".." removes a and the first one stays.
  for (auto [in, out] : std::vector<Case>{{"", "."}, {"/", "/"}, {"a//b/./c", "a/b/c"}, {"/a/b/../c", "/a/c"},
                                          {"/../a", "/a"}, {"../a/..", ".."}, {"a/", "a"}}) {
    SCOPED_TRACE(in);
    EXPECT_EQ(normalize_path(in), out);
  }
}

TEST(PathOps, PathArithmetic) {
  AppFolders app{"example.app"};
  struct Case { const char* op; Json args; Json expected; };
  for (const auto& [op, args, expected] : std::vector<Case>{
           {"join", {{"paths", {"/a", "b", "../c"}}}, "/a/c"},
           {"join", {{"paths", {"a", "/abs"}}}, "/abs"},
           {"dirname", {{"path", "/a/b.txt"}}, "/a"},
           {"dirname", {{"path", "b.txt"}}, "."},
           {"extname", {{"path", "/a/b.tar.gz"}}, "gz"},
           {"extname", {{"path", "/a/b"}}, ""},
           {"basename", {{"path", "/a/b.txt"}, {"ext", ".txt"}}, "b"},
           {"is_absolute", {{"path", "rel/x"}}, false},
       }) {
    SCOPED_TRACE(std::string(op) + " " + args.dump());
    auto result = path_operation(app, op, args);
    ASSERT_TRUE(result.ok()) << result.error().message();
    EXPECT_EQ(*result, expected);
  }
}

TEST(PathOps, AppFoldersAreNamedByTheIdentifier) {
  AppFolders app{"example.app"};
  auto config = path_operation(app, "resolve_directory", {{"directory", "app_config"}, {"path", "x/../tvk.db"}});
  ASSERT_TRUE(config.ok());
  // The "x/.." cancels out, so the file lands directly in the folder named by the identifier.
  EXPECT_TRUE(config->get<std::string>().ends_with("/example.app/tvk.db"));
  EXPECT_FALSE(path_operation(app, "resolve_directory", {{"directory", "nowhere"}}).ok());
}

}  // namespace
}  // namespace tvk
