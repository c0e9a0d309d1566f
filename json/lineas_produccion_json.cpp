/*
 * Turns the cost lines of processes and repair jobs into JSON objects and fills them back from the
 * clients' JSON. Going out, a format built once per kind fixes the key order, and the keys it
 * leaves open come back to Propias, which writes the owner, the kind, the concept and the
 * position. That code is a template over its target, so a JSON tree and a JsonObjectWriter get the
 * same keys. Coming in, the operator, machine or item named by "id_" is loaded first, and only
 * then does Leer set the remaining keys.
 */
#include "json/lineas_produccion_json.h"

#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "business/production/formula_fabricacion.h"
#include "business/production/linea_mano_obra.h"
#include "business/production/linea_maquinaria.h"
#include "business/production/linea_otros.h"
#include "business/documents/articulos_guardado.h"
#include "business/production/orden_reparacion.h"
#include "business/production/parte_fabricacion.h"
#include "business/production/proceso.h"
#include "business/production/trabajo_reparacion.h"
#include "json/claves_json.h"
#include "json/json_valores.h"
#include "json/registro_json.h"
#include "platform/remote/json_writer.h"
#include "platform/rtl/datetime_text.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/number_text.h"
#include "platform/rtl/text_helpers.h"

namespace {

using json = nlohmann::ordered_json;
using claves_json::Requerida;

// Serial, document and type numbers leave as JSON strings, so they pass through here on their way
// to Text.
std::string Entero(std::int64_t valor) { return std::to_string(valor); }

// The keys the three kinds share after their own, in output order.
const std::vector<std::string_view> kComunes{
    "cantidad",      "coste_ud", "coste_total", "venta_ud", "venta_total", "fecha_consumo", "comentario",
    "observaciones", "por_iva",  "imp_iva",     "por_rec",  "imp_rec",     "por_dto",       "base",
    "facturable"};

// The line's keys on the way out: the owner's ("tipo_" stands for them all),
// the kind's, `propias` (the kind's declared ones), the shared ones, and
// "num_linea_" where the order gives the line's position.
TFormatoJSON Salida(const TDeclaracion& declaracion, std::vector<std::string_view> propias) {
  // The order of this list is the order of the output. A labour line lists 4 + 3 + 15 + 1 = 23
  // entries, of which "tipo_" alone may put out up to five keys. A key added here without a column
  // in the declaration needs its own branch in Propias.
  std::vector<std::string_view> claves{"tipo_", "tipo_linea_", "id_", "concepto"};
  claves.insert(claves.end(), propias.begin(), propias.end());
  claves.insert(claves.end(), kComunes.begin(), kComunes.end());
  claves.push_back("num_linea_");
  return TFormatoJSON::De(declaracion, claves);
}

// "hh:nn:ss" or "hh:nn" alone, as written out, is a time on day 0.
TValorCampo HoraOFecha(const std::string& t) {
  // A slash marks a date and keeps the text away from the time parser. "08:30" gives about 0.354,
  // that is 8.5 of 24 hours; a text without a slash that fails as a time still goes to FechaHora.
  TDateTime valor = 0;
  if (t.find('/') == std::string::npos && TryStrToTime(t, valor)) return valor;
  return claves_json::FechaHora(t);
}

// The line's keys on the way in after "id_", which the mapper looks up first:
// `propias`, then the shared ones and "iva_"; a comment keeps `corte`
// characters.
TFormatoJSON Entrada(const TDeclaracion& declaracion, std::vector<std::string_view> propias, std::size_t corte) {
  // "tipo_", "tipo_linea_", "concepto" and "num_linea_" are written out but not listed here, so
  // this format does not apply them when a client sends them back.
  std::vector<std::string_view> claves = std::move(propias);
  claves.insert(claves.end(), kComunes.begin(), kComunes.end());
  claves.push_back("iva_");
  TFormatoJSON f = TFormatoJSON::De(declaracion, claves);
  // `corte` is captured by value because the converters stay in a static format long after this
  // call has returned. A comment that is too long is cut, not refused.
  f.Convertir("fecha_consumo", [](const std::string& t) -> TValorCampo { return claves_json::FechaHoraPosteriorA1900(t); })
      .Convertir("comentario", [corte](const std::string& t) -> TValorCampo { return LeftStr(t, corte); })
      .Convertir("iva_", [](const std::string& t) -> TValorCampo { return claves_json::EnteroCortado(t); });
  return f;
}

// The owner's keys (EscribirPropietario) through `o`; true when a job's.
template <class O>
bool Propietario(const TTrabajoReparacion* trabajo, const TProceso* proceso, O& o) {
  // The three keys that jobs, reports and formulas have in common, kept in one place so that their
  // order cannot differ between owners.
  auto documento = [&](std::int32_t tipo, std::int32_t serie, std::int32_t numero) {
    o.Text("tipo_", Entero(tipo));
    o.Text("serie_", Entero(serie));
    o.Text("documento_", Entero(numero));
  };
  // A job takes precedence over a process, but only once it hangs from an order; without one, the
  // line is tried as a process line.
  if (trabajo != nullptr && trabajo->GetOrden() != nullptr) {
    const TOrdenReparacion& orden = *trabajo->GetOrden();
    documento(TOrdenReparacion::kTipoDocumento, orden.GetSerie().Datos().Serie, orden.Datos().Numero);
    o.Text("trabajo_", Entero(trabajo->Datos().Trabajo));
    return true;
  }
  if (proceso == nullptr) return false;
  // The report is asked before the formula. A process with neither writes nothing at all, not even
  // "proceso_".
  if (const TParteFabricacion* parte = proceso->GetParte()) {
    documento(TParteFabricacion::kTipoDocumento, parte->GetSerie().Datos().Serie, parte->Datos().Numero);
  } else if (const TFormulaFabricacion* formula = proceso->GetFormula()) {
    documento(TFormulaFabricacion::kTipoDocumento, formula->GetSerie().Datos().Serie, formula->Datos().Numero);
  } else {
    return false;
  }
  // The answer is false although keys were written: it tells a job from everything else, not
  // whether there was an owner.
  o.Text("proceso_", Entero(proceso->GetProcesoFabricacion()));
  return false;
}

// A cost line's open keys through `o`: the owner's keys with its VAT type, the
// kind's number, its operator's, machine's or item's `concepto`, its position.
template <class O>
void Propias(std::string_view clave, const TLineaCoste& linea, const char* tipo, const std::string& concepto,
             std::optional<TNumLineaJSON> numLinea, O& o) {
  // Only a job's line gets "iva_" here, directly after "trabajo_"; a line of a report or a formula
  // ends its owner's keys at "proceso_".
  if (clave == "tipo_") {
    if (Propietario(linea.GetTrabajo(), linea.GetProceso(), o)) o.Text("iva_", Entero(linea.GetIva().Datos().Iva));
  } else if (clave == "tipo_linea_") {
    o.Text("tipo_linea_", tipo);
  } else if (clave == "concepto") {
    o.Text("concepto", concepto);
  } else if (clave == "num_linea_") {
    // Without a position the key is left out altogether. With one, `tipo` decides the form:
    // position 3 goes out as the number 3 or as the text "3".
    if (numLinea) o.Value("num_linea_", ValorJSON(std::int64_t{numLinea->valor}, numLinea->tipo));
  } else {
    // Reached when a format lists a key that has neither a column nor a branch above, which is a
    // mistake in the key lists and not in the data.
    throw std::logic_error("clave de línea sin valor: " + std::string(clave));
  }
}

// The object of a line through its kind's format.
json Escribir(const TFormatoJSON& formato, const TLineaCoste& linea, const char* tipo, const std::string& concepto,
              std::optional<TNumLineaJSON> numLinea, TFormaJSON forma = TFormaJSON::Arbol) {
  // TArbolClaves gives the tree the same Text and Value calls as a JsonObjectWriter, which is what
  // lets Propias serve both overloads.
  return formato.DeObjeto(linea, [&](std::string_view clave, json& j) {
    TArbolClaves arbol{j};
    Propias(clave, linea, tipo, concepto, numLinea, arbol);
  }, forma);
}

// The variant for an object already being written: no tree is built for the line, and the position
// is mandatory.
void Escribir(const TFormatoJSON& formato, const TLineaCoste& linea, const char* tipo, const std::string& concepto,
              TNumLineaJSON numLinea, JsonObjectWriter& objeto) {
  formato.Escribir(linea, objeto, [&](std::string_view clave, JsonObjectWriter& o) {
    Propias(clave, linea, tipo, concepto, numLinea, o);
  });
}

// Every key after the look-up, converted before any is set; a line that is
// not billable sells at 0.
void Leer(const TFormatoJSON& formato, const json& j, TLineaCoste& linea) {
  // The keys must be set before the test, since "facturable" and "venta_ud" may both come in the
  // same object: a price of 12.5 on a line that is not billable ends as 0. Only the unit price is
  // cleared here.
  formato.AObjeto(j, linea);
  if (!linea.Datos().Facturable) linea.Datos().VentaUd = 0;
}

// Built on the first call and shared from then on; C++ guarantees that concurrent first calls
// initialise the static once.
const TFormatoJSON& SalidaManoObra() {
  static const TFormatoJSON f = Salida(TLineaManoObra::Declaracion(), {"magnitud_", "fecha_ini", "fecha_fin"});
  return f;
}

// The converters are added inside the initialiser, so no caller can get the format before it is
// complete. HoraOFecha lets the start and end come as a bare time or with a date. Comments are cut
// at 49 characters here, at 50 for the other kinds.
const TFormatoJSON& EntradaManoObra() {
  static const TFormatoJSON f = [] {
    TFormatoJSON e = Entrada(TLineaManoObra::Declaracion(), {"magnitud_", "fecha_ini", "fecha_fin"}, 49);
    e.Convertir("fecha_ini", HoraOFecha).Convertir("fecha_fin", HoraOFecha);
    return e;
  }();
  return f;
}

// Each line type L gets its own static format, since the declarations differ even though neither
// kind adds keys of its own.
template <class L>
const TFormatoJSON& SalidaItem() {
  static const TFormatoJSON f = Salida(L::Declaracion(), {});
  return f;
}

// "cantidad" is required of a machine's or an item's line.
template <class L>
const TFormatoJSON& EntradaItem() {
  static const TFormatoJSON f = [] {
    TFormatoJSON e = Entrada(L::Declaracion(), {}, 50);
    e.Requeridas({"cantidad"});
    return e;
  }();
  return f;
}

// `objeto` loaded by its code as its Consultar loads it, from `nombrados` when
// given; answers the rows found.
template <class T>
int Consultar(T& objeto, TIBQuery& query, TLecturasGuardado* nombrados) {
  return nombrados != nullptr ? nombrados->Consultar(objeto, query) : objeto.Consultar(query);
}

// A machine's or an item's line: "id_" its key, looked up (`nombre` begins the
// refusal), then the other keys.
template <class L>
void LeerItem(const json& j, L& linea, TIBQuery& query, const char* nombre, TLecturasGuardado* nombrados) {
  // `id` is kept as text for the refusal. The key has to be in the item before Consultar, which
  // loads by it; when no row is found, the line keeps that new key but none of the other values
  // has been touched.
  const std::string id = Requerida(j, "id_");
  claves_json::Aplicar(j, "id_", [&](const std::string& t) { linea.GetItem().SetClave(t); });
  if (Consultar(linea.GetItem(), query, nombrados) == 0)
    throw std::runtime_error(std::string(nombre) + id + " no existe en la BBDD. No se puede guardar el documento");
  Leer(EntradaItem<L>(), j, linea);
}

// For these kinds the concept is the item's description, read from the loaded item and not from
// the line.
template <class L>
json ItemToJSON(const L& linea, const char* tipo, std::optional<TNumLineaJSON> numLinea,
                TFormaJSON forma = TFormaJSON::Arbol) {
  return Escribir(SalidaItem<L>(), linea, tipo, linea.GetItem().GetDescripcionItem(), numLinea, forma);
}

}  // namespace

void EscribirPropietario(const TTrabajoReparacion* trabajo, const TProceso* proceso, json& j) {
  TArbolClaves arbol{j};
  Propietario(trabajo, proceso, arbol);
}

// The answer lets the caller add keys that only a job's line carries, as Propias does with "iva_".
bool EscribirPropietario(const TTrabajoReparacion* trabajo, const TProceso* proceso, JsonObjectWriter& objeto) {
  return Propietario(trabajo, proceso, objeto);
}

// Propietario has to stay on the left of the `&&`: with the operands swapped, a false `conIva`
// would skip the owner's keys too, not just "iva_".
void EscribirPropietario(const TLineaCoste& linea, bool conIva, json& j) {
  TArbolClaves arbol{j};
  if (Propietario(linea.GetTrabajo(), linea.GetProceso(), arbol) && conIva)
    j["iva_"] = Entero(linea.GetIva().Datos().Iva);
}

// Labour takes its concept from the operator's name, so the operator must be loaded before the
// line is written.
json LineaManoObraToJSON(const TLineaManoObra& linea, std::optional<TNumLineaJSON> numLinea) {
  return Escribir(SalidaManoObra(), linea, "2", linea.GetOperario().Datos().Nombre, numLinea);
}

json LineaMaquinariaToJSON(const TLineaMaquinaria& linea, std::optional<TNumLineaJSON> numLinea) {
  return ItemToJSON(linea, "3", numLinea);
}
json LineaOtrosToJSON(const TLineaOtros& linea, std::optional<TNumLineaJSON> numLinea) { return ItemToJSON(linea, "4", numLinea); }

json LineaCosteEscrita(const TLineaManoObra& linea, TNumLineaJSON numLinea) {
  return Escribir(SalidaManoObra(), linea, "2", linea.GetOperario().Datos().Nombre, numLinea, TFormaJSON::Escrita);
}
json LineaCosteEscrita(const TLineaMaquinaria& linea, TNumLineaJSON numLinea) {
  return ItemToJSON(linea, "3", numLinea, TFormaJSON::Escrita);
}
json LineaCosteEscrita(const TLineaOtros& linea, TNumLineaJSON numLinea) {
  return ItemToJSON(linea, "4", numLinea, TFormaJSON::Escrita);
}

// Uses the same format and kind number as LineaManoObraToJSON, so both give the same keys in the
// same order.
void EscribirLineaCoste(const TLineaManoObra& linea, TNumLineaJSON numLinea, JsonObjectWriter& objeto) {
  Escribir(SalidaManoObra(), linea, "2", linea.GetOperario().Datos().Nombre, numLinea, objeto);
}
void EscribirLineaCoste(const TLineaMaquinaria& linea, TNumLineaJSON numLinea, JsonObjectWriter& objeto) {
  Escribir(SalidaItem<TLineaMaquinaria>(), linea, "3", linea.GetItem().GetDescripcionItem(), numLinea, objeto);
}
void EscribirLineaCoste(const TLineaOtros& linea, TNumLineaJSON numLinea, JsonObjectWriter& objeto) {
  Escribir(SalidaItem<TLineaOtros>(), linea, "4", linea.GetItem().GetDescripcionItem(), numLinea, objeto);
}

// Same sequence as LeerItem, but the code goes straight into the operator's data, and the labour
// format does not demand "cantidad".
void JSONToLineaManoObra(const json& j, TLineaManoObra& linea, TIBQuery& query, TLecturasGuardado* nombrados) {
  const std::string id = Requerida(j, "id_");
  linea.GetOperario().DatosUsuario().Vendedor = id;
  if (Consultar(linea.GetOperario(), query, nombrados) == 0)
    throw std::runtime_error("El operario " + id + " no existe en la BBDD. No se puede guardar el documento");
  Leer(EntradaManoObra(), j, linea);
}

// The prefix ends in a blank because LeerItem appends the code directly: "La máquina 7 no existe
// en la BBDD...".
void JSONToLineaMaquinaria(const json& j, TLineaMaquinaria& linea, TIBQuery& query, TLecturasGuardado* nombrados) {
  LeerItem(j, linea, query, "La máquina ", nombrados);
}

void JSONToLineaOtros(const json& j, TLineaOtros& linea, TIBQuery& query, TLecturasGuardado* nombrados) {
  LeerItem(j, linea, query, "El item ", nombrados);
}

// A null `nombrados` makes Consultar query the database for this line alone.
void JSONToLineaManoObra(const json& j, TLineaManoObra& linea, TIBQuery& query) {
  JSONToLineaManoObra(j, linea, query, nullptr);
}

void JSONToLineaMaquinaria(const json& j, TLineaMaquinaria& linea, TIBQuery& query) {
  JSONToLineaMaquinaria(j, linea, query, nullptr);
}

void JSONToLineaOtros(const json& j, TLineaOtros& linea, TIBQuery& query) { JSONToLineaOtros(j, linea, query, nullptr); }
