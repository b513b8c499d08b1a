/*
 * Checks that a stored yes or no reads back as written, and that a missing file or unknown content
 * counts as no answer.
 */
#include "shell/notifications.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <unistd.h>

namespace tvk {
namespace {

TEST(Notifications, RemembersTheAnswerAndIgnoresAnythingElse) {
  // The process id keeps test runs in parallel apart.
  auto folder = std::filesystem::temp_directory_path() / ("tvk-notify-" + std::to_string(::getpid()));
  std::filesystem::remove_all(folder);
  // Neither folder exists yet, so the first write must create both.
  const std::string file = (folder / "app" / "notification-permission").string();
  EXPECT_EQ(read_notification_answer(file), std::nullopt);
  ASSERT_TRUE(write_notification_answer(file, true));
  EXPECT_EQ(read_notification_answer(file), true);
  ASSERT_TRUE(write_notification_answer(file, false));
  EXPECT_EQ(read_notification_answer(file), false);
  std::ofstream(file) << "granted\n";
  EXPECT_EQ(read_notification_answer(file), std::nullopt);
  std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace tvk
