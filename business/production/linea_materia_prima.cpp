/*
 * Writes, reads and prices a raw material, whose LINEASALIDA row belongs to a production process
 * or to a repair job. With a job, the key comes from the repair order and CalcularImportes adds
 * the sale side; without one, the key comes from the report and only costs count. Both kinds of
 * insert write the row first and then the property values, and a process's line ends with its
 * formula link. LeerFilaProceso is the reverse of the process insert, and lets similar lines of a
 * page share one article.
 */
#include "business/production/linea_materia_prima.h"

#include <cstdint>
#include <iterator>
#include <string>
#include <string_view>
#include <utility>

#include "business/catalogue/almacen.h"
#include "business/core/clave_compartida.h"
#include "business/documents/pagina_documentos.h"
#include "business/parties/cliente.h"
#include "business/production/desglose_linea.h"
#include "business/production/orden_reparacion.h"
#include "business/production/parte_fabricacion.h"
#include "business/production/proceso.h"
#include "business/production/trabajo_reparacion.h"

namespace {

using L = TLineaMateriaPrima;
using D = TDatosMateriaPrima;
using R = DirectedDouble;
constexpr TFilaMateriaPrima P = TFilaMateriaPrima::Proceso;
constexpr TFilaMateriaPrima T = TFilaMateriaPrima::Trabajo;

}  // namespace

const TRegistro<TLineaMateriaPrima>& TLineaMateriaPrima::Declaracion() {
  using C = TTipoColumna;
  using J = TTipoValorJSON;
  static const auto d = [] {
    auto r = DeclararFilaProduccion<L>("Materia prima", {{P, "LINEASALIDA"}, {T, "LINEASALIDA"}});
    r.Propia("ALMACEN_", C::Texto, [](L& l, const TValorCampo& v) { l.CodigoAlmacen() = TextoDeValor(v); },
             [](const L& l) -> TValorCampo { return l.CodigoAlmacen(); })
        .Json("almacen_", J::Texto)
        .Largo(TAlmacen::Declaracion().Identidad().longitudCodigo)
        .Doble("DTO", &D::Dto).Json("por_dto", J::Decimal).Porcentaje()
        .Calculada("PRECIOCOSTE", C::Doble, [](const L& l) { return l.GetArticulo().Datos().PrecioCoste; })
        // A process's raw material stores its cost total; the clients send the
        // line's total.
        .Propia("IMPORTETOTAL", C::Doble, [](L& l, const TValorCampo& v) { l.Datos().ImporteTotal = DobleDeValor(v); },
                [](const L& l) -> TValorCampo {
                  return l.GetTrabajo() != nullptr ? l.Datos().ImporteTotal : l.Fabricacion().CosteTotal;
                })
        .Json("total", J::Decimal)
        .Calculada("PROCESOFABRICACION_", C::Entero,
                   [](const L& l) {
                     return l.GetProceso() != nullptr
                                ? TValorCampo(std::int64_t{l.GetProceso()->Datos().ProcesoFabricacion})
                                : TValorCampo();
                   })
        .Solo(P)
        .Calculada("FACTORV", C::Doble, [](const L& l) { return l.GetArticulo().Datos().Factor; }).Solo(P)
        .Calculada("TRABAJO_", C::Entero,
                   [](const L& l) {
                     return l.GetTrabajo() != nullptr ? TValorCampo(std::int64_t{l.GetTrabajo()->Datos().Trabajo})
                                                      : TValorCampo();
                   })
        .Solo(T)
        .FechaHoraCero("FECHA_CONSUMO", &D::FechaConsumo).Solo(T).Json("fecha_consumo", J::Fecha)
        .Doble("PRECIOVENTA", &D::PrecioVenta).Solo(T).Json("venta_ud", J::Decimal)
        .Doble("TOTALVENTA", &D::TotalVenta).Solo(T).Json("venta_total", J::Decimal)
        .FlagSN("FACTURABLE", &D::Facturable).Solo(T).Json("facturable", J::Texto)
        .Texto("OBSERVACIONES", &D::Observaciones).Solo(T).Json("observaciones", J::Texto)
        .Doble("IMPORTETASAS", Aparte(&D::Comercial, &TDatosComercialesLinea::ImporteTasas)).Solo(T).Json("imp_tasas", J::Decimal)
        .Incluir(TLineaAlmacen::ColumnasTasas(), T)
        .Ajustar("importe_tasa").Json("tasa_ud", J::Decimal);
    return r;
  }();
  return d;
}

TLineaMateriaPrima::TLineaMateriaPrima() : TLineaProducto(std::make_unique<TDatosMateriaPrima>()) {}

TLineaMateriaPrima::~TLineaMateriaPrima() = default;

TClaveFila TLineaMateriaPrima::ClaveFila() const {
  const TDocumento* documento = nullptr;
  // A line with a job does not fall back to the report: a job without an order ends in the error
  // below, even if a report is set.
  if (FTrabajo != nullptr)
    documento = FTrabajo->GetOrden();
  else
    documento = GetParte();
  if (documento == nullptr) LineaSinDocumento();
  return {documento->ClaveTipo(), documento->ClaveSerie(), documento->ClaveNumero()};
}

void TLineaMateriaPrima::CalcularImportes(RoundingDirection direccion) {
  TLineaProducto::CalcularImportes(direccion);
  // A process's raw material carries cost only.
  if (FTrabajo == nullptr) return;
  TDatosMateriaPrima& d = Datos();
  // The const access reads the article without splitting off a copy of a shared one.
  const TArticulo& articulo = std::as_const(*this).GetArticulo();
  const TDatosIva& iva = articulo.GetIva()->Datos();
  d.Iva = iva.PorIva;
  d.Recargo = iva.PorRec;
  const TOrdenReparacion* orden = FTrabajo->GetOrden();
  const TDatosSerie* serie = orden != nullptr ? &orden->GetSerie().Datos() : nullptr;
  const TDatosCliente* cliente = orden != nullptr ? &orden->GetCliente().Datos() : nullptr;
  // Fees: their taxes stand only where the series applies fees and the line has one.
  const bool tasas = serie != nullptr && (serie->Tasas || serie->Rectificativa);
  // A fee counts when it has either an amount or a percentage; one of the two being other than 0
  // is enough.
  if (!tasas || (d.Comercial->ImporteTasa == 0 && d.Comercial->PorcentajeTasa == 0)) {
    d.Comercial.Poner(&TDatosComercialesLinea::ImpIvaTasas, 0);
    d.Comercial.Poner(&TDatosComercialesLinea::ImpRecargoTasas, 0);
  }

  // For price 10, stock factor 1, quantity 3 and a discount of 10 percent, the base goes from 30
  // to 27. The box factor used for the cost plays no part in the sale.
  R base = R(d.PrecioVenta, direccion) * FactorStock(articulo) * d.Cantidad;
  base = base - base * d.Dto / 100.0;
  d.Base = base.Value();
  // An exempt customer zeroes the line's own rates as well as its amounts, so TotalVenta below
  // equals the base.
  if (cliente != nullptr && cliente->ExentoIva) {
    d.Iva = d.ImporteIva = d.Recargo = d.ImporteRecargo = 0;
    d.Comercial.Poner(&TDatosComercialesLinea::IvaTasas, 0);
    d.Comercial.Poner(&TDatosComercialesLinea::RecargoTasas, 0);
  } else {
    if (d.Comercial->IvaTasas > 0)
      d.Comercial.Poner(&TDatosComercialesLinea::ImpIvaTasas,
                        (R(d.Comercial->ImporteTasas, direccion) * d.Comercial->IvaTasas / 100.0).Value());
    d.ImporteIva = (base * d.Iva / 100.0).Value();
    // Either the customer or the series is enough to charge it. A base of 27 at 5.2 percent adds
    // 1.404.
    if ((cliente != nullptr && cliente->ConRecargo) || (serie != nullptr && serie->ConRecargo)) {
      // The fee's surcharge at the line's own surcharge rate.
      if (d.Comercial->RecargoTasas > 0)
        d.Comercial.Poner(&TDatosComercialesLinea::ImpRecargoTasas,
                          (R(d.Comercial->ImporteTasas, direccion) * d.Recargo / 100.0).Value());
      d.ImporteRecargo = (base * d.Recargo / 100.0).Value();
    } else {
      // No surcharge charged: neither on the line nor on its fee.
      d.Recargo = d.ImporteRecargo = 0;
      d.Comercial.Poner(&TDatosComercialesLinea::RecargoTasas, 0);
      d.Comercial.Poner(&TDatosComercialesLinea::ImpRecargoTasas, 0);
    }
  }
  // With base 27, VAT of 21 percent (5.67) and surcharge 1.404 this gives 34.074. The fee and its
  // taxes are not added.
  d.TotalVenta = (base + d.ImporteIva + d.ImporteRecargo).Value();
}

int TLineaMateriaPrima::InsertarLineaProceso(TIBSQL& sql) {
  // The key is discarded: the call stops a line without a document before its row is written.
  ClaveFila();
  InsertarFila(sql, Declaracion(), *this, static_cast<int>(P));
  return TrasInsertar(sql);
}

int TLineaMateriaPrima::TrasInsertar(TIBSQL& sql) {
  // Values and link carry the row's own key and line number, so NumLin must not change once the
  // row is inserted.
  const TClaveFila clave = ClaveFila();
  InsertarValoresFila(sql, GetArticulo(), TTablaValoresLinea::Salida, clave, Datos().NumLin);
  return InsertarEnlaceFormula(sql, TTablaEnlaceFormula::Salida, clave, Datos().NumLin, Fabricacion());
}

int TLineaMateriaPrima::InsertarLineaTrabajo(TIBSQL& sql) {
  // Without this test ClaveFila would fall back to the report, and the line would go under the
  // wrong document.
  if (FTrabajo == nullptr) return 0;
  const TClaveFila clave = ClaveFila();
  const int filas = InsertarFila(sql, Declaracion(), *this, static_cast<int>(T));
  InsertarValoresFila(sql, GetArticulo(), TTablaValoresLinea::Salida, clave, Datos().NumLin);
  return filas;
}

void TLineaMateriaPrima::LeerFilaProceso(TIBCustomStatement& fila, TPaginaDocumentos* pagina) {
  // What the read puts into the article: the five columns it reads apart, then
  // those the declared read takes (codes, name, VAT rates), which only the
  // sharing key needs.
  static constexpr std::string_view kNombres[] = {
      "PRECIOCOSTE", "FACTORV",    "FACTORCOMPRA_ARTICULO", "AFECTA_STOCK_ARTICULO", "PORCAJAS_MAGNITUD",
      "ARTICULO_",   "MAGNITUD_",  "IVA_",                  "SUBFAMILIA_",           "FAMILIA_",
      "PROVEEDOR_",  "CONCEPTO",   "IVA",                   "RECARGO"};
  // campos follows the order of kNombres, and the indexes 0 to 4 used below rely on its first five
  // names staying in place.
  const TCamposFila campos(fila, kNombres);
  // A page's raw materials whose rows give their article the same values, and
  // name no breakdown, share one: the first of them reads it, the others take it.
  std::string clave;
  // A row that names a breakdown keeps an empty key and so gets an article of its own, as does a
  // line read without a page.
  if (pagina != nullptr && !FilaConDesglose(fila)) {
    clave = "MP";
    // Each value enters the key, so two rows of the same article with cost prices 4 and 5 do not
    // share.
    for (std::size_t i = 0; i < std::size(kNombres); ++i) AgregarValorClave(campos[i], clave);
  }
  // Null means there is no article to take: either the key is empty or this line is the first with
  // it, and it then fills its own.
  auto compartido = clave.empty() ? nullptr : pagina->Articulos().DeLineas(clave);
  const bool propio = compartido == nullptr;
  if (!propio) CompartirArticulo(std::move(compartido));
  // With a shared article, the declared read finds its values there already.
  Declaracion().Leer(*this, fila, {}, static_cast<int>(P));
  if (propio) {
    TDatosArticulo& articulo = GetArticulo().Datos();
    // Concepto comes from the declared read, so this cannot move above it.
    articulo.Nombre = Datos().Concepto;
    articulo.PrecioCoste = campos[0].AsDouble();
    articulo.Factor = campos[1].AsDouble();
    // NULL comes from an article row that no longer exists; the article then keeps the value it
    // had.
    if (const TField& f = campos[2]; !f.IsNull()) articulo.FactorCompra = f.AsDouble();
    if (const TField& f = campos[3]; !f.IsNull()) articulo.AfectaStock = f.AsString() == "S";
    GetArticulo().GetMagnitud()->Datos().PorCajas = campos[4].AsString() == "S";
    // Published only once filled, as the lines that take it skip this block.
    if (!clave.empty()) pagina->Articulos().Compartir(clave, PublicarArticulo());
  }
  LeerEnlaceFormula(fila, Fabricacion());
  CodigoVendedor().assign(1, '0');  // no seller
  if (pagina == nullptr) GetAlmacen().LeerDeDataSet(fila);
  Fabricacion().CosteUd = Datos().Precio;
  // The insert stores CosteTotal in IMPORTETOTAL, so a process's line written again without
  // recalculating needs it restored here.
  Fabricacion().CosteTotal = Datos().ImporteTotal;
}
