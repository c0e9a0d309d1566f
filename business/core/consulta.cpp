/*
 * Builds a query's SQL text piece by piece, keeping beside it the values to bind, and then hands
 * both to a Firebird statement. The chained methods append text to FLineas and parameters to
 * FParametros, so they must be called in the order the SQL reads. A parameter is named after its
 * position in FParametros (P1, P2 and so on), which keeps names unique across lines. Marcar gives
 * those names to ":?" marks, while ListaEnMemo and MismoTexto number their single parameter
 * themselves. Abrir and Ejecutar both go through Preparar, which joins the lines and binds by
 * name.
 */
#include "business/core/consulta.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <bit>
#include <stdexcept>

#include "platform/db/ibx.h"
#include "platform/rtl/number_text.h"
#include "platform/rtl/text_helpers.h"

namespace {

// Counts UTF-8 characters by skipping continuation bytes (10xxxxxx): "añ" is three bytes but two
// characters. VARCHAR(n) widths are in characters, so size() would overstate them.
std::size_t Caracteres(std::string_view s) {
  std::size_t n = 0;
  for (unsigned char c : s) n += (c & 0xC0) != 0x80;
  return n;
}

// The first `n` characters of a UTF-8 text.
std::string Primeros(const std::string& s, std::size_t n) {
  // The cut falls on the first byte of character n + 1, so a multibyte character is never split.
  // With n = 2, "año" stops at the "o", byte 3, and returns "añ".
  std::size_t caracteres = 0;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80 && caracteres++ == n) return s.substr(0, i);
  }
  return s;
}

// A client's text as a parameter that Firebird can type, as wide as the longest
// text it will hold (at least 1): CAST(:P AS VARCHAR(n)). The width is the
// server's choice; a narrow one keeps the statement's messages small.
std::string TextoParametro(std::size_t ancho) {
  return "CAST(:? AS VARCHAR(" + std::to_string(std::max<std::size_t>(ancho, 1)) + "))";
}

}  // namespace

// Replaces each ":?" with the next free name: with two parameters already held, "A = :? AND B =
// :?" becomes "A = :P3 AND B = :P4". The search resumes after each mark in the original text, so
// inserted names are not scanned again.
std::string TConsulta::Marcar(std::string_view sql, std::span<const TValorSQL> valores) {
  std::string texto;
  std::vector<TParametro> nuevos;
  auto valor = valores.begin();
  std::size_t desde = 0;
  for (std::size_t p = sql.find(":?"); p != std::string_view::npos; p = sql.find(":?", desde)) {
    if (valor == valores.end()) throw std::logic_error("TConsulta: more :? marks than values in " + std::string(sql));
    const std::string nombre = "P" + std::to_string(FParametros.size() + nuevos.size() + 1);
    texto.append(sql.substr(desde, p - desde)).append(":").append(nombre);
    nuevos.push_back({nombre, *valor++});
    desde = p + 2;
  }
  if (valor != valores.end()) throw std::logic_error("TConsulta: more values than :? marks in " + std::string(sql));
  texto.append(sql.substr(desde));
  // Parameters are stored only once both counts have been checked, so a mismatch raises with
  // FParametros unchanged and the numbering intact.
  FParametros.insert(FParametros.end(), nuevos.begin(), nuevos.end());
  return texto;
}

TConsulta& TConsulta::Linea(std::string_view sql, std::initializer_list<TValorSQL> valores) {
  FLineas.push_back(Marcar(sql, {valores.begin(), valores.size()}));
  return *this;
}

TConsulta& TConsulta::Claves(std::string_view conector, const std::vector<std::string>& columnas,
                             const std::vector<std::vector<TValorSQL>>& claves) {
  // Without this check an empty list would produce "()", which is not SQL.
  if (claves.empty() || columnas.empty()) throw std::logic_error("TConsulta: no keys to select");
  std::string una = "(";
  for (std::size_t i = 0; i < columnas.size(); ++i) una += (i == 0 ? "" : " AND ") + columnas[i] + " = :?";
  una += ")";
  std::string sql = std::string(conector) + " (";
  std::vector<TValorSQL> valores;
  valores.reserve(claves.size() * columnas.size());
  for (std::size_t k = 0; k < claves.size(); ++k) {
    // The total count alone would not catch this: with two columns, keys of one and three values
    // still supply four values for four marks, but against the wrong columns.
    if (claves[k].size() != columnas.size()) throw std::logic_error("TConsulta: a key of another width");
    sql += (k == 0 ? "" : " OR ") + una;
    // Values are flattened key by key, the same order in which the marks appear in the text.
    valores.insert(valores.end(), claves[k].begin(), claves[k].end());
  }
  FLineas.push_back(Marcar(sql + ")", valores));
  return *this;
}

TConsulta& TConsulta::Lista(std::string_view antes, const std::vector<TValorSQL>& valores, std::string_view despues) {
  if (valores.empty()) throw std::logic_error("TConsulta: empty list after " + std::string(antes));
  std::string sql(antes);
  for (std::size_t i = 0; i < valores.size(); ++i) sql += i == 0 ? ":?" : ", :?";
  sql += despues;
  FLineas.push_back(Marcar(sql, valores));
  return *this;
}

std::vector<std::vector<TValorSQL>> TConsulta::Tramos(const std::vector<TValorSQL>& valores) {
  std::vector<std::vector<TValorSQL>> tramos;
  for (std::size_t desde = 0; desde < valores.size(); desde += kClavesPorLista) {
    // The last slice may be shorter: 300 values give slices of 256 and 44.
    const std::size_t n = std::min(kClavesPorLista, valores.size() - desde);
    std::vector<TValorSQL>& tramo = tramos.emplace_back(valores.begin() + static_cast<std::ptrdiff_t>(desde),
                                                        valores.begin() + static_cast<std::ptrdiff_t>(desde + n));
    // The slice of 44 grows to 64 by repeating its last value, which does not change what an IN
    // list matches. As kClavesPorLista is itself a power of two, padding never passes it.
    tramo.resize(std::bit_ceil(n), tramo.back());
  }
  return tramos;
}

// A false condition adds neither text nor parameters, so later parameters are numbered as if the
// call were not there.
TConsulta& TConsulta::Si(bool condicion, std::string_view sql, std::initializer_list<TValorSQL> valores) {
  if (condicion) Linea(sql, valores);
  return *this;
}

TConsulta& TConsulta::CodigosEn(std::string_view columna, const std::vector<std::string>& codigos,
                                std::string_view conector) {
  // No codes means no filter at all, unlike a list whose codes are all too long, which ends as "(
  // 1=0 )" and selects nothing.
  if (codigos.empty()) return *this;
  // Each code once; one longer than any column can match nothing.
  std::vector<std::string> distintos;
  std::size_t ancho = 0;
  for (const std::string& codigo : codigos) {
    const std::size_t n = Caracteres(codigo);
    // Duplicates are compared exactly, so "a" and "A" are both kept; the UPPER comparison makes
    // the second one redundant but harmless.
    if (n > kLongitudMaximaCodigo || std::find(distintos.begin(), distintos.end(), codigo) != distintos.end()) continue;
    distintos.push_back(codigo);
    ancho = std::max(ancho, n);
  }
  // The limit applies to the distinct codes left, not to the number received.
  if (distintos.size() > kCodigosEnLinea) {
    // ListaEnMemo has already registered its parameter and returns a finished name, so the line
    // passed to Linea holds no ":?" and needs no values.
    const std::string lista = ListaEnMemo(distintos);
    return Linea(" " + std::string(conector) + " ( 1=0  OR " + EnLista(columna, lista) + " )");
  }
  Linea(" " + std::string(conector) + " ( 1=0 ");
  // All the codes share the width of the longest, so the comparison text is built once and only
  // the parameter name differs between lines.
  const std::string comparacion = " OR UPPER(" + std::string(columna) + ")=UPPER(" + TextoParametro(ancho) + ")";
  for (const std::string& codigo : distintos) Linea(comparacion, {TValorSQL::Texto(codigo)});
  return Linea(" )");
}

std::string TConsulta::ListaEnMemo(const std::vector<std::string>& textos) {
  const char kSeparador = '\x1F';
  // The text starts with a separator and gains one after each item, so "01" and "03" become 1F 01
  // 1F 03 1F and every item has one on both sides.
  std::string lista(1, kSeparador);
  for (const std::string& texto : textos)
    if (texto.find(kSeparador) == std::string::npos) lista.append(texto).push_back(kSeparador);
  const std::string nombre = "P" + std::to_string(FParametros.size() + 1);
  FParametros.push_back({nombre, TValorSQL::Texto(std::move(lista)), true});
  return ":" + nombre;
}

std::string TConsulta::EnLista(std::string_view expresion, std::string_view lista) {
  // Searching for the value with its separators stops "1" from matching inside "01". The second
  // POSITION rejects a value that itself holds a separator, which could otherwise match across two
  // neighbouring items.
  const std::string e(expresion);
  return "(POSITION(ASCII_CHAR(31) || UPPER(" + e + ") || ASCII_CHAR(31) IN UPPER(CAST(" + std::string(lista) +
         " AS BLOB SUB_TYPE TEXT))) > 0 AND POSITION(ASCII_CHAR(31) IN " + e + ") = 0)";
}

TConsulta& TConsulta::CodigosEnTexto(std::string_view columna, std::string_view textoComas,
                                     std::string_view conector) {
  return CodigosEn(columna, SplitCommaText(textoComas), conector);
}

TConsulta& TConsulta::EnterosEnTexto(std::string_view columna, std::string_view textoComas,
                                     std::string_view conector) {
  // The whole list is parsed before anything is appended, so a conversion error leaves the query
  // as it was.
  const std::vector<std::string> items = SplitCommaText(textoComas);
  std::vector<std::int32_t> enteros;
  for (const std::string& item : items) {
    std::int32_t entero = 0;
    double numero = 0;
    if (TryStrToInt(item, entero)) {
      enteros.push_back(entero);
    } else if (!TryStrToFloat(item, numero)) {
      StrToInt(item);  // no number: raises its conversion error
    } else if (std::trunc(numero) == numero && numero >= std::numeric_limits<std::int32_t>::min() &&
               numero <= std::numeric_limits<std::int32_t>::max()) {
      enteros.push_back(static_cast<std::int32_t>(numero));
    }  // a number no integer column equals selects nothing
  }
  // This tests the items, not the integers kept: "1.5" leaves enteros empty but must still produce
  // "( 1=0 )" rather than no filter.
  if (items.empty()) return *this;
  // Sorting brings equal numbers together, as std::unique only removes neighbours: "3,1,3" binds 1
  // and 3.
  std::sort(enteros.begin(), enteros.end());
  enteros.erase(std::unique(enteros.begin(), enteros.end()), enteros.end());
  if (enteros.size() > kCodigosEnLinea) {
    // Long lists as one text of decimal numbers, searched for the column's own text.
    std::vector<std::string> textos;
    for (std::int32_t n : enteros) textos.push_back(std::to_string(n));
    const std::string lista = ListaEnMemo(textos);
    return Linea(" " + std::string(conector) + " ( 1=0  OR " +
                 EnLista("CAST(" + std::string(columna) + " AS VARCHAR(11))", lista) + " )");
  }
  Linea(" " + std::string(conector) + " ( 1=0 ");
  const std::string comparacion = " OR " + std::string(columna) + "=:?";
  for (std::int32_t n : enteros) Linea(comparacion, {TValorSQL::Entero(n)});
  return Linea(" )");
}

TConsulta& TConsulta::CodigoONulo(std::string_view conector, std::string_view columna, const std::string& codigo) {
  const std::string abre = std::string(conector) + " (";
  // NULL never equals anything in SQL, so an empty code needs its own "is null" test beside the
  // comparison.
  const std::string nulo = codigo.empty() ? " OR " + std::string(columna) + " is null " : "";
  if (Caracteres(codigo) > kLongitudMaximaCodigo) return Linea(abre + "1=0" + nulo + " )");
  return Linea(abre + "UPPER(" + std::string(columna) + ")=UPPER(" + TextoParametro(Caracteres(codigo)) + ") " + nulo +
                   " )",
               {TValorSQL::Texto(codigo)});
}

TConsulta& TConsulta::EntreTextos(std::string_view conector, std::string_view columna, const std::string& desde,
                                  const std::string& hasta) {
  const std::string mayusculas = "UPPER(" + std::string(columna) + ")";
  std::string inicio = Primeros(desde, kLongitudMaximaCodigo), fin = Primeros(hasta, kLongitudMaximaCodigo);
  // The widths are measured here, before the texts are moved into their parameters, and the wider
  // one types both bounds.
  const std::size_t ancho = std::max(Caracteres(inicio), Caracteres(fin));
  return Linea(std::string(conector) + " " + mayusculas + ">=UPPER(" + TextoParametro(ancho) + ") AND " + mayusculas +
                   "<=UPPER(" + TextoParametro(ancho) + ") ",
               {TValorSQL::Texto(std::move(inicio)), TValorSQL::Texto(std::move(fin))});
}

TConsulta& TConsulta::TextoIgual(std::string_view columna, const std::string& valor) {
  // The caller writes any connector, as part of `columna` or in an earlier line; this method adds
  // only the condition, and the comparison respects case.
  if (Caracteres(valor) > kLongitudMaximaCodigo) return Linea(" 1=0 ");
  return Linea(std::string(columna) + " = " + TextoParametro(Caracteres(valor)), {TValorSQL::Texto(valor)});
}

TConsulta& TConsulta::MismoTexto(std::string_view sql, const std::string& texto) {
  // Marcar would create one parameter per mark, so the name is chosen here and the marks are
  // replaced by hand. The parameter is stored last, under the number FParametros.size() + 1
  // foretold.
  const std::string nombre = "P" + std::to_string(FParametros.size() + 1);
  const std::string parametro = "CAST(:" + nombre + " AS VARCHAR(" + std::to_string(std::max<std::size_t>(Caracteres(texto), 1)) + "))";
  std::string linea;
  std::size_t desde = 0;
  for (std::size_t p = sql.find(":?"); p != std::string_view::npos; p = sql.find(":?", desde)) {
    linea.append(sql.substr(desde, p - desde)).append(parametro);
    desde = p + 2;
  }
  linea.append(sql.substr(desde));
  FLineas.push_back(std::move(linea));
  FParametros.push_back({nombre, TValorSQL::Texto(texto)});
  return *this;
}

std::string TConsulta::Texto() const {
  std::string texto;
  for (const std::string& l : FLineas) {
    if (!texto.empty()) texto += '\n';
    texto += l;
  }
  return texto;
}

void TConsulta::Preparar(TIBCustomStatement& sentencia) const {
  // The text goes in first, because the parameters looked up below are the names written in it.
  sentencia.SQL().SetText(Texto());
  for (const TParametro& p : FParametros) {
    if (p.memo)
      sentencia.ParamByName(p.nombre).SetAsMemo(TextoDeValor(p.valor.valor));
    else
      EnlazarCampo(sentencia.ParamByName(p.nombre), p.valor.valor, p.valor.tipo);
  }
}

void TConsulta::Abrir(TIBQuery& query) const {
  query.Close();
  Preparar(query);
  query.Open();
}

void TConsulta::Ejecutar(TIBSQL& sentencia) const {
  sentencia.Close();
  Preparar(sentencia);
  TIBTransaction* t = sentencia.Transaction();
  // A transaction already active is reused. One started here is still open when the method
  // returns, so ending it is left to the caller.
  if (t != nullptr && !t->InTransaction()) t->StartTransaction();
  sentencia.ExecQuery();
}
