// JsonValue: reading views into a shared document, values staying independent when written,
// integer reads, and data files under assets/.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include "platform/Json.h"
#include "support/Sim.h"

using namespace dh;

namespace {

// Pins down how JsonValue behaves as a view into parsed text: reads, lifetimes, writes, integer
// conversion, record members and files. The cases on valid text parse it through Doc, which
// reports the parser's reason as a non-fatal failure and still returns the value, so a test runs
// on with whatever Parse gave. Written values are compared through Dump, so member order and
// number format count as well as content. The last case reads real files instead, with a Sim
// rooted in a temporary folder and its log as the record of errors.
JsonValue Doc(const char* text) {
  std::string why;
  JsonValue v = JsonValue::Parse(text, &why);
  EXPECT_TRUE(v.valid()) << why;
  return v;
}

TEST(JsonValue, MembersAndElementsReadTheDocumentAndMissingOnesReadAsNull) {
  JsonValue doc = Doc(R"({"b": 1, "a": [10, {"x": "deep"}], "s": "text"})");
  EXPECT_EQ(doc.memberNames(), (std::vector<std::string>{"b", "a", "s"})) << "the document's order";
  EXPECT_EQ(doc.size(), 3u) << "an object counts its members";
  EXPECT_EQ(doc["a"].size(), 2u);
  EXPECT_EQ(doc["a"].at(1)["x"].asString(), "deep");
  EXPECT_EQ(doc.member("a").at(0).asNumber(), 10);
  EXPECT_EQ(doc["s"].size(), 0u);
  // Five ways to miss: an absent name, an index one past a two-element array, a name and an index
  // asked of a string, and a default value. Each reads as null, which lets callers chain lookups
  // without checking every step.
  for (const JsonValue& missing : {doc["nope"], doc["a"].at(2), doc["s"]["x"], doc["s"].at(0), JsonValue()}) {
    EXPECT_TRUE(missing.isNull());
    EXPECT_EQ(missing.size(), 0u);
    EXPECT_STREQ(missing.kindName(), "null");
  }
  EXPECT_FALSE(doc.has("nope"));
  EXPECT_TRUE(doc.has("s"));
}

TEST(JsonValue, AValueReadFromADocumentOutlivesTheDocumentsOtherValues) {
  JsonValue inner;
  {
    JsonValue doc = Doc(R"({"list": [1, 2, 3]})");
    // The inner scope ends before Dump runs, so `inner` has to keep alive by itself whatever it
    // reads from.
    inner = doc["list"];
  }
  EXPECT_EQ(inner.Dump(), "[1,2,3]");
}

// Every write leaves the values that shared the document as they were.
TEST(JsonValue, WritingOneValueNeverChangesAnother) {
  JsonValue doc = Doc(R"({"item": {"name": "key"}, "list": [1]})");
  JsonValue item = doc["item"];
  JsonValue copy = doc;

  item.Set("name", JsonValue::Of(std::string("lamp")));
  EXPECT_EQ(item.Dump(), R"({"name":"lamp"})");
  EXPECT_EQ(doc["item"]["name"].asString(), "key") << "a member written to is the member's own copy";

  doc.Set("item", JsonValue::Of(7));
  doc["list"].Push(JsonValue::Of(2));  // a temporary: the document keeps its list
  EXPECT_EQ(doc.Dump(), R"({"item":7,"list":[1]})");
  EXPECT_EQ(copy.Dump(), R"({"item":{"name":"key"},"list":[1]})") << "a copy taken before the write";
  EXPECT_EQ(item["name"].asString(), "lamp");

  JsonValue list = copy["list"];
  // Push changes `list` to [1,2] and hands it on to Set. Until Set stores it, `copy` still holds
  // [1].
  copy.Set("list", list.Push(JsonValue::Of(2)));  // a value stored into the document it came from
  EXPECT_EQ(copy.Dump(), R"({"item":{"name":"key"},"list":[1,2]})");

  JsonValue moved = std::move(copy);
  EXPECT_TRUE(copy.isNull()) << "a value moved from reads as null";
  EXPECT_EQ(moved["list"].size(), 2u);
}

TEST(JsonValue, BuildingTurnsAValueIntoAnObjectOrAnArray) {
  // Set on a number drops the 3 and starts an object, and Push on that object drops it and starts
  // an array. Earlier content of another kind is lost without an error.
  JsonValue v = JsonValue::Of(3);
  v.Set("a", JsonValue::Of(true));
  EXPECT_EQ(v.Dump(), R"({"a":true})");
  v.Push(JsonValue::Of(1.5));
  EXPECT_EQ(v.Dump(), "[1.5]");
  EXPECT_EQ(JsonValue::Object().Set("k", JsonValue::Array()).Dump(2), "{\n  \"k\": []\n}");
}

TEST(JsonValue, IntegerReads) {
  constexpr int64_t kMax = std::numeric_limits<int64_t>::max(), kMin = std::numeric_limits<int64_t>::min();
  struct Case {
    const char* text;
    bool integer;
    int64_t value;
  };
  // asInteger cuts the fraction towards zero (-2.5 gives -2), stops at the int64 limits and gives
  // 0 for anything but a number. isInteger asks only whether the number is whole, not whether it
  // fits: 18446744073709551615 is 2^64 - 1, so it counts as an integer and still reads as kMax.
  for (Case c : {Case{"5", true, 5}, Case{"-3", true, -3}, Case{"2.0", true, 2}, Case{"2.5", false, 2},
                 Case{"-2.5", false, -2}, Case{"1e300", true, kMax}, Case{"-1e300", true, kMin},
                 Case{"18446744073709551615", true, kMax}, Case{"\"5\"", false, 0}, Case{"true", false, 0},
                 Case{"null", false, 0}}) {
    JsonValue v = Doc(c.text);
    EXPECT_EQ(v.isInteger(), c.integer) << c.text;
    EXPECT_EQ(v.asInteger(), c.value) << c.text;
  }
}

struct Counted {
  // No case feeds in -1, so finding it after a read proves that the member was not written.
  int32_t Count = -1;
  static void JsonMembers(JsonRecord<Counted>& r) { r.Member("Count", &Counted::Count); }
};

TEST(JsonValue, ARecordsIntegerMemberTakesOnlyWholeNumbersIn32Bits) {
  struct Case {
    const char* text;
    int32_t read;  // -1: left as it was
  };
  // -2147483648 is the lowest int32 and is taken; 2147483648 is one above the highest and is
  // refused, not clamped as asInteger would do.
  for (Case c : {Case{"7", 7}, Case{"7.0", 7}, Case{"-2147483648", INT32_MIN}, Case{"2147483648", -1},
                 Case{"7.5", -1}, Case{"1e300", -1}, Case{"\"7\"", -1}}) {
    Counted r;
    std::vector<std::string> problems;
    // A refused member does not make ReadRecord fail: it still returns true, and the refusal shows
    // only as one entry in `problems`.
    ASSERT_TRUE(Json::ReadRecord(Doc((std::string(R"({"Count": )") + c.text + "}").c_str()), r, &problems));
    EXPECT_EQ(r.Count, c.read) << c.text;
    EXPECT_EQ(problems.size(), c.read == -1 ? 1u : 0u) << c.text;
  }
}

TEST(JsonValue, TextThatIsNotJsonGivesAnInvalidValueAndSaysWhy) {
  std::string why;
  JsonValue v = JsonValue::Parse("{\"a\": ", &why);
  EXPECT_FALSE(v.valid());
  EXPECT_TRUE(v.isNull());
  EXPECT_NE(why.find("parse error"), std::string::npos) << why;
  EXPECT_EQ(why.find("[json.exception"), std::string::npos) << why;
}

TEST(JsonValue, DataFilesAreReadUnderAssetsAndABadOneIsOneErrorLine) {
  test::TempDir root;
  std::filesystem::create_directories(std::filesystem::path(root.path()) / "assets" / "Data");
  // The temporary stream is destroyed at the end of the statement, which flushes and closes the
  // file before anything reads it.
  std::ofstream(std::filesystem::path(root.path()) / "assets" / "Data" / "Good.json") << R"({"Price": 30})";
  std::ofstream(std::filesystem::path(root.path()) / "assets" / "Data" / "Broken.json") << R"({"Price": )";
  test::Sim sim(60, root.path());

  JsonValue good = JsonValue::ReadDataFile("Data/Good.json");
  EXPECT_TRUE(good.valid());
  EXPECT_EQ(good["Price"].asInteger(), 30);
  EXPECT_EQ(sim.log().Count("", true), 0);

  struct Case {
    const char* path;
    const char* logged;
  };
  for (Case c : {Case{"Data/Missing.json", "Data/Missing.json cannot be read"},
                 Case{"Data/Broken.json", "Data/Broken.json is not valid JSON"}}) {
    // Cleared for each case, so that the counts below cover this read alone.
    sim.log().Clear();
    JsonValue bad = JsonValue::ReadDataFile(c.path);
    EXPECT_FALSE(bad.valid()) << c.path;
    EXPECT_TRUE(bad.isNull()) << c.path;
    EXPECT_EQ(sim.log().Count(c.logged, true), 1) << c.path;
    EXPECT_EQ(sim.log().Count("", true), 1) << c.path;
  }
}

}  // namespace
