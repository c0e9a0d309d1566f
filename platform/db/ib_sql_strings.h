// TSQLStrings: the SQL text of a statement as lines.
#pragma once

#include <string>
#include <string_view>
#include <vector>

class TIBCustomStatement;

// The lines of a statement's SQL text (Delphi's SQL: TStrings). Every change closes
// and unprepares the statement.
class TSQLStrings {
 public:
  void Clear();
  void Add(std::string_view line);
  // The lines joined by line breaks.
  std::string Text() const;
  void SetText(std::string_view text);
  int Count() const { return static_cast<int>(lines_.size()); }
  const std::string& Strings(int index) const { return lines_.at(static_cast<std::size_t>(index)); }

 private:
  friend class TIBCustomStatement;
  explicit TSQLStrings(TIBCustomStatement* owner) : owner_(owner) {}
  void Changed();

  TIBCustomStatement* owner_;
  std::vector<std::string> lines_;
};
