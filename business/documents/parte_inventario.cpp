/*
 * Implements the stock count: how it is declared for storage, how its lines are numbered, written
 * and totalled, and how a line is found. Declaracion builds on Columnas and adds what belongs to
 * the count alone. A line's number is its position in FLineas; InsertarLineas and CalcularTotales
 * both set it again, so callers may reorder or remove lines freely. Saving the lines does not
 * recompute the totals, so CalcularTotales has to run after a change and before the document is
 * stored.
 */
#include "business/documents/parte_inventario.h"

#include <cstdio>

#include "business/catalogue/almacen.h"
#include "business/catalogue/desglose.h"
#include "business/documents/documento_gemelo.h"
#include "business/documents/serie.h"
#include "business/core/bloqueo.h"
#include "business/core/pagina_objetos.h"
#include "business/lines/filas_linea_almacen.h"
#include "business/users/vendedor.h"
#include "platform/rtl/clock.h"

namespace {

using P = TParteInventario;
using D = TDatosParteInventario;

// Null when the line's article has no breakdown selected, so callers test it before use.
const TDesglose* Seleccionado(const TLineaTransferencia& linea) {
  return linea.GetArticulo().GetDesgloses().GetSeleccionado();
}

}  // namespace

const TRegistro<TParteInventario>& TParteInventario::Columnas() {
  // Reading VALORTOTAL sets ImporteTotal as well, keeping the two equal. The destination warehouse
  // is named only under its condition, because its accessor dereferences AlmacenDestino, which may
  // be null.
  static const auto f =
      TRegistro<P>::Fragmento()
          .Incluir(TParteAlmacen::Columnas())
          .Propia("VALORTOTAL", TTipoColumna::Doble,
                  [](P& p, const TValorCampo& v) { p.Datos().ValorTotal = p.Datos().ImporteTotal = DobleDeValor(v); },
                  [](const P& p) -> TValorCampo { return p.Datos().ValorTotal; })
          // The series, the warehouses (a transfer's destination too) and the seller.
          .Nombra([](P& p) -> TSerie& { return p.GetSerie(); })
          .Nombra([](P& p) -> TAlmacen& { return p.GetAlmacen(); })
          .Nombra([](P& p) -> TAlmacen& { return *p.AlmacenDestino(); },
                  [](const P& p) { return p.AlmacenDestino() != nullptr && p.Datos().Tipo == kTipoTransferencia; })
          .Nombra([](P& p) -> TVendedor& { return p.GetVendedor(); });
  return f;
}

const TRegistroDocumento<TParteInventario>& TParteInventario::Declaracion() {
  static const auto d = [] {
    TRegistroDocumento<P> r({.nombre = "Parte inventario", .codigoEntidad = "PARINV"}, "PARTEALMACEN");
    r.Incluir(Columnas())
        .Firma("PA_FIRMA", "PA_FECHAFIRMA")
        .FlagNoCero("STOCKFECHA", &D::StockFecha)
        .Numerada(TClaseNumeracion::ParteInventario, true)
        .Parcial(TEscrituraParcial::Stock, {"STOCK"})
        // A column the declared read cannot read marks the count read in part
        // by its name; its lines still load.
        .EnParte([](const P& p) { return p.GetNombre(); });
    // The two STOCK filters treat NULL differently: a row with NULL can be switched to booked,
    // since NULL is distinct from 'S', but does not match the filter for unbooking.
    MarcaStockDeclarada(r);
    LineasDeclaradas(r);
    // A resend of a count is the same count: the same warehouses, seller and
    // texts, and the same lines on the side that keeps what was counted (the
    // other side's initial stock may be the server's, recomputed), each with
    // its breakdown by its values.
    return r.Gemelo(
        "FECHA", "NUMERO_",
        {.columnas = {"ALMACENORIGEN_", "ALMACENDESTINO_", "VENDEDOR_", "REFERENCIA", "OBSERVACIONES"},
         .listas = {{.item = &TLineaTransferencia::Declaracion(),
                     .variante = static_cast<int>(TLado::Compra),
                     .preparar =
                         [](TPortadorDatos& l) {
                           // The cast holds because this list's items are declared as
                           // TLineaTransferencia. The line's values are prepared from the selected
                           // breakdown, as the nested list compares them by property and value.
                           auto& linea = static_cast<TLineaTransferencia&>(l);
                           ValoresDesgloseSeleccionado(linea.GetArticulo(), linea.Valores());
                         },
                     .gemelo = {.columnas = {"ARTICULO_", "CONCEPTO", "COMENTARIO", "CANTIDAD", "PRECIO",
                                             "PRECIOCOSTE"},
                                .listas = {{.item = &TValorLinea::Declaracion(),
                                            .gemelo = {.columnas = {"PROPIEDAD_", "VALOR_"}}}}}}}});
  }();
  return d;
}

// Also runs as the base part of a transfer, which starts with the count's kind until its own
// constructor changes it.
TParteInventario::TParteInventario() {
  TDatosParteInventario& d = Datos();
  d.Tipo = kTipoInventario;
  d.Fecha = RelojActual().Now();
  d.AfectaStock = true;
  SetClassName("TParteInventario");
  CrearFicheros("FICHERO_PARTEALMACEN");
}

// The transfer link is cleared so that a line never points to both kinds of document. The loops
// below call this virtually, which lets a transfer link its lines its own way.
void TParteInventario::EnlazarLinea(TLineaTransferencia& linea) {
  linea.SetParteTransferencia(nullptr);
  linea.SetParteInventario(this);
}

int TParteInventario::InsertarLineas(TIBSQL& sql) {
  for (int i = 0; i < FLineas.GetCount(); ++i) {
    TLineaTransferencia& linea = FLineas.GetItem(i);
    // Set before Insertar, which writes the line under this number. If the middle of three lines
    // was removed, the remaining 0 and 2 become 0 and 1.
    linea.Datos().NumLin = i;
    EnlazarLinea(linea);
    linea.Insertar(sql);
  }
  return FLineas.GetCount();
}

int TParteInventario::GuardarLineas(TIBSQL& sql) {
  // Deleting first matters when the list has shrunk: going from five lines to three would
  // otherwise leave rows 3 and 4 stored.
  EliminarLineas(sql);
  return InsertarLineas(sql);
}

void TParteInventario::CalcularTotales(TIBQuery&) {
  NotificarCalcularTotales();
  double coste = 0;
  double valor = 0;
  for (int i = 0; i < FLineas.GetCount(); ++i) {
    TLineaTransferencia& linea = FLineas.GetItem(i);
    linea.Datos().NumLin = i;
    EnlazarLinea(linea);
    // Called once the line is numbered and linked, and before its amounts are added, so the sums
    // use fresh values.
    linea.CalcularImportes();
    coste += linea.Datos().ImporteCoste;
    valor += linea.Datos().ImporteTotal;
  }
  TDatosParteInventario& d = Datos();
  // Assigned only after the loop, so if a line throws, the document keeps its former totals. Lines
  // costing 10 and 5.5 with totals 12 and 6 give 15.5 and 18; an empty list gives zeros.
  d.CosteTotal = coste;
  d.ValorTotal = d.ImporteTotal = valor;
  NotificarCambio();
}

std::string TParteInventario::Descripcion(const char* titulo) const {
  char numero[32];
  // The precisions are minimum digits, so a longer number prints whole. Two 32-bit integers and
  // the slash take at most 23 characters, which fits the buffer.
  std::snprintf(numero, sizeof numero, "%.4d/%.7d", GetSerie().Datos().Serie, Datos().Numero);
  return std::string(titulo) + " : " + numero;
}

std::string TParteInventario::GetDescripcion() const { return Descripcion("Parte de Inventario"); }

int TParteInventario::BuscarLinea(const TLineaTransferencia& linea, const TDesglose* desglose) const {
  for (int i = 0; i < FLineas.GetCount(); ++i) {
    const TLineaTransferencia& l = FLineas.GetItem(i);
    if (l.GetAlmacenOrigen().Datos().Almacen != linea.GetAlmacenOrigen().Datos().Almacen ||
        l.GetAlmacenDestino().Datos().Almacen != linea.GetAlmacenDestino().Datos().Almacen ||
        l.GetArticulo().Datos().Articulo != linea.GetArticulo().Datos().Articulo)
      continue;
    const TDesglose* suyo = Seleccionado(l);
    if (desglose == nullptr ? suyo == nullptr : suyo != nullptr && suyo->Igual(desglose)) return i;
  }
  return -1;
}

// Breakdowns and warehouses are ignored, so among several lines of one article the first is
// returned.
int TParteInventario::BuscarLineaArticulo(const TArticulo& articulo) const {
  for (int i = 0; i < FLineas.GetCount(); ++i)
    if (FLineas.GetItem(i).GetArticulo().Datos().Articulo == articulo.Datos().Articulo) return i;
  return -1;
}

int TParteInventario::BuscarLineaDesglose(const TDesglose& desglose) const {
  for (int i = 0; i < FLineas.GetCount(); ++i) {
    const TLineaTransferencia& l = FLineas.GetItem(i);
    const TDesglose* suyo = Seleccionado(l);
    // The null test comes first because suyo is dereferenced last. Warehouses are not compared
    // here, unlike in BuscarLinea.
    if (suyo != nullptr && l.GetArticulo().Datos().Articulo == desglose.CodigoArticulo() && suyo->Igual(&desglose))
      return i;
  }
  return -1;
}

// Only the object changes, so the number is not reserved until the document is stored.
std::int32_t TParteInventario::NuevoNumero(TIBQuery& query) {
  const TDeclaracionDocumento& d = Declarada("NuevoNumero");
  Datos().Numero = PrimerNumeroLibre(GetSerie(), *d.Numeracion(), d.LugarNumero(*this, Variante()), query);
  return Datos().Numero;
}
