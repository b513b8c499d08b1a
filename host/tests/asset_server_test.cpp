/*
 * Checks how embedded brotli files are looked up, unpacked and given a content type, by
 * serve_asset and through PageAssets. The fixture compresses its own bodies and fills files_ with
 * pointers into packed_, so those strings must stay put while a test uses them. In the PageAssets
 * test serve_asset is the reference: both are asked for the same path and the answers are compared
 * field by field.
 */
#include "config/asset_server.h"

#include <brotli/encode.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace tvk {
namespace {

std::string brotli(const std::string& data) {
  std::string out(BrotliEncoderMaxCompressedSize(data.size()) + 64, '\0');
  // size goes in as the room in out and comes back as the bytes written, to which resize then cuts
  // the string.
  size_t size = out.size();
  BrotliEncoderCompress(5, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, data.size(),
                        reinterpret_cast<const uint8_t*>(data.data()), &size,
                        reinterpret_cast<uint8_t*>(out.data()));
  out.resize(size);
  return out;
}

class AssetServerTest : public ::testing::Test {
protected:
  void SetUp() override {
    add("/assets/app.js", "console.log('hi')");
    add("/assets/broken.css", "");
    add("/index.html", "<!doctype html><div id=root></div>");
    // Index 1 is the second file added. The change must come before the loop below, which takes
    // the address and length of the new text.
    packed_[1] = "not brotli at all";  // damage /assets/broken.css
    // Runs after the last add, since a growing packed_ may move its strings and leave earlier
    // pointers dangling.
    for (size_t i = 0; i < paths_.size(); ++i) {
      files_.push_back({paths_[i], reinterpret_cast<const unsigned char*>(packed_[i].data()),
                        packed_[i].size()});
    }
  }
  void add(std::string path, const std::string& body) {
    paths_.push_back(std::move(path));
    packed_.push_back(brotli(body));
  }
  std::vector<std::string> paths_, packed_;
  std::vector<EmbeddedFile> files_;
};

TEST_F(AssetServerTest, EveryPathWithoutAnEntryGetsIndexHtml) {
  // A missing script gets the page too, not an error, and so does the empty path.
  for (const char* path : {"", "/", "/help/demo", "/quickchat", "/favicon.ico", "/assets/missing.js",
                           "/index.html"}) {
    SCOPED_TRACE(path);
    auto served = serve_asset(files_, path);
    ASSERT_TRUE(served.ok());
    EXPECT_EQ(served->path, "/index.html");
    EXPECT_EQ(served->bytes, "<!doctype html><div id=root></div>");
    EXPECT_TRUE(served->is_html);
    EXPECT_EQ(served->content_type, "text/html");
  }
}

TEST_F(AssetServerTest, AnEntryIsDecompressedWithTheTypeOfItsExtension) {
  auto served = serve_asset(files_, "/assets/app.js");
  ASSERT_TRUE(served.ok());
  EXPECT_EQ(served->bytes, "console.log('hi')");
  EXPECT_EQ(served->content_type, "text/javascript");
  EXPECT_FALSE(served->is_html);
}

TEST_F(AssetServerTest, ADamagedEntryIsAnErrorNotGarbage) {
  auto served = serve_asset(files_, "/assets/broken.css");
  ASSERT_FALSE(served.ok());
  EXPECT_EQ(served.error().message(), "embedded file /assets/broken.css is damaged");
}

TEST(FilesNamedBy, TakesOnlySameOriginPathsOfSrcAndHref) {
  // Some near misses must be left out: //fonts.example/f.css starts with a slash but names another
  // host, help is relative, and the last src= is plain text inside a paragraph.
  auto named = files_named_by(
      R"(<script src="/theme.js"></script><script type="module" crossorigin src="/assets/app.js"></script>)"
      R"(<link rel="stylesheet" href="/assets/app.css"><link href="//fonts.example/f.css">)"
      R"(<img src="https://example.org/x.png"><a href="help">x</a><p>src="/not-an-attribute"</p>)");
  std::ranges::sort(named);
  EXPECT_EQ(named, (std::vector<std::string>{"/assets/app.css", "/assets/app.js", "/theme.js"}));
}

// The start page is read ahead on another thread; every answer must be the
// one serve_asset gives, however the requests meet the read-ahead.
TEST_F(AssetServerTest, PageAssetsAnswerAsServeAssetDoes) {
  // files_ is emptied along with the strings, as its old pointers lead into them.
  paths_.clear();
  packed_.clear();
  files_.clear();
  add("/assets/app.js", std::string(300'000, 'j'));
  add("/assets/broken.css", "");
  add("/assets/later.js", "later");
  // The page names app.js twice, a damaged file and one with no entry. later.js has an entry but
  // is not named, so it covers a request the page does not announce.
  add("/index.html", R"(<script src="/assets/app.js"></script><link href="/assets/broken.css">)"
                     R"(<script src="/assets/app.js"></script><script src="/missing.js"></script>)");
  packed_[1] = "not brotli at all";
  for (size_t i = 0; i < paths_.size(); ++i) {
    files_.push_back({paths_[i], reinterpret_cast<const unsigned char*>(packed_[i].data()), packed_[i].size()});
  }
  const char* requests[] = {"/", "/assets/app.js", "/assets/app.js", "/assets/broken.css", "/assets/broken.css",
                            "/missing.js", "/assets/later.js", "/index.html", "/chat"};
  auto expected_js = serve_asset(files_, "/assets/app.js");
  // Thread timing differs from round to round, so each of the 20 rounds starts with a new
  // PageAssets.
  for (int round = 0; round < 20; ++round) {
    PageAssets assets(files_);
    // Two callers at once for one read-ahead file: one takes the copy, the other gets its own.
    std::optional<Result<ServedAsset>> other;
    std::thread second([&] { other.emplace(assets.serve("/assets/app.js")); });
    auto first = assets.serve("/assets/app.js");
    // The second thread writes other, so it may be read only after the join.
    second.join();
    ASSERT_TRUE(first.ok() && other->ok());
    EXPECT_EQ(first->bytes, expected_js->bytes);
    EXPECT_EQ((*other)->bytes, expected_js->bytes);
    for (const char* path : requests) {
      SCOPED_TRACE(path);
      auto expected = serve_asset(files_, path);
      auto served = assets.serve(path);
      ASSERT_EQ(served.ok(), expected.ok());
      // A failed answer has no asset to compare, so only its message is checked.
      if (!expected.ok()) {
        EXPECT_EQ(served.error().message(), expected.error().message());
        continue;
      }
      EXPECT_EQ(served->path, expected->path);
      EXPECT_EQ(served->content_type, expected->content_type);
      EXPECT_EQ(served->is_html, expected->is_html);
      EXPECT_EQ(served->bytes, expected->bytes);
    }
  }
}

TEST(ContentType, FollowsTheExtensionCaseInsensitively) {
  struct Case { const char* path; const char* type; };
  // The extension follows the last dot of the last path part: /pdf.worker.mjs gives mjs, while the
  // dot in /dir.v2/file belongs to a folder and does not count.
  for (auto [path, type] : std::vector<Case>{
           {"/a.html", "text/html"}, {"/a.CSS", "text/css"}, {"/f/x.woff2", "font/woff2"},
           {"/pdf.worker.mjs", "text/javascript"}, {"/a.svg", "image/svg+xml"},
           {"/no-extension", "application/octet-stream"}, {"/dir.v2/file", "application/octet-stream"}}) {
    SCOPED_TRACE(path);
    EXPECT_EQ(content_type_for(path), type);
  }
}

}  // namespace
}  // namespace tvk
