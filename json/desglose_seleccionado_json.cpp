/*
 * Takes the breakdown a client chose for a warehouse line and leaves it selected in the line's
 * article. The number and the first property value are read from the JSON, the value is looked up
 * in the database, and the two are reconciled: a new breakdown may take over an existing number,
 * while a known one must match. Only then are a new value and the warehouse rows added and the
 * breakdown handed to the article's set. The steps share one TIBSQL, so a statement is closed
 * before its text is replaced. Database writes happen along the way and nothing here commits them.
 */
#include "json/desglose_seleccionado_json.h"

#include <stdexcept>
#include <string>

#include <nlohmann/json.hpp>

#include "business/catalogue/almacen.h"
#include "business/catalogue/articulo.h"
#include "business/catalogue/conjunto_desgloses.h"
#include "business/catalogue/desglose.h"
#include "business/catalogue/propiedad.h"
#include "business/catalogue/stock.h"
#include "business/core/avisos.h"
#include "business/core/bloqueo.h"
#include "business/lines/linea_almacen.h"
#include "json/claves_json.h"
#include "json/json_valores.h"
#include "platform/db/ib_error.h"
#include "platform/db/ibx.h"
#include "platform/rtl/clock.h"
#include "platform/rtl/log.h"
#include "platform/rtl/number_text.h"

using json = nlohmann::ordered_json;
using claves_json::AplicarRequerida;
using claves_json::Requerida;

namespace {

// Declared noreturn so that functions returning a value can end with this call.
[[noreturn]] void NoValido(const char* clave, const json& valor) {
  throw EClaveJSON("Valor no válido en \"" + std::string(clave) + "\": " + valor.dump());
}

// Sets the property's counter to what the client sent; a failure (a text that
// is not an integer, a row another transaction holds) costs only the counter,
// as Firebird undoes only the failed statement.
void ActualizarContador(const json& b, const std::string& propiedad, TIBSQL& sql) {
  const std::optional<std::string> contador = TextoClaveJSON(b, "contador");
  if (!contador) return;
  try {
    // Converted inside the try, so a counter such as "abc" is logged like a failed update and the
    // save goes on.
    const std::int32_t valor = StrToInt(*contador);
    sql.Close();
    sql.SQL().SetText("UPDATE PROPIEDAD SET CONTADOR_GA = :CONTADOR WHERE PROPIEDAD_ = :PROPIEDAD_");
    sql.ParamByName("PROPIEDAD_").SetAsString(propiedad);
    sql.ParamByName("CONTADOR").SetAsInteger(valor);
    sql.ExecQuery();
    sql.Close();
  } catch (const std::exception& e) {
    // The statement is shared with the steps that follow, so it is closed on the failure path too.
    sql.Close();
    Avisar(TNivelLog::Excepcion, "Error actualizando contador de la propiedad " + propiedad + ": " + e.what());
  }
}

// The article's row in the line's warehouse when it has none, and the
// breakdown's stock row there, both with stock 0. A code longer than a
// warehouse's column names none and takes neither: the save's own check
// refuses it.
void AnadirAlmacen(TDesglose& desglose, const TLineaAlmacen& linea, TIBQuery& query, TIBSQL& sql) {
  if (!claves_json::CodigoCabe(linea.GetAlmacen().Datos().Almacen, TAlmacen::Declaracion().Identidad())) return;
  if (desglose.ExisteEnAlmacen(query, linea.GetAlmacen())) return;
  // An article with only its code is enough to identify the row. It is declared before almacen,
  // which is given its address, and so is destroyed after it.
  TArticulo soloCodigo;
  soloCodigo.Datos().Articulo = desglose.CodigoArticulo();
  TAlmacen almacen;
  almacen.Datos().Almacen = linea.GetAlmacen().Datos().Almacen;
  almacen.SetArticulo(&soloCodigo);
  // A result of 0 means the article has no row in this warehouse; an existing row is left
  // untouched, with its stock and limits.
  if (almacen.ConsultarArtAlmacen(query) == 0) {
    almacen.Datos().Stock = almacen.Datos().ExMin = almacen.Datos().ExMax = 0;
    almacen.Datos().Sincronizado = true;
    try {
      almacen.InsertarArtAlmacen(sql);
    } catch (const EIBError& e) {
      // Another save stored the row meanwhile: it serves.
      if (!EsClaveDuplicada(e, "PK_ARTALMACEN")) throw;
    }
  }
  auto stock = std::make_unique<TStock>();
  stock->GetAlmacen().Datos().Almacen = almacen.Datos().Almacen;
  stock->Datos().DesgFechaAlta = RelojActual().Now();
  // The stock refers back to the breakdown that will own it. The breakdown lives on the heap under
  // a unique_ptr in the caller, so handing that pointer on does not move the object.
  stock->SetDesglose(&desglose);
  desglose.AgregarStock(std::move(stock));
}

}  // namespace

// Returns null when the line chooses no breakdown: no such key, a null, "0" or 0. Any other value
// that is not an object, such as "5" or an array, raises. The pointer leads into linea, which must
// outlive it.
const json* ObjetoDesgloseSeleccionado(const json& linea) {
  if (!linea.is_object()) return nullptr;
  const auto it = linea.find("desglose_seleccionado");
  if (it == linea.end() || it->is_null()) return nullptr;
  if (it->is_object()) return &*it;
  if ((it->is_string() && it->get<std::string>() == "0") || (it->is_number() && *it == 0)) return nullptr;
  NoValido("desglose_seleccionado", *it);
}

const json& ValoresDesgloseSeleccionado(const json& desglose) { return claves_json::Arreglo(desglose, "valores"); }

std::unique_ptr<TValorPropiedad> ValorDesgloseSeleccionado(const json& v) {
  if (!v.is_object()) NoValido("valores", v);
  auto valor = std::make_unique<TValorPropiedad>();
  valor->CrearPropiedad().Datos().Propiedad = Requerida(v, "propiedad_");
  // The client sends a single text, which serves as both the value and its description.
  valor->Datos().Valor = valor->Datos().Descripcion = Requerida(v, "valor");
  return valor;
}

// Returns the number of the breakdown that holds this value for the article, or -1 when there is
// none. The value must already have its property and its breakdown set, since both are
// dereferenced for the parameters.
int BuscarDesgloseDeValor(const TValorPropiedad& valor, TIBSQL& sql) {
  sql.Close();
  sql.SQL().SetText(
      "SELECT * FROM DESG_PROP_VAL WHERE PROPIEDAD_ = :PROPIEDAD_ AND VALOR_ = :VALOR_ AND ARTICULO_ = :ARTICULO_");
  sql.ParamByName("PROPIEDAD_").SetAsString(valor.GetPropiedad()->Datos().Propiedad);
  sql.ParamByName("VALOR_").SetAsString(valor.Datos().Valor);
  sql.ParamByName("ARTICULO_").SetAsString(valor.GetDesglose()->CodigoArticulo());
  sql.ExecQuery();
  const int numero = sql.Eof() ? -1 : sql.FieldByName("DESGLOSE_").AsInteger();
  sql.Close();
  return numero;
}

void JSONToDesgloseSeleccionado(const json& j, TLineaAlmacen& linea, TIBQuery& query, TIBSQL& sql) {
  const json* b = ObjetoDesgloseSeleccionado(j);
  if (b == nullptr) return;
  TArticulo& articulo = linea.GetArticulo();
  auto d = std::make_unique<TDesglose>();
  TDatosDesglose& datos = d->Datos();
  AplicarRequerida(*b, "desglose_", [&](const std::string& t) { datos.Desglose = StrToInt(t); });
  claves_json::Aplicar(*b, "fechacad", [&](const std::string& t) { datos.FechaCad = claves_json::FechaHora(t); });
  d->SetNuevo(false);
  d->SetArticulo(&articulo);
  bool numerado = false;
  // A negative number asks for a new breakdown. numerado records that the number was given here,
  // which decides below whether a found value is adopted or compared.
  if (datos.Desglose < 0) {
    datos.Desglose = d->NuevoCodigoDesglose(query);
    d->SetNuevo(true);
    linea.Datos().Desglosada = 1;
    numerado = true;
  }
  const json& valores = ValoresDesgloseSeleccionado(*b);
  // Number 0 without values means no breakdown and ends quietly; any other number without values
  // is refused on the next line.
  if (datos.Desglose == 0 && valores.empty()) return;
  if (valores.empty()) NoValido("valores", valores);
  // Only the first value is used; further ones in the array are not read.
  std::unique_ptr<TValorPropiedad> p = ValorDesgloseSeleccionado(valores.front());
  const std::string& propiedad = p->GetPropiedad()->Datos().Propiedad;
  ActualizarContador(*b, propiedad, sql);
  // Must come before the look-up, which takes the article's code from the value's breakdown.
  p->SetDesglose(d.get());

  const std::string& valor = p->Datos().Valor;
  const std::string& codigoArticulo = articulo.Datos().Articulo;
  const int n = BuscarDesgloseDeValor(*p, sql);
  // The value already has a breakdown, so its number replaces the new one: a client sends -1, 58
  // is given, the look-up finds 41, and 41 is kept. Clearing numerado then skips the insert below.
  if (numerado && n >= 0) {
    d->SetNuevo(false);
    datos.Desglose = n;
    EscribirLog(TNivelLog::Sincronizacion, "-", "-",
                "El valor " + valor + " para el artículo " + codigoArticulo + " ya existe en el desglose " +
                    std::to_string(n) + " de Holvane ERP. Se asignará a ese desglose.");
    numerado = false;
  } else if (!numerado && n != datos.Desglose) {
    // A number sent by the client must be the one the database holds for the value: 12 passes only
    // if the look-up returns 12. Another number, or -1 for no row, stops the save.
    const std::string texto = "El valor " + valor + " del desglose " + std::to_string(datos.Desglose) +
                              " del artículo " + codigoArticulo +
                              " ya existe en Holvane ERP con otro código. El documento no se actualizará";
    EscribirLog(TNivelLog::Sincronizacion, "-", "-", texto);
    throw std::runtime_error(texto);
  }
  if (numerado && !p->Existe(query)) {
    try {
      p->Insertar(sql);
    } catch (const EIBError& e) {
      // Another save stored the value meanwhile: once committed it serves (and
      // so does the breakdown it made); while it is not, this save waits for
      // nothing and fails with the lock-conflict text.
      if (!EsClaveDuplicada(e, "PK_VALOR_PROP")) throw;
      if (!p->Existe(query)) RegistroOcupado("Valor " + propiedad + "/" + valor, e);
    }
  }
  // From here p is empty and the breakdown owns the value, so this comes after the last use of p.
  d->AgregarValor(std::move(p));
  AnadirAlmacen(*d, linea, query, sql);

  TConjuntoDesgloses& conjunto = articulo.GetDesgloses();
  // A breakdown already in the set under this number stays and d is dropped; otherwise the set
  // takes d. Selecting by number works in both cases.
  if (conjunto.BuscarPorCodigo(datos.Desglose) < 0) conjunto.Agregar(std::move(d));
  conjunto.Seleccionar(datos.Desglose);
}
