/*
 * Maps records to JSON and back through an ordered list of keys built from a record's declaration.
 * A format keeps two lists: FCampos serves query rows, and FObjeto serves objects with their
 * columns, detail lists, own keys and open keys. Going out, Claves walks FObjeto and feeds one of
 * three outputs: a tree, a text, or an object already being written. Coming in, Convertir first
 * turns the record into pending values and Aplicar sets them afterwards, so a value that fails to
 * convert leaves the target object unchanged.
 */
#include "json/registro_json.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <variant>

#include <nlohmann/json.hpp>

#include "business/core/conjunto_detalle.h"
#include "business/core/declaracion.h"
#include "json/claves_json.h"
#include "json/json_valores.h"
#include "platform/db/ib_field.h"
#include "platform/db/ib_statement.h"
#include "platform/remote/json_writer.h"
#include "platform/rtl/datetime_text.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/number_text.h"

namespace {

using Json = nlohmann::ordered_json;

// The keys an object's open keys write besides their own, at most, for most formats.
constexpr std::size_t kClavesEnSitio = 8;

// A stored value's whole number; a decimal one rounded to the nearest.
std::int64_t EnteroJSON(const TValorCampo& valor) {
  // llround takes halves away from zero: 2.5 gives 3 and -2.5 gives -3.
  if (const auto* d = std::get_if<double>(&valor)) return std::llround(*d);
  return EnteroDeValor(valor);
}

// A column's value of kind `tipo` written as ValorJSON's value is, through
// `salida` (JsonTextObject, JsonObjectWriter): a text, a decimal, an integer
// or a date goes to the text without a JSON value on the way.
template <class Salida>
void EscribirColumna(Salida& salida, std::string_view clave, const TValorCampo& valor, TTipoValorJSON tipo,
                     const TCifrarJSON& cifrar) {
  switch (tipo) {
    case TTipoValorJSON::Texto:
      // A null goes out as an empty text, not as a JSON null; a value of another type is turned
      // into text first.
      if (const auto* texto = std::get_if<std::string>(&valor))
        salida.Text(clave, *texto);
      else
        salida.Text(clave, EsNulo(valor) ? std::string() : TextoDeValor(valor));
      return;
    case TTipoValorJSON::Decimal: salida.Text(clave, TextoDecimal(DobleDeValor(valor))); return;
    case TTipoValorJSON::EnteroTexto: {
      // The longest 64-bit integer takes 20 characters with its sign, so 24 are enough and
      // to_chars cannot run out of room.
      char cifras[24];
      const auto fin = std::to_chars(cifras, cifras + sizeof cifras, EnteroJSON(valor)).ptr;
      salida.Text(clave, std::string_view(cifras, static_cast<std::size_t>(fin - cifras)));
      return;
    }
    // Goes through Value so that it stays a JSON number; Text would send it as a string.
    case TTipoValorJSON::Entero: salida.Value(clave, Json(EnteroJSON(valor))); return;
    case TTipoValorJSON::FechaHora: salida.Text(clave, DateTimeToStr(DobleDeValor(valor))); return;
    case TTipoValorJSON::Fecha: salida.Text(clave, DateToStr(DobleDeValor(valor))); return;
    case TTipoValorJSON::Hora: salida.Text(clave, TimeToStr(DobleDeValor(valor))); return;
    // The remaining kinds, such as the ciphered one, need ValorJSON and the cipher function.
    default: salida.Value(clave, ValorJSON(valor, tipo, cifrar));
  }
}

// A detail's items as an array of their trees.
Json Items(const TFormatoJSON& items, const TConjuntoDetalleBase& lista, const TCifrarJSON& cifrar) {
  // The items are written with no function for open keys, so an open key in an item's format
  // raises a logic_error in Claves.
  Json a = Json::array();
  for (int i = 0; i < lista.GetCount(); ++i) a.push_back(items.DeObjeto(lista.Portador(i), cifrar));
  return a;
}

// What TFormatoJSON::Claves writes into: the object's tree, with room for every
// key and a few an open key writes (an object that grows copies each pair it
// holds, their keys being const, subtrees included);
class TSalidaArbol {
 public:
  explicit TSalidaArbol(std::size_t claves) { json_.get_ref<Json::object_t&>().reserve(claves + kClavesEnSitio); }
  // Setting a key twice keeps its first place in the object and its last value.
  void Value(std::string_view clave, Json valor) { json_[clave] = std::move(valor); }
  void Columna(std::string_view clave, const TValorCampo& valor, TTipoValorJSON tipo, const TCifrarJSON& cifrar) {
    Value(clave, ValorJSON(valor, tipo, cifrar));
  }
  void Detalle(std::string_view clave, const TFormatoJSON& items, const TConjuntoDetalleBase& lista,
               const TCifrarJSON& cifrar) {
    Value(clave, Items(items, lista, cifrar));
  }
  // The function receives the whole tree, so it can set several keys, and it sees those written
  // before it.
  void EnSitio(const TFormatoJSON::TEscribirEnSitio& enSitio, std::string_view clave) { enSitio(clave, json_); }
  Json Take() && { return std::move(json_); }

 private:
  Json json_ = Json::object();
};

// or its text, an open key's pairs written in the order it sets them;
class TSalidaTexto {
 public:
  // Text has no tree to reserve room in, so the count of keys is not used.
  explicit TSalidaTexto(std::size_t) {}
  void Value(std::string_view clave, const Json& valor) { texto_.Value(clave, valor); }
  void Columna(std::string_view clave, const TValorCampo& valor, TTipoValorJSON tipo, const TCifrarJSON& cifrar) {
    EscribirColumna(texto_, clave, valor, tipo, cifrar);
  }
  void Detalle(std::string_view clave, const TFormatoJSON& items, const TConjuntoDetalleBase& lista,
               const TCifrarJSON& cifrar) {
    texto_.Value(clave, Items(items, lista, cifrar));
  }
  void EnSitio(const TFormatoJSON::TEscribirEnSitio& enSitio, std::string_view clave) {
    // Each open key gets a fresh object. Its function therefore sees only what it sets itself, not
    // the earlier keys as it would in TSalidaArbol; a function used with both outputs cannot rely
    // on them.
    Json propias = Json::object();
    enSitio(clave, propias);
    for (const auto& [k, v] : propias.get_ref<const Json::object_t&>()) texto_.Value(k, v);
  }
  Json Take() && { return std::move(texto_).Take(); }

 private:
  JsonTextObject texto_;
};

// or an object being written where its text stays.
class TSalidaEscritor {
 public:
  // Keeps a reference to the caller's writer, which must outlive this object. There is no Take,
  // because the result is already where it belongs.
  explicit TSalidaEscritor(JsonObjectWriter& salida) : salida_(salida) {}
  void Value(std::string_view clave, const Json& valor) { salida_.Value(clave, valor); }
  void Columna(std::string_view clave, const TValorCampo& valor, TTipoValorJSON tipo, const TCifrarJSON& cifrar) {
    EscribirColumna(salida_, clave, valor, tipo, cifrar);
  }
  void Detalle(std::string_view clave, const TFormatoJSON& items, const TConjuntoDetalleBase& lista,
               const TCifrarJSON&) {
    // Each item is written in place, one after another, with no tree built for it. The empty
    // function passed along means that an item's format cannot have open keys, and the cipher
    // function is not handed down.
    salida_.Objects(clave, static_cast<std::size_t>(lista.GetCount()), [&](JsonObjectWriter& item, std::size_t i) {
      items.Escribir(lista.Portador(static_cast<int>(i)), item, {});
    });
  }
  void EnSitio(const TFormatoJSON::TEscribirEnTexto& enSitio, std::string_view clave) { enSitio(clave, salida_); }

 private:
  JsonObjectWriter& salida_;
};

// A client's value of a key of kind `tipo`, read by the one reader of the form
// that kind writes from `texto`, the value's text. A null is the empty value of
// a text or a date, and no number. A number is one a column can hold (finite,
// within `limites`, else below claves_json::kLimiteDecimal).
TValorCampo LeerTipo(const Json& v, const std::string& texto, TTipoValorJSON tipo,
                     const std::optional<TColumna::TLimites>& limites) {
  // The test is written as a negated "within", so a NaN, which fails every comparison, is refused
  // as well. With limits of 0 and 100, 100 passes and 101 raises.
  const auto dentro = [&](double valor) {
    if (limites && !(valor >= limites->minimo && valor <= limites->maximo)) throw claves_json::EFueraDeRango(texto);
  };
  switch (tipo) {
    case TTipoValorJSON::Texto: return texto;
    case TTipoValorJSON::Decimal: {
      // Leaving the switch leads to the conversion error at the end, so a null is refused as a
      // number instead of becoming 0.
      if (v.is_null()) break;
      // A JSON number is used as it came; anything else is parsed from its text.
      const double valor = v.is_number() ? claves_json::DecimalAdmitido(v.get<double>(), texto)
                                         : claves_json::Decimal(texto);
      dentro(valor);
      return valor;
    }
    case TTipoValorJSON::Entero:
    case TTipoValorJSON::EnteroTexto: {
      std::int64_t valor = 0;
      // Must come before the signed read: the library also counts unsigned numbers as integers,
      // and 9223372036854775808, one above the largest signed value, would turn negative.
      if (v.is_number_unsigned() && v.get<std::uint64_t>() > static_cast<std::uint64_t>(INT64_MAX)) break;
      if (v.is_number_integer()) {
        valor = v.get<std::int64_t>();
      } else if (v.is_string()) {
        // Digits sent as a string are accepted, but a JSON number with a decimal part or exponent,
        // such as 3.0, is not an integer for the library and ends in the error below.
        valor = StrToInt64(texto);
      } else {
        break;
      }
      dentro(static_cast<double>(valor));
      return valor;
    }
    // For all three date kinds a null becomes 0.0, the empty date.
    case TTipoValorJSON::FechaHora: return v.is_null() ? 0.0 : claves_json::FechaHora(texto);
    case TTipoValorJSON::Fecha: return v.is_null() ? 0.0 : StrToDate(texto);
    case TTipoValorJSON::Hora: return v.is_null() ? 0.0 : StrToTime(texto);
    // These kinds have no reader, so a value for them raises.
    case TTipoValorJSON::Cifrado:
    case TTipoValorJSON::ColorRGB:
    case TTipoValorJSON::Ninguno: break;
  }
  throw EConvertError("'" + texto + "' is not a valid value");
}

}  // namespace

// What a record brings, converted and not yet set.
struct TFormatoJSON::TPendiente {
  // The raw pointers in these lists refer to the format, its declaration and the incoming JSON.
  // All of them have to stay alive and unchanged until Aplicar has run.
  std::vector<std::pair<const TColumna*, TValorCampo>> valores;
  std::vector<std::pair<const TDetalle*, std::vector<std::unique_ptr<TPortadorDatos>>>> listas;
  std::vector<std::pair<const TEntradaObjeto*, const Json*>> propias;

  // Columns go first, then the detail lists, and the own keys last, so an own reader finds the
  // rest of the record already set. If such a reader raises, the columns and lists stay applied.
  // The lists are moved out, so this can run only once.
  void Aplicar(TPortadorDatos& objeto) {
    for (auto& [columna, valor] : valores) columna->leer(objeto, valor);
    for (auto& [detalle, items] : listas) detalle->lista(objeto).Reemplazar(std::move(items));
    for (auto& [entrada, valor] : propias) entrada->leer(*valor, objeto);
  }
};

void TArbolClaves::Text(std::string_view clave, std::string_view valor) { j[clave] = std::string(valor); }
void TArbolClaves::Value(std::string_view clave, Json valor) { j[clave] = std::move(valor); }

// Builds a format with every column and detail that has a place in the JSON, in the order
// declared. Columns enter both lists, but details enter only FObjeto, because a query row has no
// detail lists. The entries point into the declaration, which must outlive the format.
TFormatoJSON TFormatoJSON::De(const TDeclaracion& declaracion) {
  TFormatoJSON f;
  for (const TColumna& c : declaracion.Columnas()) {
    if (c.tipoJSON == TTipoValorJSON::Ninguno) continue;
    f.FCampos.push_back({c.claveJSON, c.nombre, c.tipoJSON, {}, &c});
    f.FObjeto.push_back({.clave = c.claveJSON, .columna = &c});
  }
  for (const TDetalle& d : declaracion.Detalles()) {
    if (d.claveJSON.empty()) continue;
    // The item's format is built the same way, details of details included. It is held by a shared
    // pointer, so copies of the outer format use the same item format.
    f.FObjeto.push_back({.clave = d.claveJSON, .detalle = &d, .items = std::make_shared<TFormatoJSON>(De(*d.item))});
  }
  return f;
}

// Picks keys from the full format and puts them in the order given. A key the declaration does not
// have is not an error here.
TFormatoJSON TFormatoJSON::De(const TDeclaracion& declaracion, const std::vector<std::string_view>& claves) {
  const TFormatoJSON todas = De(declaracion);
  TFormatoJSON f;
  for (const std::string_view clave : claves) {
    const auto e = std::find_if(todas.FObjeto.begin(), todas.FObjeto.end(),
                                [&](const TEntradaObjeto& t) { return t.clave == clave; });
    if (e == todas.FObjeto.end()) {
      // An entry with nothing but its key is an open one. Writing it needs the caller's function
      // and raises without one; reading only checks its presence, and only if it is marked as
      // required.
      f.FObjeto.push_back({.clave = std::string(clave)});
      continue;
    }
    f.FObjeto.push_back(*e);
    if (e->columna != nullptr) f.FCampos.push_back({e->clave, e->columna->nombre, e->columna->tipoJSON, {}, e->columna});
  }
  return f;
}

TFormatoJSON::TFormatoJSON(std::vector<TCampoJSON> campos) : FCampos(std::move(campos)) {}

// Changes the fields used for query rows only; the keys of objects stay as they are. It returns
// right after the insertion, which invalidates the loop's iterator.
TFormatoJSON& TFormatoJSON::InsertarTras(std::string_view clave, std::vector<TCampoJSON> campos) {
  for (auto it = FCampos.begin(); it != FCampos.end(); ++it) {
    if (it->clave != clave) continue;
    FCampos.insert(it + 1, std::make_move_iterator(campos.begin()), std::make_move_iterator(campos.end()));
    return *this;
  }
  throw std::logic_error("TFormatoJSON: no key " + std::string(clave));
}

// Adds a key handled by its own functions, after the key "tras" or at the end when that is empty.
// With no reader the key only goes out; with a reader and no writer it only comes in, and Claves
// skips it.
TFormatoJSON& TFormatoJSON::Propia(std::string clave, TEscribirPropia escribir, TLeerPropia leer,
                                   std::string_view tras) {
  auto donde = FObjeto.end();
  if (!tras.empty()) {
    donde = std::find_if(FObjeto.begin(), FObjeto.end(), [&](const TEntradaObjeto& e) { return e.clave == tras; });
    if (donde == FObjeto.end()) throw std::logic_error("TFormatoJSON: no key " + std::string(tras));
    ++donde;
  }
  FObjeto.insert(donde, {.clave = std::move(clave), .escribir = std::move(escribir), .leer = std::move(leer)});
  return *this;
}

// The names given here are the outgoing ones; the check on reading looks for each column's
// incoming key, which may differ.
TFormatoJSON& TFormatoJSON::Requeridas(const std::vector<std::string_view>& claves) {
  for (const std::string_view clave : claves) Entrada(clave).requerida = true;
  return *this;
}

// The reference points into FObjeto, so it is good only until an entry is inserted. An unknown key
// is a mistake in the program, hence the logic_error.
TFormatoJSON::TEntradaObjeto& TFormatoJSON::Entrada(std::string_view clave) {
  const auto e = std::find_if(FObjeto.begin(), FObjeto.end(), [&](const TEntradaObjeto& t) { return t.clave == clave; });
  if (e == FObjeto.end()) throw std::logic_error("TFormatoJSON: no key " + std::string(clave));
  return *e;
}

// The converter replaces LeerTipo for this column, and with it the check against the column's
// numeric limits. The length check on texts in LeerValor still applies to what it returns.
TFormatoJSON& TFormatoJSON::Convertir(std::string_view clave, TConvertirValor convertir) {
  TEntradaObjeto& e = Entrada(clave);
  if (e.columna == nullptr) throw std::logic_error("TFormatoJSON: no column holds the key " + std::string(clave));
  e.convertir = std::move(convertir);
  return *this;
}

// Applies to this format alone. The formats of its detail items were built separately and keep
// their own way of reading.
TFormatoJSON& TFormatoJSON::Lectura(TLecturaJSON lectura) {
  FLectura = lectura;
  return *this;
}

// Converts one value in the format's reading mode. PorTipo respects the JSON type, while the other
// modes turn the value into text first, so 5 and "5" read alike. Objects and arrays are accepted
// only in the Texto mode, as their JSON text. A column length of 0 means the length is not
// checked.
TValorCampo TFormatoJSON::LeerValor(const Json& v, const TEntradaObjeto& e) const {
  const std::string& clave = e.columna->ClaveEntradaJSON();
  const bool comoTexto = FLectura != TLecturaJSON::PorTipo;
  if (FLectura != TLecturaJSON::Texto && (v.is_object() || v.is_array()))
    throw EClaveJSON("Valor no válido en \"" + clave + "\": " + v.dump());
  const std::string texto = v.is_string() ? v.get<std::string>() : v.is_null() ? std::string() : v.dump();
  // A NUL would end the text wherever it is stored.
  if (texto.find('\0') != std::string::npos) throw EClaveJSON(ValorNoValido(clave, texto));
  try {
    TValorCampo valor = e.convertir ? e.convertir(texto)
                                    : LeerTipo(comoTexto ? Json(texto) : v, texto, e.columna->tipoJSON, e.columna->limites);
    // A code or a text longer than its column, as it would be stored (a
    // converter may cut it), could not be stored.
    if (const auto* t = std::get_if<std::string>(&valor);
        t != nullptr && e.columna->largo != 0 && claves_json::Caracteres(*t) > e.columna->largo)
      throw claves_json::EFueraDeRango(texto);
    return valor;
  } catch (const claves_json::EFueraDeRango&) {
    // A number no column holds names its key in every reading.
  } catch (const EConvertError&) {
    // In the Texto mode the caller gets the converter's own error. In the other modes control
    // falls through to the EClaveJSON below, which names the key.
    if (FLectura == TLecturaJSON::Texto) throw;
  }
  throw EClaveJSON(ValorNoValido(clave, texto));
}

// A column can come in under another key than it goes out; entries without a column use one key
// both ways.
const std::string& TFormatoJSON::ClaveEntrada(const TEntradaObjeto& e) {
  return e.columna != nullptr ? e.columna->ClaveEntradaJSON() : e.clave;
}

Json TFormatoJSON::Fila(TIBCustomStatement& fila, const TCifrarJSON& cifrar, const Json* deLlamada) const {
  Json objeto = Json::object();
  for (const TCampoJSON& c : FCampos) {
    // A field without a column is not in the row; its value comes from the caller's object, where
    // at() raises if the key is missing.
    if (c.columna.empty() && deLlamada != nullptr) {
      objeto[c.clave] = deLlamada->at(c.clave);
      continue;
    }
    const TField& campo = fila.FieldByName(c.columna);
    // Leaves the key out entirely, whereas a null in any other field still goes through ValorJSON.
    if (c.omitirNulo && campo.IsNull()) continue;
    objeto[c.clave] = ValorJSON(campo, c.tipo, cifrar);
  }
  return objeto;
}

Json TFormatoJSON::DeFila(TIBCustomStatement& fila, const TCifrarJSON& cifrar) const {
  return Fila(fila, cifrar, nullptr);
}

// Makes the same pass as Fila but writes each pair to text as it goes. It takes no caller's
// values, so each field here needs a column in the row.
Json TFormatoJSON::DeFilaEscrita(TIBCustomStatement& fila, const TCifrarJSON& cifrar) const {
  JsonTextObject objeto;
  for (const TCampoJSON& c : FCampos) {
    const TField& campo = fila.FieldByName(c.columna);
    if (c.omitirNulo && campo.IsNull()) continue;
    objeto.Value(c.clave, ValorJSON(campo, c.tipo, cifrar));
  }
  return std::move(objeto).Take();
}

Json TFormatoJSON::DeFila(TIBCustomStatement& fila, const Json& deLlamada) const {
  return Fila(fila, {}, &deLlamada);
}

// Builds the column list of a SELECT to match what Fila looks up by name. With the alias "c", a
// plain column A and a column B with the expression X+Y give "c.A, X+Y AS B". The alias is not
// added to expressions, which must qualify their own columns. Fields filled by the caller are left
// out.
std::string TFormatoJSON::ListaSelect(std::string_view alias) const {
  std::string lista;
  for (const TCampoJSON& c : FCampos) {
    if (c.columna.empty()) continue;
    if (!lista.empty()) lista += ", ";
    if (!c.expresion.empty())
      lista += c.expresion + " AS " + c.columna;
    else if (!alias.empty())
      lista.append(alias).append(".").append(c.columna);
    else
      lista += c.columna;
  }
  return lista;
}

Json TFormatoJSON::DeObjeto(const TPortadorDatos& objeto, const TCifrarJSON& cifrar) const {
  TSalidaArbol salida(FObjeto.size());
  // The typed null tells the template which kind of function is absent. A format with open keys
  // cannot be written through this overload and raises.
  Claves(objeto, cifrar, static_cast<const TEscribirEnSitio*>(nullptr), salida);
  return std::move(salida).Take();
}

Json TFormatoJSON::DeObjeto(const TPortadorDatos& objeto, const TEscribirEnSitio& enSitio) const {
  TSalidaArbol salida(FObjeto.size());
  Claves(objeto, {}, &enSitio, salida);
  return std::move(salida).Take();
}

Json TFormatoJSON::DeObjetoEscrito(const TPortadorDatos& objeto, const TEscribirEnSitio& enSitio) const {
  TSalidaTexto salida(FObjeto.size());
  Claves(objeto, {}, &enSitio, salida);
  return std::move(salida).Take();
}

// Adapts a function that fills a tree to one that writes text. It captures the given function by
// reference, so that function must outlive the one returned.
TFormatoJSON::TEscribirEnTexto TFormatoJSON::EnTexto(const TEscribirEnSitio& enSitio) {
  return [&enSitio](std::string_view clave, JsonObjectWriter& objeto) {
    Json pares = Json::object();
    enSitio(clave, pares);
    objeto.Pairs(pares);
  };
}

// An empty function is accepted as long as the format has no open keys.
void TFormatoJSON::Escribir(const TPortadorDatos& objeto, JsonObjectWriter& salida,
                            const TEscribirEnTexto& enSitio) const {
  TSalidaEscritor escritor(salida);
  Claves(objeto, {}, &enSitio, escritor);
}

Json TFormatoJSON::DeObjeto(const TPortadorDatos& objeto, const TEscribirEnSitio& enSitio, TFormaJSON forma) const {
  return forma == TFormaJSON::Escrita ? DeObjetoEscrito(objeto, enSitio) : DeObjeto(objeto, enSitio);
}

template <class Salida, class EnSitio>
void TFormatoJSON::Claves(const TPortadorDatos& objeto, const TCifrarJSON& cifrar, const EnSitio* enSitio,
                          Salida& salida) const {
  // The entry's kind is decided in this order: column, detail, own writer, then open key. An entry
  // that has only a reader writes nothing. An open key with no function to write it raises instead
  // of being dropped unnoticed.
  for (const TEntradaObjeto& e : FObjeto) {
    if (e.columna != nullptr) {
      salida.Columna(e.clave, e.columna->escribir(objeto), e.columna->tipoJSON, cifrar);
    } else if (e.detalle != nullptr) {
      salida.Detalle(e.clave, *e.items, e.detalle->listaConst(objeto), cifrar);
    } else if (e.escribir) {
      salida.Value(e.clave, e.escribir(objeto));
    } else if (!e.leer) {
      if (enSitio == nullptr || !*enSitio) throw std::logic_error("TFormatoJSON: nothing writes the key " + e.clave);
      salida.EnSitio(*enSitio, e.clave);
    }
  }
}

void TFormatoJSON::Convertir(const Json& json, TPortadorDatos& objeto, TPendiente& pendiente) const {
  // Anything but an object lacks every key.
  for (const TEntradaObjeto& e : FObjeto)
    if (e.requerida && !(json.is_object() && json.contains(ClaveEntrada(e))))
      throw EClaveJSON("Falta la clave " + ClaveEntrada(e) + " en el JSON");
  // Reached only when no key is required; otherwise the loop above has already raised for the
  // first required one.
  if (!json.is_object()) throw EClaveJSON("Se esperaba un objeto JSON");
  for (const TEntradaObjeto& e : FObjeto) {
    if (e.columna != nullptr) {
      if (e.columna->tipoJSON == TTipoValorJSON::Cifrado || e.columna->tipoJSON == TTipoValorJSON::ColorRGB)
        continue;  // goes out only
      const std::string& clave = e.columna->ClaveEntradaJSON();
      // An absent key adds nothing to the pending values, so the object keeps what it had in that
      // column.
      if (const auto it = json.find(clave); it != json.end())
        pendiente.valores.emplace_back(e.columna, LeerValor(*it, e));
    } else if (e.detalle != nullptr) {
      const auto it = json.find(e.clave);
      // An absent list leaves the object's items alone, while an empty array replaces them with
      // none.
      if (it == json.end()) continue;
      if (!it->is_array()) throw EClaveJSON("La clave " + e.clave + " no es una lista");
      // Used only to create items of the right type; the object's own list is not changed until
      // Aplicar.
      const TConjuntoDetalleBase& lista = e.detalle->listaConst(objeto);
      const TColumna* posicion = e.detalle->posicion.empty() ? nullptr : e.detalle->item->Columna(e.detalle->posicion);
      // The third item gets position 2 when the detail is stored by position, and 3 otherwise.
      const int desde = e.detalle->guardado == TGuardadoDetalle::PorPosicion ? 0 : 1;
      std::vector<std::unique_ptr<TPortadorDatos>> items;
      for (const Json& elemento : *it) {
        std::unique_ptr<TPortadorDatos> item = lista.NuevoItem();
        // Each item is new and belongs to nobody yet, so its values can be applied at once. If a
        // later item fails, the finished ones are simply discarded.
        TPendiente delItem;
        e.items->Convertir(elemento, *item, delItem);
        delItem.Aplicar(*item);
        // Comes after the item's values are applied, so the place in the array overrides a
        // position the client sent. Details kept in place are left with the position they brought.
        if (posicion != nullptr && e.detalle->guardado != TGuardadoDetalle::EnSitio)
          posicion->leer(*item, std::int64_t{static_cast<std::int64_t>(items.size()) + desde});
        items.push_back(std::move(item));
      }
      pendiente.listas.emplace_back(e.detalle, std::move(items));
    } else if (e.leer) {
      // Only the address of the value is kept; its reader runs in Aplicar, when the columns and
      // lists are in place.
      if (const auto it = json.find(e.clave); it != json.end()) pendiente.propias.emplace_back(&e, &*it);
    }
  }
}

// Converting everything before setting anything is what protects the object: the order of these
// two calls must stay.
void TFormatoJSON::AObjeto(const Json& json, TPortadorDatos& objeto) const {
  TPendiente pendiente;
  Convertir(json, objeto, pendiente);
  pendiente.Aplicar(objeto);
}
