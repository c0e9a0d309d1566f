/*
 * Gives the stock documents of both sides, sales and purchases, their stored columns, their
 * numbering, the writing of their lines and their copying. The save sequence of the base reaches
 * the lines through InsertarLineas for a new document and GuardarLineas for a stored one; both
 * pass through PrepararLineas, which brings the lines into step with the document before the list
 * writes them. Lado() settles whatever differs between sales and purchases: the table, the
 * numbering and which document pointer of a line is set. Warehouse, seller, series, payment method
 * and the VAT of PORTES are objects, and the column declaration reads and writes their codes
 * directly in them. Database work runs on the caller's query or statement, and nothing here
 * commits.
 */
#include "business/documents/documento_almacen.h"

#include <cstdio>
#include <optional>
#include <string>

#include "business/catalogue/almacen.h"
#include "business/catalogue/iva.h"
#include "business/core/bloqueo.h"
#include "business/documents/numeracion.h"
#include "business/treasury/forma_pago.h"
#include "business/users/vendedor.h"
#include "platform/rtl/clock.h"

namespace {

using A = TDocumentoAlmacen;
using D = TDatosDocumentoAlmacen;
using T = TTipoColumna;
using J = TTipoValorJSON;

// The numbering whose start number a stock document of `tipo` takes on `lado`.
std::optional<TClaseNumeracion> ClaseNumeracion(TLado lado, std::int32_t tipo) {
  // The side only matters for quotes, orders and delivery notes, which number sales and purchases
  // apart; a transfer, a stock count or a production report gets the same class on either side. A
  // type outside the switch, such as 24, has no class, and NuevoNumero then starts from 1.
  const bool venta = lado == TLado::Venta;
  using C = TClaseNumeracion;
  switch (tipo) {
    case TDocumentoAlmacenLinea::kTipoPresupuesto: return venta ? C::PresupuestoVenta : C::PresupuestoCompra;
    case TDocumentoAlmacenLinea::kTipoPedido: return venta ? C::PedidoVenta : C::PedidoCompra;
    case TDocumentoAlmacenLinea::kTipoAlbaran: return venta ? C::AlbaranVenta : C::AlbaranCompra;
    case TDocumentoAlmacenLinea::kTipoTransferencia: return C::ParteTransferencia;
    case TDocumentoAlmacenLinea::kTipoInventario: return C::ParteInventario;
    case 22: return C::ParteFabricacion;
    default: return std::nullopt;
  }
}

// 0 when every state is 0 (or there are none), 1 when every one is 1, else 2.
template <class Estado>
std::int32_t EstadoDeLineas(const TDocumentoAlmacen::TLineas& lineas, Estado estado) {
  // A line in state 2 counts in neither total, so it forces the answer 2. States 1, 1, 0 give
  // ceros 1 and unos 2 of 3 lines, hence 2; states 1, 1 give 1.
  int ceros = 0, unos = 0;
  for (int i = 0; i < lineas.GetCount(); ++i) {
    const std::int32_t e = estado(lineas.GetItem(i).Datos());
    ceros += e == 0;
    unos += e == 1;
  }
  // Tested before the ones: without lines both totals equal the count, and an empty document must
  // answer 0, not 1.
  if (ceros == lineas.GetCount()) return 0;
  return unos == lineas.GetCount() ? 1 : 2;
}

}  // namespace

// Starts as a delivery note that moves stock and is not yet settled, where the base record starts
// with Cobrado true. Tipo stays 0 here; SetTipoAlmacen sets it together with the flags that depend
// on it.
TDatosDocumentoAlmacen::TDatosDocumentoAlmacen() {
  Cobrado = false;
  AfectaStock = true;
  EsAlbaran = true;
  Fecha = RelojActual().Now();
}

// The list's factory: a line leaves it already bound to the list's document, so it knows its side
// before any value is read into it. The caller owns the line.
std::unique_ptr<TPortadorDatos> TLineasAlmacen::Crear() const {
  auto linea = std::make_unique<TLineaAlmacen>();
  FDocumento.VincularLinea(*linea);
  return linea;
}

// Built on the first call and then shared, so nothing in it may depend on one document: the
// lambdas receive the document they work on. NUMLINEAS is asymmetric: reading fills the record's
// NumLineas, but writing takes the current count of the list, so a stale NumLineas never reaches
// the table. Columns marked SoloInsertar keep their stored value when a document is modified.
const TRegistroDocumento<TDocumentoAlmacen>& TDocumentoAlmacen::Columnas() {
  static const auto f =
      TRegistroDocumento<A>::Fragmento()
          .ClaveEntera("TIPO_", &D::Tipo).Json("tipo_", J::EnteroTexto)
          .Propia("SERIE_", T::Entero,
                  [](A& a, const TValorCampo& v) { a.GetSerie().Datos().Serie = static_cast<std::int32_t>(EnteroDeValor(v)); },
                  [](const A& a) -> TValorCampo { return std::int64_t{a.GetSerie().Datos().Serie}; })
          .EsClave().Json("serie_", J::EnteroTexto)
          .FechaHora("FECHA", &D::Fecha).Json("fecha", J::FechaHora)
          .Doble("TOTAL", &D::ImporteTotal).Json("total", J::Decimal)
          .Doble("PORRECFINANCIERO", &D::PorRecFinanciero)
          .Doble("IMPORTERECFINANCIERO", &D::ImporteRecFinanciero)
          .Propia("ALMACEN_", T::Texto,
                  [](A& a, const TValorCampo& v) { a.GetAlmacen().Datos().Almacen = TextoDeValor(v); },
                  [](const A& a) -> TValorCampo { return a.GetAlmacen().Datos().Almacen; })
          .Json("almacen_", J::Texto)
          // The seller's code, in the seller and beside it.
          .Propia("VENDEDOR_", T::Codigo,
                  [](A& a, const TValorCampo& v) {
                    // Reading fills both places, but writing takes the code from the seller object
                    // alone; a change made only to CodVendedor is not stored.
                    a.Datos().CodVendedor = a.GetVendedor().DatosUsuario().Vendedor = TextoDeValor(v);
                  },
                  [](const A& a) -> TValorCampo { return a.GetVendedor().DatosUsuario().Vendedor; })
          .Json("vendedor_", J::Texto)
          .Largo(TVendedor::Declaracion().Identidad().longitudCodigo)
          .Doble("TOTALIVA", &D::TotalIva).Json("imp_iva", J::Decimal)
          .Doble("TOTALRECARGO", &D::TotalRecargo).Json("imp_rec", J::Decimal)
          .Doble("IMPORTEDTO", &D::ImporteDto).Json("imp_dto", J::Decimal)
          .Entero("NUMBULTOS", &D::NumBultos)
          .Doble("PORDTO", &D::PorDto).Json("por_dto", J::Decimal).Porcentaje()
          .Doble("PORTES", &D::Portes).Json("portes", J::Decimal)
          .Texto("REFERENCIA", &D::Referencia).Json("referencia", J::Texto).Largo(60)
          .Doble("SUBTOTAL", &D::Subtotal).Json("subtotal", J::Decimal)
          .Doble("TOTALBASE", &D::TotalBase).Json("base", J::Decimal)
          .Propia("CODIVAPORTES", T::Entero,
                  [](A& a, const TValorCampo& v) { a.GetIvaPortes().Datos().Iva = static_cast<std::int32_t>(EnteroDeValor(v)); },
                  [](const A& a) -> TValorCampo { return std::int64_t{a.GetIvaPortes().Datos().Iva}; })
          .Json("cod_iva_portes", J::EnteroTexto)
          .Doble("IVAPORTES", &D::IvaPortes).Json("iva_portes", J::Decimal)
          .Doble("RECPORTES", &D::RecPortes).Json("rec_portes", J::Decimal)
          // The invoice's marks are the insert's; invoicing writes them later, and an
          // update of a copy loaded before must not put the old ones back.
          .FechaHora("FECHAFAC", &D::FechaFac).Json("fecha_fac", J::FechaHora).SoloInsertar()
          .Texto("OBSERVACIONES", &D::Observaciones).Json("observaciones", J::Texto)
          .Doble("PORRETENCION", &D::PorRetencion)
          .Doble("IMPRETENCION", &D::ImpRetencion)
          .Doble("TOTALTASAS", &D::TotalTasas).Json("imp_tasas", J::Decimal)
          .Doble("ANTICIPO", &D::Anticipo)
          .Doble("ANTICIPOTOTAL", &D::AnticipoTotal).Json("anticipo", J::Decimal)
          .FlagSN("FINALIZADO", &D::Finalizado)
          .Doble("TOTALIVA_TASAS", &D::TotalIvaTasas)
          .Doble("TOTALRECARGO_TASAS", &D::TotalRecargoTasas)
          .Propia("FORMAPAGO_", T::CodigoEntero,
                  [](A& a, const TValorCampo& v) {
                    // The field holds 16 bits, which is why the column declares the range -32768
                    // to 32767.
                    a.GetFormaPago().Datos().FormaPago = static_cast<std::int16_t>(EnteroDeValor(v));
                  },
                  // NULL without a payment method (code 0).
                  [](const A& a) {
                    return declaracion_detail::EnteroAValor(a.GetFormaPago().Datos().FormaPago, T::CodigoEntero);
                  })
          .Json("formapago_", J::EnteroTexto)
          .Entre(-32768, 32767)
          .Grupo("BASE", 1, 3, &D::Bases)
          .Doble("BASEEXENTA", &D::BaseExenta)
          .Grupo("IVA", 1, 3, &D::Ivas)
          .Propia("NUMLINEAS", T::Entero,
                  [](A& a, const TValorCampo& v) { a.Datos().NumLineas = static_cast<std::int32_t>(EnteroDeValor(v)); },
                  [](const A& a) -> TValorCampo { return std::int64_t{a.Lineas().GetCount()}; })
          .Grupo("RECARGO", 1, 3, &D::Recargos)
          .Entero("SERIEFAC_", &D::SerieFac).Json("serie_fac", J::EnteroTexto).SoloInsertar()
          // The state flags; the invoice, served and ordered marks are the
          // insert's, later changes are written by whoever changes them.
          .FlagSN("STOCK", &D::Stock)
          .FlagSN("FACTURADO", &D::Facturado).Json("facturado", J::Texto).SoloInsertar()
          .Entero("SERVIDO", &D::Servido).SoloInsertar()
          .Entero("PEDIDO", &D::Pedido).SoloInsertar()
          .FlagSN("VALIDADO", &D::Validado).SoloLectura().Opcional()
          .Lineas(&A::Lineas, TLineaAlmacen::kClaveDocumento, TLineaAlmacen::kPosicion);
  return f;
}

// The four objects exist from the start, empty, so the column lambdas and CopiarComun can
// dereference them without a null check.
TDocumentoAlmacen::TDocumentoAlmacen()
    : FAlmacen(std::make_unique<TAlmacen>()),
      FVendedor(std::make_unique<TVendedor>()),
      FIvaPortes(std::make_unique<TIva>()),
      FFormaPago(std::make_unique<TFormaPago>()) {}

// Defined here, where the types of the owned objects are complete, as unique_ptr needs in order to
// delete them.
TDocumentoAlmacen::~TDocumentoAlmacen() = default;

// Sets one pointer and clears the other, so a line is never tied to both sides at once, even if it
// was bound to a document of the other side before.
void TDocumentoAlmacen::VincularLinea(TLineaAlmacen& linea) {
  const bool venta = Lado() == TLado::Venta;
  linea.SetSalidaAlmacen(venta ? this : nullptr);
  linea.SetEntradaAlmacen(venta ? nullptr : this);
}

// Searches among the documents of the same series and type in the side's table, from the floor of
// the numbering class upwards. The number found is left in the record as well as returned; nothing
// is written to the database.
std::int32_t TDocumentoAlmacen::NuevoNumero(TIBQuery& query) {
  TDatosDocumentoAlmacen& d = Datos();
  const std::optional<TClaseNumeracion> clase = ClaseNumeracion(Lado(), d.Tipo);
  const std::int32_t suelo = clase ? SueloNumeracion(GetSerie(), *clase) : 1;
  d.Numero = PrimerNumeroLibre(query, {TablaAlmacen(Lado()), ColumnaNumeroAlmacen(Lado()), "SERIE_",
                                       GetSerie().Datos().Serie, d.Tipo, suelo});
  return d.Numero;
}

// Every write of the whole list starts here. It changes the lines in memory before the callers
// check the transaction, so a refused save still leaves them renumbered and bound. The parameter
// operacion only names the caller in the errors.
const TDetalle& TDocumentoAlmacen::PrepararLineas(const char* operacion) {
  const TDetalle* detalle = Declarada(operacion).Lineas();
  if (detalle == nullptr) throw std::logic_error(GetClassName() + "::" + operacion + ": el documento no declara líneas");
  for (int i = 0; i < FLineas.GetCount(); ++i) {
    TLineaAlmacen& linea = FLineas.GetItem(i);
    linea.Datos().NumLin = i;
    VincularLinea(linea);
    // A line names the document's warehouse by its code (its row stores no
    // more); one that built its warehouse, or every line of a document whose
    // warehouse was read only in part, takes a copy of it.
    if (linea.AlmacenConstruido() || !FAlmacen->GetErrorLectura().empty())
      linea.GetAlmacen().Copiar(*FAlmacen);
    else
      linea.CodigoAlmacen() = FAlmacen->Datos().Almacen;
  }
  return *detalle;
}

// The lines are stored under the document's key as it stands at this moment, so the number must be
// assigned before; with Numero still 0 they would be keyed to document 0.
int TDocumentoAlmacen::InsertarLineas(TIBSQL& sql) {
  const TDetalle& detalle = PrepararLineas("InsertarLineas");
  ExigirTransaccionActiva(sql);
  return SinConflicto(GetDescripcion(), [&] {
    return FLineas.InsertarTodos(sql, detalle, Declarada("InsertarLineas").ValoresClave(*this), Variante());
  });
}

// Saves the whole list against the stored rows, not just the removals; GuardarLineas relies on it
// for every modification.
int TDocumentoAlmacen::EliminarLineasQuitadas(TIBSQL& sql) {
  const TDetalle& detalle = PrepararLineas("EliminarLineasQuitadas");
  ExigirTransaccionActiva(sql);
  // The list in memory decides what remains stored, so a document read only in part is refused
  // before its incomplete list can replace good rows.
  ExigirLecturaCompleta();
  return SinConflicto(GetDescripcion(), [&] {
    return FLineas.Guardar(sql, detalle, Declarada("EliminarLineasQuitadas").ValoresClave(*this), Variante());
  });
}

// Deletes by the document's key and skips PrepararLineas, so the lines in memory keep their
// positions and warehouses.
int TDocumentoAlmacen::EliminarLineasConReferencias(TIBSQL& sql) {
  const TDeclaracionDocumento& d = Declarada("EliminarLineasConReferencias");
  const TDetalle& lineas = *d.Lineas();
  return SinConflicto(GetDescripcion(), [&] {
    return lineas.lista(*this).Eliminar(sql, lineas, d.ValoresClave(*this), Variante(), true);
  });
}

// Returns each referenced document of the given type once, however many lines point to it: three
// lines taken from order 25 of series 1 yield a single key. The order of the keys is not defined,
// as the query sorts nothing.
std::vector<TClaveDocumento> TDocumentoAlmacen::ClavesReferenciadas(TIBSQL& sql, std::int32_t tipo) const {
  ExigirTransaccionActiva(sql);
  // The statement is the caller's and may still be open from earlier use; its previous text and
  // cursor are lost here.
  sql.Close();
  sql.SQL().SetText(std::string("SELECT DISTINCT TIPO_REF, SERIE_REF, NUMERO_REF \n") + "FROM " +
                    (Lado() == TLado::Venta ? "REFERENCIASSALIDA" : "REFERENCIASENTRADA") +
                    " \nWHERE NUMERO_=:NUMERO_ AND SERIE_=:SERIE_ AND TIPO_=:TIPO_");
  sql.ParamByName("NUMERO_").SetAsInteger(Datos().Numero);
  sql.ParamByName("SERIE_").SetAsInteger(GetSerie().Datos().Serie);
  sql.ParamByName("TIPO_").SetAsInteger(Datos().Tipo);
  sql.ExecQuery();
  std::vector<TClaveDocumento> claves;
  // The query brings references of all types, and the type is filtered here.
  for (; !sql.Eof(); sql.Next())
    if (sql.FieldByName("TIPO_REF").AsInteger() == tipo)
      claves.push_back({tipo, sql.FieldByName("SERIE_REF").AsInteger(), sql.FieldByName("NUMERO_REF").AsInteger()});
  sql.Close();
  return claves;
}

// Writes the pending links between lines of this document and lines of others. Links are dropped
// as they are written, not at commit, so a repeated call writes nothing and a rollback does not
// bring them back.
void TDocumentoAlmacen::EscribirEnlaces(TIBSQL& sql) {
  for (int i = 0; i < Lineas().GetCount(); ++i) {
    TLineaAlmacen& linea = Lineas().GetItem(i);
    TLineaAlmacen* otra = linea.GetLineaEnlazada();
    if (otra == nullptr) continue;
    // One reference in each direction, so that either document can find the other from its own
    // rows.
    linea.InsertarReferencia(sql, &linea, otra);
    linea.InsertarReferencia(sql, otra, &linea);
    linea.SetLineaEnlazada(nullptr);
    // The other line is released only if it points back here, which keeps its own document from
    // writing the pair again; a link it holds to a third line is left pending.
    if (otra->GetLineaEnlazada() == &linea) otra->SetLineaEnlazada(nullptr);
  }
}

int TDocumentoAlmacen::GuardarLineas(TIBSQL& sql) { return EliminarLineasQuitadas(sql); }

void TDocumentoAlmacen::LimpiarLineas() { FLineas.Limpiar(); }

// Only computes: the caller must store the result. SERVIDO is written by the insert alone, so
// assigning it to the record and calling Modificar does not change the stored mark.
std::int32_t TDocumentoAlmacen::CalcularServido() const {
  return EstadoDeLineas(FLineas, [](const TDatosLineaAlmacen& l) { return l.Servido; });
}

// The same rule over the lines' Pedido, and PEDIDO is likewise written only by the insert.
std::int32_t TDocumentoAlmacen::CalcularPedido() const {
  return EstadoDeLineas(FLineas, [](const TDatosLineaAlmacen& l) { return l.Pedido; });
}

std::string TDocumentoAlmacen::GetDescripcion() const {
  return DescripcionNumerada(Titulo());
}

// The source must be another document, because the own list is emptied before the source's lines
// are read. Observaciones, FechaFac, SerieFac, Servido, Pedido, Validado and the advances are not
// copied here and stay as this document had them.
void TDocumentoAlmacen::CopiarComun(const TDocumentoAlmacen& origen) {
  FAlmacen->Copiar(*origen.FAlmacen);
  GetSerie().Copiar(origen.GetSerie());
  FIvaPortes->Copiar(*origen.FIvaPortes);
  FVendedor->Copiar(*origen.FVendedor);

  TDatosDocumentoAlmacen& d = Datos();
  const TDatosDocumentoAlmacen& o = origen.Datos();
  d.Bases = o.Bases;
  d.BaseExenta = o.BaseExenta;
  d.CodVendedor = o.CodVendedor;
  d.TotalBase = o.TotalBase;
  d.TotalIva = o.TotalIva;
  d.TotalRecargo = o.TotalRecargo;
  d.Fecha = o.Fecha;
  d.ImporteDto = o.ImporteDto;
  d.ImporteRecFinanciero = o.ImporteRecFinanciero;
  d.Ivas = o.Ivas;
  d.ImporteTotal = o.ImporteTotal;
  d.NumBultos = o.NumBultos;
  d.Tipo = o.Tipo;
  // The copy keeps the source's number and, further down, its stock mark. With a declared
  // numbering, Insertar looks for a free number only when this is 0, so a caller that wants a
  // separate document must reset it.
  d.Numero = o.Numero;
  d.NumLineas = o.NumLineas;
  d.PorDto = o.PorDto;
  d.PorRecFinanciero = o.PorRecFinanciero;
  d.Portes = o.Portes;
  d.IvaPortes = o.IvaPortes;
  d.RecPortes = o.RecPortes;
  d.Recargos = o.Recargos;
  d.Referencia = o.Referencia;
  d.Subtotal = o.Subtotal;
  d.Facturado = o.Facturado;
  d.Finalizado = o.Finalizado;
  d.Stock = o.Stock;
  CopiarNotificaciones(origen);
  d.Cobrado = o.Cobrado;

  FLineas.Limpiar();
  for (int i = 0; i < origen.FLineas.GetCount(); ++i) {
    auto linea = std::make_unique<TLineaAlmacen>();
    linea->Copiar(origen.FLineas.GetItem(i));
    // Bound after the copy, so that the line ends up pointing to this document whatever Copiar
    // took from the source line.
    VincularLinea(*linea);
    FLineas.Agregar(std::move(linea));
  }

  FFormaPago->Copiar(*origen.FFormaPago);
  d.ImpRetencion = o.ImpRetencion;
  d.PorRetencion = o.PorRetencion;
  d.TotalTasas = o.TotalTasas;
  d.TotalIvaTasas = o.TotalIvaTasas;
  d.TotalRecargoTasas = o.TotalRecargoTasas;
}
