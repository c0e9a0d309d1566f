// The REST path of a call as the clients build it:
//   <context>/<Class>/<Method>/<p1>/<p2>/.../
// taken from the raw, undecoded request target.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct RestPath {
  std::string class_name;           // percent-decoded
  std::string method;               // percent-decoded, quotes kept
  std::vector<std::string> params;  // percent-decoded, empty segments kept
};

// Null when the target (query string ignored) does not start with `context` (e.g.
// "/datasnap/rest/", compared without regard to ASCII case). After the method
// segment one trailing "/" is dropped and the rest split on "/", empty segments
// kept ("a//" is "a" and ""). Each segment is percent-decoded on its own, so an
// encoded "%2F" stays inside its value; "+" is a literal plus; the bytes are read
// as UTF-8 (ill-formed ones become U+FFFD, a broken escape stays as written).
std::optional<RestPath> SplitRestPath(std::string_view target, std::string_view context);

std::string PercentDecode(std::string_view segment);

// The name of the method a verb calls: a name in double quotes is called as it
// stands, with any verb; otherwise GET calls <Method>, POST update<Method>, PUT
// accept<Method> and DELETE cancel<Method>. Null for any other verb.
std::optional<std::string> MappedMethodName(std::string_view verb, std::string_view method);
