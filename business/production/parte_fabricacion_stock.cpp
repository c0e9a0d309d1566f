// A production report's stock booking, its undoing and the refresh of its
// process lines' costs.
#include "business/catalogue/almacen.h"
#include "business/catalogue/desglose.h"
#include "business/lines/movimiento_stock.h"
#include "business/production/linea_producto_terminado.h"
#include "business/production/parte_fabricacion.h"
#include "business/production/reserva_pasos.h"
#include "business/users/vendedor.h"

// Booking and undoing share one path, Reservar, and differ only in the flag: true books, false
// undoes. The int argument is ignored.
void TParteFabricacion::ValidarStock(TIBSQL& sql, int) { Reservar(sql, true); }

void TParteFabricacion::DeshacerStock(TIBSQL& sql) { Reservar(sql, false); }

// Collects the rows in a fixed order: finished products first, then each step followed by its own
// lines. Steps and their cost lines use the report variant, while raw materials use the variant
// Proceso, the one DeclaracionPaso stores them with.
TFotoFilas TParteFabricacion::FotoReserva() const {
  TFotoFilas foto;
  const int parte = static_cast<int>(TTablaCoste::Parte);
  for (int i = 0; i < Productos().GetCount(); ++i) foto.Fila(TLineaProductoTerminado::Declaracion(), Productos().GetItem(i));
  for (int i = 0; i < Procesos().GetCount(); ++i) {
    const TProceso& p = Procesos().GetItem(i);
    foto.Fila(TProceso::Declaracion(), p, parte);
    FotoPaso(foto, p, static_cast<int>(TFilaMateriaPrima::Proceso), parte);
  }
  return foto;
}

// Refuses by exception, so the result is true whenever it returns. Raw materials fall back on
// GetAlmacen and products on GetAlmacenDestino, the same pair that MoverReserva passes, so the two
// methods must change together.
bool TParteFabricacion::ComprobarReserva(TIBQuery&, bool) {
  for (int i = 0; i < Procesos().GetCount(); ++i)
    for (int j = 0; j < Procesos().GetItem(i).LineasMateriaPrima().GetCount(); ++j)
      ExigirAlmacenStock(Procesos().GetItem(i).LineasMateriaPrima().GetItem(j), GetAlmacen());
  for (int i = 0; i < Productos().GetCount(); ++i) ExigirAlmacenStock(Productos().GetItem(i), GetAlmacenDestino());
  return true;
}

void TParteFabricacion::MoverReserva(TIBSQL& sql, TIBQuery& query, bool reservar) {
  const TMovimientoStock m{sql, query, reservar};
  // Booking moves a raw material with +1 and a product with -1; undoing swaps the two signs and so
  // reverses each side.
  const double signo = reservar ? 1 : -1;  // raw materials out, products in
  for (int i = 0; i < Procesos().GetCount(); ++i)
    for (int j = 0; j < Procesos().GetItem(i).LineasMateriaPrima().GetCount(); ++j) {
      TLineaMateriaPrima& l = Procesos().GetItem(i).LineasMateriaPrima().GetItem(j);
      if (MueveStock(l)) MoverLineaStock(l, GetAlmacen(), signo, m);
    }
  for (int i = 0; i < Productos().GetCount(); ++i) {
    TLineaProductoTerminado& l = Productos().GetItem(i);
    if (MueveStock(l)) {
      // A new breakdown is stored before its stock row and its movement.
      TDesglose* desglose = l.GetArticulo().GetDesgloses().GetSeleccionado();
      // Existe keeps a breakdown already stored from being inserted again, and undoing inserts
      // none.
      if (reservar && desglose != nullptr && !desglose->Existe(query)) desglose->Insertar(sql);
      MoverLineaStock(l, GetAlmacenDestino(), -signo, m);
    }
    // Outside the MueveStock test, so a product whose article moves no stock still has its cost
    // updated; undoing skips this step.
    if (reservar) l.ActualizarCoste(sql);
  }
}

// For each line the master's cost is queried first, then copied over whatever the line held, and
// only then are its amounts computed; in another order they would rest on the old cost. The result
// is 0 in every case.
int TParteFabricacion::RecalcularCostes(TIBQuery& query) {
  for (int i = 0; i < Procesos().GetCount(); ++i) {
    TProceso& p = Procesos().GetItem(i);
    for (int j = 0; j < p.LineasMateriaPrima().GetCount(); ++j) {
      TLineaMateriaPrima& l = p.LineasMateriaPrima().GetItem(j);
      l.GetArticulo().ConsultarCoste(query);
      l.Datos().Precio = l.GetArticulo().Datos().CosteBruto;
      l.CalcularImportes();
    }
    for (int j = 0; j < p.LineasMaquinaria().GetCount(); ++j) {
      TLineaMaquinaria& l = p.LineasMaquinaria().GetItem(j);
      l.GetItem().Consultar(query);
      l.Fabricacion().CosteUd = l.GetItem().DatosItem().Coste;
      l.CalcularImportes();
    }
    for (int j = 0; j < p.LineasManoObra().GetCount(); ++j) {
      TLineaManoObra& l = p.LineasManoObra().GetItem(j);
      l.GetOperario().Consultar(query);
      l.Fabricacion().CosteUd = l.GetOperario().Datos().CosteMO;
      l.CalcularImportes();
    }
    for (int j = 0; j < p.LineasOtros().GetCount(); ++j) {
      TLineaOtros& l = p.LineasOtros().GetItem(j);
      l.GetItem().Consultar(query);
      l.Fabricacion().CosteUd = l.GetItem().DatosItem().Coste;
      l.CalcularImportes();
    }
    // Comes after the four loops because it sums the amounts they have just recomputed.
    p.CalcularCosteTotal();
  }
  return 0;
}
