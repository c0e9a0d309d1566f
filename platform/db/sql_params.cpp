/*
 * Turns SQL text with named parameters into text with positional "?" marks, and recognises the
 * statements that must be left unparsed. ParseSqlParams walks the text once: SkipNonCode first
 * steps over literals, quoted identifiers and comments, which are copied untouched, and only what
 * remains is searched for parameters. IsPsqlText uses the same scanner to find the first two
 * words. The functions keep no state between calls except a process-wide count of parsed texts.
 */
#include "platform/db/sql_params.h"

#include <atomic>
#include <cstdint>
#include <unordered_map>

namespace ibx_detail {
namespace {

// Relaxed ordering is enough because the number is only a count; no other data is published
// through it.
std::atomic<std::uint64_t> gAnalizados{0};

bool IsIdentStart(char c) {
  const auto b = static_cast<std::uint8_t>(c);
  return (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || b == '_' || b >= 0x80;
}

bool IsIdentChar(char c) {
  const auto b = static_cast<std::uint8_t>(c);
  return IsIdentStart(c) || (b >= '0' && b <= '9') || b == '$';
}

char UpperChar(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

char QuoteCloser(char open) {
  switch (open) {
    case '(': return ')';
    case '[': return ']';
    case '{': return '}';
    case '<': return '>';
    default: return open;
  }
}

// Position just past the literal, identifier or comment starting at i, or i when
// none starts there.
std::size_t SkipNonCode(std::string_view s, std::size_t i) {
  // Needs i < s.size(). A result above i means something was skipped; an unterminated literal or
  // block comment runs to the end of the text, so a ":name" inside it is not replaced.
  const char c = s[i];
  const char next = i + 1 < s.size() ? s[i + 1] : '\0';
  if (c == '\'' || c == '"') {
    std::size_t j = i + 1;
    while (j < s.size()) {
      if (s[j] == c) {
        // In 'a''b' the quote at 2 is followed by another, so the scan resumes at 4 and the
        // literal closes at 5, returning 6.
        if (j + 1 < s.size() && s[j + 1] == c) {
          j += 2;  // doubled quote inside
          continue;
        }
        return j + 1;
      }
      ++j;
    }
    return s.size();
  }
  if (c == '-' && next == '-') {
    const std::size_t j = s.find('\n', i);
    return j == std::string_view::npos ? s.size() : j + 1;
  }
  if (c == '/' && next == '*') {
    const std::size_t j = s.find("*/", i + 2);
    return j == std::string_view::npos ? s.size() : j + 2;
  }
  // In Q'[it's]' the inner quote does not end the literal, because only "]" directly followed by a
  // quote does. The look at the previous character keeps a word that merely ends in q from opening
  // one.
  if ((c == 'q' || c == 'Q') && next == '\'' && i + 2 < s.size() &&
      (i == 0 || !IsIdentChar(s[i - 1]))) {
    const char closer = QuoteCloser(s[i + 2]);
    for (std::size_t j = i + 3; j + 1 < s.size(); ++j)
      if (s[j] == closer && s[j + 1] == '\'') return j + 2;
    return s.size();
  }
  return i;
}

}  // namespace

std::string UpperAscii(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = UpperChar(c);
  return out;
}

bool SameTextAscii(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (UpperChar(a[i]) != UpperChar(b[i])) return false;
  return true;
}

// For "A=:x OR B=:X AND C=?" the result is "A=? OR B=? AND C=?", names {"X", ""} and slots {0, 0,
// 1}.
ParsedSql ParseSqlParams(std::string_view s) {
  gAnalizados.fetch_add(1, std::memory_order_relaxed);
  ParsedSql out;
  out.sql.reserve(s.size());
  // Statements of long key lists name hundreds of parameters.
  std::unordered_map<std::string, unsigned> indexOf;
  std::size_t i = 0;
  while (i < s.size()) {
    const std::size_t skipped = SkipNonCode(s, i);
    if (skipped != i) {
      out.sql.append(s.substr(i, skipped - i));
      i = skipped;
      continue;
    }
    const char c = s[i];
    if (c == '?') {
      out.slots.push_back(static_cast<unsigned>(out.names.size()));
      out.names.emplace_back();
      out.sql += '?';
      ++i;
      continue;
    }
    if (c == ':' && i + 1 < s.size() && IsIdentStart(s[i + 1])) {
      std::size_t j = i + 1;
      while (j < s.size() && IsIdentChar(s[j])) ++j;
      std::string name = UpperAscii(s.substr(i + 1, j - i - 1));
      // The candidate index is the current size of names, which also counts the "?" entries, so a
      // stored index stays a valid position. A repeated name gets its first index back and adds
      // nothing.
      const auto [at, added] = indexOf.try_emplace(name, static_cast<unsigned>(out.names.size()));
      if (added) out.names.push_back(std::move(name));
      out.slots.push_back(at->second);
      out.sql += '?';
      i = j;
      continue;
    }
    // Copy a whole word at once so that "Q'" inside an identifier is no literal.
    if (IsIdentChar(c)) {
      std::size_t j = i;
      while (j < s.size() && IsIdentChar(s[j])) ++j;
      out.sql.append(s.substr(i, j - i));
      i = j;
      continue;
    }
    out.sql += c;
    ++i;
  }
  return out;
}

std::uint64_t TextosAnalizados() { return gAnalizados.load(std::memory_order_relaxed); }

bool IsPsqlText(std::string_view s) {
  std::vector<std::string> words;
  std::size_t i = 0;
  while (i < s.size() && words.size() < 2) {
    const std::size_t skipped = SkipNonCode(s, i);
    // Quoted text must not be skipped like a comment: it falls through to the break, so words
    // after it are not taken for the opening ones.
    if (skipped != i && s[i] != '\'' && s[i] != '"') {
      i = skipped;  // comment
      continue;
    }
    if (IsIdentChar(s[i])) {
      std::size_t j = i;
      while (j < s.size() && IsIdentChar(s[j])) ++j;
      words.push_back(UpperAscii(s.substr(i, j - i)));
      i = j;
      continue;
    }
    if (s[i] == ' ' || s[i] == '\t' || s[i] == '\r' || s[i] == '\n') {
      ++i;
      continue;
    }
    break;
  }
  if (words.empty()) return false;
  if (words[0] == "CREATE" || words[0] == "ALTER" || words[0] == "RECREATE") return true;
  return words.size() == 2 && words[0] == "EXECUTE" && words[1] == "BLOCK";
}

}  // namespace ibx_detail
