// TVariant: the loosely typed value the business objects pass keys in (Delphi's
// Variant, reduced to what they use): unassigned, NULL, an integer, a double or a
// text. Conversions follow the ERP's rules: a text reads as a number only when it is
// one (EConvertError otherwise); NULL and unassigned read as 0 and "".
#pragma once

#include <cstdint>
#include <string>
#include <variant>

class TVariant {
 public:
  struct Null {};

  TVariant() = default;  // unassigned
  TVariant(Null) : value_(Null{}) {}
  TVariant(int value) : value_(std::int64_t{value}) {}
  TVariant(std::int64_t value) : value_(value) {}
  TVariant(double value) : value_(value) {}
  TVariant(std::string value) : value_(std::move(value)) {}
  TVariant(const char* value) : value_(std::string(value)) {}

  static TVariant MakeNull() { return TVariant(Null{}); }

  bool IsUnassigned() const { return std::holds_alternative<std::monostate>(value_); }
  bool IsNull() const { return std::holds_alternative<Null>(value_); }
  bool IsInteger() const { return std::holds_alternative<std::int64_t>(value_); }
  bool IsDouble() const { return std::holds_alternative<double>(value_); }
  bool IsText() const { return std::holds_alternative<std::string>(value_); }

  // Integers as decimal digits, doubles in the general 15-digit form, texts as
  // they are; NULL and unassigned as "".
  std::string AsString() const;
  // Raises EConvertError for a text that is not a whole number or a value out of
  // range.
  std::int64_t AsInt64() const;
  std::int32_t AsInteger() const;
  double AsDouble() const;

  bool operator==(const TVariant& other) const { return value_ == other.value_; }

 private:
  std::variant<std::monostate, Null, std::int64_t, double, std::string> value_;

  friend bool operator==(Null, Null) { return true; }
};
