/*
 * Checks how a REST target is cut into class name, method and decoded parameters, and how an HTTP
 * verb and a method name together give a mapped name. A table of targets that must split runs
 * through one parameterised test. Plain tests cover targets outside the context path, a longer
 * context and the verb mapping. Splitting and mapping both give an optional, where no value means
 * that the target or the verb is not accepted.
 */
#include "platform/remote/rest_path.h"

#include <gtest/gtest.h>

namespace {

struct SplitCase {
  const char* target;
  const char* class_name;
  const char* method;
  std::vector<std::string> params;
};

class SplitRestPathTest : public ::testing::TestWithParam<SplitCase> {};

TEST_P(SplitRestPathTest, SplitsAndDecodesEachSegment) {
  const SplitCase& c = GetParam();
  const auto path = SplitRestPath(c.target, "/datasnap/rest/");
  ASSERT_TRUE(path.has_value()) << c.target;
  EXPECT_EQ(path->class_name, c.class_name);
  EXPECT_EQ(path->method, c.method);
  EXPECT_EQ(path->params, c.params) << c.target;
}

// One slash after the last segment only closes it, and each further slash adds an empty parameter:
// C/M/a/ gives {"a"}, C/M/a// gives {"a", ""}. Escapes are decoded after the split, so a%2Fb stays
// one parameter. A plus sign is kept, bad escapes such as %zz stay as text, the invalid byte %FF
// becomes U+FFFD, and the query is dropped.
INSTANTIATE_TEST_SUITE_P(
    Targets, SplitRestPathTest,
    ::testing::Values(
        SplitCase{"/datasnap/rest/TServerMethods/Conectado/", "TServerMethods", "Conectado", {}},
        SplitCase{"/datasnap/rest/TServerMethods/Conectado", "TServerMethods", "Conectado", {}},
        SplitCase{"/datasnap/rest/C/M/a/b/", "C", "M", {"a", "b"}},
        SplitCase{"/datasnap/rest/C/M/a/b", "C", "M", {"a", "b"}},
        SplitCase{"/datasnap/rest/C/M/a//", "C", "M", {"a", ""}},
        SplitCase{"/datasnap/rest/C/M//", "C", "M", {""}},
        SplitCase{"/datasnap/rest/C/M///", "C", "M", {"", ""}},
        SplitCase{"/datasnap/rest/C/M/a%2Fb/c/", "C", "M", {"a/b", "c"}},
        SplitCase{"/datasnap/rest/C/M/a+b%20c/", "C", "M", {"a+b c"}},
        SplitCase{"/datasnap/rest/C/M/caf%C3%A9%20bar/", "C", "M", {"caf\u00e9 bar"}},
        SplitCase{"/datasnap/rest/C/M/%F0%9F%98%80/", "C", "M", {"\U0001F600"}},
        SplitCase{"/datasnap/rest/C/M/%FF/", "C", "M", {"\uFFFD"}},
        SplitCase{"/datasnap/rest/C/M/100%25/%zz/%4/", "C", "M", {"100%", "%zz", "%4"}},
        SplitCase{"/datasnap/rest/C/%22SaveX%22/1/", "C", "\"SaveX\"", {"1"}},
        SplitCase{"/datasnap/rest/C/M/a/?ss.r=1,3", "C", "M", {"a"}},
        SplitCase{"/DataSnap/REST/C/M/", "C", "M", {}},
        SplitCase{"/datasnap/rest/C/", "C", "", {}}));

TEST(SplitRestPath, TargetsOutsideTheContextAreNotCalls) {
  // "/datasnap/rest" fails because the context ends in a slash that this target lacks.
  for (const char* target : {"/", "/datasnap/json", "/datasnap/rest", "/other/rest/C/M/", "/datasnap/cache/x"})
    EXPECT_FALSE(SplitRestPath(target, "/datasnap/rest/").has_value()) << target;
}

TEST(SplitRestPath, ContextIsASetting) {
  const auto path = SplitRestPath("/app/datasnap/rest/C/M/x/", "/app/datasnap/rest/");
  ASSERT_TRUE(path.has_value());
  EXPECT_EQ(path->params, std::vector<std::string>{"x"});
}

struct VerbCase {
  const char* verb;
  const char* method;
  std::optional<std::string> mapped;
};

TEST(MappedMethodName, VerbPrefixesAndQuotedNames) {
  // A name in quotes loses them and takes no verb prefix, so PUT with "SaveX" gives SaveX and not
  // acceptSaveX. A single quote character is not a pair and stays as it is. Verbs match by exact
  // case, so "get" maps to nothing.
  const VerbCase cases[] = {
      {"GET", "GetX", "GetX"},
      {"POST", "Thing", "updateThing"},
      {"PUT", "Thing", "acceptThing"},
      {"DELETE", "Thing", "cancelThing"},
      {"POST", "\"SaveX\"", "SaveX"},
      {"PUT", "\"SaveX\"", "SaveX"},
      {"GET", "\"SaveX\"", "SaveX"},
      {"DELETE", "\"SaveX\"", "SaveX"},
      {"GET", "\"", "\""},
      {"PATCH", "Thing", std::nullopt},
      {"HEAD", "Thing", std::nullopt},
      {"get", "Thing", std::nullopt},
  };
  for (const VerbCase& c : cases)
    EXPECT_EQ(MappedMethodName(c.verb, c.method), c.mapped) << c.verb << " " << c.method;
}

}  // namespace
