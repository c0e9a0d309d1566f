#include "business/production/trabajo_reparacion.h"

#include <cmath>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "business/catalogue/almacen.h"
#include "business/core/nuevo_codigo.h"
#include "business/core/pagina_claves.h"
#include "business/documents/pagina_venta.h"
#include "business/production/desglose_linea.h"
#include "business/production/orden_reparacion.h"
#include "business/production/redondeo_produccion.h"

namespace {

using T = TTrabajoReparacion;
using D = TDatosTrabajoReparacion;
using R = DirectedDouble;
using RL = DirectedLongDouble;

// The sum of the four subtotals, each rounded to two decimals first.
double SumaRedondeada(std::initializer_list<double> subtotales, RoundingDirection direccion) {
  RL suma(0, direccion);
  for (double s : subtotales) suma = suma + static_cast<long double>(RedondearProduccion(s, direccion));
  return directed::Narrow(suma.Value(), direccion);
}

const char* kOrdenCoste = "T.NUMLIN NULLS LAST, T.RDB$DB_KEY";
// A job's raw materials: one row per property value of each line.
const char* kSelectMateriaPrima =
    "SELECT * FROM LINEASALIDA L "
    "LEFT OUTER JOIN VAL_PROP_LIN_SAL V ON (L.TIPO_=V.TIPO_ AND L.SERIE_=V.SERIE_ AND L.NUMERO_=V.NUMERO_ AND "
    "L.NUM_LIN=V.NUM_LIN) "
    "LEFT OUTER JOIN ALMACEN A ON A.ALMACEN_=L.ALMACEN_ ";

}  // namespace

const TRegistro<TTrabajoReparacion>& TTrabajoReparacion::Declaracion() {
  static const auto d =
      TRegistro<T>({.nombre = "Trabajo", .codigoEntidad = "TRABAJ"}, "TRABAJO_REPARACION")
          .ClaveEntera("TRABAJO_", &D::Trabajo)
          .Texto("DESCRIPCION", &D::Descripcion).EsDescripcion()
          .Texto("ARTICULO_", [](auto& t) -> auto& { return t.GetArticulo().Datos().Articulo; })
          .Texto("OBSERVACIONES", &D::Observaciones)
          .FlagSN("ACTIVO", &D::Activo);
  return d;
}

TTrabajoReparacion::TTrabajoReparacion() = default;

TTrabajoReparacion::~TTrabajoReparacion() = default;

void TTrabajoReparacion::ComprobarCodigo(std::int64_t trabajo) {
  if (!NumerosLineaCaben(trabajo, 1000, kMaximoLineas))
    throw std::runtime_error("El trabajo " + std::to_string(trabajo) + " no es válido.");
}

void TTrabajoReparacion::SetTrabajo(std::int32_t trabajo) {
  ComprobarCodigo(trabajo);
  Datos().Trabajo = trabajo;
}

void TTrabajoReparacion::SetCodigo(const TVariant& codigo) {
  const std::int64_t trabajo = codigo.IsNull() || codigo.IsUnassigned() ? 0 : codigo.AsInt64();
  ComprobarCodigo(trabajo);
  Datos().Trabajo = static_cast<std::int32_t>(trabajo);
}

void TTrabajoReparacion::Limpiar() {
  const D anterior = Datos();
  TObjetoDeclarado::Limpiar();
  D& d = Datos();
  d.BaseTotal = anterior.BaseTotal;
  d.BaseOtros = anterior.BaseOtros;
  d.BaseMateriaPrima = anterior.BaseMateriaPrima;
  d.BaseManoObra = anterior.BaseManoObra;
  d.BaseMaquinaria = anterior.BaseMaquinaria;
}

void TTrabajoReparacion::TrasLimpiar() {
  GetArticulo().Limpiar();
  LimpiarLineasMateriaPrima();
  LimpiarLineasManoObra();
  LimpiarLineasMaquinaria();
  LimpiarLineasOtros();
}

TVariant TTrabajoReparacion::NuevoCodigo(TIBQuery& query) {
  return TVariant(NuevoCodigoHasta(Identidad(), query, kCodigoMaximo));
}

void TTrabajoReparacion::TrasLeer(TIBCustomStatement& dataset) {
  // A catalogue row joined with its article carries the article's columns;
  // an order's job row does not, and its article is loaded by code.
  if (TArticulo::Declaracion().TieneColumnas(dataset)) GetArticulo().LeerDeDataSet(dataset);
}

int TTrabajoReparacion::Consultar(TIBQuery& query) {
  query.Close();
  query.SQL().SetText(
      "SELECT * FROM TRABAJO_REPARACION T LEFT JOIN ARTICULO A ON T.ARTICULO_=A.ARTICULO_ WHERE T.TRABAJO_ = :TRABAJO_");
  query.ParamByName("TRABAJO_").SetAsInteger(Datos().Trabajo);
  query.Open();
  if (query.Eof()) {
    query.Close();
    return 0;
  }
  const int filas = query.RecordCount();
  LeerDeDataSet(query);
  TIBQuery articulo(query.Database(), query.Transaction());
  GetArticulo().Datos().Articulo = query.FieldByName("ARTICULO_").AsString();
  GetArticulo().Consultar(articulo);
  query.Close();
  return filas;
}

// --- Lines ---------------------------------------------------------------------------------

TLineaMateriaPrima& TTrabajoReparacion::NuevaLineaMateriaPrima() {
  ComprobarCodigo(Datos().Trabajo);
  auto linea = std::make_unique<TLineaMateriaPrima>();
  linea->SetTrabajo(this);
  linea->Datos().NumLin = Datos().Trabajo * 100 + FLineasMateriaPrima.GetCount() + 1;
  return FLineasMateriaPrima.Agregar(std::move(linea));
}

template <class L>
L& TTrabajoReparacion::NuevaLineaCoste(TListaPropia<L>& lista) {
  auto linea = std::make_unique<L>();
  linea->SetTrabajo(this);
  linea->GetIva().Copiar(*GetArticulo().GetIva());
  return lista.Agregar(std::move(linea));
}

TLineaMaquinaria& TTrabajoReparacion::NuevaLineaMaquinaria() { return NuevaLineaCoste(FLineasMaquinaria); }
TLineaManoObra& TTrabajoReparacion::NuevaLineaManoObra() { return NuevaLineaCoste(FLineasManoObra); }
TLineaOtros& TTrabajoReparacion::NuevaLineaOtros() { return NuevaLineaCoste(FLineasOtros); }

int TTrabajoReparacion::InsertarLineas(TIBSQL& sql) {
  const std::int32_t trabajo = Datos().Trabajo;
  ComprobarCodigo(trabajo);
  for (int n : {FLineasMateriaPrima.GetCount(), FLineasMaquinaria.GetCount(), FLineasManoObra.GetCount(),
                FLineasOtros.GetCount()})
    if (n > kMaximoLineas)
      throw std::runtime_error("El trabajo " + std::to_string(trabajo) + " tiene más de " +
                               std::to_string(kMaximoLineas) + " líneas de un mismo tipo.");
  const std::int32_t base = trabajo * 1000;
  int lineas = 0;
  for (const auto& l : FLineasMateriaPrima) {
    l->Datos().NumLin = base + ++lineas;
    l->InsertarLineaTrabajo(sql);
  }
  const auto costes = [&](auto& lista) {
    std::int32_t n = 0;
    for (const auto& l : lista) {
      l->Fabricacion().NumLinFormula = base + ++n;
      l->InsertarLineaTrabajo(sql);
    }
    lineas += n;
  };
  costes(FLineasMaquinaria);
  costes(FLineasManoObra);
  costes(FLineasOtros);
  return lineas;
}

// --- Totals --------------------------------------------------------------------------------

double TTrabajoReparacion::CalcularTotales(RoundingDirection direccion) {
  D& d = Datos();
  R coste(0, direccion);
  const auto sumar = [&](auto& lista, double& costeTipo, double& ventaTipo, double& baseTipo, auto coste_, auto venta,
                         auto base) {
    R c(0, direccion), v(0, direccion), b(0, direccion);
    for (const auto& l : lista) {
      l->CalcularImportes(direccion);
      c = c + coste_(*l);
      coste = coste + coste_(*l);
      v = v + venta(*l);
      b = b + base(*l);
    }
    costeTipo = c.Value();
    ventaTipo = v.Value();
    baseTipo = b.Value();
  };
  const auto costeLinea = [](const TLineaFabricacion& l) { return l.Fabricacion().CosteTotal; };
  const auto ventaCoste = [](const TLineaCoste& l) { return l.Datos().VentaTotal; };
  const auto baseCoste = [](const TLineaCoste& l) { return l.Datos().Base; };
  sumar(
      FLineasMateriaPrima, d.CosteMateriaPrima, d.VentaMateriaPrima, d.BaseMateriaPrima,
      [](const TLineaMateriaPrima& l) { return l.Datos().ImporteTotal; },
      [](const TLineaMateriaPrima& l) { return l.Datos().TotalVenta; },
      [](const TLineaMateriaPrima& l) { return l.Datos().Base; });
  sumar(FLineasMaquinaria, d.CosteMaquinaria, d.VentaMaquinaria, d.BaseMaquinaria, costeLinea, ventaCoste, baseCoste);
  sumar(FLineasManoObra, d.CosteManoObra, d.VentaManoObra, d.BaseManoObra, costeLinea, ventaCoste, baseCoste);
  sumar(FLineasOtros, d.CosteOtros, d.VentaOtros, d.BaseOtros, costeLinea, ventaCoste, baseCoste);
  d.CosteTotal = RedondearProduccion(coste.Value(), direccion);
  d.VentaTotal =
      SumaRedondeada({d.VentaMateriaPrima, d.VentaMaquinaria, d.VentaManoObra, d.VentaOtros}, direccion);
  d.BaseTotal = SumaRedondeada({d.BaseMateriaPrima, d.BaseMaquinaria, d.BaseManoObra, d.BaseOtros}, direccion);
  return coste.Value();
}

// --- Loading -------------------------------------------------------------------------------

int TTrabajoReparacion::CargarLineasMateriaPrima(TIBQuery& query) {
  LimpiarLineasMateriaPrima();
  if (FOrden == nullptr) return 0;
  query.Close();
  query.SQL().SetText(std::string(kSelectMateriaPrima) +
                      "WHERE L.TIPO_ = :TIPO_ AND L.SERIE_ = :SERIE_ AND L.NUMERO_ = :NUMERO_ AND L.TRABAJO_ = :TRABAJO_ "
                      "ORDER BY L.NUM_LIN, V.RDB$DB_KEY");
  query.ParamByName("TIPO_").SetAsInteger(FOrden->ClaveTipo());
  query.ParamByName("SERIE_").SetAsInteger(FOrden->ClaveSerie());
  query.ParamByName("NUMERO_").SetAsInteger(FOrden->ClaveNumero());
  query.ParamByName("TRABAJO_").SetAsInteger(Datos().Trabajo);
  query.Open();
  const int filas = query.RecordCount();
  TIBQuery auxiliar(query.Database(), query.Transaction());
  while (!query.Eof()) LeerLineaMateriaPrima(query, auxiliar);
  query.Close();
  return filas;
}

void TTrabajoReparacion::LeerLineaMateriaPrima(TIBQuery& query, TIBQuery& auxiliar, TPaginaVenta* pagina) {
  TLineaMateriaPrima& linea = NuevaLineaMateriaPrima();
  TLineaMateriaPrima::Declaracion().Leer(linea, query, {}, static_cast<int>(TFilaMateriaPrima::Trabajo));
  TArticulo& articulo = linea.GetArticulo();
  if (pagina != nullptr)
    pagina->ArticuloCompleto(articulo, auxiliar);
  else
    articulo.ConsultarCompleto(auxiliar, true);
  // The VAT the line was saved with.
  TDatosIva& iva = articulo.GetIva()->Datos();
  iva.Iva = query.FieldByName("IVA_").AsInteger();
  iva.PorIva = linea.Datos().Iva;
  iva.PorRec = linea.Datos().Recargo;
  linea.GetVendedor().DatosUsuario().Vendedor = "0";
  linea.GetAlmacen().LeerDeDataSet(query);
  linea.Fabricacion().CosteUd = linea.Datos().Precio;
  linea.Fabricacion().CosteTotal = linea.Datos().ImporteTotal;
  LeerPackLinea(linea, auxiliar, pagina);
  LeerDesgloseLinea(query, articulo, auxiliar, TValoresLinea::Stock, pagina);
}

template <class L>
int TTrabajoReparacion::CargarLineasCoste(TIBQuery& query, TListaPropia<L>& lista,
                                          L& (TTrabajoReparacion::*nueva)()) {
  lista.Limpiar();
  if (FOrden == nullptr) return 0;
  return ::CargarLineasCoste<L>(
      query, TTablaCoste::Trabajo,
      "T.TIPO_ = :TIPO_ AND T.SERIE_ = :SERIE_ AND T.NUMERO_ = :NUMERO_ AND T.TRABAJO_ = :TRABAJO_", kOrdenCoste,
      [&](TIBQuery& q) {
        q.ParamByName("TIPO_").SetAsInteger(FOrden->ClaveTipo());
        q.ParamByName("SERIE_").SetAsInteger(FOrden->ClaveSerie());
        q.ParamByName("NUMERO_").SetAsInteger(FOrden->ClaveNumero());
        q.ParamByName("TRABAJO_").SetAsInteger(Datos().Trabajo);
      },
      [&]() -> L& { return (this->*nueva)(); });
}

namespace {

template <class L>
void CargarCostePagina(TIBQuery& query, const TPaginaClaves& ordenes, const TPaginaClaves& duenos,
                       std::span<TTrabajoReparacion* const> trabajos, L& (TTrabajoReparacion::*nueva)(),
                       TPaginaVenta& pagina) {
  TIBQuery auxiliar(query.Database(), query.Transaction());
  const std::string cabeza =
      "SELECT * FROM " + L::Declaracion().Tabla(static_cast<int>(TTablaCoste::Trabajo)) + " T " + L::UnionMaestro();
  for (const TConsulta& consulta :
       ordenes.Consultas(cabeza, "WHERE", std::string(" ORDER BY T.TIPO_, T.SERIE_, T.NUMERO_, T.TRABAJO_, ") + kOrdenCoste)) {
    consulta.Abrir(query);
    for (; !query.Eof(); query.Next())
      for (const int i : duenos.Duenos(query))
        (trabajos[static_cast<std::size_t>(i)]->*nueva)().LeerFila(query, TTablaCoste::Trabajo, auxiliar, &pagina);
    query.Close();
  }
}

}  // namespace

void TTrabajoReparacion::CargarLineasPagina(TIBQuery& query, std::span<TTrabajoReparacion* const> trabajos,
                                            TPaginaVenta& pagina) {
  std::vector<std::vector<TValorSQL>> ordenes;
  std::vector<std::vector<TValorSQL>> claves;
  for (TTrabajoReparacion* trabajo : trabajos) {
    const TOrdenReparacion& orden = *trabajo->FOrden;
    ordenes.push_back({TValorSQL::Entero(orden.ClaveTipo()), TValorSQL::Entero(orden.ClaveSerie()),
                       TValorSQL::Entero(orden.ClaveNumero())});
    claves.push_back(ordenes.back());
    claves.back().push_back(TValorSQL::Entero(trabajo->Datos().Trabajo));
  }
  const TPaginaClaves materias({"L.TIPO_", "L.SERIE_", "L.NUMERO_"}, ordenes);
  const TPaginaClaves porOrden({"T.TIPO_", "T.SERIE_", "T.NUMERO_"}, std::move(ordenes));
  const TPaginaClaves porTrabajo({"T.TIPO_", "T.SERIE_", "T.NUMERO_", "T.TRABAJO_"}, std::move(claves));
  // A line's rows are one after the other (LeerDesgloseLinea reads them all);
  // job codes are unique within an order, so a row has one owner.
  TIBQuery auxiliar(query.Database(), query.Transaction());
  for (const TConsulta& consulta : materias.Consultas(
           kSelectMateriaPrima, "WHERE", "ORDER BY L.TIPO_, L.SERIE_, L.NUMERO_, L.NUM_LIN, V.RDB$DB_KEY")) {
    consulta.Abrir(query);
    while (!query.Eof()) {
      if (const int i = porTrabajo.Dueno(query); i >= 0)
        trabajos[static_cast<std::size_t>(i)]->LeerLineaMateriaPrima(query, auxiliar, &pagina);
      else
        query.Next();
    }
    query.Close();
  }
  CargarCostePagina(query, porOrden, porTrabajo, trabajos, &T::NuevaLineaManoObra, pagina);
  CargarCostePagina(query, porOrden, porTrabajo, trabajos, &T::NuevaLineaMaquinaria, pagina);
  CargarCostePagina(query, porOrden, porTrabajo, trabajos, &T::NuevaLineaOtros, pagina);
}

int TTrabajoReparacion::CargarLineasManoObra(TIBQuery& query) {
  return CargarLineasCoste(query, FLineasManoObra, &T::NuevaLineaManoObra);
}

int TTrabajoReparacion::CargarLineasMaquinaria(TIBQuery& query) {
  return CargarLineasCoste(query, FLineasMaquinaria, &T::NuevaLineaMaquinaria);
}

int TTrabajoReparacion::CargarLineasOtros(TIBQuery& query) {
  return CargarLineasCoste(query, FLineasOtros, &T::NuevaLineaOtros);
}
