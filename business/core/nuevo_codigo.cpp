/*
 * Finds free keys by walking the stored ones in order beside a counter, stopping where the two
 * part. NuevoCodigoObjeto sends integer keys to NuevoCodigoEntero and text keys to
 * NuevoCodigoTexto, which picks a candidate builder from the shape of the current code. The
 * integer walk also serves NuevoCodigoHasta and InsertarConNumeroLibre, where the table's unique
 * key, not the walk, decides whether a number was free. The searches share the caller's query:
 * each closes it before returning, because the next one sets new SQL on it.
 */
#include "business/core/nuevo_codigo.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <optional>
#include <vector>
#include <string>

#include "platform/db/ambito_punto_guardado.h"
#include "platform/db/clave_unica.h"
#include "platform/rtl/number_text.h"
#include "platform/rtl/text_helpers.h"

namespace {

struct TTablaClave {
  std::string tabla;
  std::string clave;
};

TTablaClave TablaDeNumeracion(const TIdentidadObjeto& identidad) {
  const std::string& t = identidad.tabla;
  // The declared key column is replaced along with the table, so these three are numbered on
  // ARTICULO_ whatever column their identity names.
  if (t == "MENU" || t == "PACK" || t == "BONO") return {"ARTICULO", "ARTICULO_"};
  return {t, identidad.columnaClave};
}

// Length in characters of a UTF-8 text.
int Longitud(const std::string& s) {
  int n = 0;
  // UTF-8 continuation bytes (10xxxxxx) are not counted: "Ñ1" takes three bytes and gives 2.
  for (unsigned char c : s) n += (c & 0xC0) != 0x80;
  return n;
}

// Pads but never cuts: 7 at width 3 gives 007, while 1000 at width 3 stays 1000, so a number that
// outgrows its width lengthens the code.
std::string ConCeros(std::int64_t numero, int ancho) {
  std::string digitos = std::to_string(numero);
  if (static_cast<int>(digitos.size()) < ancho) digitos.insert(0, ancho - digitos.size(), '0');
  return digitos;
}

void Preparar(TIBQuery& query, const std::string& sql) {
  query.Close();
  query.SQL().Clear();
  query.SQL().Add(sql);
}

// The first number from `desde` (at least 1) that no row holds.
std::int64_t NuevoCodigoEntero(const TTablaClave& t, TIBQuery& query, std::int64_t desde = 1,
                               std::int64_t hasta = std::numeric_limits<std::int32_t>::max()) {
  Preparar(query, "SELECT " + t.clave + " FROM " + t.tabla + " WHERE " + t.clave + " >= :DESDE ORDER BY 1 ASC");
  query.ParamByName("DESDE").SetAsInt64(desde);
  query.Open();
  std::int64_t n = desde;
  // Rows come in ascending order from `desde`, so the first one that differs from `n` proves a
  // gap. This relies on distinct keys, since a repeated value would end the walk early. On
  // reaching `hasta` the walk stops without looking whether a row holds it.
  while (n < hasta && !query.Eof()) {
    if (query.Fields(0).AsInt64() != n) break;
    ++n;
    query.Next();
  }
  query.Close();
  return n;
}

bool CodigoOcupado(const TTablaClave& t, const std::string& codigo, TIBQuery& query) {
  Preparar(query, "SELECT " + t.clave + " FROM " + t.tabla + " WHERE " + t.clave + " = :CANDIDATO");
  query.ParamByName("CANDIDATO").SetAsString(codigo);
  query.Open();
  const bool ocupado = !query.IsEmpty();
  query.Close();
  return ocupado;
}

// A prefix followed by the first free number from 1 at the seed's width. Returns
// the candidate (free or not: the caller checks it).
std::string CandidatoAlfanumerico(const TTablaClave& t, const std::string& semilla,
                                  const std::string& prefijo, TIBQuery& query) {
  const std::string& k = t.clave;
  // The digits get what the prefix leaves of the seed: AB05 gives 4 - 2 = 2. A seed without digits
  // gives 0, and its first candidate is one character longer than the seed: AB gives AB1.
  const int ancho = Longitud(semilla) - Longitud(prefijo);
  Preparar(query, "SELECT TRIM(" + k + ") AS " + k + " FROM " + t.tabla + " WHERE TRIM(" + k +
                      ") STARTING WITH :CODPREFIX AND CHAR_LENGTH(TRIM(" + k + "))=:LENCOD AND SUBSTRING(TRIM(" +
                      k + ") FROM CAST(:INICIO AS INTEGER) FOR CAST(:CUENTA AS INTEGER)) SIMILAR TO '[0-9]*' AND TRIM(" + k +
                      ")>:CODPREFIX ORDER BY 1 ASC");
  query.ParamByName("CODPREFIX").SetAsString(prefijo);
  query.ParamByName("LENCOD").SetAsInteger(Longitud(semilla));
  // SUBSTRING counts from 1, so for AB05 the digits start at 3 and run for 2. The digit test on
  // that stretch keeps a code such as ABX1 out of the walk.
  query.ParamByName("INICIO").SetAsInteger(Longitud(prefijo) + 1);
  query.ParamByName("CUENTA").SetAsInteger(ancho);
  query.Open();
  std::int64_t m = 1;
  std::string candidato = prefijo + ConCeros(m, ancho);
  // The codes share prefix and width, so their text order is also their number order, and the
  // first stored code above the candidate ends the walk.
  while (!query.Eof() && query.Fields(0).AsString() <= candidato) {
    candidato = prefijo + ConCeros(++m, ancho);
    query.Next();
  }
  query.Close();
  return candidato;
}

std::string CandidatoNumerico(const TTablaClave& t, const std::string& semilla, int longitudCodigo,
                              TIBQuery& query) {
  const std::string& k = t.clave;
  // An empty seed counts as 0, which makes 1 the first candidate. The "0" also selects the query
  // that leaves out codes starting with zero.
  const std::string s = semilla.empty() ? "0" : semilla;
  const std::string decimal = "CAST(" + k + " AS DECIMAL(" + std::to_string(longitudCodigo) + ",0))";
  std::string sql = "SELECT CAST(" + k + " AS DOUBLE PRECISION) AS CODNUM, TRIM(" + k + ") AS " + k +
                    ", CHAR_LENGTH(TRIM(" + k + ")) FROM " + t.tabla + " ";
  // A padded seed is compared as text among codes of its own length, any other as a number among
  // codes up to the code length.
  const bool rellenado = s.size() > 1 && s[0] == '0';
  if (rellenado) {
    sql += "WHERE TRIM(" + k + ") SIMILAR TO '[0-9]*' AND CHAR_LENGTH(TRIM(" + k + "))=:LENCOD AND TRIM(" + k +
           ")>:CODIGO ORDER BY 1 ASC";
  } else {
    sql += "WHERE TRIM(" + k + ") <> '' ";
    if (s == "0") sql += "AND SUBSTRING(TRIM(" + k + ") FROM 1 FOR 1)<>'0' ";
    // After a plain seed the shorter codes come first, so that padded ones do not cut the walk
    // short. With 13, 14 and 0013 stored and seed 12, this order gives 15; by value alone, 0013
    // would follow 13 and end the walk at 14, which is taken.
    sql += "AND TRIM(" + k + ") SIMILAR TO '[0-9]*' AND CHAR_LENGTH(TRIM(" + k + "))<=:LENCOD AND " + decimal +
           ">:CODIGO ORDER BY " + (s == "0" ? "1 ASC, 2 ASC" : "3 ASC, 1 ASC");
  }
  Preparar(query, sql);
  if (rellenado) {
    query.ParamByName("LENCOD").SetAsInteger(Longitud(semilla));
    query.ParamByName("CODIGO").SetAsString(semilla);
  } else {
    query.ParamByName("LENCOD").SetAsInteger(longitudCodigo);
    query.ParamByName("CODIGO").SetAsDouble(StrToFloat(s));
  }
  query.Open();
  const std::int64_t base = StrToInt64(s);
  const int ancho = static_cast<int>(s.size());
  std::int64_t m = 1;
  std::string candidato = ConCeros(base + m, ancho);
  // Compared as text, not by value: a padded 0013 does not match the candidate 13.
  while (!query.Eof() && query.FieldByName(k).AsString() == candidato) {
    candidato = ConCeros(base + ++m, ancho);
    query.Next();
  }
  query.Close();
  return candidato;
}

// The text "-1" therefore counts as no integer and is numbered as a code with the prefix "-".
bool EsEntero(const std::string& s) {
  // -1 is the "not a number" default, as the ERP tests it.
  return StrToIntDef(s, -1) != -1;
}

std::string NuevoCodigoTexto(const TTablaClave& t, std::string semilla, int longitudCodigo,
                             TIBQuery& query) {
  for (int intentos = 0; intentos < 4;) {
    // Delphi's StrToIntDef reads X10 as hexadecimal 16, so an x anywhere forces the prefix route
    // even where the text converts.
    const bool conX = semilla.find_first_of("xX") != std::string::npos;
    const bool alfanumerico = !semilla.empty() && (!EsEntero(semilla) || conX);
    if (!alfanumerico) return CandidatoNumerico(t, semilla, longitudCodigo, query);

    std::string prefijo = semilla;
    while (!prefijo.empty() && prefijo.back() >= '0' && prefijo.back() <= '9') prefijo.pop_back();
    if (Longitud(prefijo) >= longitudCodigo) {
      semilla.clear();  // no room for a number: plain numbering, no attempt spent
      continue;
    }
    const std::string candidato = CandidatoAlfanumerico(t, semilla, prefijo, query);
    if (!CodigoOcupado(t, candidato, query)) return candidato;
    // The taken candidate becomes the seed, which may change the width. With AB1 and AB2 stored,
    // the seed AB proposes AB1, finds it taken, and the next pass walks at width 1 to AB3.
    semilla = candidato;
    ++intentos;
  }
  return {};
}

}  // namespace

TVariant NuevoCodigoObjeto(const TIdentidadObjeto& identidad, const TVariant& actual, TIBQuery& query) {
  if (identidad.columnaClave.find(';') != std::string::npos) return TVariant::MakeNull();
  const TTablaClave t = TablaDeNumeracion(identidad);
  if (identidad.claveEntera) return TVariant(NuevoCodigoEntero(t, query));
  // Trimmed first: a trailing blank would stop the digits from being split off the prefix and
  // would count in the width.
  return TVariant(NuevoCodigoTexto(t, std::string(Trim(actual.AsString())), identidad.longitudCodigo, query));
}

std::int32_t NuevoCodigoHasta(const TIdentidadObjeto& identidad, TIBQuery& query, std::int32_t maximo) {
  return static_cast<std::int32_t>(NuevoCodigoEntero(TablaDeNumeracion(identidad), query, 1, maximo));
}

std::int32_t InsertarConNumeroLibre(TIBSQL& sql, const TIdentidadObjeto& identidad, std::int32_t primero,
                                    std::int32_t hasta, const std::function<void(std::int32_t numero)>& insertar) {
  TIBTransaction* transaccion = sql.Transaction();
  if (transaccion == nullptr) throw EIBError("Transaction not assigned");
  std::optional<std::vector<std::string>> nombresClave;  // read on the first refusal
  std::int64_t numero = primero;
  for (int intento = 1;; ++intento) {
    try {
      // The savepoint's scope ends before the handler below runs, so the search for another number
      // starts with the refused attempt already undone.
      TAmbitoPuntoGuardado punto(*transaccion);
      insertar(static_cast<std::int32_t>(numero));
      punto.Liberar();
      return static_cast<std::int32_t>(numero);
    } catch (const EIBError& e) {
      // An error without a constraint name cannot be a duplicate key, so it goes straight to the
      // caller, as does any error on the last attempt or at the last number.
      if (e.ConstraintName().empty() || intento >= kIntentosNumeroLibre || numero >= hasta) throw;
      TIBQuery query(sql.Database(), transaccion);
      if (!nombresClave) nombresClave = NombresDeClave(query, identidad.tabla, {identidad.columnaClave});
      // Only a duplicate on this table's own key is worth another number; one raised by something
      // else that `insertar` writes would come back with any number.
      if (std::none_of(nombresClave->begin(), nombresClave->end(),
                       [&](const std::string& n) { return EsClaveDuplicada(e, n); }))
        throw;
      // The search starts above the refused number, not at 1: the row that took it may be
      // uncommitted and invisible here, and the walk would offer the same number again.
      numero = NuevoCodigoEntero(TablaDeNumeracion(identidad), query, numero + 1);
      // The walk may run past `hasta`, as it is not given that limit; the caller then gets the
      // duplicate error being handled.
      if (numero > hasta) throw;
    }
  }
}
