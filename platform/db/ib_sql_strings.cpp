/*
 * Keeps SQL text as lines and hands the joined text to the owning statement after each change, so
 * three Add calls pass on three growing texts.
 */
#include "platform/db/ib_sql_strings.h"

#include "platform/db/ib_internal.h"

void TSQLStrings::Clear() {
  lines_.clear();
  Changed();
}

void TSQLStrings::Add(std::string_view line) {
  lines_.emplace_back(line);
  Changed();
}

std::string TSQLStrings::Text() const {
  std::string text;
  for (std::size_t i = 0; i < lines_.size(); ++i) {
    if (i > 0) text += '\n';
    text += lines_[i];
  }
  return text;
}

void TSQLStrings::SetText(std::string_view text) {
  lines_.clear();
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines_.emplace_back(line);
    // After a final line break start equals the size, so "a\n" gives one line, not two.
    start = end + 1;
  }
  Changed();
}

void TSQLStrings::Changed() { owner_->impl_->SqlChanged(Text()); }

