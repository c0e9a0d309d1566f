/*
 * Works out the amounts of a line that moves stock between two warehouses and writes its two rows
 * from one column registry. Insertar binds the whole line for each side and then overwrites the
 * few parameters in which the rows differ, so they share key and amounts. The owner supplies the
 * key and helps decide the outgoing quantity and the use of box factors, so it must be linked
 * first. Insertar stores the amounts as they stand; call CalcularImportes before it.
 */
#include "business/lines/linea_transferencia.h"

#include <utility>

#include "business/catalogue/almacen.h"
#include "business/catalogue/desglose.h"
#include "business/catalogue/magnitud.h"
#include "platform/rtl/clock.h"

namespace {

using L = TLineaTransferencia;
using D = TDatosLineaTransferencia;

// Reader for columns whose value is worked out when writing, from the owner, the links or the
// clock; what a query brings for them is ignored.
void Nada(L&, const TValorCampo&) {}

const TDesglose* Seleccionado(const L& l) { return l.GetArticulo().GetDesgloses().GetSeleccionado(); }

// The breakdown's factors, else the article's; `compra` the purchase one.
double FactorFila(const L& l, bool compra) {
  const TDesglose* desglose = Seleccionado(l);
  if (desglose != nullptr) return compra ? desglose->Datos().FactorCompra : desglose->Datos().Factor;
  return compra ? l.GetArticulo().Datos().FactorCompra : l.GetArticulo().Datos().Factor;
}

}  // namespace

const TRegistro<TLineaTransferencia>& TLineaTransferencia::Declaracion() {
  using T = TTipoColumna;
  // The factor is one parameter, FACTOR, stored as FACTORV in the outgoing row and FACTORC in the
  // incoming one. That is why Insertar can set it by a single name.
  static const auto d =
      TRegistro<L>({.nombre = "Línea de transferencia"}, {{TLado::Venta, "LINEASALIDA"}, {TLado::Compra, "LINEAENTRADA"}})
          .Propia("NUMERO_", T::Entero, Nada, [](const L& l) { return ValorClave(l.Parte(), 0); }).EsClave()
          .Propia("SERIE_", T::Entero, Nada, [](const L& l) { return ValorClave(l.Parte(), 1); }).EsClave()
          .Propia("TIPO_", T::Entero, Nada, [](const L& l) { return ValorClave(l.Parte(), 2); }).EsClave()
          .ClaveEntera("NUM_LIN", &D::NumLin)
          // Without an owner link of a stock document, IVA_ is the sale VAT type on both rows.
          .Incluir(TLineaAlmacen::ColumnasArticulo())
          .Propia("ALMACEN_", T::Texto, Nada, [](const L& l) -> TValorCampo { return l.CodigoAlmacenOrigen(); })
          .Texto("COMENTARIO", &D::Comentario)
          .Texto("CONCEPTO", &D::Concepto)
          .Doble("CANTIDAD", &D::Cantidad)
          .Doble("PRECIO", &D::Precio)
          .Doble("DTO", &D::Dto)
          .Doble("IMPORTEDTO", &D::ImporteDto)
          .Doble("PRECIOCOSTE", &D::Coste)
          .Doble("BASE", &D::Base)
          .Doble("IVA", &D::Iva)
          .Doble("IMPORTEIVA", &D::ImporteIva)
          .Doble("RECARGO", &D::Recargo)
          .Doble("IMPORTERECARGO", &D::ImporteRecargo)
          .Doble("IMPORTETOTAL", &D::ImporteTotal)
          .Propia("HORA", T::FechaHora, Nada, [](const L&) -> TValorCampo { return RelojActual().Now(); })
          .Propia("FACTOR", T::Doble, Nada, [](const L& l) -> TValorCampo { return FactorFila(l, false); })
          .Como(TLado::Venta, "FACTORV").Como(TLado::Compra, "FACTORC")
          // The property values of each row, which go with the line's rows.
          .Hijas(&TLineaAlmacen::Valores);
  return d;
}

// The base holds the data object, and the casts in Datos() rely on it being this derived type.
TLineaTransferencia::TLineaTransferencia() : TLineaAlmacen(std::make_unique<TDatosLineaTransferencia>()) {}

TLineaTransferencia::~TLineaTransferencia() = default;

std::string& TLineaTransferencia::CodigoDe(TAlmacen& almacen) { return almacen.Datos().Almacen; }

TAlmacen& TLineaTransferencia::GetAlmacenOrigen() const { return FAlmacenOrigen.Get(); }
TAlmacen& TLineaTransferencia::GetAlmacenDestino() const { return FAlmacenDestino.Get(); }

TDocumentoAlmacenLinea* TLineaTransferencia::Parte() const {
  if (FParteTransferencia != nullptr) return FParteTransferencia;
  return FParteInventario;
}

void TLineaTransferencia::CalcularImportes() {
  TDatosLineaTransferencia& d = Datos();
  const double s = FactorFormula();
  const TArticulo& articulo = std::as_const(*this).GetArticulo();
  const TMagnitud* magnitud = articulo.GetMagnitud();
  // Without a unit of measure or an owner this is false, and the factors are left out.
  const bool porCajas = magnitud != nullptr && magnitud->Datos().PorCajas &&
                        (FParteTransferencia != nullptr ||
                         (FParteInventario != nullptr && FParteInventario->ClaveTipo() != TDocumentoAlmacenLinea::kTipoInventario));
  if (porCajas) {
    // A breakdown with a freely typed value has no factors of its own.
    const TDesglose* desglose = Seleccionado(*this);
    const bool propios = desglose != nullptr && desglose->TieneValoresFijos();
    const double fv = propios ? desglose->Datos().Factor : articulo.Datos().Factor;
    const double fc = propios ? desglose->Datos().FactorCompra : articulo.Datos().FactorCompra;
    // With s = 1, 3 boxes, a purchase factor of 12 and a unit cost of 2, the cost is 72; without
    // boxes the same figures give 6.
    d.ImporteCoste = s * d.Cantidad * fc * d.Coste;
    d.ImporteTotal = s * d.Cantidad * fv * d.Precio;
  } else {
    d.ImporteCoste = s * d.Cantidad * d.Coste;
    d.ImporteTotal = s * d.Cantidad * d.Precio;
  }
}

int TLineaTransferencia::Insertar(TIBSQL& sql) {
  const TDocumentoAlmacenLinea* parte = Parte();
  if (parte == nullptr) return 0;
  const TDatosLineaTransferencia& d = Datos();
  // A count with an initial stock of 10 and 8 counted sends out 10 and brings in 8, a net change
  // of -2. Types 2 and 3 send out the same quantity they bring in, as a transfer does.
  const std::int32_t tipo = parte->ClaveTipo();
  // A count's outgoing row holds the stock before the count.
  const double salida =
      FParteTransferencia != nullptr || tipo == 2 || tipo == 3 ? d.Cantidad : d.StockInicial;
  const TClaveDetalle clave = ClaveDe(*parte);
  const TDeclaracion& declaracion = Declaracion();
  int filas = 0;
  for (TLado lado : {TLado::Venta, TLado::Compra}) {
    const bool entrada = lado == TLado::Compra;
    const int variante = static_cast<int>(lado);
    sql.Close();
    sql.SQL().SetText(declaracion.SqlInsertar(variante));
    // Binds the line's own values, which are those of the outgoing row. The settings below must
    // come after it, or they would be overwritten.
    declaracion.Enlazar(*this, sql, true);
    sql.ParamByName("CANTIDAD").SetAsDouble(entrada ? d.Cantidad : salida);
    if (entrada) {
      sql.ParamByName("ALMACEN_").SetAsString(CodigoAlmacenDestino());
      sql.ParamByName("FACTOR").SetAsDouble(FactorFila(*this, true));
    }
    sql.ExecQuery();
    filas = static_cast<int>(sql.RowsAffected());
    sql.Close();
    // Without a selected breakdown there are no property values to store, but the loop still goes
    // on to the other row.
    if (Seleccionado(*this) == nullptr) continue;
    if (!entrada) InsertarDesgloseNuevo(sql);
    PrepararValores();
    // `variante` and `lado` name the same side, so the values go to the table that belongs to the
    // row just written.
    TConjuntoDetalleBase::InsertarHijasItem(sql, DetalleLinea(), clave, d.NumLin, variante, *this,
                                            &Hija(TValorLinea::Declaracion(), lado));
  }
  return filas;
}
