/*
 * Checks the text of the content security policy and the app configuration built from the embedded
 * files. The policy tests read the finished string, first its directive names in order and then
 * chosen sources. The configuration tests pass in a list of files and look at the window and
 * service settings that come back, or at the failure.
 */
#include "config/app_config.h"

#include <gtest/gtest.h>

#include <sstream>
#include <vector>

#include "product.h"

namespace tvk {
namespace {

// Cuts the policy at each "; " and keeps the word before the first space of each piece. For "a x;
// b y" the first cut is at 3, start moves to 5, and the last piece runs to the end, giving a and
// b.
std::vector<std::string> directives(const std::string& policy) {
  std::vector<std::string> names;
  size_t start = 0;
  while (start < policy.size()) {
    size_t end = policy.find("; ", start);
    std::string directive = policy.substr(start, end == std::string::npos ? std::string::npos : end - start);
    names.push_back(directive.substr(0, directive.find(' ')));
    if (end == std::string::npos) break;
    start = end + 2;
  }
  return names;
}

TEST(ContentSecurityPolicy, HasTheNineDirectivesInOrder) {
  EXPECT_EQ(directives(content_security_policy()),
            (std::vector<std::string>{"default-src", "connect-src", "script-src", "style-src", "font-src",
                                      "img-src", "object-src", "base-uri", "frame-ancestors"}));
}

TEST(ContentSecurityPolicy, AllowsTheMakersHostsAndFontsButNoOtherScripts) {
  std::string policy = content_security_policy();
  EXPECT_NE(policy.find(std::string("https://") + product::kWebHost), std::string::npos);
  EXPECT_NE(policy.find(std::string("https://") + product::kApiHost), std::string::npos);
  EXPECT_NE(policy.find(std::string("style-src 'self' 'unsafe-inline' https://") + product::kFontStylesheetHost),
            std::string::npos);
  EXPECT_NE(policy.find(std::string("font-src 'self' https://") + product::kFontFileHost + " data:"),
            std::string::npos);
  // The semicolon right after 'self' is part of the match, so a further script source would make
  // it fail.
  EXPECT_NE(policy.find("script-src 'self'; "), std::string::npos);
  EXPECT_NE(policy.find("object-src 'none'"), std::string::npos);
  EXPECT_TRUE(policy.ends_with("frame-ancestors 'none'"));
}

TEST(BuildAppContext, MakesWindowMainOnly) {
  // One zero byte is no real page, yet the build is expected to succeed, so the content of the
  // entry does not matter here.
  const unsigned char byte = 0;
  EmbeddedFile index{"/index.html", &byte, 1};
  auto config = build_app_context(std::span(&index, 1));
  ASSERT_TRUE(config.ok());
  ASSERT_EQ(config->windows.size(), 1u);
  const WindowConfig& main = config->windows[0];
  EXPECT_EQ(main.label, "main");
  EXPECT_EQ(main.title, "Vanto Desktop Command");
  EXPECT_EQ(main.url, "/index.html");
  EXPECT_EQ(std::pair(main.width, main.height), std::pair(1200, 800));
  EXPECT_EQ(std::pair(main.min_width, main.min_height), std::pair(900, 600));
  EXPECT_TRUE(main.maximized);
  EXPECT_TRUE(main.center);
  EXPECT_FALSE(main.decorations);
  EXPECT_EQ(config->version, "1.53.129");
  EXPECT_EQ(config->services["sql"]["preload"], Json::array({"sqlite:tvk.db"}));
  EXPECT_EQ(config->services["updater"]["pubkey"].get<std::string>().size(), 152u);
}

TEST(BuildAppContext, FailsWithoutThePage) {
  // Empty braces pass an empty list, so there is no /index.html entry to find.
  auto config = build_app_context({});
  ASSERT_FALSE(config.ok());
}

}  // namespace
}  // namespace tvk
