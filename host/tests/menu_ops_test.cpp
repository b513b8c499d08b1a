/*
 * Drives MenuModel through its one entry point, operation, which takes an operation name and JSON
 * arguments. "new" returns an id for a menu or an item; later calls name the object by "rid" and
 * the item to place by "item", so menus and items are made apart and then joined.
 */
#include "shell/menu_ops.h"

#include <gtest/gtest.h>

namespace tvk {
namespace {

// Unwraps a result. A failed one is recorded as a test failure and becomes null JSON, so the test
// runs on instead of reading a missing value.
Json ok(Result<Json> r) {
  EXPECT_TRUE(r.ok()) << (r.ok() ? "" : r.error().message());
  return r.ok() ? *r : Json();
}

TEST(MenuModel, ItemsAreKeptInOrderAndEditedById) {
  MenuModel menus([](const std::string&) {});
  auto menu = ok(menus.operation("new", {{"kind", "menu"}}, nullptr));
  auto a = ok(menus.operation("new", {{"kind", "item"}, {"id", "a"}, {"text", "A"}}, nullptr));
  auto b = ok(menus.operation("new", {{"kind", "check"}, {"id", "b"}, {"text", "B"}}, nullptr));
  auto sep = ok(menus.operation("new", {{"kind", "separator"}}, nullptr));
  ok(menus.operation("append", {{"rid", menu}, {"item", a}}, nullptr));
  ok(menus.operation("prepend", {{"rid", menu}, {"item", b}}, nullptr));
  // The prepend has already put b before a, so position 1 is the gap between them and the order
  // becomes b, sep, a.
  ok(menus.operation("insert", {{"rid", menu}, {"item", sep}, {"position", 1}}, nullptr));
  EXPECT_EQ(ok(menus.operation("items", {{"rid", menu}}, nullptr)), Json::array({b, sep, a}));
  EXPECT_EQ(ok(menus.operation("get", {{"rid", menu}, {"id", "a"}}, nullptr)), a);
  ok(menus.operation("set_text", {{"rid", a}, {"text", "Renamed"}}, nullptr));
  EXPECT_EQ(ok(menus.operation("text", {{"rid", a}}, nullptr)), "Renamed");
  ok(menus.operation("set_checked", {{"rid", b}, {"checked", true}}, nullptr));
  EXPECT_EQ(ok(menus.operation("is_checked", {{"rid", b}}, nullptr)), true);
  // Removing by position returns the id of the item taken out, here b at the front.
  EXPECT_EQ(ok(menus.operation("remove_at", {{"rid", menu}, {"position", 0}}, nullptr)), b);
  ok(menus.operation("remove", {{"rid", menu}, {"item", sep}}, nullptr));
  EXPECT_EQ(ok(menus.operation("items", {{"rid", menu}}, nullptr)), Json::array({a}));
}

TEST(MenuModel, RefusesWhatCannotBe) {
  MenuModel menus([](const std::string&) {});
  auto item = ok(menus.operation("new", {{"kind", "item"}}, nullptr));
  EXPECT_FALSE(menus.operation("new", {{"kind", "widget"}}, nullptr).ok());
  // An item is not a menu, so nothing can be appended to it.
  EXPECT_FALSE(menus.operation("append", {{"rid", item}, {"item", item}}, nullptr).ok());
  EXPECT_FALSE(menus.operation("text", {{"rid", 999}}, nullptr).ok());
  EXPECT_FALSE(menus.operation("text", Json::object(), nullptr).ok());
}

}  // namespace
}  // namespace tvk
