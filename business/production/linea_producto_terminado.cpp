/*
 * Handles the finished product of a production report: its LINEAENTRADA row, its share of the
 * report's cost and the prices that follow from it. CalcularImportes turns the report's cost into
 * a unit cost, and Coste derives gross, net and discount from that, so the unit cost must be
 * calculated or read before TrasInsertar or ActualizarCoste uses it. TrasInsertar writes the
 * values and the formula link and may recalculate the sale rates, while ActualizarCoste updates
 * the cost columns of the breakdown or the article. LeerFila rebuilds the line from its row.
 */
#include "business/production/linea_producto_terminado.h"

#include "business/documents/pagina_documentos.h"

#include "business/catalogue/almacen.h"
#include "business/catalogue/desglose.h"
#include "business/core/objeto_gestion.h"
#include "business/production/parte_fabricacion.h"

namespace {

using L = TLineaProductoTerminado;
using R = DirectedDouble;

enum class TFilaProducto : std::uint8_t { Entrada };

}  // namespace

const TRegistro<TLineaProductoTerminado>& TLineaProductoTerminado::Declaracion() {
  using C = TTipoColumna;
  using D = TDatosProductoTerminado;
  static const auto d = [] {
    auto r = DeclararFilaProduccion<L>("Producto terminado", {{TFilaProducto::Entrada, "LINEAENTRADA"}});
    r.Propia("ALMACEN_", C::Texto, [](L& l, const TValorCampo& v) { l.CodigoAlmacen() = TextoDeValor(v); },
             [](const L& l) -> TValorCampo { return l.CodigoAlmacen(); })
        .Doble("DTO", &D::Dto)
        .Doble("PRECIOCOSTE", [](auto& l) -> auto& { return l.Fabricacion().CosteUd; })
        .Doble("IMPORTETOTAL", &D::ImporteTotal)
        .Doble("IMPUTACIONCOSTE", &D::ImputacionCoste);
    return r;
  }();
  return d;
}

TLineaProductoTerminado::TLineaProductoTerminado() : TLineaProducto(std::make_unique<TDatosProductoTerminado>()) {}

TLineaProductoTerminado::~TLineaProductoTerminado() = default;

TClaveFila TLineaProductoTerminado::ClaveFila() const {
  const TParteFabricacion* parte = GetParte();
  if (parte == nullptr) LineaSinDocumento();
  return {parte->ClaveTipo(), parte->ClaveSerie(), parte->ClaveNumero()};
}

void TLineaProductoTerminado::CalcularImportes(RoundingDirection direccion) {
  TLineaProducto::CalcularImportes(direccion);
  const TDatosProductoTerminado& d = Datos();
  // A report cost of 500, a share of 40 percent and quantity 20 give 10 per unit. Without a report
  // the cost is 0.
  const double coste = GetParte() != nullptr ? GetParte()->Datos().CosteTotal : 0;
  Fabricacion().CosteUd =
      d.Cantidad == 0 ? 0 : (R(coste, direccion) * d.ImputacionCoste / 100.0 / d.Cantidad).Value();
}

TCosteProducto TLineaProductoTerminado::Coste() const {
  const TDatosProductoTerminado& d = Datos();
  const double bruto = Fabricacion().CosteUd;
  // A quantity of 0 has no discount per unit, and the lines below divide by it.
  if (d.Cantidad == 0) return {bruto, bruto, 0};
  // With a unit cost of 10, quantity 20 and a line discount of 30, net is 10 - 30 / 20 = 8.5 and
  // the discount 30 / 200 = 15 percent. A gross cost of 0 or less gives 0 percent.
  return {bruto, bruto - d.ImporteDto / d.Cantidad, bruto > 0 ? d.ImporteDto / (bruto * d.Cantidad) * 100 : 0};
}

int TLineaProductoTerminado::Insertar(TIBSQL& sql) {
  // Stops a line without a report before its row is written.
  ClaveFila();
  InsertarFila(sql, Declaracion(), *this, static_cast<int>(TFilaProducto::Entrada));
  return TrasInsertar(sql);
}

int TLineaProductoTerminado::TrasInsertar(TIBSQL& sql) {
  const TClaveFila clave = ClaveFila();
  const TCosteProducto coste = Coste();
  TArticulo& articulo = GetArticulo();
  InsertarValoresFila(sql, articulo, TTablaValoresLinea::Entrada, clave, Datos().NumLin, Datos().Desglosada != 0);
  // GetParte cannot be null here, as ClaveFila above has already refused a line without a report.
  const TOpcionesParteFabricacion& opciones = GetParte()->OpcionesParte();
  if (opciones.ActualizarPrecioCoste && articulo.Datos().MargenFijo && articulo.TieneValoresFijos()) {
    TDatosArticulo& a = articulo.Datos();
    // The tax-included flags come from the report's options, not from the article, and are set
    // ahead of the rate calculation in either branch.
    a.IvaIncPrecios = opciones.IvaIncPrecios;
    a.IvaIncPreciosCompras = opciones.IvaIncPreciosCompras;
    a.RecIncPrecios = opciones.RecIncPrecios;
    a.RecIncPreciosCompras = opciones.RecIncPreciosCompras;
    TDesglose* desglose = articulo.GetDesgloses().GetSeleccionado();
    // Dynamic values send the change to the article even when a breakdown is selected.
    if (desglose == nullptr || articulo.TieneValoresDinamicos()) {
      a.PrecioCoste = coste.Bruto;
      articulo.CalcularTarifasDesdeMargen();
      articulo.SetModificado(true);
      articulo.ModificarTarifas(sql);
    } else {
      TDatosDesglose& b = desglose->Datos();
      b.PrecioCoste = coste.Neto;
      b.CosteBruto = coste.Bruto;
      b.DtoCompra = coste.DtoCompra;
      desglose->CalcularTarifasDesdeMargen();
      desglose->SetModificado(true);
      desglose->ModificarTarifas(sql);
    }
  }
  return InsertarEnlaceFormula(sql, TTablaEnlaceFormula::Entrada, clave, Datos().NumLin, Fabricacion());
}

int TLineaProductoTerminado::ActualizarCoste(TIBSQL& sql) {
  const TCosteProducto coste = Coste();
  const TArticulo& articulo = GetArticulo();
  const TDesglose* desglose = articulo.GetDesgloses().GetSeleccionado();
  // The breakdown is chosen on the same terms as in TrasInsertar; otherwise the cost goes to the
  // article.
  const bool delDesglose = desglose != nullptr && !articulo.TieneValoresDinamicos() && articulo.TieneValoresFijos();
  sql.Close();
  if (delDesglose) {
    sql.SQL().SetText(
        "UPDATE DESGLOSE SET PRECIOCOSTE=:PRECIOCOSTE, COSTE_BRUTO=:COSTE_BRUTO, DTO_COMPRA=:DTO_COMPRA WHERE "
        "DESGLOSE_=:DESGLOSE_ AND ARTICULO_=:ARTICULO_");
    sql.ParamByName("DESGLOSE_").SetAsInteger(desglose->Datos().Desglose);
  } else {
    sql.SQL().SetText(
        "UPDATE ARTICULO SET PRECIOCOSTE=:PRECIOCOSTE, COSTE_BRUTO=:COSTE_BRUTO, DTO_COMPRA=:DTO_COMPRA WHERE "
        "ARTICULO_=:ARTICULO_");
  }
  sql.ParamByName("PRECIOCOSTE").SetAsDouble(coste.Neto);
  sql.ParamByName("COSTE_BRUTO").SetAsDouble(coste.Bruto);
  sql.ParamByName("DTO_COMPRA").SetAsDouble(coste.DtoCompra);
  sql.ParamByName("ARTICULO_").SetAsString(articulo.Datos().Articulo);
  return EjecutarSentencia(sql);
}

void TLineaProductoTerminado::LeerFila(TIBCustomStatement& fila, TIBQuery& auxiliar, TPaginaDocumentos* pagina) {
  Declaracion().Leer(*this, fila, {}, static_cast<int>(TFilaProducto::Entrada));
  if (pagina != nullptr)
    pagina->ArticuloCompleto(GetArticulo(), auxiliar);
  else
    GetArticulo().ConsultarCompleto(auxiliar, true);
  // The full load brings the article's current cost, so the row's own unit cost has to be put in
  // after it.
  GetArticulo().Datos().PrecioCoste = Fabricacion().CosteUd;
  LeerEnlaceFormula(fila, Fabricacion());
  CodigoVendedor().assign(1, '0');  // no seller
  if (pagina == nullptr) GetAlmacen().LeerDeDataSet(fila);  // a page's line names it by code
}
