/*
 * Cuts script text into statements in one pass over its characters. The loop of SplitSqlScript
 * looks for quoted text first, then comments, then the terminator, and its helpers append and
 * finish share the text so far, its start line and the terminator in force. finish stores a
 * statement or, for SET TERM, changes the terminator for the rest of the pass. IsDdlStatement
 * looks at the leading words alone, so it needs text with no comment in front, as the splitter
 * returns it.
 */
#include "erp/sql_script.h"

#include <array>
#include <cctype>

namespace {

// The cast matters for bytes above 127, such as those of accented letters: a negative char is
// undefined behaviour in std::isspace.
bool IsSpace(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

std::string Trim(std::string_view text) {
  std::size_t begin = 0;
  std::size_t end = text.size();
  while (begin < end && IsSpace(text[begin])) ++begin;
  while (end > begin && IsSpace(text[end - 1])) --end;
  return std::string(text.substr(begin, end - begin));
}

std::string Upper(std::string_view text) {
  std::string result(text);
  for (char& c : result) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return result;
}

// Splits off the leading words of a statement, upper-cased.
std::vector<std::string> LeadingWords(std::string_view text, std::size_t count) {
  std::vector<std::string> words;
  std::size_t i = 0;
  while (words.size() < count) {
    while (i < text.size() && IsSpace(text[i])) ++i;
    // A short text gives fewer words than asked for, so callers check the size before they index.
    if (i == text.size()) break;
    std::size_t start = i;
    while (i < text.size() && !IsSpace(text[i])) ++i;
    words.push_back(Upper(text.substr(start, i - start)));
  }
  return words;
}

// "SET TERM x" is the one isql command a script may hold.
bool IsSetTerm(std::string_view statement) {
  std::vector<std::string> words = LeadingWords(statement, 2);
  return words.size() == 2 && words[0] == "SET" && words[1] == "TERM";
}

// The last word of a statement, in its original letter case.
std::string LastWord(const std::string& trimmed) {
  std::size_t start = trimmed.size();
  while (start > 0 && !IsSpace(trimmed[start - 1])) --start;
  return trimmed.substr(start);
}

std::string Located(int line, const std::string& message) {
  return "SQL script, line " + std::to_string(line) + ": " + message;
}

}  // namespace

std::vector<TSqlStatement> SplitSqlScript(std::string_view script) {
  std::vector<TSqlStatement> statements;
  std::string terminator = ";";
  std::string current;
  int line = 1;
  int startLine = 0;  // 0 while the current statement holds only blanks

  // The first character that is not blank fixes the start line, so empty lines and comments ahead
  // of a statement do not count as its beginning.
  auto append = [&](char c) {
    if (startLine == 0 && !IsSpace(c)) startLine = line;
    current += c;
  };
  // The shared state is reset before any return, so an empty statement, as between the two marks
  // of ";;", leaves nothing behind for the next one.
  auto finish = [&] {
    std::string text = Trim(current);
    int at = startLine;
    current.clear();
    startLine = 0;
    if (text.empty()) return;
    if (IsSetTerm(text)) {
      // Asking for four words exposes a surplus one: "SET TERM ^" gives 3 and passes, "SET TERM"
      // gives 2 and "SET TERM ^ x" gives 4, and both raise.
      if (LeadingWords(text, 4).size() != 3) {
        throw ESqlScriptError(Located(at, "SET TERM needs one terminator"));
      }
      terminator = LastWord(text);
      return;
    }
    statements.push_back({std::move(text), at});
  };

  std::size_t i = 0;
  const std::size_t n = script.size();
  while (i < n) {
    char c = script[i];
    if (c == '\'' || c == '"') {
      // Literal or quoted identifier; a doubled quote stays inside.
      int openedAt = line;
      // The opening quote goes through append because it may be the statement's first character;
      // the rest can skip that, the start line being set by then.
      append(c);
      ++i;
      bool closed = false;
      while (i < n) {
        char d = script[i++];
        if (d == '\n') ++line;
        current += d;
        if (d == c) {
          // In 'it''s' the first inner quote is followed by another, so both are kept and the
          // literal goes on.
          if (i < n && script[i] == c) {
            current += script[i++];
          } else {
            closed = true;
            break;
          }
        }
      }
      if (!closed) {
        throw ESqlScriptError(Located(openedAt, c == '\'' ? "unterminated string literal"
                                                          : "unterminated quoted identifier"));
      }
    } else if (c == '-' && i + 1 < n && script[i + 1] == '-') {
      while (i < n && script[i] != '\n') ++i;
    } else if (c == '/' && i + 1 < n && script[i + 1] == '*') {
      int openedAt = line;
      std::size_t close = script.find("*/", i + 2);
      if (close == std::string_view::npos) {
        throw ESqlScriptError(Located(openedAt, "unterminated comment"));
      }
      // Line breaks inside the comment still count, or later statements would report too low a
      // line.
      for (std::size_t k = i; k < close; ++k) {
        if (script[k] == '\n') ++line;
      }
      i = close + 2;
      current += ' ';  // keeps the tokens on both sides apart
    } else if (script.compare(i, terminator.size(), terminator) == 0) {
      i += terminator.size();
      finish();
    } else {
      if (c == '\n') ++line;
      append(c);
      ++i;
    }
  }
  finish();
  return statements;
}

bool IsDdlStatement(std::string_view statement) {
  static constexpr std::array<std::string_view, 8> kDdlWords = {
      "CREATE", "ALTER", "DROP", "RECREATE", "COMMENT", "GRANT", "REVOKE", "DECLARE"};
  std::vector<std::string> words = LeadingWords(statement, 2);
  if (words.empty()) return false;
  for (std::string_view word : kDdlWords) {
    if (words[0] == word) return true;
  }
  // Other SET statements are not DDL here and share the transaction of their neighbours.
  return words.size() == 2 && words[0] == "SET" &&
         (words[1] == "GENERATOR" || words[1] == "STATISTICS");
}
