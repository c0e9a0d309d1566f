/*
 * Keeps a parameter's value as a kind plus int_, double_ or bytes. Setters that take bytes reset
 * the byte store they leave unused, because Bytes() prefers ref_; numeric setters leave old bytes
 * behind, so kind_ decides which store counts.
 */
#include "platform/db/ib_param.h"

void TParam::SetAsString(std::string_view utf8) { kind_ = Kind::kString; ref_ = {}; text_.assign(utf8); }
void TParam::SetAsInteger(std::int32_t value) { kind_ = Kind::kInteger; int_ = value; }
void TParam::SetAsInt64(std::int64_t value) { kind_ = Kind::kInt64; int_ = value; }
void TParam::SetAsDouble(double value) { kind_ = Kind::kDouble; double_ = value; }
void TParam::SetAsFloat(float value) { kind_ = Kind::kFloat; double_ = value; }
void TParam::SetAsDate(TDateTime value) { kind_ = Kind::kDate; double_ = value; }
void TParam::SetAsTime(TDateTime value) { kind_ = Kind::kTime; double_ = value; }
void TParam::SetAsDateTime(TDateTime value) { kind_ = Kind::kDateTime; double_ = value; }
void TParam::SetAsBoolean(bool value) { kind_ = Kind::kBoolean; int_ = value ? 1 : 0; }
void TParam::SetAsBlob(std::string_view bytes) { kind_ = Kind::kBlob; ref_ = {}; text_.assign(bytes); }
void TParam::SetAsBlobRef(std::string_view bytes) {
  kind_ = Kind::kBlob;
  text_.clear();
  // A null view becomes a zero-length one with a non-null pointer, since Bytes() reads a null ref_
  // as "use text_".
  ref_ = bytes.data() != nullptr ? bytes : std::string_view("", 0);
}
void TParam::SetAsMemo(std::string_view utf8) { kind_ = Kind::kMemo; ref_ = {}; text_.assign(utf8); }
void TParam::Clear() { kind_ = Kind::kNull; ref_ = {}; text_.clear(); }

