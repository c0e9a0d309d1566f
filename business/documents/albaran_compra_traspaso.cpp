// A purchase delivery note receiving an order's pending lines (TraspasarDocumento).
#include <set>
#include <stdexcept>
#include <string>

#include "business/catalogue/almacen.h"
#include "business/catalogue/articulo.h"
#include "business/catalogue/conjunto_desgloses.h"
#include "business/catalogue/desglose.h"
#include "business/catalogue/iva.h"
#include "business/catalogue/magnitud.h"
#include "business/core/bloqueo.h"
#include "business/documents/albaran_compra.h"
#include "business/documents/pedido_compra.h"
#include "business/parties/forma_envio.h"
#include "business/parties/posible_proveedor.h"
#include "business/parties/proveedor.h"
#include "business/treasury/forma_pago.h"
#include "business/users/vendedor.h"
#include "platform/rtl/clock.h"
#include "platform/rtl/text_helpers.h"

namespace {

// The quantity of a split line: the breakdown's, in units of the article's box
// where its unit counts boxes and a property takes free values.
double CantidadDesglose(const TArticulo& articulo, const TDesglose& desglose) {
  const TMagnitud* magnitud = articulo.GetMagnitud();
  const bool porCajas = magnitud != nullptr && magnitud->Datos().PorCajas;
  const double cantidad = desglose.Datos().CantidadSeleccionada;
  // With boxes of 6, a selected quantity of 4 gives 24. `DesglosarLineas` has by then divided the
  // selection by the same factor, so the line ends with the quantity first selected.
  return porCajas && articulo.TieneValoresDinamicos() ? cantidad * articulo.Datos().Factor : cantidad;
}

// The line's quantity and concept for the breakdown it now holds.
void PonerDesglose(TLineaAlmacen& linea, const TDesglose& desglose) {
  TDatosLineaAlmacen& d = linea.Datos();
  d.Cantidad = d.CantServida = CantidadDesglose(linea.GetArticulo(), desglose);
  if (const std::string valores = desglose.GetTextoValores(); !valores.empty())
    d.Concepto = linea.GetArticulo().Datos().Nombre + " " + valores;
  // This mark keeps a later pass of `DesglosarLineas` from splitting the line again.
  d.Desglosada = 1;
}

}  // namespace

void TAlbaranCompra::ProveedorDePosible(TPosibleProveedor& posible, TAlbaranCompra& origen, TIBQuery& query,
                                        TIBSQL& sql) {
  auto nuevo = std::make_unique<TProveedor>();
  nuevo->Limpiar();
  nuevo->AsignarDePosibleProveedor(posible);
  // The lookup uses a separate object so that reading an existing supplier cannot overwrite the
  // one being prepared.
  TProveedor existente;
  existente.Datos().Proveedor = nuevo->Datos().Proveedor;
  // A service cannot ask for another code: the takeover is abandoned.
  if (Trim(nuevo->Datos().Proveedor).empty() || existente.Consultar(query) > 0) {
    origen.SetModificado(true);
    throw std::runtime_error("El código del posible proveedor ya existe en la tabla proveedores.");
  }
  // The supplier is inserted before the prospect is updated to name it, and the note takes its
  // copy last, once both writes have succeeded.
  nuevo->Insertar(sql);
  posible.GetProveedor().Datos().Proveedor = nuevo->Datos().Proveedor;
  posible.Modificar(sql);
  GetProveedor().Copiar(*nuevo);
}

// The first breakdown with a quantity stays on the line itself and each further one gets a copy
// inserted right after it. A line whose breakdowns are all at zero is left as it was. The order
// line must already be linked, because the copies inherit that link.
void TAlbaranCompra::DesglosarLineas() {
  bool desglosada = false;
  for (int i = 0; i < Lineas().GetCount(); ++i) {
    TLineaAlmacen& linea = Lineas().GetItem(i);
    TArticulo& articulo = linea.GetArticulo();
    TConjuntoDesgloses& desgloses = articulo.GetDesgloses();
    if (linea.Datos().Desglosada != 0 || desgloses.GetCount() == 0 || !articulo.TieneValoresDinamicos()) continue;
    const TMagnitud* magnitud = articulo.GetMagnitud();
    const bool porCajas = magnitud != nullptr && magnitud->Datos().PorCajas;
    std::set<const TDesglose*> convertidos;
    int k = 0;
    int siguiente = i + 1;
    for (int b = 0; b < desgloses.GetCount(); ++b) {
      TDesglose& desglose = desgloses.GetItem(b);
      if (desglose.Datos().CantidadSeleccionada == 0) continue;
      ++k;
      // The set lets each breakdown be divided by the factor only once, and a factor of 0 skips
      // the division.
      if (porCajas && convertidos.insert(&desglose).second && articulo.Datos().Factor != 0)
        desglose.Datos().CantidadSeleccionada /= articulo.Datos().Factor;
      if (k == 1) {
        desglose.Datos().Seleccionado = true;
        PonerDesglose(linea, desglose);
        continue;
      }
      auto otra = std::make_unique<TLineaAlmacen>();
      otra->Copiar(linea);
      VincularLinea(*otra);
      // The copy arrives with the original's selection, so it is cleared before the breakdown at
      // the same index `b` is selected and given its quantity.
      otra->GetArticulo().GetDesgloses().LimpiarSeleccion(true);
      TDesglose& suyo = otra->GetArticulo().GetDesgloses().GetItem(b);
      suyo.Datos().Seleccionado = true;
      suyo.Datos().CantidadSeleccionada = desglose.Datos().CantidadSeleccionada;
      PonerDesglose(*otra, suyo);
      // Each copy points to the same order line, while the order line holds a single link and ends
      // up pointing to the last copy.
      if (TLineaAlmacen* pedida = linea.GetLineaEnlazada()) {
        otra->SetLineaEnlazada(pedida);
        pedida->SetLineaEnlazada(otra.get());
      }
      Lineas().AgregarEn(siguiente++, std::move(otra));
      // The quantity has moved to the copy; clearing it here leaves the original holding only its
      // first breakdown and keeps later copies from repeating it.
      desglose.Datos().Seleccionado = false;
      desglose.Datos().CantidadSeleccionada = 0;
      desglosada = true;
    }
    i = siguiente - 1;
  }
  if (desglosada)
    for (int i = 0; i < Lineas().GetCount(); ++i) Lineas().GetItem(i).Datos().NumLin = i;
}

// Works in three steps: fill or match the header, take the pending lines, then split them and
// write the links. Only the header step differs between an empty note and one with lines.
int TAlbaranCompra::TraspasarDocumento(TAlbaranCompra* origen, TIBQuery& query, TIBSQL& sql) {
  ExigirTransaccionActiva(sql);
  if (origen == nullptr || origen->Datos().Servido == 1) return 0;
  TDatosEntradaAlmacen& d = Datos();
  if (Lineas().GetCount() == 0) {
    SetNuevo(true);
    SetModificado(true);
    GetSerie().Datos().Serie = origen->GetSerie().Datos().Serie;
    GetSerie().Consultar(query);
    d.Fecha = RelojActual().Now();
    GetVendedor().Copiar(origen->GetVendedor());
    d.CodVendedor = GetVendedor().DatosUsuario().Vendedor;
    GetProveedor().Copiar(origen->GetProveedor());
    GetAlmacen().Copiar(origen->GetAlmacen());
    GetIvaPortes().Copiar(origen->GetIvaPortes());
    GetFormaPago().Copiar(origen->GetFormaPago());
    d.NomProveedor = GetProveedor().Datos().Nombre;
    const TDatosEntradaAlmacen& o = origen->Datos();
    d.PorDto = o.PorDto;
    d.Portes = o.Portes;
    d.PorRecFinanciero = o.PorRecFinanciero;
    d.NumBultos = o.NumBultos;
    // The number is looked for once the series has been set and read, since it depends on it.
    NuevoNumero(query);
    if (auto* pedido = dynamic_cast<TPedidoCompra*>(origen)) {
      GetFormaEnvio().Copiar(pedido->GetFormaEnvio());
      TPosibleProveedor& posible = *pedido->GetPosibleProveedor();
      if (!Trim(posible.Datos().PosibleProveedor).empty()) {
        posible.Consultar(query);
        TProveedor& convertido = posible.GetProveedor();
        if (!convertido.Datos().Proveedor.empty()) convertido.Consultar(query);
        // A prospect already tied to a supplier only lends its code to the note; otherwise it is
        // turned into a supplier now, which writes to the database before any line is taken.
        if (convertido.Datos().Proveedor.empty())
          ProveedorDePosible(posible, *origen, query, sql);
        else
          GetProveedor().Datos().Proveedor = convertido.Datos().Proveedor;
      }
    }
  } else if (GetSerie().Datos().Serie != origen->GetSerie().Datos().Serie ||
             GetProveedor().Datos().Proveedor != origen->GetProveedor().Datos().Proveedor) {
    return 0;
  }

  for (int i = 0; i < origen->Lineas().GetCount(); ++i) {
    TLineaAlmacen& pedida = origen->Lineas().GetItem(i);
    TDatosLineaAlmacen& p = pedida.Datos();
    if (p.Servido == 1) continue;
    // The image is read before the copy is made, so that the new line is copied from a complete
    // order line.
    pedida.CargarImagen(query);
    auto nueva = std::make_unique<TLineaAlmacen>();
    nueva->Copiar(pedida);
    VincularLinea(*nueva);
    nueva->SetLineaEnlazada(&pedida);
    pedida.SetLineaEnlazada(nueva.get());
    // Must be worked out before the served quantity is overwritten below. An order line of 10 with
    // 4 served gives a new line of 6, stands at 10 served in memory, and has 6 added to its stored
    // quantity.
    const double pendiente = p.Cantidad - p.CantServida;
    TLineaAlmacen& recibida = Lineas().Agregar(std::move(nueva));
    recibida.Datos().NumLin = Lineas().GetCount() - 1;
    p.Servido = 1;
    p.CantServida = p.Cantidad;
    recibida.Datos().Cantidad = recibida.Datos().CantServida = pendiente;
    pedida.SumarCantServida(sql, pendiente);
  }
  // Splitting goes before the links are written, so that the lines it adds, with their final
  // numbers, get their reference rows too.
  DesglosarLineas();

  EscribirEnlaces(sql);
  return 1;
}
