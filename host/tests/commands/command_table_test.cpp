// Dispatch by name: the 36 names, exact byte matches only.
#include "commands/command_table.h"

#include <algorithm>
#include <set>
#include <ostream>
#include <string>

#include <gtest/gtest.h>

#include "allocation_counter.h"

namespace tvk {
namespace {

using namespace std::string_literals;

// A set drops repeats, so two entries sharing a name would count once and leave the total short.
TEST(CommandTable, HasThirtySixUniqueNames) {
  std::set<std::string_view> names;
  for (const CommandInfo& info : kCommandTable) names.insert(info.name);
  EXPECT_EQ(names.size(), 36u);
}

// Goes round the full circle for each entry, from name to id and back to name, so an id paired
// with the wrong entry fails on one side or the other.
TEST(CommandTable, FindsEveryNameAsItsOwnEntry) {
  for (const CommandInfo& info : kCommandTable) {
    SCOPED_TRACE(std::string(info.name));
    // A copy in its own buffer: the match is by bytes, not by pointer.
    const std::string name(info.name);
    EXPECT_EQ(find_command(name), info.id);
    EXPECT_EQ(command_name(info.id), info.name);
  }
}

TEST(CommandTable, ListsCommandsByNameLength) {
  // Starts at 1 because each entry is compared with the one before it. Equal lengths are allowed;
  // only a shorter name after a longer one fails.
  for (std::size_t i = 1; i < kCommandTable.size(); ++i) {
    EXPECT_LE(kCommandTable[i - 1].name.size(), kCommandTable[i].name.size())
        << kCommandTable[i].name;
  }
  EXPECT_EQ(kCommandTable.front().name, "fs_move");
  EXPECT_EQ(kCommandTable.back().name, "write_text_file_with_dirs");
}

TEST(CommandTable, NameLengthsAreSevenToTwentyFiveWithoutEightNineAndTwentyOne) {
  // The set is sorted, so its first element is the shortest length and its last the longest. The
  // test of unused lengths further down skips exactly the lengths found here.
  std::set<std::size_t> lengths;
  for (const CommandInfo& info : kCommandTable) lengths.insert(info.name.size());
  EXPECT_EQ(*lengths.begin(), 7u);
  EXPECT_EQ(*lengths.rbegin(), 25u);
  for (std::size_t absent : {8u, 9u, 21u}) EXPECT_EQ(lengths.count(absent), 0u) << absent;
}

TEST(CommandTable, SixCommandsRunAsTasksAndThirtyOnTheCallingThread) {
  // Collects the asynchronous names instead of counting them, so swapping one command for another
  // fails even though the totals stay at 6 and 30.
  std::set<std::string_view> async;
  std::size_t sync = 0;
  for (const CommandInfo& info : kCommandTable) {
    if (info.runs == Runs::async) {
      async.insert(info.name);
    } else {
      ++sync;
    }
  }
  EXPECT_EQ(sync, 30u);
  EXPECT_EQ(async, (std::set<std::string_view>{"oidc_login", "http_request", "download_update",
                                               "fetch_public_url", "upload_attachment",
                                               "stream_chat_request"}));
}

// The order matters beyond looks: arguments are decoded in turn, so it decides which key an error
// names when several are bad or missing.
TEST(CommandTable, ArgumentKeysFollowTheSpecificationsOrder) {
  // Puts a comma after every key, so fs_move gives "src,dst," and a command without arguments
  // gives an empty string.
  const auto keys = [](CommandId id) {
    std::string joined;
    for (const ArgSpec& arg : command_info(id).arguments()) joined += std::string(arg.key) + ",";
    return joined;
  };
  EXPECT_EQ(keys(CommandId::fs_move), "src,dst,");
  EXPECT_EQ(keys(CommandId::oidc_login), "url,timeoutSecs,");
  EXPECT_EQ(keys(CommandId::fs_edit_block), "path,oldText,newText,");
  EXPECT_EQ(keys(CommandId::fs_list_directory), "path,recursive,maxDepth,");
  EXPECT_EQ(keys(CommandId::fs_search_content), "root,query,maxResults,extensions,");
  EXPECT_EQ(keys(CommandId::upload_attachment), "url,token,filename,data,");
  EXPECT_EQ(keys(CommandId::download_update), "url,expectedSha256,version,");
  EXPECT_EQ(keys(CommandId::update_tray_tooltip), "text,");  // handle from the caller
  EXPECT_EQ(keys(CommandId::take_screenshot), "");
}

// These commands accept any payload, even raw bytes, so one that gained an argument would begin to
// refuse calls that work now.
TEST(CommandTable, NoArgumentCommandsAreTheSevenOfTheTable) {
  std::set<std::string_view> none;
  for (const CommandInfo& info : kCommandTable) {
    if (info.arguments().empty()) none.insert(info.name);
  }
  EXPECT_EQ(none, (std::set<std::string_view>{
                      "take_screenshot", "abort_chat_stream", "get_install_locale",
                      "oidc_cancel_callback", "take_launch_deeplink", "read_browser_bookmarks",
                      "apply_pending_update_now"}));
}

// The reason also becomes part of the test's name, so it must be different for each case. The name
// is a std::string because some cases hold NUL bytes, which a plain C string would end at.
struct NotFoundCase {
  const char* why;
  std::string name;
};
void PrintTo(const NotFoundCase& c, std::ostream* os) { *os << c.why; }

class NotFound : public ::testing::TestWithParam<NotFoundCase> {};

TEST_P(NotFound, IsNotACommand) { EXPECT_EQ(find_command(GetParam().name), std::nullopt); }

// The s suffix keeps the NUL bytes: without it "fs_move\0" would be cut to "fs_move", which is a
// real command. The embedded NUL case has 7 bytes like fs_move, so only comparing the bytes can
// reject it.
INSTANTIATE_TEST_SUITE_P(
    Names, NotFound,
    ::testing::Values(NotFoundCase{"upper case", "FS_MOVE"},
                      NotFoundCase{"one upper-case letter", "fs_Move"},
                      NotFoundCase{"trailing blank", "fs_move "},
                      NotFoundCase{"leading blank", " fs_move"},
                      NotFoundCase{"without its last letter", "fs_mov"},
                      NotFoundCase{"trailing NUL", "fs_move\0"s},
                      NotFoundCase{"embedded NUL", "fs_mo\0e"s},
                      NotFoundCase{"8 bytes", "fs_moves"},
                      NotFoundCase{"9 bytes", "fs_copy_x"},
                      NotFoundCase{"21 bytes", "read_browser_bookmark"},
                      NotFoundCase{"21 bytes, a longer name cut", "write_text_file_with_"},
                      NotFoundCase{"plugin call", "plugin:window|set_title"},
                      NotFoundCase{"empty", ""},
                      NotFoundCase{"6 bytes", "fs_mov"},
                      NotFoundCase{"26 bytes", "write_text_file_with_dirs_"},
                      NotFoundCase{"dash for underscore", "fs-move"},
                      NotFoundCase{"last byte changed", "write_text_file_with_dirt"},
                      NotFoundCase{"camelCase", "httpRequest"}),
    [](const ::testing::TestParamInfo<NotFoundCase>& p) {
      std::string id = p.param.why;
      // GoogleTest allows only letters, digits and underscores in a test name, so "8 bytes"
      // becomes "8_bytes".
      std::replace_if(id.begin(), id.end(), [](char c) { return !std::isalnum(c); }, '_');
      return id;
    });

TEST(CommandTable, NoNameOfAnUnusedLengthMatches) {
  // Lengths 0..6, 8, 9, 21 and 26..64, filled with every table name's bytes
  // as far as they go, so the bytes look as command-like as they can.
  for (std::size_t length = 0; length <= 64; ++length) {
    // Skips the lengths that real commands have, since a name cut or filled to one of those could
    // be a true match.
    if ((length >= 7 && length <= 25) && length != 8 && length != 9 && length != 21) continue;
    for (const CommandInfo& info : kCommandTable) {
      // Cuts a longer name and fills a shorter one with underscores: at length 8 fs_move becomes
      // "fs_move_", and at length 21 write_text_file_with_dirs becomes "write_text_file_with_".
      std::string name(info.name.substr(0, std::min(length, info.name.size())));
      name.resize(length, '_');
      EXPECT_EQ(find_command(name), std::nullopt) << '"' << name << '"';
    }
  }
}

TEST(CommandTable, EveryNameWithOneByteChangedIsNotFound) {
  for (const CommandInfo& info : kCommandTable) {
    // Changes one position at a time and keeps the length, so a lookup that leaves out even a
    // single byte of the comparison would still find the command and fail here.
    for (std::size_t i = 0; i < info.name.size(); ++i) {
      std::string name(info.name);
      name[i] = static_cast<char>(name[i] ^ 0x20);  // flips case, '_' becomes DEL
      EXPECT_EQ(find_command(name), std::nullopt) << '"' << name << '"';
    }
  }
}

TEST(CommandTable, DispatchAllocatesNothing) {
  // The three names take the three ways through a lookup: a match, a mismatch at a length in use,
  // and a length that no command has. They are built before counting starts because creating a
  // string may allocate.
  const std::string known = "fs_list_directory";
  const std::string unknown = "fs_list_directorx";
  const std::string odd_length = "read_browser_bookmark";
  std::optional<CommandId> a, b, c;
  int allocations = -1;
  {
    testing::CountAllocations counter;
    a = find_command(known);
    b = find_command(unknown);
    c = find_command(odd_length);
    // Read before the scope closes, with the checks after it, so only the three lookups are
    // measured.
    allocations = counter.count();
  }
  EXPECT_EQ(allocations, 0);
  EXPECT_EQ(a, CommandId::fs_list_directory);
  EXPECT_EQ(b, std::nullopt);
  EXPECT_EQ(c, std::nullopt);
}

}  // namespace
}  // namespace tvk
