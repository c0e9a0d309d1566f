// TField: a column of a statement's current row.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/db/valor_campo.h"
#include "platform/rtl/datetime.h"

namespace ibx_detail {
class StatementImpl;
}

// A column of the current row. Conversions follow Delphi's fields, without locale:
// - NULL (or no current row) reads as "", 0, 0.0, false and TDateTime 0.
// - AsString of a number is its plain text with "." as decimal separator: integers
//   as they are, NUMERIC/DECIMAL exactly with trailing fraction zeros dropped
//   ("12.5", "3"), DOUBLE with 15 significant digits, FLOAT with 7; of a date
//   "dd/mm/yyyy", of a time "hh:nn:ss", of a timestamp "dd/mm/yyyy hh:nn:ss" (date
//   alone at midnight); of a boolean "True"/"False"; CHAR loses trailing spaces;
//   binary columns give their raw bytes.
// - AsInteger/AsInt64 of a text parse it (surrounding spaces allowed) or raise
//   EConvertError; of a fractional number round half to even (as Delphi's Round);
//   outside the range raise EConvertError.
// - AsDouble of a text parses it ("." separator) or raises EConvertError.
// - AsDateTime of a text accepts "yyyy-mm-dd[ hh:nn[:ss[.zzz]]]" and
//   "dd/mm/yyyy[ hh:nn[:ss]]"; of a number, the number.
// - AsBoolean of a boolean is its value, of a number value != 0, of a text true
//   when it starts with T, t, Y or y (as Delphi's TStringField).
// Text and binary blobs are read whole: a dataset's (TIBQuery) when the row is
// fetched, a forward-only statement's (TIBSQL) when the field is first read, so
// that a list reads only the blobs it uses.
class TField {
 public:
  const std::string& FieldName() const;
  int Index() const { return static_cast<int>(index_); }

  bool IsNull() const;
  std::string AsString() const;
  std::int32_t AsInteger() const;
  std::int64_t AsInt64() const;
  double AsDouble() const;
  float AsFloat() const;
  TDateTime AsDateTime() const;
  bool AsBoolean() const;
  // The stored bytes without conversion: binary blobs, OCTETS texts (of any other
  // column, the same as AsString).
  std::string AsBytes() const;
  // AsBytes without a copy: valid while the row stays current.
  std::string_view BytesView() const;
  // The length of AsBytes; a blob that a forward-only statement (TIBSQL) has not
  // read yet is measured on the server and stays unread.
  std::uint64_t BytesLength() const;

  // Firebird's description of the column: SQL_VARYING, SQL_LONG, SQL_BLOB… (from
  // ibase.h), the decimal scale (-2 for NUMERIC(15,2)), the sub-type (1 = text blob)
  // and the size in bytes of the value in the row.
  unsigned SQLType() const;
  int Scale() const;
  int SubType() const;
  unsigned Size() const;
  bool IsBlob() const;

 private:
  friend class ibx_detail::StatementImpl;
  friend TValorCampo LeerCampo(const TField& campo, TTipoColumna tipo);
  TField(const ibx_detail::StatementImpl* owner, unsigned index) : owner_(owner), index_(index) {}

  const ibx_detail::StatementImpl* owner_;
  unsigned index_;
};
