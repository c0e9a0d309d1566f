/*
 * Converts the value by testing in turn which type it holds; unassigned and NULL match no test and
 * fall through to the empty text or 0.
 */
#include "platform/rtl/variant.h"

#include <limits>

#include "platform/rtl/exceptions.h"
#include "platform/rtl/number_text.h"

std::string TVariant::AsString() const {
  if (IsInteger()) return std::to_string(std::get<std::int64_t>(value_));
  if (IsDouble()) return FloatToStr(std::get<double>(value_));
  if (IsText()) return std::get<std::string>(value_);
  return {};
}

std::int64_t TVariant::AsInt64() const {
  if (IsInteger()) return std::get<std::int64_t>(value_);
  if (IsDouble()) {
    const double d = std::get<double>(value_);
    // The negated form also refuses NaN, for which both comparisons are false. The limits lie just
    // inside the 64-bit range, so the cast below is defined; it drops the fraction, so 2.9 gives
    // 2.
    if (!(d >= -9.2e18 && d <= 9.2e18)) throw EConvertError("Valor fuera de rango");
    return static_cast<std::int64_t>(d);
  }
  if (IsText()) return StrToInt64(std::get<std::string>(value_));
  return 0;
}

std::int32_t TVariant::AsInteger() const {
  // Every type is converted by AsInt64 first, so its errors come through here as well.
  const std::int64_t v = AsInt64();
  if (v < std::numeric_limits<std::int32_t>::min() || v > std::numeric_limits<std::int32_t>::max())
    throw EConvertError("Valor fuera de rango");
  return static_cast<std::int32_t>(v);
}

double TVariant::AsDouble() const {
  if (IsInteger()) return static_cast<double>(std::get<std::int64_t>(value_));
  if (IsDouble()) return std::get<double>(value_);
  if (IsText()) return StrToFloat(std::get<std::string>(value_));
  return 0;
}
