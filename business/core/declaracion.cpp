#include "business/core/declaracion.h"

#include <cmath>
#include <stdexcept>

#include "business/core/objeto_gestion.h"
#include "platform/db/ib_statement.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/text_helpers.h"

namespace declaracion_detail {

TValorCampo TextoAValor(const std::string& v, TTipoColumna tipo) {
  switch (tipo) {
    case TTipoColumna::Codigo: return Trim(v).empty() ? TValorCampo() : TValorCampo(v);
    case TTipoColumna::Blob: return v.empty() ? TValorCampo() : TValorCampo(v);
    default: return v;
  }
}

TValorCampo EnteroAValor(std::int64_t v, TTipoColumna tipo) {
  if (tipo == TTipoColumna::CodigoEntero && v <= 0) return {};
  if (tipo == TTipoColumna::Doble) return static_cast<double>(v);
  return v;
}

TValorCampo LetraAValor(char v) { return v == '\0' ? TValorCampo() : TValorCampo(std::string(1, v)); }

char LetraDeValor(const TValorCampo& valor) {
  const std::string t = TextoDeValor(valor);
  return t.empty() ? '\0' : t.front();
}

TValorCampo DobleAValor(double v, TTipoColumna tipo) {
  if ((tipo == TTipoColumna::Fecha || tipo == TTipoColumna::FechaHora) && std::trunc(v) == 0) return {};
  if (tipo == TTipoColumna::Entero) return static_cast<std::int64_t>(v);
  if (tipo == TTipoColumna::CodigoEntero) return v <= 0 ? TValorCampo() : TValorCampo(static_cast<std::int64_t>(v));
  return v;
}

TValorCampo LogicoAValor(bool v, TTipoColumna tipo) {
  if (tipo == TTipoColumna::Flag10 || tipo == TTipoColumna::FlagNoCero) return std::int64_t{v ? 1 : 0};
  return std::string(v ? "S" : "N");
}

bool LogicoDeValor(const TValorCampo& valor, TTipoColumna tipo) {
  if (tipo == TTipoColumna::Flag10) return EnteroDeValor(valor) == 1;
  if (tipo == TTipoColumna::FlagNoCero) return EnteroDeValor(valor) != 0;
  return TextoDeValor(valor) == "S";
}

}  // namespace declaracion_detail

TDeclaracion::TDeclaracion(TIdentidadObjeto identidad, std::string tabla) : FIdentidad(std::move(identidad)) {
  FIdentidad.tabla = std::move(tabla);
  FIdentidad.columnaClave.clear();
  FIdentidad.claveEntera = false;
}

void TDeclaracion::Agregar(TColumna columna) {
  const bool clave = columna.clave;
  columna.clave = false;
  FColumnas.push_back(std::move(columna));
  if (clave) MarcarClave();
}

void TDeclaracion::AgregarConstante(std::string columna, std::string literal) {
  TColumna c;
  c.nombre = std::move(columna);
  c.constante = std::move(literal);
  c.soloEscritura = true;
  c.leer = [](TObjetoGestion&, const TValorCampo&) {};
  c.escribir = [](const TObjetoGestion&) { return TValorCampo(); };
  Agregar(std::move(c));
}

TColumna& TDeclaracion::Ultima() {
  if (FColumnas.empty()) throw std::logic_error("TDeclaracion: option before any column");
  return FColumnas.back();
}

void TDeclaracion::MarcarClave() {
  TColumna& c = Ultima();
  if (c.clave) return;
  c.clave = true;
  if (!FIdentidad.columnaClave.empty()) FIdentidad.columnaClave += ';';
  FIdentidad.columnaClave += c.nombre;
  FIdentidad.claveEntera = c.tipo == TTipoColumna::Entero;
}

void TDeclaracion::MarcarDescripcion() {
  Ultima();
  FDescripcion = static_cast<int>(FColumnas.size()) - 1;
}

const TColumna* TDeclaracion::Columna(std::string_view nombre) const {
  for (const TColumna& c : FColumnas)
    if (SameTextAscii(c.nombre, nombre)) return &c;
  return nullptr;
}

std::vector<const TColumna*> TDeclaracion::ColumnasClave() const {
  std::vector<const TColumna*> claves;
  for (const TColumna& c : FColumnas)
    if (c.clave) claves.push_back(&c);
  return claves;
}

std::string TDeclaracion::ListaColumnas(std::string_view alias) const {
  std::string lista;
  for (const TColumna& c : FColumnas) {
    if (!lista.empty()) lista += ", ";
    if (!alias.empty()) lista.append(alias).append(".");
    lista += c.nombre;
  }
  return lista;
}

std::string TDeclaracion::WhereClave() const {
  std::string where;
  for (const TColumna& c : FColumnas) {
    if (!c.clave) continue;
    where += where.empty() ? " WHERE " : " AND ";
    where += c.nombre + " = :" + c.nombre;
  }
  if (where.empty()) throw std::logic_error(FIdentidad.nombre + ": la clase no tiene una tabla con clave");
  return where;
}

std::string TDeclaracion::SqlInsertar() const {
  std::string cols, vals;
  for (const TColumna& c : FColumnas) {
    if (c.soloLectura) continue;
    if (!cols.empty()) {
      cols += ", ";
      vals += ", ";
    }
    cols += c.nombre;
    if (!c.constante.empty())
      vals += c.constante;
    else
      vals += c.mayusculas ? "UPPER(:" + c.nombre + ")" : ":" + c.nombre;
  }
  return "INSERT INTO " + Tabla() + " (" + cols + ") VALUES (" + vals + ")";
}

std::string TDeclaracion::SqlModificar() const {
  std::string sets;
  for (const TColumna& c : FColumnas) {
    if (c.soloLectura || c.soloInsertar || c.clave) continue;
    if (!sets.empty()) sets += ", ";
    sets += c.nombre + (c.constante.empty() ? " = :" + c.nombre : " = " + c.constante);
  }
  return "UPDATE " + Tabla() + " SET " + sets + WhereClave();
}

std::string TDeclaracion::SqlConsultar() const { return "SELECT * FROM " + Tabla() + WhereClave(); }

std::string TDeclaracion::SqlEliminar() const { return "DELETE FROM " + Tabla() + WhereClave(); }

std::string TDeclaracion::SqlExiste() const {
  std::string claves;
  for (const TColumna* c : ColumnasClave()) claves += (claves.empty() ? "" : ", ") + c->nombre;
  return "SELECT " + claves + " FROM " + Tabla() + WhereClave();
}

void TDeclaracion::Leer(TObjetoGestion& objeto, TIBCustomStatement& dataset, std::string_view prefijo) const {
  std::string nombre(prefijo);
  for (const TColumna& c : FColumnas) {
    if (c.soloEscritura) continue;
    TField* campo = nullptr;
    if (!c.alias.empty()) {
      nombre.resize(prefijo.size());
      campo = dataset.FindField(nombre += c.alias);
    }
    nombre.resize(prefijo.size());
    nombre += c.nombre;
    if (campo == nullptr) campo = dataset.FindField(nombre);
    if (campo == nullptr) {
      if (c.nuloSiAusente) {
        c.leer(objeto, TValorCampo());
        continue;
      }
      if (c.opcional) continue;
      campo = &dataset.FieldByName(nombre);  // raises naming the column
    }
    try {
      c.leer(objeto, LeerCampo(*campo, c.tipo));
    } catch (const EConvertError& e) {
      objeto.MarcarErrorLectura(FIdentidad.nombre + " " + c.nombre + ": " + e.what());
    }
  }
}

void TDeclaracion::Enlazar(const TObjetoGestion& objeto, TIBCustomStatement& statement, bool insertar) const {
  for (const TColumna& c : FColumnas) {
    if ((c.soloLectura && !c.clave) || !c.constante.empty()) continue;
    TParam* p = statement.FindParam(c.nombre);
    if (p == nullptr) continue;
    const auto& escribir = insertar && c.escribirAlInsertar ? c.escribirAlInsertar : c.escribir;
    EnlazarCampo(*p, escribir(objeto), c.tipo);
  }
}

TVariant TDeclaracion::Clave(const TObjetoGestion& objeto) const {
  const std::vector<const TColumna*> claves = ColumnasClave();
  if (claves.size() != 1) return {};
  const TValorCampo v = claves[0]->escribir(objeto);
  if (FIdentidad.claveEntera) return TVariant(EnteroDeValor(v));
  return TVariant(TextoDeValor(v));
}

void TDeclaracion::SetClave(TObjetoGestion& objeto, const TVariant& valor) const {
  const std::vector<const TColumna*> claves = ColumnasClave();
  if (claves.size() != 1) return;
  if (FIdentidad.claveEntera)
    claves[0]->leer(objeto, valor.IsNull() || valor.IsUnassigned() ? TValorCampo() : TValorCampo(valor.AsInt64()));
  else
    claves[0]->leer(objeto, valor.AsString());
}

std::string TDeclaracion::Descripcion(const TObjetoGestion& objeto) const {
  if (FDescripcion < 0) return {};
  return TextoDeValor(FColumnas[static_cast<std::size_t>(FDescripcion)].escribir(objeto));
}
