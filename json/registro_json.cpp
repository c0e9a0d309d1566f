#include "json/registro_json.h"

#include <stdexcept>

#include <nlohmann/json.hpp>

#include "business/core/declaracion.h"
#include "json/json_valores.h"
#include "platform/db/ib_field.h"
#include "platform/db/ib_statement.h"

namespace {

using Json = nlohmann::ordered_json;

// A JSON value of a client as the stored value a column reads.
TValorCampo ValorDeJSON(const Json& v) {
  if (v.is_string()) return v.get<std::string>();
  if (v.is_boolean()) return std::int64_t{v.get<bool>() ? 1 : 0};
  if (v.is_number_integer()) return v.get<std::int64_t>();
  if (v.is_number()) return v.get<double>();
  return {};
}

}  // namespace

TFormatoJSON::TFormatoJSON(const TDeclaracion& declaracion) {
  for (const TColumna& c : declaracion.Columnas())
    if (c.tipoJSON != TTipoValorJSON::Ninguno) FCampos.push_back({c.claveJSON, c.nombre, c.tipoJSON, {}, &c});
}

TFormatoJSON::TFormatoJSON(std::vector<TCampoJSON> campos) : FCampos(std::move(campos)) {}

TFormatoJSON& TFormatoJSON::InsertarTras(std::string_view clave, std::vector<TCampoJSON> campos) {
  for (auto it = FCampos.begin(); it != FCampos.end(); ++it) {
    if (it->clave != clave) continue;
    FCampos.insert(it + 1, std::make_move_iterator(campos.begin()), std::make_move_iterator(campos.end()));
    return *this;
  }
  throw std::logic_error("TFormatoJSON: no key " + std::string(clave));
}

Json TFormatoJSON::Fila(TIBCustomStatement& fila, const TCifrarJSON& cifrar, const Json* deLlamada) const {
  Json objeto = Json::object();
  for (const TCampoJSON& c : FCampos) {
    if (c.columna.empty() && deLlamada != nullptr) {
      objeto[c.clave] = deLlamada->at(c.clave);
      continue;
    }
    const TField& campo = fila.FieldByName(c.columna);
    if (c.omitirNulo && campo.IsNull()) continue;
    objeto[c.clave] = ValorJSON(campo, c.tipo, cifrar);
  }
  return objeto;
}

Json TFormatoJSON::DeFila(TIBCustomStatement& fila, const TCifrarJSON& cifrar) const {
  return Fila(fila, cifrar, nullptr);
}

Json TFormatoJSON::DeFila(TIBCustomStatement& fila, const Json& deLlamada) const {
  return Fila(fila, {}, &deLlamada);
}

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
  Json json = Json::object();
  for (const TCampoJSON& c : FCampos)
    if (c.declarada != nullptr) json[c.clave] = ValorJSON(c.declarada->escribir(objeto), c.tipo, cifrar);
  return json;
}

void TFormatoJSON::AObjeto(const Json& json, TPortadorDatos& objeto) const {
  if (!json.is_object()) return;
  for (const TCampoJSON& c : FCampos) {
    if (c.declarada == nullptr) continue;
    const auto it = json.find(c.clave);
    if (it != json.end()) c.declarada->leer(objeto, ValorDeJSON(*it));
  }
}
