#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "qsa/base/UrlHelpers.h"
#include "qsa/base/UrlQuery.h"

namespace {

std::u16string Text(const CString& text) { return std::u16string(text.GetString(), text.GetLength()); }

std::map<std::u16string, std::u16string> Parameters(const CUrlQuery& query) {
  std::map<std::u16string, std::u16string> parameters;
  CString name;
  CString value;
  for (POSITION pos = query.GetParameters().GetStartPosition(); pos != nullptr;) {
    query.GetParameters().GetNextAssoc(pos, name, value);
    parameters[Text(name)] = Text(value);
  }
  return parameters;
}

// The order in which the class library's map of 17 buckets hands out names added in this order.
std::vector<std::u16string> MapOrder(const std::vector<std::u16string>& added) {
  const auto bucket = [](const std::u16string& key) {
    UINT hash = 2166136261u;
    const size_t step = key.size() / 10 + 1;
    for (size_t i = 0; i < key.size(); i += step) hash = (hash * 16777619u) ^ key[i];
    return hash % 17;
  };
  std::vector<size_t> order(added.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::sort(order.begin(), order.end(), [&](size_t a, size_t b) {
    if (bucket(added[a]) != bucket(added[b])) return bucket(added[a]) < bucket(added[b]);
    return a > b;
  });
  std::vector<std::u16string> names;
  for (size_t i : order) names.push_back(added[i]);
  return names;
}

TEST(CUrlQueryTest, ParsesBasePathAndParameters) {
  const CUrlQuery query(u"http://h/p/q.php?a=1&b=x%20y&sig=abc==&flag&a=2&e=", 0);
  EXPECT_EQ(Text(query.GetBase()), u"http://h/p/q.php");
  EXPECT_EQ(Text(query.GetPath()), u"/p/q.php");
  EXPECT_EQ(query.GetFlags(), 0u);
  const std::map<std::u16string, std::u16string> expected = {
      {u"a", u"2"}, {u"b", u"x y"}, {u"sig", u"abc=="}, {u"e", u""}};
  EXPECT_EQ(Parameters(query), expected);
}

TEST(CUrlQueryTest, PlaceholdersGoButTheirParametersStay) {
  const CUrlQuery query(u"http://h/p(#X#)?lang=(#LANGUAGE#)&b=2", 0);
  EXPECT_EQ(Text(query.GetBase()), u"http://h/p");
  const std::map<std::u16string, std::u16string> expected = {{u"lang", u""}, {u"b", u"2"}};
  EXPECT_EQ(Parameters(query), expected);
}

TEST(CUrlQueryTest, AddressWithoutQuery) {
  const CUrlQuery query(u"http://h/p", 1);
  EXPECT_EQ(Text(query.GetBase()), u"http://h/p");
  EXPECT_EQ(Text(query.GetPath()), u"/p");
  EXPECT_TRUE(query.GetParameters().IsEmpty());
  EXPECT_EQ(Text(query.BuildUrl()), u"http://h/p");
}

TEST(CUrlQueryTest, RebuildsInTheMapsOrder) {
  std::vector<std::u16string> names;
  std::u16string address = u"http://h/p";
  for (int i = 0; i < 25; ++i) {
    names.push_back(u"name" + std::u16string(static_cast<size_t>(i % 7), u'x') + static_cast<char16_t>(u'a' + i));
    address += (i == 0 ? u"?" : u"&") + names.back() + u"=" + static_cast<char16_t>(u'A' + i);
  }
  const CUrlQuery query(address.c_str(), 0);
  std::u16string expected = u"http://h/p";
  bool first = true;
  for (const auto& name : MapOrder(names)) {
    const size_t at = static_cast<size_t>(std::find(names.begin(), names.end(), name) - names.begin());
    expected += (first ? u"?" : u"&") + name + u"=" + static_cast<char16_t>(u'A' + at);
    first = false;
  }
  EXPECT_EQ(Text(query.BuildUrl()), expected);
}

TEST(SetUrlParameterTest, ReplacesAndKeepsTheOthersInMapOrder) {
  const CString url = SetUrlParameter(u"http://h/p?a=1&LC=de&b=2", u"LC", u"en", 0);
  std::u16string expected = u"http://h/p";
  bool first = true;
  for (const auto& name : MapOrder({u"a", u"LC", u"b"})) {
    expected += (first ? u"?" : u"&") + name + u"=" + (name == u"a" ? u"1" : name == u"b" ? u"2" : u"en");
    first = false;
  }
  EXPECT_EQ(Text(url), expected);
}

TEST(SetUrlParameterTest, EscapesWithFlagsAndTakesNullAsEmpty) {
  EXPECT_EQ(Text(SetUrlParameter(u"http://h/p", u"q", u"a b&c", 1)), u"http://h/p?q=a%20b%26c");
  EXPECT_EQ(Text(SetUrlParameter(u"http://h/p", u"q", u"a b", 0)), u"http://h/p?q=a b");
  EXPECT_EQ(Text(SetUrlParameter(u"http://h/p", u"q", nullptr, 1)), u"http://h/p?q=");
  EXPECT_EQ(Text(SetUrlParameter(u"http://h/p?sig=abc%3D%3D", u"x", u"1", 1)),
            Text(SetUrlParameter(u"http://h/p?sig=abc==", u"x", u"1", 1)));
}

TEST(SetUrlParameterTest, ValuesSurviveARoundTrip) {
  const CString first = SetUrlParameter(u"http://h/p", u"name", u"M\u00FCller \U0001F600", 1);
  EXPECT_EQ(Text(first), u"http://h/p?name=M%C3%BCller%20%F0%9F%98%80");
  const CUrlQuery query(first, 0);
  const std::map<std::u16string, std::u16string> expected = {{u"name", u"M\u00FCller \U0001F600"}};
  EXPECT_EQ(Parameters(query), expected);
}

}  // namespace
