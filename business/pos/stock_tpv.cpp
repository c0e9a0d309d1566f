// Booking a point-of-sale document's stock out of its cash register's warehouse
// and giving it back, with the customer's rebates recomputed on the way. Writes run in the
// caller's transaction; a failure half-way leaves the rows already changed for the
// caller to roll back.
#include <cmath>

#include "business/catalogue/almacen.h"
#include "business/catalogue/combinado.h"
#include "business/catalogue/desglose.h"
#include "business/catalogue/extra_articulo.h"
#include "business/catalogue/familia.h"
#include "business/catalogue/grupo.h"
#include "business/catalogue/magnitud.h"
#include "business/catalogue/menu_tpv.h"
#include "business/catalogue/subfamilia.h"
#include "business/core/bloqueo.h"
#include "business/parties/cliente.h"
#include "business/documents/documento_tpv.h"

namespace {

// One walk over the lines, taking (signo 1) or giving back (signo -1) each
// quantity from the warehouse's row of the article set in it or from a breakdown.
class TMovimientoStock {
 public:
  // Only the warehouse's code is filled in; the object serves as the key under which stock is
  // moved. signo must be 1 or -1, because it multiplies the quantities.
  TMovimientoStock(TIBSQL& sql, const std::string& almacen, int signo)
      : FSql(sql), FSigno(signo), FQuery(sql.Database(), sql.Transaction()) {
    FAlmacen.Datos().Almacen = almacen;
  }
  // The articles belong to the document's lines and are only lent to the warehouse, so the last
  // one is detached before the warehouse is destroyed.
  ~TMovimientoStock() { FAlmacen.SetArticulo(nullptr); }

  void Linea(TLineaVenta& linea);

 private:
  // The direction is applied here and in TomarDesglose and nowhere else: callers pass the quantity
  // as sold, and 3 units with signo -1 reach the warehouse as -3.
  void Tomar(TArticulo& articulo, double cantidad) {
    FAlmacen.SetArticulo(&articulo);
    FAlmacen.DescontarStock(FSql, FSigno * cantidad);
  }
  void TomarDesglose(TDesglose& desglose, double cantidad) { desglose.DescontarStock(FSql, FAlmacen, FSigno * cantidad); }
  void Extras(TArticulo& articulo, double cantidad) {
    for (int i = 0; i < articulo.Extras().GetCount(); ++i) {
      TExtraArticulo& extra = articulo.GetExtra(i);
      // An extra with no article of its own has no stock to move.
      if (extra.GetArticulo() != nullptr) Tomar(*extra.GetArticulo(), cantidad * extra.Datos().Factor);
    }
  }
  void Plato(TArticulo& plato, double cantidadLinea);

  TIBSQL& FSql;
  int FSigno;
  TIBQuery FQuery;
  TAlmacen FAlmacen;
};

// One line can move stock several times: for its article or breakdown, for the extras, for the
// components of a kit and for the dishes of a menu. A negative quantity reverses these moves.
void TMovimientoStock::Linea(TLineaVenta& linea) {
  TArticulo& articulo = linea.GetArticulo();
  const double cantidad = linea.Datos().Cantidad;
  TDesglose* desglose = articulo.GetDesgloses().GetSeleccionado();
  if (desglose == nullptr) {
    // Per box the booking takes the boxes themselves; its undo gives back the same.
    const bool porCajas = articulo.GetMagnitud() != nullptr && articulo.GetMagnitud()->Datos().PorCajas;
    // For a line of 2 with an article factor of 12, an article sold per box takes 2 and any other
    // takes 24.
    Tomar(articulo, porCajas ? cantidad : cantidad * articulo.Datos().Factor);
  } else {
    // A breakdown with fixed values takes from the article as well as from the breakdown, unless
    // the line carries a kit.
    if (desglose->TieneValoresFijos() && linea.GetKit() == nullptr) Tomar(articulo, cantidad * desglose->Datos().Factor);
    // A breakdown without a factor borrows the article's: 3 units with factors 0 and 2 take 6 from
    // the breakdown.
    const double factor = desglose->Datos().Factor != 0 ? desglose->Datos().Factor : articulo.Datos().Factor;
    TomarDesglose(*desglose, cantidad * factor);
  }
  Extras(articulo, cantidad);
  if (TKit* kit = linea.GetKit()) {
    for (int i = 0; i < kit->GetCountComponentes(); ++i) {
      TArticulo& componente = kit->GetComponente(i);
      Tomar(componente, cantidad * componente.Datos().Factor);
    }
  }
  if (TMenuTPV* menu = linea.GetMenu()) {
    for (int g = 0; g < menu->GetCountGrupos(); ++g) {
      const TGrupo& grupo = menu->GetGrupo(g);
      for (int p = 0; p < grupo.GetCount(); ++p) Plato(grupo.GetArticulo(p), cantidad);
    }
  }
}

// The dish brings its own quantity, cut to whole units, and the line gives only the sign: a dish
// quantity of 2.7 on a line of -1 moves -2 units.
void TMovimientoStock::Plato(TArticulo& plato, double cantidadLinea) {
  double unidades = std::trunc(plato.Datos().Cantidad);
  if (cantidadLinea < 0) unidades = -unidades;
  const double factor = plato.Datos().Factor;
  Tomar(plato, unidades * factor);
  // Unlike a plain line, a dish with a selected breakdown takes from both the article and the
  // breakdown.
  if (TDesglose* desglose = plato.GetDesgloses().GetSeleccionado()) TomarDesglose(*desglose, unidades * factor);
  if (plato.EsCombinado(FQuery)) {
    TCombinado combinado;
    combinado.SetArticulo(plato.Datos().Articulo);
    combinado.Consultar(FQuery);
    for (int i = 0; i < combinado.GetCountComponentes(); ++i) {
      TArticulo& componente = combinado.GetComponente(i);
      // Both factors count: 2 units of a dish with factor 3 and a component factor of 0.5 take 3
      // of the component.
      Tomar(componente, unidades * componente.Datos().Factor * factor);
    }
  }
  // Extras go by units, without the dish's factor.
  Extras(plato, unidades);
}

}  // namespace

// Both checks come before the first write. The stock of all the lines is moved before any rebate,
// and a positive signo also means that rebates are generated.
void TDocumentoTPV::MoverStockTPV(TIBSQL& sql, int signo, TDateTime fechaRapel, bool clavesPropias) {
  ExigirTransaccionActiva(sql);
  ExigirLecturaCompleta();
  {
    TMovimientoStock movimiento(sql, GetTurno().GetCaja().GetAlmacen().Datos().Almacen, signo);
    for (int i = 0; i < GetCount(); ++i) movimiento.Linea(GetLinea(i));
  }
  MoverRapeles(sql, signo > 0, fechaRapel, clavesPropias);
}

// Undoing searches for the rebates again, so it must be given the same date as the booking to
// reach the same lines; it then writes 0 as code and amount.
void TDocumentoTPV::MoverRapeles(TIBSQL& sql, bool generar, TDateTime fecha, bool clavesPropias) {
  TIBQuery busqueda(sql.Database(), sql.Transaction());
  TIBQuery carga(sql.Database(), sql.Transaction());
  for (int i = 0; i < GetCount(); ++i) {
    TLineaVenta& linea = GetLinea(i);
    const TArticulo& articulo = linea.GetArticulo();
    busqueda.Close();
    busqueda.SQL().SetText(
        "SELECT RAPEL_ FROM RAPEL R\n"
        "WHERE (CLIENTE_ = :CLIENTE_) \n"
        "AND (ARTICULO_ = :ARTICULO_ OR FAMILIA_ = :FAMILIA_ OR SUBFAMILIA_ = :SUBFAMILIA_) \n"
        "AND (FECHAINI <= :FECHA AND :FECHA <= FECHAFIN) ");
    busqueda.ParamByName("CLIENTE_").SetAsInteger(GetCliente().Datos().Cliente);
    busqueda.ParamByName("ARTICULO_").SetAsString(articulo.Datos().Articulo);
    busqueda.ParamByName("FAMILIA_").SetAsString(articulo.GetFamilia() ? articulo.GetFamilia()->Datos().Familia : "");
    busqueda.ParamByName("SUBFAMILIA_")
        .SetAsString(articulo.GetSubFamilia() ? articulo.GetSubFamilia()->Datos().SubFamilia : "");
    busqueda.ParamByName("FECHA").SetAsDate(fecha);
    busqueda.Open();
    // A line without a rebate in force is left as it is and not written. When several rebates
    // match, only the first row returned is used.
    if (busqueda.Eof()) {
      busqueda.Close();
      continue;
    }
    const std::int32_t rapel = busqueda.FieldByName("RAPEL_").AsInteger();
    busqueda.Close();
    const double generado = ImporteGeneradoRapel(rapel, carga);
    TDatosLineaVenta& l = linea.Datos();
    l.TPV.Poner(&TDatosTPVLinea::RapelGenerado, generar ? generado : 0);
    l.TPV.Poner(&TDatosTPVLinea::RapelCodigo, generar ? rapel : 0);
    // With clavesPropias the line takes this document's number and series before it is saved;
    // otherwise it keeps those it already carries.
    if (clavesPropias) {
      l.TPV.Poner(&TDatosTPVLinea::NumTicket, Datos().Numero);
      l.TPV.Poner(&TDatosTPVLinea::SerieTicket, Serie());
    }
    TIBSQL escritura(sql.Database(), sql.Transaction());
    linea.GuardarRapel(escritura);
  }
}
