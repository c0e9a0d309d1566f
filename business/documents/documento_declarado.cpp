// TDocumento's operations from its declaration: the one save sequence, the load,
// the lock and the stock walk, and the page load of documento_declarado.h.
#include "business/documents/documento_declarado.h"

#include "business/core/ficheros.h"
#include "business/core/pagina_objetos.h"

namespace {

TClaveDetalle ClaveDe(const TDeclaracionDocumento& d, const TDocumento& documento) {
  return d.ValoresClave(documento);
}

}  // namespace

const TDeclaracionDocumento& TDocumento::Declarada(const char* operacion) const {
  const TDeclaracionDocumento* d = DeclaracionDocumento();
  if (d == nullptr) throw std::logic_error(FClassName + "::" + operacion + ": el documento no tiene declaración");
  return *d;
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

void TDocumento::Numerar(TIBQuery& query, TIBSQL& sql) {
  const TDeclaracionDocumento& d = Declarada("Numerar");
  if (!d.Numeracion()) return;
  // The counter is read in this transaction: a copy loaded before could be stale.
  GetSerie().Consultar(query);
  if (Datos().Numero == 0)
    Datos().Numero = NumerarDocumento(GetSerie(), *d.Numeracion(), d.LugarNumero(*this, Variante()), query, sql);
  else if (d.RegistraNumeroPropio())
    RegistrarNumeroPropio(GetSerie(), *d.Numeracion(), Datos().Numero, sql);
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
  const TDeclaracionDocumento& d = Declarada("ModificarParcial");
  const std::vector<std::string>& columnas = d.ColumnasParciales(parcial);
  if (columnas.empty()) throw std::logic_error(GetClassName() + "::ModificarParcial: el documento no la declara");
  ExigirTransaccionActiva(sql);
  ExigirLecturaCompleta();
  sql.Close();
  sql.SQL().SetText(d.TextoModificarColumnas(Variante(), columnas));
  d.Enlazar(*this, sql);
  const int filas = static_cast<int>(EscribirSinConflicto(sql, GetDescripcion()));
  sql.Close();
  if (filas > 0) MarcarGuardado();
  return filas;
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
  d.Leer(*this, dataset, {}, Variante());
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
    lineas += detalle.lista(*this).Cargar(query, detalle, this, clave, detalle.VarianteItems(Variante()));
  return lineas;
}

void TDocumento::LimpiarLineas() {
  const TDeclaracionDocumento* d = DeclaracionDocumento();
  if (d == nullptr) return;
  for (const TDetalle& detalle : d->Detalles()) detalle.lista(*this).Limpiar();
}

void TDocumento::LeerFilaConsulta(TIBCustomStatement& fila) { LeerCabecera(fila); }
void TDocumento::TrasConsultar(TIBQuery&) {}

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
  if (encontrados == 0) return 0;
  CargarLineas(query);
  TrasConsultar(query);
  query.Close();
  FNuevo = false;
  FModificado = false;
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

void CargarLineasPagina(TIBQuery& query, std::span<TDocumento* const> documentos) {
  if (documentos.empty()) return;
  const TDeclaracionDocumento& d = *documentos.front()->DeclaracionDocumento();
  const int variante = documentos.front()->Variante();
  std::vector<TDuenoDetalle> duenos;
  duenos.reserve(documentos.size());
  for (TDocumento* documento : documentos) duenos.push_back({documento, d.ValoresClave(*documento)});
  for (const TDetalle& detalle : d.Detalles())
    TConjuntoDetalleBase::CargarPagina(query, detalle, duenos, detalle.VarianteItems(variante));
  for (TDocumento* documento : documentos) {
    documento->SetNuevo(false);
    documento->SetModificado(false);
  }
}

void CargarNombradosPagina(TIBQuery& query, std::span<TDocumento* const> documentos) {
  if (documentos.empty()) return;
  const TDeclaracionDocumento& d = *documentos.front()->DeclaracionDocumento();
  if (d.Nombrados().empty()) return;
  TPaginaObjetos pagina;
  for (TDocumento* documento : documentos) PedirNombrados(pagina, d, *documento);
  for (TDocumento* documento : documentos) CargarNombrados(&pagina, d, *documento, query);
}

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

std::vector<bool> TDocumento::CargarPagina(TIBQuery& query, std::span<TDocumento* const> documentos) {
  CargarLineasPagina(query, documentos);
  CargarNombradosPagina(query, documentos);
  return std::vector<bool>(documentos.size(), true);
}
