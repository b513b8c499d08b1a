/*
 * Checks that install_net_bodies fills the command table with working network calls, by calling
 * them through the table. The first test needs no server: one command only sets the shared abort
 * flag and the other four are refused. The second, built only with test hooks, points two
 * environment variables at a local HTTPS server and shows which command is routed there.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "net/net_bodies.h"
#include "answered_call.h"
#include "net/stream_relay.h"
#include "test_https_server.h"

namespace tvk {
namespace {

using net::testing::RecordedRequest;
using net::testing::Scripted;
using net::testing::TestHttpsServer;

TEST(NetBodies, FillTheFiveNetworkCommands) {
  CommandBodies bodies;
  install_net_bodies(bodies);
  Caller caller{"main", nullptr};
  Context ctx{caller};

  // The flag outlives this test, so it is cleared first to prove that the later true comes from
  // this call, and cleared again for the tests that follow.
  net::stream_abort_flag = false;
  auto aborted = bodies.abort_chat_stream(ctx, AbortChatStreamArgs{});
  ASSERT_TRUE(aborted.ok());
  EXPECT_TRUE(aborted->is_null());
  EXPECT_TRUE(net::stream_abort_flag);
  net::stream_abort_flag = false;

  ApiRequest refused{"https://evil.example/", "GET", {}, std::nullopt};
  EXPECT_EQ(bodies.http_request(ctx, HttpRequestArgs{refused}).error().message(),
            "Refusing request to unapproved host: https://evil.example/");
  EXPECT_EQ(bodies.stream_chat_request(ctx, StreamChatRequestArgs{refused}).error().message(),
            "Refusing stream request to unapproved host: https://evil.example/");
  EXPECT_EQ(bodies.upload_attachment(ctx, UploadAttachmentArgs{"https://evil.example/", "", "f", {}})
                .error()
                .message(),
            "Refusing request to unapproved host: https://evil.example/");
  EXPECT_EQ(bodies.fetch_public_url(ctx, FetchPublicUrlArgs{"https://localhost/"}).error().message(),
            "URL must be a public https address (no localhost, no private IPs)");
}

#if TVK_TEST_HOOKS
TEST(NetBodies, TestHooksRouteApiHostsToTheStandIn) {
  TestHttpsServer server([](const RecordedRequest&) {
    Scripted s;
    s.pieces = {"from the stand-in"};
    return s;
  });
  setenv("TVK_STANDIN_ADDR", server.address().c_str(), 1);
  setenv("TVK_STANDIN_CA", TestHttpsServer::ca_file().c_str(), 1);
  CommandBodies bodies;
  install_net_bodies(bodies);
  auto result = testing::answered_call(bodies.http_request,
                                       HttpRequestArgs{{"https://api.openai.com/v1", "GET", {}, std::nullopt}});
  ASSERT_TRUE(result.ok()) << result.error().message();
  EXPECT_EQ((*result)["body"], "from the stand-in");
  // The public fetch is never routed: its guard refuses loopback in every build.
  std::string url = "https://localhost.:" + std::to_string(server.port()) + "/";
  // The port is one where a server does listen. The count of 1 is the http_request above, so the
  // refusal came before any connection was made.
  EXPECT_FALSE(testing::answered_call(bodies.fetch_public_url, FetchPublicUrlArgs{url}).ok());
  EXPECT_EQ(server.connections(), 1);
  // The environment belongs to the whole process, so later tests would otherwise inherit the
  // route.
  unsetenv("TVK_STANDIN_ADDR");
  unsetenv("TVK_STANDIN_CA");
}
#endif

}  // namespace
}  // namespace tvk
