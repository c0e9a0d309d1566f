// The advances of a repair order: customer advances (VTOANTICOBRO of kind 24)
// loaded one per due date, written whole, each with its receipt, when the order
// is inserted; an update keeps the stored ones and inserts only those new to the
// order, and an advance received later is inserted alone. The order
// (production) declares these members and the ledger, which defines the
// advances, fills them: the order needs nothing of the ledger to be built.
#include <cstdint>
#include <exception>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "business/core/consulta.h"
#include "business/core/pagina_claves.h"
#include "business/core/recorrido_tramos.h"
#include "business/ledger/anticipos.h"
#include "business/ledger/movimiento_cartera.h"
#include "business/ledger/vencimiento.h"
#include "business/production/orden_reparacion.h"

namespace {

const char* const kSelectAnticipos =
    "SELECT V.*, C.*, R.TIPO_REF, R.SERIE_REF, R.NUMDOC_REF, R.FACTURA_REF, R.IMPORTE_REF, M.CONCEPTO_ AS CON_CARTERA\n"
    "FROM VENCIMIENTO V\n"
    "JOIN VTOANTICOBRO C ON V.VENCIMIENTO_=C.VENCIMIENTO_\n"
    "LEFT OUTER JOIN REFERENCIASVTO R ON R.VENCIMIENTO_=V.VENCIMIENTO_\n"
    "LEFT OUTER JOIN MOVIMIENTOCARTERA M ON M.VENCIMIENTO_=V.VENCIMIENTO_ AND M.NUMERO>1\n";

void Ejecutar(TIBSQL& sql) {
  sql.ExecQuery();
  sql.Close();
}

}  // namespace

TVtoAnticipoCobro& TOrdenReparacion::NuevoAnticipo() {
  TVtoAnticipoCobro& anticipo = FAnticipos.Agregar(std::make_unique<TVtoAnticipoCobro>());
  anticipo.SetOrdenReparacion(this);
  return anticipo;
}

std::string TOrdenReparacion::ConceptoAnticipo() const {
  return "Anticipo Orden " + NumeroAviso(ClaveSerie(), 4) + "/" + NumeroAviso(ClaveNumero());
}

int TOrdenReparacion::CargarAnticipos(TIBQuery& query) {
  const int antes = FAnticipos.GetCount();
  CargarAnticiposPagina(query, {this},
                        {{TValorSQL::Entero(ClaveTipo()), TValorSQL::Entero(ClaveSerie()),
                          TValorSQL::Entero(ClaveNumero())}});
  return FAnticipos.GetCount() - antes;
}

void TOrdenReparacion::CargarAnticiposPagina(TIBQuery& query, const std::vector<TOrdenReparacion*>& ordenes,
                                             const std::vector<std::vector<TValorSQL>>& claves,
                                             TRecorridoTramos* recorrido) {
  std::vector<TLecturaAnticipos> lecturas(ordenes.size());
  const std::vector<std::string> columnas{"C.TIPO_", "C.SERIE_", "C.NUMEROSALIDA_"};
  const TPaginaClaves anticipos(columnas, claves);
  const auto porFila = [&](TIBCustomStatement& fila) {
    const int i = anticipos.Dueno(fila);
    if (i < 0) return;
    TOrdenReparacion& orden = *ordenes[static_cast<std::size_t>(i)];
    // As in the order's own load, a row that fails marks the order read in part.
    try {
      if (orden.GetErrorLectura().empty()) orden.LeerFilaAnticipo(fila, lecturas[static_cast<std::size_t>(i)]);
    } catch (const std::exception& e) {
      orden.MarcarErrorLectura(orden.GetDescripcion() + ": " + e.what());
    }
  };
  const std::string orden = "C.NUMERO, V.VENCIMIENTO_, R.RDB$DB_KEY, M.NUMERO";
  if (recorrido != nullptr) {
    recorrido->Filas(query, columnas, {"TIPO_", "SERIE_", "NUMEROSALIDA_"}, kSelectAnticipos, "WHERE",
                     TRecorridoTramos::Orden(columnas) + ", " + orden, porFila);
    return;
  }
  for (const TConsulta& consulta :
       anticipos.Consultas(kSelectAnticipos, "WHERE", TRecorridoTramos::Orden(columnas) + ", " + orden)) {
    consulta.Abrir(query);
    for (; !query.Eof(); query.Next()) porFila(query);
    query.Close();
  }
}

void TOrdenReparacion::CargarMovimientosAnticiposPagina(TIBQuery& query, const std::vector<TOrdenReparacion*>& ordenes,
                                                        const std::vector<std::vector<TValorSQL>>& claves,
                                                        TRecorridoTramos* recorrido) {
  std::vector<std::vector<TVencimiento*>> deOrden(ordenes.size());
  std::vector<TVencimiento*> vencimientos;
  for (std::size_t i = 0; i < ordenes.size(); ++i)
    for (int a = 0; a < ordenes[i]->Anticipos().GetCount(); ++a) {
      deOrden[i].push_back(&ordenes[i]->Anticipos().GetItem(a));
      vencimientos.push_back(deOrden[i].back());
    }
  if (recorrido != nullptr) {
    const std::vector<std::string> columnas{"VA.TIPO_", "VA.SERIE_", "VA.NUMEROSALIDA_"};
    TVencimiento::RecorrerMovimientos(query, *recorrido, columnas,
                                      "JOIN VTOANTICOBRO VA ON VA.VENCIMIENTO_=M.VENCIMIENTO_", "",
                                      TPaginaClaves(columnas, claves, {"PAG_TIPO", "PAG_SERIE", "PAG_NUMERO"}),
                                      deOrden);
    return;
  }
  TVencimiento::CargarMovimientosPagina(query, vencimientos);
}

void TOrdenReparacion::LeerFilaAnticipo(TIBCustomStatement& fila, TLecturaAnticipos& lectura) {
  // One row per application and per later movement of a due date: the advance
  // starts at its first row, which gives its application, and takes the concept
  // of its first later movement that has one.
  const std::int32_t vencimiento = fila.FieldByName("VENCIMIENTO_").AsInteger();
  if (lectura.actual == nullptr || lectura.actual->Datos().Vencimiento != vencimiento) {
    lectura.actual = &NuevoAnticipo();
    lectura.actual->LeerDeDataSet(fila);
    lectura.actual->SetCodigoTercero(fila.FieldByName("CLIENTE_").AsInteger());
    lectura.conConcepto = false;
  }
  if (const TField& concepto = fila.FieldByName("CON_CARTERA"); !lectura.conConcepto && !concepto.IsNull()) {
    lectura.actual->SetConcepto(concepto.AsInteger());
    lectura.conConcepto = true;
  }
}

namespace {

// A new advance takes a new key: the one a client echoes names a stored advance,
// never one to write.
int InsertarConLiquidacion(TOrdenReparacion& orden, TVtoAnticipoCobro& anticipo, TIBSQL& sql, TIBQuery& query) {
  anticipo.Datos().Vencimiento = 0;
  anticipo.SetOrdenReparacion(&orden);
  anticipo.Datos().Concepto = orden.ConceptoAnticipo();
  const int filas = anticipo.Insertar(sql);
  if (anticipo.Movimientos().GetCount() > 0) anticipo.NuevaLiquidacion(query).Insertar(sql);
  return filas;
}

}  // namespace

int TOrdenReparacion::InsertarAnticipos(TIBSQL& sql) {
  TIBQuery query(sql.Database(), sql.Transaction());
  int filas = 0;
  for (const auto& anticipo : Anticipos()) filas += InsertarConLiquidacion(*this, *anticipo, sql, query);
  return filas;
}

int TOrdenReparacion::InsertarAnticiposNuevos(TIBSQL& sql) {
  TIBQuery query(sql.Database(), sql.Transaction());
  int filas = 0;
  for (const auto& anticipo : Anticipos())
    if (anticipo->Datos().Vencimiento == 0) filas += InsertarConLiquidacion(*this, *anticipo, sql, query);
  return filas;
}

int TOrdenReparacion::InsertarAnticipo(TIBSQL& sql, TVtoAnticipoCobro& anticipo) {
  TIBQuery query(sql.Database(), sql.Transaction());
  return InsertarConLiquidacion(*this, anticipo, sql, query);
}

int TOrdenReparacion::UnirAnticiposGuardados(TIBQuery& query) {
  std::vector<std::unique_ptr<TVtoAnticipoCobro>> copia;
  while (FAnticipos.GetCount() > 0) copia.push_back(FAnticipos.Quitar(0));
  CargarAnticipos(query);
  std::set<std::int32_t> guardados;
  for (const auto& anticipo : FAnticipos) guardados.insert(anticipo->Datos().Vencimiento);
  // An unknown key's receipts, gathered on its first.
  std::map<std::int32_t, TVtoAnticipoCobro*> ajenos;
  int nuevos = 0;
  for (auto& anticipo : copia) {
    const std::int32_t clave = anticipo->Datos().Vencimiento;
    if (clave != 0 && guardados.contains(clave)) continue;
    if (const auto visto = ajenos.find(clave); clave != 0 && visto != ajenos.end()) {
      visto->second->Datos().Importe += anticipo->Datos().Importe;
      continue;
    }
    anticipo->Datos().Vencimiento = 0;
    TVtoAnticipoCobro& nuevo = FAnticipos.Agregar(std::move(anticipo));
    nuevo.SetOrdenReparacion(this);
    if (clave != 0) ajenos.emplace(clave, &nuevo);
    ++nuevos;
  }
  double total = 0;
  for (const auto& anticipo : FAnticipos) total += anticipo->Datos().Importe;
  Datos().AnticipoTotal = Datos().Anticipo = total;
  return nuevos;
}

void TOrdenReparacion::EliminarAnticipos(TIBSQL& sql) {
  // The due dates first, then their rows children first: no rule of the
  // database is left to remove them.
  std::vector<TValorSQL> claves;
  sql.Close();
  sql.SQL().SetText("SELECT VENCIMIENTO_ FROM VTOANTICOBRO WHERE TIPO_=:TIPO_ AND SERIE_=:SERIE_ AND NUMEROSALIDA_=:NUMERO");
  sql.ParamByName("TIPO_").SetAsInteger(ClaveTipo());
  sql.ParamByName("SERIE_").SetAsInteger(ClaveSerie());
  sql.ParamByName("NUMERO").SetAsInteger(ClaveNumero());
  sql.ExecQuery();
  for (; !sql.Eof(); sql.Next()) claves.push_back(TValorSQL::Entero(sql.Fields(0).AsInteger()));
  sql.Close();
  for (const auto& tramo : TConsulta::Tramos(claves)) {
    for (const char* tabla : {"MOVIMIENTOCARTERA", "VTOANTICOBRO", "REFERENCIASVTO", "VENCIMIENTO"}) {
      TConsulta borrar;
      borrar.Lista(std::string("DELETE FROM ") + tabla + " WHERE VENCIMIENTO_ IN (", tramo, ")");
      borrar.Preparar(sql);
      Ejecutar(sql);
    }
  }
  EliminarReferenciasAnticipos(sql);
}

void TOrdenReparacion::EliminarReferenciasAnticipos(TIBSQL& sql) {
  sql.Close();
  sql.SQL().SetText("DELETE FROM REFERENCIASVTO \nWHERE TIPO_REF=:TIPO AND SERIE_REF=:SERIE AND NUMDOC_REF=:DOC AND ES='S'");
  sql.ParamByName("TIPO").SetAsInteger(ClaveTipo());
  sql.ParamByName("SERIE").SetAsInteger(ClaveSerie());
  sql.ParamByName("DOC").SetAsInteger(ClaveNumero());
  Ejecutar(sql);
}
