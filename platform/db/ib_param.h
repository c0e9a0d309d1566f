// TParam: the value of one named (or "?") parameter of a statement.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "platform/rtl/datetime.h"

namespace ibx_detail {
class StatementImpl;
}

// A parameter value. The value keeps its own type; the server converts it to the
// declared type of the placeholder (a text into an INTEGER column, an integer into
// a VARCHAR, a double into NUMERIC(15,4)…) and raises when it cannot; a text
// longer than a CHAR/VARCHAR placeholder raises the server's string truncation
// (SQLSTATE 22001) in a write. A SELECT with such a text finds no row instead,
// without asking the server: a code longer than its column is a code that does
// not exist, and every lookup answers so.
class TParam {
 public:
  const std::string& Name() const { return name_; }  // upper case; empty for "?"

  void SetAsString(std::string_view utf8);
  void SetAsInteger(std::int32_t value);
  void SetAsInt64(std::int64_t value);
  void SetAsDouble(double value);
  void SetAsFloat(float value);
  void SetAsDate(TDateTime value);      // the date part
  void SetAsTime(TDateTime value);      // the time of day
  void SetAsDateTime(TDateTime value);  // a timestamp
  void SetAsBoolean(bool value);        // Firebird 3 BOOLEAN
  void SetAsBlob(std::string_view bytes);  // binary data, never converted
  // Binary data the caller keeps, alive and unchanged, until the statement has
  // run: a large file goes to the server without a copy.
  void SetAsBlobRef(std::string_view bytes);
  void SetAsMemo(std::string_view utf8);   // a text blob (any length)
  void Clear();                            // NULL
  bool IsNull() const { return kind_ == Kind::kNull; }

 private:
  friend class ibx_detail::StatementImpl;
  enum class Kind : std::uint8_t {
    kNull, kString, kInteger, kInt64, kDouble, kFloat, kDate, kTime, kDateTime, kBoolean,
    kBlob, kMemo
  };
  explicit TParam(std::string name) : name_(std::move(name)) {}

  std::string name_;
  Kind kind_ = Kind::kNull;
  std::int64_t int_ = 0;
  double double_ = 0;
  std::string_view Bytes() const { return ref_.data() != nullptr ? ref_ : std::string_view(text_); }

  std::string text_;
  std::string_view ref_;  // SetAsBlobRef's bytes
};
