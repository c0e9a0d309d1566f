// Stock booking of stock counts and warehouse transfers: each line of an article
// that moves stock takes a quantity out of one of its warehouse objects and puts
// one into the other, in ARTALMACEN (the article's row, and each pack component's
// where it has one) and DESG_ALMACEN (the selected breakdown's row, or for a
// breakdown with a freely typed value the article's row by the stock formula).
//
// A count takes the initial stock out of its warehouse and puts the counted
// quantity back, so that the difference is booked; a transfer moves its quantity,
// in stock units, from the origin to the destination. Undoing runs the incoming
// side first and creates no rows.
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "business/catalogue/almacen.h"
#include "business/catalogue/desglose.h"
#include "business/catalogue/familia.h"
#include "business/catalogue/pack.h"
#include "business/catalogue/subfamilia.h"
#include "business/core/bloqueo.h"
#include "business/core/ficheros.h"
#include "business/documents/parte_transferencia.h"
#include "business/lines/movimiento_stock.h"

namespace {

// `destino` as a copy of `origen`'s warehouse record.
void CopiarAlmacen(TAlmacen& destino, const TAlmacen& origen) {
  destino.SetArticulo(nullptr);
  destino.Copiar(origen);
}

}  // namespace

void TParteInventario::ActualizarStock(TIBSQL& sql) { MoverStockParte(sql, true); }

void TParteInventario::DeshacerStock(TIBSQL& sql) { MoverStockParte(sql, false); }

void TParteInventario::MoverStockParte(TIBSQL& sql, bool reservar) {
  ExigirTransaccionActiva(sql);
  ExigirLecturaCompleta();
  if (Datos().Stock == reservar) return;
  if (CambiarEstadoStock(sql, reservar) == 0) return;
  TIBQuery query(sql.Database(), sql.Transaction());
  CalcularTotales(query);
  // Booking inserts the ARTALMACEN rows its lines lack: which they are is read
  // once for all the lines.
  TFilasArtAlmacen filas;
  if (reservar)
    filas.Leer(query,
               "SELECT DISTINCT ARTICULO_ FROM LINEASALIDA WHERE TIPO_ = :TIPO_ AND SERIE_ = :SERIE_ AND "
               "NUMERO_ = :NUMERO_",
               [&](TIBQuery& q) { Declarada("MoverStockParte").Enlazar(*this, q); });
  const TMovimientoStock m{sql, query, reservar, &filas};
  EjecutarSinConflicto(GetDescripcion(), [&] {
    for (int i = 0; i < Lineas().GetCount(); ++i) {
      TLineaTransferencia& linea = Lineas().GetItem(i);
      if (linea.GetArticulo().Datos().AfectaStock) MoverStockLinea(linea, m);
    }
  });
  Datos().Stock = reservar;
  try {
    TrasMoverStock(sql);
  } catch (...) {
    // The caller rolls the booking back: the object says what is stored.
    Datos().Stock = !reservar;
    throw;
  }
  NotificarCambio();
}

int TParteInventario::CambiarEstadoStock(TIBSQL& sql, bool reservar) {
  const TDeclaracionDocumento& d = Declarada("CambiarEstadoStock");
  const int filas = EscribirParcial(sql, reservar ? kReservarStock : kLiberarStock);
  if (filas > 0) return filas;
  // Nothing switched: the stored document is in that state already (the object
  // takes it), or there is none.
  TIBQuery query(sql.Database(), sql.Transaction());
  query.SQL().SetText("SELECT STOCK FROM PARTEALMACEN WHERE TIPO_ = :TIPO_ AND SERIE_ = :SERIE_ AND NUMERO_ = :NUMERO_");
  d.Enlazar(*this, query);
  query.Open();
  if (!query.Eof()) Datos().Stock = query.Fields(0).AsString() == "S";
  query.Close();
  return 0;
}

void TParteInventario::TrasMoverStock(TIBSQL&) {}

void TParteInventario::MoverStockLinea(TLineaTransferencia& linea, const TMovimientoStock& m) {
  const bool reservar = m.reservar;
  TArticulo& articulo = linea.GetArticulo();
  TDesglose* desglose = articulo.GetDesgloses().GetSeleccionado();
  const bool fijo = desglose != nullptr && desglose->TieneValoresFijos();
  const double s = linea.Datos().StockInicial;
  const double c = linea.Datos().Cantidad;
  TAlmacen& origen = linea.GetAlmacenOrigen();
  TAlmacen& destino = linea.GetAlmacenDestino();
  const TAlmacen& propio = GetAlmacen();
  if (reservar) {
    // A breakdown with a freely typed value books the article's row by its formula.
    const double formula = desglose != nullptr && !fijo ? desglose->EvaluarFormulaStock() : 1;
    TDesglose* propia = fijo ? desglose : nullptr;
    MoverLadoStock(linea, origen, propio, s * formula, s, false, propia, s, m);
    CopiarAlmacen(destino, origen);
    MoverLadoStock(linea, destino, propio, -c * formula, -c, false, propia, -c, m);
    // A free breakdown keeps no rows there: its stock, booked by the formula, stays.
    if (fijo) articulo.RecalcularStockDesgloses(m.sql, destino);
  } else {
    const auto directa = [&](double q) { return desglose == nullptr || fijo ? std::optional<double>(q) : std::nullopt; };
    CopiarAlmacen(destino, origen);
    MoverLadoStock(linea, destino, propio, directa(c), c, false, desglose, c, m);
    MoverLadoStock(linea, origen, propio, directa(-s), -s, false, desglose, -s, m);
  }
}

void TParteTransferencia::MoverStockLinea(TLineaTransferencia& linea, const TMovimientoStock& m) {
  const bool reservar = m.reservar;
  const TArticulo& articulo = linea.GetArticulo();
  TDesglose* desglose = articulo.GetDesgloses().GetSeleccionado();
  const double c = linea.Datos().Cantidad;
  // In stock units: by the breakdown's factor, else the article's; a breakdown with a
  // freely typed value moves the article's row through its formula alone.
  const double fb = desglose != nullptr ? desglose->Datos().Factor : 1;
  std::optional<double> directa;
  if (desglose == nullptr)
    directa = c * articulo.Datos().Factor;
  else if (desglose->TieneValoresFijos())
    directa = c * fb;
  const auto opuesta = [](std::optional<double> q) { return q ? std::optional<double>(-*q) : std::nullopt; };
  TAlmacen& sale = reservar ? linea.GetAlmacenOrigen() : linea.GetAlmacenDestino();
  TAlmacen& entra = reservar ? linea.GetAlmacenDestino() : linea.GetAlmacenOrigen();
  const TAlmacen& respaldoSale = reservar ? GetAlmacen() : GetAlmacenDestino();
  const TAlmacen& respaldoEntra = reservar ? GetAlmacenDestino() : GetAlmacen();
  MoverLadoStock(linea, sale, respaldoSale, directa, c, true, desglose, c * fb, m);
  MoverLadoStock(linea, entra, respaldoEntra, opuesta(directa), -c, true, desglose, -(c * fb), m);
}

void TParteTransferencia::TrasMoverStock(TIBSQL& sql) {
  TImagen ahora = Imagen();
  const TConjuntoFicherosDocumento* ficheros = GetFicheros();
  if (!FGuardada || !(ahora.lineas == FGuardada->lineas) || (ficheros != nullptr && ficheros->GetCambiado())) {
    Modificar(sql);
    return;
  }
  if (const std::vector<std::string> columnas = ColumnasCambiadas(ahora, *FGuardada); !columnas.empty()) {
    const TDeclaracionDocumento& d = Declarada("TrasMoverStock");
    sql.Close();
    sql.SQL().SetText(d.TextoModificarColumnas(Variante(), columnas));
    d.Enlazar(*this, sql);
    EscribirSinConflicto(sql, GetDescripcion());
    sql.Close();
  }
  FGuardada = std::move(ahora);
}
