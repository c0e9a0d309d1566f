// A production report's stock booking, its undoing and the refresh of its
// process lines' costs.
#include <optional>
#include <stdexcept>

#include "business/catalogue/almacen.h"
#include "business/catalogue/desglose.h"
#include "business/lines/movimiento_stock.h"
#include "business/production/linea_mano_obra.h"
#include "business/production/linea_maquinaria.h"
#include "business/production/linea_materia_prima.h"
#include "business/production/linea_otros.h"
#include "business/production/linea_producto_terminado.h"
#include "business/production/parte_fabricacion.h"
#include "business/users/vendedor.h"

namespace {

// Moves one stock line through its warehouse (`respaldo` when it names none):
// `signo` +1 takes CANTIDAD x the article's factor out, -1 puts it in; the pack's
// components by their factor x CANTIDAD; the selected breakdown by the line's
// quantity (a breakdown with a freely typed value books the article's row
// through its formula alone).
void MoverLinea(TLineaProducto& linea, const TAlmacen& respaldo, double signo, const TMovimientoStock& m) {
  TDesglose* desglose = linea.GetArticulo().GetDesgloses().GetSeleccionado();
  const double cantidad = signo * linea.Datos().Cantidad * linea.GetArticulo().Datos().Factor;
  const bool directa = desglose == nullptr || desglose->TieneValoresFijos();
  MoverLadoStock(linea, linea.GetAlmacen(), respaldo, directa ? std::optional<double>(cantidad) : std::nullopt,
                 signo * linea.Datos().Cantidad, true, desglose, cantidad, m);
}

bool MueveStock(const TLineaProducto& linea) { return linea.GetArticulo().Datos().AfectaStock; }

// "La línea N (artículo C) no tiene almacén…" for a line that moves stock with no
// warehouse of its own when `respaldo` names none either.
void ExigirAlmacen(const TLineaProducto& linea, const TAlmacen& respaldo) {
  if (!MueveStock(linea) || !linea.GetAlmacen().Datos().Almacen.empty() || !respaldo.Datos().Almacen.empty()) return;
  throw std::runtime_error("La línea " + std::to_string(linea.Datos().NumLin) + " (artículo " +
                           linea.GetArticulo().Datos().Articulo + ") no tiene almacén: no se puede mover su stock.");
}

}  // namespace

void TParteFabricacion::ValidarStock(TIBSQL& sql, int) { Reservar(sql, true); }

void TParteFabricacion::DeshacerStock(TIBSQL& sql) { Reservar(sql, false); }

TFotoFilas TParteFabricacion::FotoReserva() const {
  TFotoFilas foto;
  const int parte = static_cast<int>(TTablaCoste::Parte);
  for (int i = 0; i < Productos().GetCount(); ++i) foto.Fila(TLineaProductoTerminado::Declaracion(), Productos().GetItem(i));
  for (int i = 0; i < Procesos().GetCount(); ++i) {
    const TProceso* p = &Procesos().GetItem(i);
    foto.Fila(TProceso::Declaracion(), *p, parte);
    for (int j = 0; j < p->LineasMateriaPrima().GetCount(); ++j)
      foto.Fila(TLineaMateriaPrima::Declaracion(), p->LineasMateriaPrima().GetItem(j),
                static_cast<int>(TFilaMateriaPrima::Proceso));
    for (int j = 0; j < p->LineasMaquinaria().GetCount(); ++j)
      foto.Fila(TLineaMaquinaria::Declaracion(), p->LineasMaquinaria().GetItem(j), parte);
    for (int j = 0; j < p->LineasManoObra().GetCount(); ++j)
      foto.Fila(TLineaManoObra::Declaracion(), p->LineasManoObra().GetItem(j), parte);
    for (int j = 0; j < p->LineasOtros().GetCount(); ++j)
      foto.Fila(TLineaOtros::Declaracion(), p->LineasOtros().GetItem(j), parte);
  }
  return foto;
}

bool TParteFabricacion::ComprobarReserva(TIBQuery&, bool) {
  for (int i = 0; i < Procesos().GetCount(); ++i)
    for (int j = 0; j < Procesos().GetItem(i).LineasMateriaPrima().GetCount(); ++j)
      ExigirAlmacen(Procesos().GetItem(i).LineasMateriaPrima().GetItem(j), GetAlmacen());
  for (int i = 0; i < Productos().GetCount(); ++i) ExigirAlmacen(Productos().GetItem(i), GetAlmacenDestino());
  return true;
}

void TParteFabricacion::MoverReserva(TIBSQL& sql, TIBQuery& query, bool reservar) {
  const TMovimientoStock m{sql, query, reservar};
  const double signo = reservar ? 1 : -1;  // raw materials out, products in
  for (int i = 0; i < Procesos().GetCount(); ++i)
    for (int j = 0; j < Procesos().GetItem(i).LineasMateriaPrima().GetCount(); ++j) {
      TLineaMateriaPrima& l = Procesos().GetItem(i).LineasMateriaPrima().GetItem(j);
      if (MueveStock(l)) MoverLinea(l, GetAlmacen(), signo, m);
    }
  for (int i = 0; i < Productos().GetCount(); ++i) {
    TLineaProductoTerminado& l = Productos().GetItem(i);
    if (MueveStock(l)) {
      // A new breakdown is stored before its stock row and its movement.
      TDesglose* desglose = l.GetArticulo().GetDesgloses().GetSeleccionado();
      if (reservar && desglose != nullptr && !desglose->Existe(query)) desglose->Insertar(sql);
      MoverLinea(l, GetAlmacenDestino(), -signo, m);
    }
    if (reservar) l.ActualizarCoste(sql);
  }
}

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
    p.CalcularCosteTotal();
  }
  return 0;
}
