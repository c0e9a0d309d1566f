// TConsulta: the SQL text of a query built from fixed fragments, each fragment
// keeping the values it binds. Client values never enter the text: every value is
// a parameter, and a list of codes becomes one parameter per code. The shapes the
// server decides (how many codes, which optional filter) choose the fragments.
//
//   TConsulta c("SELECT V.VENDEDOR_, V.NOMBRE FROM VENDEDOR V WHERE V.VENDEDOR_ <> ''");
//   c.CodigosEnTexto("V.VENDEDOR_", vendedores)            // the clients' comma text
//    .Si(desde.has_value(), " AND V.FECHAALTA >= :?", TValorSQL::FechaHora(*desde));
//   c.Ejecutar(sesion.IBSQL);  // forward only: lists and exports
//   c.Abrir(sesion.IBQuery);   // buffered, when the caller navigates
#pragma once

#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/db/valor_campo.h"
#include "platform/rtl/datetime.h"

class TIBCustomStatement;
class TIBQuery;
class TIBSQL;

// One bound value and how the column stores it.
struct TValorSQL {
  TValorCampo valor;
  TTipoColumna tipo = TTipoColumna::Texto;

  static TValorSQL Texto(std::string v) { return {std::move(v), TTipoColumna::Texto}; }
  static TValorSQL Entero(std::int64_t v) { return {v, TTipoColumna::Entero}; }
  static TValorSQL Doble(double v) { return {v, TTipoColumna::Doble}; }
  static TValorSQL Fecha(TDateTime v) { return {v, TTipoColumna::Fecha}; }
  static TValorSQL FechaHora(TDateTime v) { return {v, TTipoColumna::FechaHora}; }
};

class TConsulta {
 public:
  // The longest code a list filter compares: no ERP code column is wider, so a
  // longer code can match nothing and is left out of the filter.
  static constexpr std::size_t kLongitudMaximaCodigo = 8191;
  // The most codes a list filter binds one by one.
  static constexpr std::size_t kCodigosEnLinea = 256;

  TConsulta() = default;
  explicit TConsulta(std::string_view sql) { Linea(sql); }

  // A line of SQL; each ":?" in it binds the next of `valores`, in order (a count
  // that does not match raises std::logic_error).
  TConsulta& Linea(std::string_view sql, std::initializer_list<TValorSQL> valores = {});
  // The line only when `condicion` holds.
  TConsulta& Si(bool condicion, std::string_view sql, std::initializer_list<TValorSQL> valores = {});

  // " and ( 1=0  OR UPPER(col)=UPPER(CAST(:P AS VARCHAR(n))) … )": `columna`
  // equal to one of `codigos` without regard to case, each code bound once
  // (past kCodigosEnLinea codes, all of them in one text blob parameter, which
  // keeps a client's long list within the server's message limits);
  // nothing for no codes, and 1=0 alone when every code is longer than
  // kLongitudMaximaCodigo. Client texts are cast as wide as the longest of them
  // (n), which keeps long lists within the server's limits. `conector`
  // opens the condition ("and", or "WHERE" for the statement's first one).
  TConsulta& CodigosEn(std::string_view columna, const std::vector<std::string>& codigos,
                       std::string_view conector = "and");
  // The same for the codes of a comma text as the clients send lists
  // (SplitCommaText): "01,03", "01 03", "\"0 1\"".
  TConsulta& CodigosEnTexto(std::string_view columna, std::string_view textoComas, std::string_view conector = "and");
  // " and ( 1=0  OR col=:P … )": `columna` equal to one of the integers of a comma
  // text; nothing for no items. A number that no 32-bit integer equals ("1.5",
  // "99999999999") matches no row ("2.0" is 2); an item that is no number ("",
  // "x") raises EConvertError ("'x' is not a valid integer value") and adds
  // nothing. Past kCodigosEnLinea distinct numbers, all of them go in one text
  // blob parameter, as CodigosEn binds long lists.
  TConsulta& EnterosEnTexto(std::string_view columna, std::string_view textoComas, std::string_view conector = "and");

  // `antes`, one parameter per value separated by ", ", then `despues`
  // (" AND CUENTA_ NOT IN (" … ")"): a list the server's data decides the length
  // of. Raises std::logic_error without values: an empty IN list is not SQL, and
  // what it means (all rows or none) is the caller's to say.
  TConsulta& Lista(std::string_view antes, const std::vector<TValorSQL>& valores, std::string_view despues);

  // "<conector> ((A = :P1 AND B = :P2) OR (A = :P3 AND B = :P4) …)": rows whose
  // `columnas` hold one of `claves` (each a value per column, in order): a page of
  // composite keys the server read. Raises std::logic_error without keys.
  TConsulta& Claves(std::string_view conector, const std::vector<std::string>& columnas,
                    const std::vector<std::vector<TValorSQL>>& claves);
  // The most values one of the IN lists of Tramos binds.
  static constexpr std::size_t kClavesPorLista = 256;
  // `valores` cut into IN lists for Lista of at most kClavesPorLista values, each
  // padded with its own last value to the next power of two: the keys of any page
  // give a few statement texts, each prepared once and reused from the
  // connection's cache. Nothing for no values.
  static std::vector<std::vector<TValorSQL>> Tramos(const std::vector<TValorSQL>& valores);

  // The long form of a list of texts compared in the caller's own condition: the
  // texts in one text blob parameter, each between two unit separators; returns
  // the parameter's name (":P7") for EnLista. A text holding the separator is
  // left out (it can match no value).
  std::string ListaEnMemo(const std::vector<std::string>& textos);
  // The condition "`expresion` is one of the texts of the blob `lista` (a name
  // ListaEnMemo returned), without regard to case"; a value holding the
  // separator is never one of them.
  static std::string EnLista(std::string_view expresion, std::string_view lista);
  // "<conector> (UPPER(col)=UPPER(CAST(:P AS VARCHAR(n))) )": `columna` equal to
  // `codigo` without regard to case. An empty code selects the rows whose column
  // is empty or NULL (" OR col is null " inside the brackets), never every row.
  TConsulta& CodigoONulo(std::string_view conector, std::string_view columna, const std::string& codigo);
  // "<conector> UPPER(col)>=UPPER(:P) AND UPPER(col)<=UPPER(:P) ": `columna` between
  // `desde` and `hasta` without regard to case, both included. A bound longer
  // than kLongitudMaximaCodigo is cut to it, which orders every narrower column
  // the same way.
  TConsulta& EntreTextos(std::string_view conector, std::string_view columna, const std::string& desde,
                         const std::string& hasta);

  // "<columna> = CAST(:P AS VARCHAR(n))": the column equals `valor` exactly.
  // A longer value cannot be in any column and makes the condition 1=0, so a
  // client's text never fails the statement with a truncation.
  TConsulta& TextoIgual(std::string_view columna, const std::string& valor);

  // A line in which every ":?" is one and the same parameter holding `texto`,
  // typed as wide as it (CAST(:P AS VARCHAR(n))) and bound once: one client value
  // compared in several places. The caller keeps `texto` within
  // kLongitudMaximaCodigo.
  TConsulta& MismoTexto(std::string_view sql, const std::string& texto);

  std::string Texto() const;
  // Sets the text on the statement and binds every value.
  void Preparar(TIBCustomStatement& sentencia) const;
  // Closes the query, prepares it and opens it (buffered: it can move back).
  void Abrir(TIBQuery& query) const;
  // Closes the statement, prepares it and runs it, starting its transaction when
  // it is not active: a forward-only read for lists and exports.
  void Ejecutar(TIBSQL& sentencia) const;

 private:
  struct TParametro {
    std::string nombre;
    TValorSQL valor;
    bool memo = false;  // bound as a text blob
  };
  std::string Marcar(std::string_view sql, std::span<const TValorSQL> valores);

  std::vector<std::string> FLineas;
  std::vector<TParametro> FParametros;
};
