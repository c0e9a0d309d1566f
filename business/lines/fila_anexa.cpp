/*
 * Describes, column by column, the rows a sale line adds to its point-of-sale table for the dishes
 * of a set menu and for extras. Plato and Extra fill a TFilaAnexa with pointers to the line, its
 * document, the article and the course; the two declarations then read the values through small
 * functions on that row. Both start from Comunes and append their own columns, and the same
 * declaration serves several tables by limiting or renaming columns per variant. The row number is
 * the document's running counter as it stands: reading it here does not move it on, so whoever
 * stores the rows has to.
 */
#include "business/lines/fila_anexa.h"

#include "business/catalogue/extra_articulo.h"
#include "business/lines/documento_linea.h"
#include "business/lines/filas_tpv.h"

namespace {

using E = TTablaTPV;
using F = TFilaAnexa;
using TC = TTipoColumna;

// A code or cost of the row's article; NULL for a comment extra.
template <class V>
TValorCampo DelArticulo(const F& f, V (*valor)(const TArticulo&)) {
  // The null test has to come before the call, because the functions passed in take a reference to
  // the article.
  return f.Articulo() != nullptr ? TValorCampo(valor(*f.Articulo())) : TValorCampo();
}

std::string CodigoArticulo(const TArticulo& a) { return a.Datos().Articulo; }
double PrecioCoste(const TArticulo& a) { return a.Datos().PrecioCoste; }

// Plato leaves the extra null and Extra sets it from a reference, so this test separates the two
// kinds exactly. The branches for an extra rely on it to use GetExtra() without a null check.
bool EsPlato(const F& f) { return f.GetExtra() == nullptr; }

// For an extras row this is the article that bears the extra, not the extra's own, so LORDART and
// the printed mark of an extra follow its dish.
const TDatosArticulo& DelPortador(const F& f) { return f.Portador().Datos(); }

// The columns the dish and extras rows share, up to LORDART, in the order the
// five tables give them.
const TRegistro<F>& Comunes() {
  // Built on the first call and kept; the functions capture nothing, so they hold no row. Some
  // columns are declared twice because their source depends on the table. NUMEROTEMPORAL and
  // SUBFAMILIAPORTADOR are written as TICKET_ and SUBFAMILIA_ in the temporary table, where family
  // and subfamily come from the bearing article. In the other tables they come from the row's own
  // article, so a comment extra has NULL there. The variants of such a pair must not overlap, or
  // one table would get the column twice.
  static const auto d =
      TRegistro<F>::Fragmento()
          .Calculada("TICKET_", TC::Entero, [](const F& f) { return f.Dueno().NumeroDocumento(); })
          .Solo(E::Venta, E::Factura, E::Aparcado, E::Reservado).Como(E::Factura, "FACTURA_")
          .Calculada("NUMEROTEMPORAL", TC::Entero, [](const F& f) { return f.Dueno().NumeroTemporal(); })
          .Solo(E::Temporal).Como(E::Temporal, "TICKET_")
          .Calculada("CAJA_", TC::Entero, [](const F& f) { return f.Dueno().Caja(); })
          .Calculada("SERIE_", TC::Entero, [](const F& f) { return f.Dueno().Serie(); })
          .Solo(E::Venta, E::Factura, E::Temporal, E::Aparcado)
          .Calculada("VENDEDOR_", TC::Texto, [](const F& f) { return f.Linea().CodigoVendedor(); })
          .Calculada("ARTICULO_", TC::Texto, [](const F& f) { return DelArticulo(f, CodigoArticulo); })
          .Calculada("MAGNITUD_", TC::Texto, [](const F& f) { return DelArticulo(f, filas_tpv::CodigoMagnitud); })
          .Constante("IVA_", "0").Solo(E::Venta, E::Factura, E::Temporal, E::Reservado)
          .Calculada("IVA_", TC::Entero, [](const F&) { return TValorCampo(); }).Solo(E::Aparcado)
          .Calculada("SUBFAMILIA_", TC::Texto, [](const F& f) { return DelArticulo(f, filas_tpv::CodigoSubFamilia); })
          .Solo(E::Venta, E::Factura, E::Aparcado, E::Reservado)
          .Calculada("SUBFAMILIAPORTADOR", TC::Texto, [](const F& f) { return filas_tpv::CodigoSubFamilia(f.Portador()); })
          .Solo(E::Temporal).Como(E::Temporal, "SUBFAMILIA_")
          .Calculada("FAMILIA_", TC::Texto, [](const F& f) { return DelArticulo(f, filas_tpv::CodigoFamilia); })
          .Solo(E::Venta, E::Factura, E::Aparcado, E::Reservado)
          .Calculada("FAMILIAPORTADOR", TC::Texto, [](const F& f) { return filas_tpv::CodigoFamilia(f.Portador()); })
          .Solo(E::Temporal).Como(E::Temporal, "FAMILIA_")
          .Calculada("PROVEEDOR_", TC::Texto, [](const F& f) { return DelArticulo(f, filas_tpv::CodigoProveedor); })
          .Calculada("COMENTARIO", TC::Texto,
                     [](const F& f) { return EsPlato(f) ? TValorCampo(DelPortador(f).Comentario) : TValorCampo(); })
          .Calculada("PARTEDEMENU", TC::FlagSN, [](const F& f) { return EsPlato(f); })
          .Calculada("GRUPO", TC::Texto, [](const F& f) { return f.Grupo(); })
          .Calculada("CODIGOMENU", TC::Texto,
                     [](const F& f) { return f.Linea().GetMenu() ? f.Linea().GetArticulo().Datos().Articulo : ""; })
          .Calculada("CONCEPTO", TC::Texto,
                     [](const F& f) { return EsPlato(f) ? DelPortador(f).Nombre : f.GetExtra()->GetDescripcion(); })
          .Constante("DTO", "0")
          .Calculada("CANTIDAD", TC::Doble,
                     [](const F& f) {
                       // An extra takes the line's quantity, sign included. A dish keeps its own
                       // quantity, not multiplied by the line's, and only takes the sign of a
                       // return: with a line of -2 and a dish of 3, the dish row gets -3 and an
                       // extra's row gets -2.
                       const double cantidad = f.Linea().Datos().Cantidad;
                       if (!EsPlato(f)) return cantidad;
                       return cantidad < 0 ? -DelPortador(f).Cantidad : DelPortador(f).Cantidad;
                     })
          .Constante("INVITACION", "NULL")
          .Constante("PRECIO", "0")
          .Calculada("BASE", TC::Doble, [](const F&) { return TValorCampo(); }).Solo(E::Aparcado)
          .Calculada("PRECIOCOSTE", TC::Doble, [](const F& f) { return DelArticulo(f, PrecioCoste); })
          .Constante("IVA", "0")
          .Calculada("CUANTIAIVA", TC::Doble, [](const F&) { return TValorCampo(); }).Solo(E::Aparcado)
          .Calculada("HORA", TC::FechaHora, [](const F& f) { return f.Linea().Datos().Hora; })
          .Constante("RECARGO", "0")
          .Constante("ENOFERTA", "'0'")
          .Constante("CUANTIADTO", "0")
          .Constante("COMISION", "0")
          .Calculada("COMANDAIMPRESA", TC::FlagSN,
                     [](const F& f) {
                       // Within a set menu the printed mark is kept per dish; on any other line
                       // the mark of the line applies to its extras.
                       return f.Linea().GetMenu() ? DelPortador(f).ComandaImpresa : f.Linea().Datos().TPV->ComandaImpresa;
                     })
          .Solo(E::Temporal, E::Aparcado)
          .Calculada("NUM_LIN", TC::Entero, [](const F& f) { return f.Linea().GetDocumento()->GetContadorLineas(); })
          .Calculada("CAJAS", TC::Doble, [](const F& f) { return f.Cajas(); }).Solo(E::Temporal)
          .Calculada("LORDART", TC::Entero, [](const F& f) { return DelPortador(f).OrdArt; });
  return d;
}

// The units sent to the kitchen: the line's, for a set menu only when the dish
// (or the dish whose extras these are) was printed.
double UdsComanda(const F& f) {
  // With 2 units on a set menu line, a printed dish and its extras give 2, while a dish not yet
  // printed gives 0 for itself and its extras. Without a menu the dish mark is not looked at.
  const TDatosLineaVenta& l = f.Linea().Datos();
  if (f.Linea().GetMenu() == nullptr) return l.TPV->UdsComanda;
  return DelPortador(f).ComandaImpresa ? l.TPV->UdsComanda : 0;
}

// A dish and an extra keep this value in different records, so the kind of row has to be settled
// before reading it.
double Factor(const F& f) { return EsPlato(f) ? DelPortador(f).Factor : f.GetExtra()->Datos().Factor; }
// The price increase of a dish and that of an extra end in the same column, INCEXTRA, while PRECIO
// stays at 0 in both kinds of row.
double IncExtra(const F& f) { return EsPlato(f) ? DelPortador(f).IncPrecio : f.GetExtra()->Datos().IncExtra; }

}  // namespace

// The row keeps addresses only, so the arguments must outlive it; a temporary string passed as the
// course name would leave it dangling. The dish is both the article and the bearer, and the extra
// stays null, which is what marks the row as a dish.
TFilaAnexa TFilaAnexa::Plato(const TLineaVenta& linea, TPuntoVentaLinea& dueno, const TArticulo& plato,
                             const std::string& grupo, std::int32_t cajas) {
  TFilaAnexa f;
  f.FLinea = &linea;
  f.FDueno = &dueno;
  f.FArticulo = &plato;
  f.FPortador = &plato;
  f.FGrupo = &grupo;
  f.FCajas = cajas;
  return f;
}

// Starting from Plato sets the bearer to the article that has the extra. The article is then
// replaced by the extra's own, which may be null, so this must come after the call. Setting the
// extra is what turns the row into an extras row.
TFilaAnexa TFilaAnexa::Extra(const TLineaVenta& linea, TPuntoVentaLinea& dueno, const TArticulo& articulo,
                             const TExtraArticulo& extra, const std::string& grupo, std::int32_t numLinRef,
                             std::int32_t cajas) {
  TFilaAnexa f = Plato(linea, dueno, articulo, grupo, cajas);
  f.FArticulo = extra.GetArticulo();
  f.FExtra = &extra;
  f.FNumLinRef = numLinRef;
  return f;
}

// UDS_COMANDA appears twice because its place differs: before INCEXTRA in the temporary table,
// after FACTORV in the sales, invoice and parked ones. The reserved table has no such column.
// NUM_LIN_ART carries the number of the sale line, which ties the dish to it.
const TRegistro<TFilaAnexa>& TFilaAnexa::DeclaracionPlato() {
  static const auto d =
      filas_tpv::Registro<F>("Plato de menú")
          .Incluir(Comunes())
          .Calculada("POSCOMENSAL", TC::Entero, [](const F& f) { return DelPortador(f).PosComensal; })
          .Solo(E::Venta, E::Factura, E::Temporal, E::Aparcado)
          .Calculada("ORDENVIADO", TC::Flag10, [](const F& f) { return DelPortador(f).OrdenEnviado; })
          .Solo(E::Temporal, E::Aparcado)
          .Calculada("CODBARRAS", TC::Texto, [](const F& f) { return DelPortador(f).Articulo; }).Solo(E::Temporal)
          .Calculada("UDS_COMANDA", TC::Doble, UdsComanda).Solo(E::Temporal)
          .Calculada("INCEXTRA", TC::Doble, IncExtra)
          .Calculada("FACTORV", TC::Doble, Factor)
          .Calculada("UDS_COMANDA", TC::Doble, UdsComanda).Solo(E::Venta, E::Factura, E::Aparcado)
          .Calculada("NUM_LIN_ART", TC::Entero, [](const F& f) { return f.Linea().Datos().NumLin; })
          .Calculada("OFERTA_", TC::Entero, [](const F& f) { return filas_tpv::Oferta(f.Linea()); })
          .Calculada("TFIDE_PUNTOS_CANJEADOS", TC::Entero,
                     [](const F& f) { return f.Linea().Datos().TPV->TfidePuntosCanjeados; })
          .Solo(E::Venta, E::Factura)
          .Calculada("ACTCOM", TC::Flag10, [](const F& f) { return DelPortador(f).ActCom; }).Solo(E::Aparcado)
          .Calculada("NUM_LIN_COMANDA", TC::Entero, [](const F& f) { return DelPortador(f).NumLinComanda; })
          .Solo(E::Aparcado);
  return d;
}

// INCEXTRA goes before FACTORV in the temporary table and after it in the other four, so the two
// entries together cover each table once. NUM_LIN_REF points to the row the extra hangs from,
// while NUM_LIN_ART still gives the sale line. CODBARRAS holds the bearing article's code, not
// that of the extra in ARTICULO_.
const TRegistro<TFilaAnexa>& TFilaAnexa::DeclaracionExtra() {
  static const auto d =
      filas_tpv::Registro<F>("Extra de línea")
          .Incluir(Comunes())
          .Calculada("ORDENVIADO", TC::Flag10, [](const F& f) { return DelPortador(f).OrdenEnviado; })
          .Solo(E::Temporal, E::Aparcado)
          .Calculada("NUM_LIN_REF", TC::Entero, [](const F& f) { return f.NumLinRef(); })
          .Constante("ESEXTRA", "1")
          .Calculada("CODBARRAS", TC::Texto, [](const F& f) { return DelPortador(f).Articulo; }).Solo(E::Temporal)
          .Calculada("UDS_COMANDA", TC::Doble, UdsComanda).Solo(E::Temporal)
          .Calculada("INCEXTRA", TC::Doble, IncExtra).Solo(E::Temporal)
          .Calculada("FACTORV", TC::Doble, Factor)
          .Calculada("INCEXTRA", TC::Doble, IncExtra).Solo(E::Venta, E::Factura, E::Aparcado, E::Reservado)
          .Calculada("UDS_COMANDA", TC::Doble, UdsComanda).Solo(E::Venta, E::Factura, E::Aparcado)
          .Calculada("NUM_LIN_ART", TC::Entero, [](const F& f) { return f.Linea().Datos().NumLin; })
          .Calculada("GRUPOEXTRA_", TC::Texto, [](const F& f) { return f.GetExtra()->Datos().GrupoExtra; })
          .Calculada("OFERTA_", TC::Entero, [](const F& f) { return filas_tpv::Oferta(f.Linea()); })
          .Calculada("NUM_LIN_COMANDA", TC::Entero, [](const F& f) { return DelPortador(f).NumLinComanda; })
          .Solo(E::Aparcado);
  return d;
}
