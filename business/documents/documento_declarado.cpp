// TDocumento's operations from its declaration: the one save sequence, the load,
// the lock and the stock walk, and the one page load (carga_pagina.h).
#include "business/documents/documento_declarado.h"

#include <algorithm>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "business/core/ficheros.h"
#include "business/core/pagina_objetos.h"
#include "business/core/recorrido_tramos.h"
#include "business/documents/articulos_guardado.h"
#include "business/documents/pagina_documentos.h"
#include "platform/rtl/text_helpers.h"

namespace {

// The key columns of the document's variant (a reserved ticket's number alone).
TClaveDetalle ClaveDe(const TDeclaracionDocumento& d, const TDocumento& documento) {
  const int variante = d.Variante(documento.Variante());
  TClaveDetalle clave;
  for (const TColumna* c : d.ColumnasClave())
    if (c->EstaEn(variante)) clave.push_back({c->escribir(documento), c->tipo});
  return clave;
}

}  // namespace

const TDeclaracionDocumento& TDocumento::Declarada(const char* operacion) const {
  const TDeclaracionDocumento* d = DeclaracionDocumento();
  if (d == nullptr) throw std::logic_error(FClassName + "::" + operacion + ": el documento no tiene declaración");
  return *d;
}

const TIdentidadObjeto& TDocumento::IdentidadDocumento() const {
  static const TIdentidadObjeto ninguna;
  const TDeclaracionDocumento* d = DeclaracionDocumento();
  return d != nullptr ? d->Identidad() : ninguna;
}

TIBQuery& TDocumento::Consulta(TIBSQL& sql, std::unique_ptr<TIBQuery>& propia) {
  if (FQueryAux != nullptr) return *FQueryAux;
  propia = std::make_unique<TIBQuery>(sql.Database(), sql.Transaction());
  return *propia;
}

void TDocumento::MarcarGuardado() {
  FNuevo = false;
  FModificado = false;
  NotificarCambio();
}

bool TDocumento::TerminaEdicion(TEscrituraDocumento) const { return true; }

void TDocumento::Comprobar(TIBQuery&, TModoGuardado) {}
void TDocumento::GuardarSatelites(TIBSQL&, TModoGuardado) {}
void TDocumento::EliminarSatelites(TIBSQL&) {}
void TDocumento::EnlazarCabecera(TIBCustomStatement&) {}

int TDocumento::EjecutarCabecera(TIBSQL& sql, const std::string& texto, bool insertar) {
  sql.Close();
  sql.SQL().SetText(texto);
  Declarada("EjecutarCabecera").Enlazar(*this, sql, insertar);
  EnlazarCabecera(sql);
  sql.ExecQuery();
  const int filas = static_cast<int>(sql.RowsAffected());
  sql.Close();
  return filas;
}

int TDocumento::GuardarCabecera(TIBSQL& sql, TModoGuardado modo) {
  const TDeclaracionDocumento& d = Declarada("GuardarCabecera");
  if (modo == TModoGuardado::Insertar) return EjecutarCabecera(sql, d.SqlInsertar(Variante()), true);
  return EjecutarCabecera(sql, d.SqlModificar(*this, Variante()));
}

int TDocumento::EliminarCabecera(TIBSQL& sql) {
  return EjecutarCabecera(sql, Declarada("EliminarCabecera").SqlEliminar(Variante()));
}

int TDocumento::ConsultarSerie(TIBQuery& query) {
  return FLecturas != nullptr ? FLecturas->Serie(GetSerie(), query) : GetSerie().Consultar(query);
}

void TDocumento::Numerar(TIBQuery& query, TIBSQL& sql) {
  const TDeclaracionDocumento& d = Declarada("Numerar");
  if (!d.Numeracion()) return;
  // The counter is read in this transaction: a copy loaded before could be
  // stale. A series the save's memo locked is read as the lock found it.
  const bool bloqueada = FLecturas != nullptr && FLecturas->SerieBloqueada(GetSerie());
  if (bloqueada)
    FLecturas->Serie(GetSerie(), query);
  else
    GetSerie().Consultar(query);
  if (Datos().Numero == 0)
    Datos().Numero =
        NumerarDocumento(GetSerie(), *d.Numeracion(), d.LugarNumero(*this, Variante()), query, sql, bloqueada);
  else if (d.RegistraNumeroPropio())
    RegistrarNumeroPropio(GetSerie(), *d.Numeracion(), Datos().Numero, sql, bloqueada);
}

int TDocumento::InsertarLineas(TIBSQL& sql) {
  const TDeclaracionDocumento& d = Declarada("InsertarLineas");
  const TClaveDetalle clave = ClaveDe(d, *this);
  int items = 0;
  for (const TDetalle& detalle : d.Detalles())
    items += detalle.lista(*this).InsertarTodos(sql, detalle, clave, detalle.VarianteItems(Variante()));
  return items;
}

int TDocumento::GuardarLineas(TIBSQL& sql) {
  const TDeclaracionDocumento& d = Declarada("GuardarLineas");
  const TClaveDetalle clave = ClaveDe(d, *this);
  int items = 0;
  for (const TDetalle& detalle : d.Detalles())
    items += detalle.lista(*this).Guardar(sql, detalle, clave, detalle.VarianteItems(Variante()));
  return items;
}

int TDocumento::Insertar(TIBSQL& sql) {
  Declarada("Insertar");
  ExigirTransaccionActiva(sql);
  std::unique_ptr<TIBQuery> propia;
  TIBQuery& query = Consulta(sql, propia);
  Comprobar(query, TModoGuardado::Insertar);
  Numerar(query, sql);
  const int filas = GuardarCabecera(sql, TModoGuardado::Insertar);
  InsertarLineas(sql);
  GuardarSatelites(sql, TModoGuardado::Insertar);
  if (FFicheros) FFicheros->Guardar(sql);
  if (TerminaEdicion(TEscrituraDocumento::Insertar)) MarcarGuardado();
  return filas;
}

int TDocumento::Modificar(TIBSQL& sql) {
  Declarada("Modificar");
  ExigirTransaccionActiva(sql);
  ExigirLecturaCompleta();
  std::unique_ptr<TIBQuery> propia;
  Comprobar(Consulta(sql, propia), TModoGuardado::Modificar);
  const int filas = GuardarCabecera(sql, TModoGuardado::Modificar);
  // No header row: nothing of the document is written.
  if (filas == 0) return 0;
  GuardarLineas(sql);
  GuardarSatelites(sql, TModoGuardado::Modificar);
  if (FFicheros) FFicheros->GuardarCambios(sql);
  if (TerminaEdicion(TEscrituraDocumento::Modificar)) MarcarGuardado();
  return filas;
}

int TDocumento::ModificarParcial(TIBSQL& sql, TEscrituraParcial parcial) {
  if (Declarada("ModificarParcial").EscrituraParcial(TDeclaracionDocumento::NombreParcial(parcial)) == nullptr)
    throw std::logic_error(GetClassName() + "::ModificarParcial: el documento no la declara");
  ExigirTransaccionActiva(sql);
  ExigirLecturaCompleta();
  const int filas = EscribirParcial(sql, TDeclaracionDocumento::NombreParcial(parcial));
  if (filas > 0) MarcarGuardado();
  return filas;
}

namespace {

// The partial write `nombre` of `documento` in `variante`, narrowed to the rows
// whose key is one of `claves` where there are any; the rows it updated.
int EscribirDeclarada(TIBSQL& sql, const TDeclaracionDocumento& d, const TDocumento& documento, const char* operacion,
                      std::string_view nombre, int variante, std::span<const std::vector<TValorSQL>> claves = {}) {
  const TEscrituraDeclarada* escritura = d.EscrituraParcial(nombre);
  if (escritura == nullptr)
    throw std::logic_error(documento.GetClassName() + "::" + operacion + ": el documento no declara " +
                           std::string(nombre));
  ExigirTransaccionActiva(sql);
  sql.Close();
  if (claves.empty()) {
    sql.SQL().SetText(d.TextoParcial(*escritura, documento, variante));
  } else {
    std::vector<std::string> columnas;
    for (const TColumna* c : d.ColumnasClave())
      if (c->EstaEn(d.Variante(variante))) columnas.push_back(c->NombreEn(d.Variante(variante)));
    TConsulta consulta(d.TextoParcial(*escritura, documento, variante));
    consulta.Claves(" AND", columnas, {claves.begin(), claves.end()});
    consulta.Preparar(sql);
  }
  d.EnlazarParcial(*escritura, documento, sql, variante);
  const int filas = static_cast<int>(EscribirSinConflicto(sql, documento.GetDescripcion()));
  sql.Close();
  return filas;
}

}  // namespace

int TDocumento::EscribirParcial(TIBSQL& sql, std::string_view nombre, std::optional<int> variante) {
  return EscribirDeclarada(sql, Declarada("EscribirParcial"), *this, "EscribirParcial", nombre,
                           variante.value_or(Variante()));
}

int TDocumento::EscribirParcialEn(TIBSQL& sql, std::string_view nombre,
                                  const std::vector<std::vector<TValorSQL>>& claves) {
  const TDeclaracionDocumento& d = Declarada("EscribirParcialEn");
  int filas = 0;
  // A page of keys a statement: a long list stays within the server's limits.
  for (std::size_t desde = 0; desde < claves.size(); desde += TConsulta::kClavesPorLista)
    filas += EscribirDeclarada(sql, d, *this, "EscribirParcialEn", nombre, Variante(),
                               std::span(claves).subspan(desde, std::min(TConsulta::kClavesPorLista, claves.size() - desde)));
  return filas;
}

namespace {

// The column `nombre` present in `variante` (a name declared once per variant).
// A kind that refines a fragment's constant (an insert's literal) with a column
// of its own writes its own.
const TColumna& ColumnaEn(const TDeclaracion& d, const std::string& nombre, int variante) {
  const TColumna* constante = nullptr;
  for (const TColumna& c : d.Columnas()) {
    if (!SameTextAscii(c.nombre, nombre) || !c.EstaEn(variante)) continue;
    if (c.constante.empty()) return c;
    if (constante == nullptr) constante = &c;
  }
  if (constante != nullptr) return *constante;
  throw std::logic_error(d.Identidad().nombre + ": " + nombre + " no es una columna de " + d.Tabla(variante));
}

const std::function<TValorCampo(const TPortadorDatos&)>* ValorPropio(const TEscrituraDeclarada& e,
                                                                    const std::string& columna) {
  for (const auto& [nombre, valor] : e.valores)
    if (nombre == columna) return &valor;
  return nullptr;
}

// The declared expression the write sets `columna` to; null where it binds a value.
const std::string* Expresion(const TEscrituraDeclarada& e, const std::string& columna) {
  for (const auto& [nombre, expresion] : e.expresiones)
    if (nombre == columna) return &expresion;
  return nullptr;
}

// Whether the write sets `c` for `documento`: a column written only while a
// condition holds (ModificarSi) is left out otherwise, unless the write gives its value.
bool Escribe(const TEscrituraDeclarada& e, const TColumna& c, const TPortadorDatos& documento) {
  return ValorPropio(e, c.nombre) != nullptr || Expresion(e, c.nombre) != nullptr || !c.modificarSi ||
         c.modificarSi(documento);
}

}  // namespace

std::string TDeclaracionDocumento::TextoParcial(const TEscrituraDeclarada& escritura, const TPortadorDatos& documento,
                                                int variante) const {
  variante = Variante(variante);
  std::string sets;
  for (const std::string& nombre : escritura.columnas) {
    const TColumna& c = ColumnaEn(*this, nombre, variante);
    if (c.clave) throw std::logic_error(Identidad().nombre + ": " + nombre + " es de la clave");
    if (!Escribe(escritura, c, documento)) continue;
    // A declared expression, else the column's parameter, else its constant.
    std::string valor = ":" + c.nombre;
    if (const std::string* expresion = Expresion(escritura, c.nombre))
      valor = *expresion;
    else if (!c.constante.empty() && !ValorPropio(escritura, c.nombre))
      valor = c.constante;
    sets += (sets.empty() ? "" : ", ") + c.NombreEn(variante) + " = " + valor;
  }
  std::string where;
  const auto igual = [&](const TColumna& c, const std::string& parametro) {
    where += (where.empty() ? " WHERE " : " AND ") + c.NombreEn(variante) + " = :" + parametro;
  };
  if (escritura.clave.empty()) {
    for (const TColumna* c : ColumnasClave())
      if (c->EstaEn(variante)) igual(*c, c->nombre);
  }
  for (const std::string& nombre : escritura.clave) {
    const TColumna& c = ColumnaEn(*this, nombre, variante);
    igual(c, kParametroClaveParcial + c.nombre);
  }
  for (const std::string& nombre : escritura.condicion) {
    const TColumna& c = ColumnaEn(*this, nombre, variante);
    igual(c, c.nombre);
  }
  if (sets.empty() || where.empty())
    throw std::logic_error(Identidad().nombre + ": la escritura " + escritura.nombre + " no tiene columnas o clave");
  if (!escritura.filtro.empty()) where += " AND " + escritura.filtro;
  return "UPDATE " + Tabla(variante) + " SET " + sets + where;
}

void TDeclaracionDocumento::EnlazarParcial(const TEscrituraDeclarada& escritura, const TPortadorDatos& documento,
                                           TIBCustomStatement& sql, int variante) const {
  variante = Variante(variante);
  // A value of the write's own is bound as it gives it.
  const auto enlazar = [&](const TColumna& c) {
    if (const auto* propio = ValorPropio(escritura, c.nombre))
      EnlazarCampo(sql.ParamByName(c.nombre), (*propio)(documento), c.tipo);
    else if (c.constante.empty())
      declaracion_detail::EnlazarColumna(sql, c, c.escribir(documento));
  };
  for (const std::string& nombre : escritura.columnas) {
    const TColumna& c = ColumnaEn(*this, nombre, variante);
    if (Escribe(escritura, c, documento) && Expresion(escritura, c.nombre) == nullptr) enlazar(c);
  }
  if (escritura.clave.empty()) {
    for (const TColumna* c : ColumnasClave())
      if (c->EstaEn(variante)) enlazar(*c);
  }
  for (const std::string& nombre : escritura.clave) {
    const TColumna& c = ColumnaEn(*this, nombre, variante);
    declaracion_detail::EnlazarColumna(sql, c, c.escribir(documento), kParametroClaveParcial + c.nombre);
  }
  for (const std::string& nombre : escritura.condicion) enlazar(ColumnaEn(*this, nombre, variante));
}

int TDocumento::Eliminar(TIBSQL& sql) {
  const TDeclaracionDocumento& d = Declarada("Eliminar");
  ExigirTransaccionActiva(sql);
  ExigirLecturaCompleta();
  EliminarSatelites(sql);
  const TClaveDetalle clave = ClaveDe(d, *this);
  for (const TDetalle& detalle : d.Detalles())
    detalle.lista(*this).Eliminar(sql, detalle, clave, detalle.VarianteItems(Variante()), true);
  if (FFicheros) FFicheros->Eliminar(sql);
  const int filas = EliminarCabecera(sql);
  if (TerminaEdicion(TEscrituraDocumento::Eliminar)) MarcarGuardado();
  return filas;
}

int TDocumento::EliminarLineas(TIBSQL& sql) {
  const TDeclaracionDocumento& d = Declarada("EliminarLineas");
  ExigirTransaccionActiva(sql);
  ExigirLecturaCompleta();
  const TClaveDetalle clave = ClaveDe(d, *this);
  int filas = 0;
  for (const TDetalle& detalle : d.Detalles())
    filas += detalle.lista(*this).Eliminar(sql, detalle, clave, detalle.VarianteItems(Variante()), false);
  return filas;
}

void TDocumento::LeerCabecera(TIBCustomStatement& dataset) {
  const TDeclaracionDocumento& d = Declarada("LeerCabecera");
  LimpiarErrorLectura();
  if (!d.TituloEnParte()) {
    d.Leer(*this, dataset, {}, Variante());
    d.LeerDeLaFila(*this, dataset);
    return;
  }
  try {
    d.Leer(*this, dataset, {}, Variante());
    d.LeerDeLaFila(*this, dataset);
  } catch (const std::exception& e) {
    // What was read stays; the mark keeps the document from being written back.
    MarcarErrorLectura(d.TituloEnParte()(*this) + ": " + e.what());
  }
}

bool TDocumento::ExisteDocumento(TIBQuery& query) {
  const TDeclaracionDocumento& d = Declarada("ExisteDocumento");
  query.Close();
  query.SQL().SetText(d.SqlExiste(Variante()));
  d.Enlazar(*this, query);
  query.Open();
  const bool existe = !query.IsEmpty();
  query.Close();
  return existe;
}

int TDocumento::CargarLineas(TIBQuery& query) {
  const TDeclaracionDocumento& d = Declarada("CargarLineas");
  const TClaveDetalle clave = ClaveDe(d, *this);
  int lineas = 0;
  for (const TDetalle& detalle : d.Detalles())
    if (detalle.presencia.EstaEn(d.Variante(Variante())))
      lineas += detalle.lista(*this).Cargar(query, detalle, this, clave, detalle.VarianteItems(Variante()));
  return lineas;
}

void TDocumento::LimpiarLineas() {
  const TDeclaracionDocumento* d = DeclaracionDocumento();
  if (d == nullptr) return;
  for (const TDetalle& detalle : d->Detalles()) detalle.lista(*this).Limpiar();
}

void TDocumento::LeerFilaConsulta(TIBCustomStatement& fila) { LeerCabecera(fila); }

void TDocumento::LeerObjetosConsulta(TIBQuery& query) {
  try {
    CargarNombrados(nullptr, Declarada("LeerObjetosConsulta"), *this, query);
  } catch (const std::exception& e) {
    MarcarErrorLectura(GetDescripcion() + ": " + e.what());
  }
}

void TDocumento::TrasConsultar(TIBQuery&) {}

void TDocumento::CargarExtrasEnParte(const TDeclaracionDocumento& d, TIBQuery& query,
                                     std::span<TPortadorDatos* const> documentos) {
  try {
    d.CargarExtras(query, documentos);
  } catch (const std::exception& e) {
    for (TPortadorDatos* documento : documentos) {
      auto& propio = static_cast<TDocumento&>(*documento);
      propio.MarcarErrorLectura(propio.GetDescripcion() + ": " + e.what());
    }
  }
}

int TDocumento::Consultar(TIBQuery& query) {
  const TDeclaracionDocumento& d = Declarada("Consultar");
  query.Close();
  query.SQL().SetText(d.SqlConsultarDocumento(Variante()));
  d.Enlazar(*this, query);
  query.Open();
  // A joined read answers the rows it found (a row per match of what it joins).
  const int encontrados = query.IsEmpty() ? 0 : d.LecturaPropia() ? query.RecordCount() : 1;
  if (encontrados > 0) LeerFilaConsulta(query);
  query.Close();
  d.CargarPorClave(query, *this);
  if (encontrados > 0) {
    // The extras before the objects, so that a failure of these leaves them read.
    const bool entera = GetErrorLectura().empty();
    TPortadorDatos* const uno[] = {this};
    const bool trasObjetos = d.ExtrasDe() == TExtrasDe::TrasObjetos;
    if (!trasObjetos && d.LeeExtras(*this)) d.CargarExtras(query, uno);
    if (entera) LeerObjetosConsulta(query);
    if (trasObjetos && d.LeeExtras(*this)) CargarExtrasEnParte(d, query, uno);
    CargarLineas(query);
    TrasConsultar(query);
  } else if (d.SinCabecera() == TSinCabecera::Nada) {
    return 0;
  } else if (d.SinCabecera() == TSinCabecera::DetallesYFicheros) {
    CargarLineas(query);
  } else {
    LimpiarLineas();
  }
  if (FFicheros) FFicheros->Cargar(query);
  query.Close();
  if (TerminaEdicion(TEscrituraDocumento::Cargar)) {
    FNuevo = false;
    FModificado = false;
  }
  return encontrados;
}

int TDocumento::Bloquear(TIBQuery& query) {
  const TDeclaracionDocumento& d = Declarada("Bloquear");
  try {
    if (BloquearFila(d, *this, query, Variante()) == 0) return 0;
  } catch (const ERegistroOcupado&) {
    throw EDocumentoOcupado();
  }
  return Consultar(query);
}

void TDocumento::MoverStock(TIBSQL& sql, int signo) {
  const TDeclaracionDocumento* d = DeclaracionDocumento();
  if (d == nullptr) return;
  ExigirLecturaCompleta();
  ExigirTransaccionActiva(sql);
  if (d->Lineas() == nullptr || !d->MoverStock()) return;
  TConjuntoDetalleBase& lineas = d->Lineas()->lista(*this);
  for (int i = 0; i < lineas.GetCount(); ++i) d->MoverStock()(lineas.Portador(i), sql, signo);
}

void TDocumento::ActualizarStock(TIBSQL& sql) { MoverStock(sql, 1); }

void TDocumento::DeshacerStock(TIBSQL& sql) { MoverStock(sql, -1); }

std::vector<std::string> TClavesPagina::Columnas(std::string_view alias) const {
  std::vector<std::string> prefijadas;
  prefijadas.reserve(columnas.size());
  for (const std::string& c : columnas) prefijadas.push_back(std::string(alias) + "." + c);
  return prefijadas;
}

namespace {

const TDeclaracionDocumento& DeclaracionDePagina(const TDocumento& documento) {
  const TDeclaracionDocumento* d = documento.DeclaracionDocumento();
  if (d == nullptr) throw std::logic_error(documento.GetClassName() + ": el documento no tiene declaración");
  return *d;
}

}  // namespace

void LeerClavePagina(TDocumento& documento, TIBCustomStatement& fila) {
  const TDeclaracionDocumento& d = DeclaracionDePagina(documento);
  const int variante = d.Variante(documento.Variante());
  for (const TColumna* c : d.ColumnasClave())
    if (c->EstaEn(variante)) c->leer(documento, LeerCampo(fila.FieldByName(c->NombreEn(variante)), c->tipo));
}

TClavesPagina ClavesPagina(std::span<TDocumento* const> documentos) {
  TClavesPagina claves;
  if (documentos.empty()) return claves;
  const TDeclaracionDocumento* d = &DeclaracionDePagina(*documentos.front());
  const int variante = d->Variante(documentos.front()->Variante());
  std::vector<const TColumna*> presentes;
  for (const TColumna* c : d->ColumnasClave())
    if (c->EstaEn(variante)) {
      presentes.push_back(c);
      claves.columnas.push_back(c->NombreEn(variante));
    }
  claves.valores.reserve(documentos.size());
  for (const TDocumento* documento : documentos) {
    std::vector<TValorSQL> valores;
    for (const TColumna* c : presentes) valores.push_back({c->escribir(*documento), c->tipo});
    claves.valores.push_back(std::move(valores));
  }
  return claves;
}

namespace {

// Asks `memo` for the objects `documento`'s header names, as its kind says.
void PedirObjetos(const TCargaPagina& carga, const TDeclaracionDocumento& d, TDocumento& documento,
                  TPaginaDocumentos& memo) {
  if (carga.pedirObjetos)
    carga.pedirObjetos(documento, memo);
  else
    PedirNombrados(memo, d, documento);
}

// The page's headers read by their keys (TCargaPagina::cabeceras), each's
// objects asked for, read together, then taken; answers which were found. With
// `recorrido`, the slice's rows of the read's header statement, walked once.
std::vector<bool> LeerCabecerasPagina(TIBQuery& query, std::span<TDocumento* const> documentos,
                                      const TCargaPagina& carga, const TClavesPagina& claves,
                                      TPaginaDocumentos& memo, TRecorridoTramos* recorrido) {
  std::vector<bool> encontrados(documentos.size(), false);
  std::vector<bool> leidos(documentos.size(), false);
  TIBQuery cabecera(query.Database(), query.Transaction());
  TIBQuery privada(query.Database(), query.Transaction());
  const TPaginaClaves cabeceras = claves.Pagina(carga.alias);
  std::vector<bool> vistos(documentos.size(), false);
  // The first row of each key: its own values first, then, once the objects
  // all of them name are read together, those objects.
  const auto primera = [&](TIBCustomStatement& fila) {
    const int i = cabeceras.Dueno(fila);
    if (i < 0 || encontrados[static_cast<std::size_t>(i)] || vistos[static_cast<std::size_t>(i)]) return;
    vistos[static_cast<std::size_t>(i)] = true;
    TDocumento& documento = *documentos[static_cast<std::size_t>(i)];
    // A header read in part names no objects, as in its single load.
    leidos[static_cast<std::size_t>(i)] = carga.leerDatos ? carga.leerDatos(documento, fila)
                                                          : (documento.LeerCabecera(fila), documento.GetErrorLectura().empty());
    if (!leidos[static_cast<std::size_t>(i)]) return;
    PedirObjetos(carga, *documento.DeclaracionDocumento(), documento, memo);
  };
  const auto objetos = [&](TIBCustomStatement& fila) {
    const int i = cabeceras.Dueno(fila);
    if (i < 0 || encontrados[static_cast<std::size_t>(i)] || !vistos[static_cast<std::size_t>(i)]) return;
    encontrados[static_cast<std::size_t>(i)] = true;
    if (!leidos[static_cast<std::size_t>(i)]) return;
    TDocumento& documento = *documentos[static_cast<std::size_t>(i)];
    if (carga.leerObjetos) {
      carga.leerObjetos(documento, &fila, privada, memo);
      return;
    }
    // As in its single load (LeerObjetosConsulta), an object that fails marks
    // the document read in part.
    try {
      CargarNombrados(&memo, *documento.DeclaracionDocumento(), documento, privada);
    } catch (const std::exception& e) {
      documento.MarcarErrorLectura(documento.GetDescripcion() + ": " + e.what());
    }
  };
  if (recorrido != nullptr) {
    // The objects of the whole read were read before its first slice: each
    // row's are taken as it is read, in one walk (one the read did not ask
    // for is read as it is taken).
    const std::vector<std::string> columnas = claves.Columnas(carga.alias);
    const std::string orden = TRecorridoTramos::Orden(columnas);
    recorrido->Filas(query, columnas, claves.columnas, carga.cabeceras, "WHERE", orden,
                     [&](TIBCustomStatement& fila) {
                       primera(fila);
                       objetos(fila);
                     });
    return encontrados;
  }
  for (const TConsulta& consulta : cabeceras.Consultas(carga.cabeceras, "WHERE", "")) {
    consulta.Abrir(cabecera);
    std::fill(vistos.begin(), vistos.end(), false);
    for (; !cabecera.Eof(); cabecera.Next()) primera(cabecera);
    // Where the objects asked for cannot be read together, each document
    // reads its own (a failure marking it read in part).
    try {
      memo.LeerPedidos(privada);
    } catch (const std::exception&) {
    }
    for (cabecera.First(); !cabecera.Eof(); cabecera.Next()) objetos(cabecera);
    cabecera.Close();
  }
  return encontrados;
}

// The objects the headers the list rows gave name, read together.
void LeerObjetosPagina(TIBQuery& query, std::span<TDocumento* const> documentos, const TCargaPagina& carga,
                       TPaginaDocumentos& memo) {
  const TDeclaracionDocumento& d = *documentos.front()->DeclaracionDocumento();
  if (!carga.pedirObjetos && !carga.leerObjetos && d.Nombrados().empty()) return;
  for (TDocumento* documento : documentos) PedirObjetos(carga, d, *documento, memo);
  for (TDocumento* documento : documentos)
    if (carga.leerObjetos)
      carga.leerObjetos(*documento, nullptr, query, memo);
    else
      CargarNombrados(&memo, d, *documento, query);
}

// The header table of `carga.cabeceras` ("SELECT * FROM <table> <alias>", with
// or without joined tables after it), or none.
std::optional<std::string> TablaCabeceras(const TCargaPagina& carga) {
  constexpr std::string_view kUnaTabla = "SELECT * FROM ";
  std::string_view texto = carga.cabeceras;
  if (!texto.starts_with(kUnaTabla)) return std::nullopt;
  texto.remove_prefix(kUnaTabla.size());
  const std::size_t espacio = texto.find(' ');
  const std::string_view tabla = texto.substr(0, espacio);
  const std::string_view resto = espacio == std::string_view::npos ? "" : texto.substr(espacio + 1);
  const std::string_view alias = resto.substr(0, resto.find(' '));
  const std::string_view tras = resto.substr(alias.size());
  if (alias != carga.alias || tabla.find_first_of(" ,()") != std::string_view::npos ||
      !(tras.empty() || tras.starts_with(" LEFT ") || tras.starts_with(" JOIN ") || tras.starts_with(" INNER ")))
    return std::nullopt;
  return std::string(tabla);
}

// The objects the headers of the whole walked read name, asked for as each
// slice's headers ask for theirs, read together before the first slice.
void PedirObjetosLectura(TIBQuery& lista, TDocumento& sonda, const TCargaPagina& carga, TPaginaDocumentos& memo) {
  TDocumento* const una[] = {&sonda};
  const TClavesPagina claves = ClavesPagina(una);
  const std::vector<std::string> columnas = claves.Columnas(carga.alias);
  TIBSQL filas(lista.Database(), lista.Transaction());
  TIBQuery privada(lista.Database(), lista.Transaction());
  if (carga.enPagina) carga.enPagina(sonda, &memo);
  struct TFin {
    TDocumento& sonda;
    const TCargaPagina& carga;
    ~TFin() {
      if (carga.enPagina) carga.enPagina(sonda, nullptr);
    }
  } fin{sonda, carga};
  // Headers read from their table first let the text-keyed objects they name
  // be read by a sub-select of their rows; a kind that names the columns its
  // objects are named by reads those alone.
  const std::optional<std::string> tabla = TablaCabeceras(carga);
  const bool nombres = tabla && !carga.nombres.empty();
  std::string select = carga.cabeceras;
  if (nombres) {
    std::string lista;
    for (const std::string& c : columnas) lista += (lista.empty() ? "" : ", ") + c;
    for (const std::string& c : carga.nombres) lista += ", " + carga.alias + "." + c;
    select = "SELECT " + lista + " FROM " + *tabla + " " + carga.alias;
  }
  memo.Recorrido()->Consulta(columnas, select, "WHERE", TRecorridoTramos::Orden(columnas)).Ejecutar(filas);
  std::optional<TPaginaClaves::TCabeceras> cabeceras;
  if (tabla) cabeceras.emplace(*tabla, carga.alias, *memo.Recorrido(), columnas);
  const TDeclaracionDocumento& d = *sonda.DeclaracionDocumento();
  for (; !filas.Eof(); filas.Next()) {
    if (cabeceras) cabeceras->Leer(filas);
    if (nombres && carga.leerNombres)
      carga.leerNombres(sonda, filas);
    else if (nombres)
      d.LeerPresentes(sonda, filas, sonda.Variante());
    else if (!(carga.leerDatos ? carga.leerDatos(sonda, filas) : (sonda.LeerCabecera(filas), true)))
      continue;
    PedirObjetos(carga, d, sonda, memo);
  }
  filas.Close();
  const TPaginaClaves::TLecturaUnica unica(cabeceras ? &*cabeceras : nullptr);
  memo.LeerPedidos(privada);
}

}  // namespace

std::shared_ptr<TPaginaDocumentos> MemoLectura(TIBQuery& lista, TDocumento& sonda, std::size_t porTramo,
                                               const TCargaPagina& carga) {
  auto memo = std::make_shared<TPaginaDocumentos>();
  // A read of one slice reads each table once by its keys already.
  if (static_cast<std::size_t>(lista.RecordCount()) <= porTramo) return memo;
  std::vector<std::vector<TValorSQL>> claves;
  TDocumento* const una[] = {&sonda};
  // Where the list rows are the headers, each row asks for the objects it
  // names as it gives its key, as a slice's headers would (LeerObjetosPagina).
  const TDeclaracionDocumento& d = *sonda.DeclaracionDocumento();
  const bool deLaLista = carga.cabeceras.empty() && (carga.pedirObjetos || !d.Nombrados().empty());
  for (; !lista.Eof(); lista.Next()) {
    sonda.LeerFilaPagina(lista);
    claves.push_back(std::move(ClavesPagina(una).valores.front()));
    if (deLaLista) PedirObjetos(carga, d, sonda, *memo);
  }
  lista.First();
  memo->Recorrer(TRecorridoTramos::Crear(claves));
  // Keys that cannot be walked: each slice reads by its own, asking nothing ahead.
  if (memo->Recorrido() == nullptr) return std::make_shared<TPaginaDocumentos>();
  if (!carga.cabeceras.empty()) {
    PedirObjetosLectura(lista, sonda, carga, *memo);
  } else if (deLaLista) {
    // Read before the first slice, with no statement of their own.
    TIBQuery privada(lista.Database(), lista.Transaction());
    const TPaginaClaves::TLecturaUnica unica;
    memo->LeerPedidos(privada);
  }
  return memo;
}

std::vector<bool> TDocumento::CargarPagina(TIBQuery& query, std::span<TDocumento* const> documentos,
                                           const TCargaPagina& carga, TPaginaDocumentos* dia) {
  std::vector<bool> encontrados(documentos.size(), true);
  if (documentos.empty()) return encontrados;
  const TDeclaracionDocumento& d = DeclaracionDePagina(*documentos.front());
  const int variante = documentos.front()->Variante();
  std::optional<TPaginaDocumentos> propio;
  TPaginaDocumentos& memo = dia != nullptr ? *dia : propio.emplace();
  // What the memo holds of this page's documents, or only for its load, goes
  // with the page: the breakdowns whose stock it reads, the articles' rows
  // (those of a walked read are the whole read's).
  struct TFinPagina {
    TPaginaDocumentos& memo;
    ~TFinPagina() {
      memo.DesglosesConStock().clear();
      if (memo.Recorrido() == nullptr) memo.Articulos().SoltarFilas();
    }
  } fin{memo};
  // The documents' readers share the memo while the page loads, whatever its end.
  struct TEnPagina {
    std::span<TDocumento* const> documentos;
    const TCargaPagina& carga;
    ~TEnPagina() {
      if (carga.enPagina)
        for (TDocumento* documento : documentos) carga.enPagina(*documento, nullptr);
    }
  } enPagina{documentos, carga};
  if (carga.enPagina)
    for (TDocumento* documento : documentos) carga.enPagina(*documento, &memo);

  const TClavesPagina todas = ClavesPagina(documentos);
  TRecorridoTramos* const recorrido = memo.Recorrido();
  if (recorrido != nullptr) recorrido->Tramo(todas.valores.back());
  if (carga.cabeceras.empty())
    LeerObjetosPagina(query, documentos, carga, memo);
  else
    encontrados = LeerCabecerasPagina(query, documentos, carga, todas, memo, recorrido);
  std::vector<TDocumento*> hallados;
  std::vector<std::vector<TValorSQL>> claves;
  for (std::size_t i = 0; i < documentos.size(); ++i)
    if (encontrados[i]) {
      hallados.push_back(documentos[i]);
      claves.push_back(todas.valores[i]);
    }
  // What the kind loads beside its declared parts (.Extras), for the documents
  // it declares them for, as their single load reads it.
  std::vector<TPortadorDatos*> conExtras;
  for (TDocumento* documento : hallados)
    if (d.LeeExtras(*documento)) conExtras.push_back(documento);
  if (d.ExtrasDe() == TExtrasDe::TrasObjetos)
    CargarExtrasEnParte(d, query, conExtras);
  else
    d.CargarExtras(query, conExtras);
  const TPaginaCargada pagina{hallados, claves, memo};
  if (carga.trasCabeceras) carga.trasCabeceras(query, pagina);

  std::vector<TDuenoDetalle> duenos;
  duenos.reserve(hallados.size());
  for (std::size_t i = 0; i < hallados.size(); ++i) duenos.push_back({hallados[i], claves[i]});
  if (!duenos.empty())
    for (const TDetalle& declarado : d.Detalles()) {
      if (!declarado.presencia.EstaEn(d.Variante(variante))) continue;
      std::optional<TDetalle> propio;
      if (carga.detalle) propio = carga.detalle(declarado);
      const TDetalle& detalle = propio ? *propio : declarado;
      TConjuntoDetalleBase::CargarPagina(query, detalle, duenos, detalle.VarianteItems(variante), recorrido);
    }
  query.Close();
  memo.CargarStocks(query);
  memo.LeerEnSitio(query);
  if (carga.trasDetalles) carga.trasDetalles(query, pagina);

  std::vector<TConjuntoFicherosAdjuntos*> ficheros;
  for (TDocumento* documento : hallados)
    if (documento->GetFicheros() != nullptr) ficheros.push_back(documento->GetFicheros());
  TConjuntoFicherosAdjuntos::CargarPagina(query, ficheros, recorrido, todas.columnas);

  for (TDocumento* documento : hallados) {
    documento->SetNuevo(false);
    documento->SetModificado(false);
  }
  return encontrados;
}
