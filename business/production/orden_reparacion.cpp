// The repair order's header: its declaration, its objects, its load and the
// hooks of the save sequence. Jobs, advances, totals and stock have files of
// their own (orden_reparacion_*.cpp).
#include "business/production/orden_reparacion.h"

#include <set>
#include <stdexcept>

#include "business/catalogue/almacen.h"
#include "business/core/ficheros.h"
#include "business/core/pagina_objetos.h"
#include "business/documents/articulos_guardado.h"
#include "business/documents/pagina_documentos.h"
#include "business/documents/albaran_venta.h"
#include "business/documents/serie.h"
#include "business/parties/automovil.h"
#include "business/parties/cliente.h"
#include "business/parties/contacto.h"
#include "business/parties/subcuenta.h"
#include "business/production/estado_orden_rep.h"
#include "business/production/trabajo_reparacion.h"
#include "business/treasury/forma_pago.h"
#include "business/users/vendedor.h"
#include "platform/rtl/clock.h"
#include "platform/rtl/rounding.h"

namespace {

using O = TOrdenReparacion;
using D = TDatosOrdenReparacion;
using T = TTipoColumna;
using J = TTipoValorJSON;

// Narrows a column's integer to the 32 bits that the numbers, series and codes set below are
// assigned from.
std::int32_t Entero32(const TValorCampo& v) { return static_cast<std::int32_t>(EnteroDeValor(v)); }

// A text member written NULL when empty.
template <auto campo>
TRegistroDocumento<O>& TextoNulo(TRegistroDocumento<O>& r, const char* columna) {
  // The member is a template argument, so neither lambda needs a capture. The register comes back
  // so that Json and Largo can be chained onto the column just declared.
  return r.Propia(
      columna, T::Texto, [](O& o, const TValorCampo& v) { o.Datos().*campo = TextoDeValor(v); },
      [](const O& o) { return TextoONulo(o.Datos().*campo); });
}

// Whether the order names a delivery note (a number or series not 0).
bool ConNota(const O& o) {
  // The link is an array of type, series and number, in that order. The type does not count:
  // series 0 with number 0 is no note whatever the type says, while series 3 with number 0 is one.
  const auto enlace = o.EnlaceAlbaran();
  return enlace[2] != 0 || enlace[1] != 0;
}

// The delivery-note link as the insert writes it: NULL without a note (number and
// series 0), and as the update writes it: NULL unless the note exists.
TValorCampo ValorEnlace(const O& o, std::int32_t valor, bool insertar) {
  // The empty value is the NULL. With a link to series 1, number 250 whose note is not stored, an
  // insert writes 1 and 250 and an update writes NULL, in the type column too, since the three
  // columns all pass through here.
  if (insertar ? !ConNota(o) : !o.AlbaranExiste()) return {};
  return std::int64_t{valor};
}

// Declares one of the three link columns with two writers: the general one, used by updates, and
// the one AlInsertar puts in its place for the insert. `valor` picks the part of the link and is
// copied into both; `leer` stores the part read.
template <class F>
void Enlace(TRegistroDocumento<O>& r, const char* columna, F valor, std::function<void(O&, std::int32_t)> leer) {
  r.Propia(
       columna, T::Entero,
       [leer = std::move(leer)](O& o, const TValorCampo& v) {
         // TIPO_ALB_ passes nullptr, and calling an empty std::function would throw, so that
         // column is read and dropped.
         if (leer) leer(o, Entero32(v));
       },
       [valor](const O& o) { return ValorEnlace(o, valor(o), false); })
      .AlInsertar([valor](const O& o) { return ValorEnlace(o, valor(o), true); });
}

}  // namespace

TDatosOrdenReparacion::TDatosOrdenReparacion() {
  // The type is the first part of the order's key (TIPO_, SERIE_, NUMERO_), so it is set from the
  // start and not left to the caller.
  Tipo = TOrdenReparacion::kTipoDocumento;
  AfectaStock = true;
}

const TRegistroDocumento<TOrdenReparacion>& TOrdenReparacion::Declaracion() {
  // Built on the first call and then shared by all orders for the life of the program. The lambdas
  // therefore keep nothing of a particular order: each receives the one it works on as its
  // argument.
  static const auto d = [] {
    TRegistroDocumento<O> r({.nombre = "Orden reparación", .codigoEntidad = "ORDENR"}, "ORDEN_REPARACION");
    // Modifiers such as Json, Largo, Entre and EsClave belong to the column declared just before
    // them, so a column inserted in between would take them over. Writers receive a const order
    // and so reach the Leer side of the getters, which leaves shared objects shared. NUMLINEAS
    // writes the count of jobs held, not the value read. Entre(-32768, 32767) is the range of the
    // 16-bit payment code: 40000 would be cast to -25536.
    r.Numerada(TClaseNumeracion::OrdenReparacion)
        .ClaveEntera("TIPO_", &D::Tipo).Json("tipo_", J::EnteroTexto)
        .Propia("SERIE_", T::Entero, [](O& o, const TValorCampo& v) { o.GetSerie().Datos().Serie = Entero32(v); },
                [](const O& o) -> TValorCampo { return std::int64_t{o.GetSerie().Datos().Serie}; })
        .EsClave()
        .Json("serie_", J::EnteroTexto)
        .ClaveEntera("NUMERO_", &D::Numero).Json("documento_", J::EnteroTexto).NoNegativo()
        .Propia("CLIENTE_", T::CodigoEntero, [](O& o, const TValorCampo& v) { o.NumeroCliente() = Entero32(v); },
                [](const O& o) { return declaracion_detail::EnteroAValor(o.GetCliente().Datos().Cliente, T::CodigoEntero); })
        .Json("cliente_", J::EnteroTexto)
        .Propia("SUBCUENTA", T::CodigoEntero,
                [](O& o, const TValorCampo& v) { o.GetSubcuenta().Datos().Numero = Entero32(v); },
                [](const O& o) { return declaracion_detail::EnteroAValor(o.GetSubcuenta().Datos().Numero, T::CodigoEntero); })
        .Json("subcuenta_", J::EnteroTexto)
        .FechaHora("FECHA", &D::Fecha).Json("fecha", J::FechaHora)
        .FechaHora("FECHA_PREVISTA", &D::FechaPrevista).Json("fecha_prevista", J::FechaHora)
        .FechaHora("FECHA_ENTREGA", &D::FechaEntrega).Json("fecha_entrega", J::FechaHora)
        .Propia("ALMACENDESTINO_", T::Texto, [](O& o, const TValorCampo& v) { o.GetAlmacen().Datos().Almacen = TextoDeValor(v); },
                [](const O& o) -> TValorCampo { return o.GetAlmacen().Datos().Almacen; })
        .Json("almacen_", J::Texto)
        .Propia("NUMLINEAS", T::Entero, [](O& o, const TValorCampo& v) { o.Datos().NumLineas = Entero32(v); },
                [](const O& o) -> TValorCampo { return std::int64_t{o.Trabajos().GetCount()}; })
        .Texto("REFERENCIA", &D::Referencia).Json("referencia", J::Texto).Largo(60)
        .Propia("VENDEDOR_", T::Codigo,
                [](O& o, const TValorCampo& v) { o.GetVendedor().DatosUsuario().Vendedor = TextoDeValor(v); },
                [](const O& o) { return declaracion_detail::TextoAValor(o.GetVendedor().DatosUsuario().Vendedor, T::Codigo); })
        .Json("vendedor_", J::Texto)
        .Largo(TVendedor::Declaracion().Identidad().longitudCodigo)
        .Propia("FORMAPAGO_", T::CodigoEntero,
                [](O& o, const TValorCampo& v) { o.GetFormaPago().Datos().FormaPago = static_cast<std::int16_t>(EnteroDeValor(v)); },
                [](const O& o) { return declaracion_detail::EnteroAValor(o.GetFormaPago().Datos().FormaPago, T::CodigoEntero); })
        .Json("formapago_", J::EnteroTexto)
        .Entre(-32768, 32767)
        .Doble("KILOMETROS", &D::Kilometros).Json("kilometros", J::Entero)
        .Doble("PORDTO", &D::PorDto).Json("por_dto", J::Decimal).Porcentaje()
        .Doble("IMPDTO", &D::ImpDto).Json("imp_dto", J::Decimal)
        .Doble("PORDTO_MAT", &D::PorDtoMat).Json("por_dto_mat", J::Decimal).Porcentaje()
        .Doble("IMPDTO_MAT", &D::ImpDtoMat).Json("imp_dto_mat", J::Decimal)
        .Doble("PORDTO_MAQ", &D::PorDtoMaq).Json("por_dto_maq", J::Decimal).Porcentaje()
        .Doble("IMPDTO_MAQ", &D::ImpDtoMaq).Json("imp_dto_maq", J::Decimal)
        .Doble("PORDTO_MO", &D::PorDtoMo).Json("por_dto_mo", J::Decimal).Porcentaje()
        .Doble("IMPDTO_MO", &D::ImpDtoMo).Json("imp_dto_mo", J::Decimal)
        .Doble("PORDTO_ITEMS", &D::PorDtoItems).Json("por_dto_item", J::Decimal).Porcentaje()
        .Doble("IMPDTO_ITEMS", &D::ImpDtoItems).Json("imp_dto_item", J::Decimal);
    // TextoNulo and Enlace are functions that take the register, so the chain ends before each of
    // them and starts again from `r` afterwards.
    TextoNulo<&D::Observaciones>(r, "OBSERVACIONES").Json("observaciones", J::Texto);
    r.FlagSN("FINALIZADA", &D::Finalizada).Json("finalizado", J::Texto);
    // The note keeps its own type code; only its series and number are read.
    // A load keeps them in the order until someone asks for the note.
    Enlace(r, "TIPO_ALB_", [](const O& o) { return o.EnlaceAlbaran()[0]; }, nullptr);
    // The conditional yields the variable itself, so the value lands where the link lives at that
    // moment: in the note once FAlbaran has been made, otherwise in FSerieAlbaran. Reading a page
    // of orders thus creates no note objects.
    Enlace(r, "SERIE_ALB_", [](const O& o) { return o.EnlaceAlbaran()[1]; }, [](O& o, std::int32_t v) {
      (o.FAlbaran ? o.FAlbaran->GetSerie().Datos().Serie : o.FSerieAlbaran) = v;
    });
    // Must make the same choice as the series above; otherwise half of the link would sit in the
    // note and half in the order.
    Enlace(r, "NUMERO_ALB_", [](const O& o) { return o.EnlaceAlbaran()[2]; }, [](O& o, std::int32_t v) {
      (o.FAlbaran ? o.FAlbaran->Datos().Numero : o.FNumeroAlbaran) = v;
    });
    // The total read from VENTATOTAL fills ImporteTotal as well, and only VentaTotal is written
    // back. Code that changes ImporteTotal alone changes nothing in this column.
    r.Doble("COSTETOTAL", &D::CosteTotal).Json("coste", J::Decimal)
        .Propia("VENTATOTAL", T::Doble,
                [](O& o, const TValorCampo& v) { o.Datos().VentaTotal = o.Datos().ImporteTotal = DobleDeValor(v); },
                [](const O& o) -> TValorCampo { return o.Datos().VentaTotal; })
        .Json("total", J::Decimal)
        .FlagSN("PERITADA", &D::Peritada)
        .Texto("NOMPERITO", &D::NomPerito)
        .Texto("TLFPERITO", &D::TlfPerito)
        .Texto("COMPAPERITO", &D::CompaPerito)
        .Texto("TLFCOMPAPERITO", &D::TlfCompaPerito);
    TextoNulo<&D::ObsPerito>(r, "OBSPERITO");
    // Two columns hold advance amounts, and the JSON name "anticipo" belongs to ANTICIPOTOTAL;
    // ANTICIPO has no JSON name. ANTICIPOTOTAL is also the amount ComprobarAnticipo compares with
    // the sale total.
    r.FlagSN("STOCK", &D::Stock).Json("validado", J::Texto)
        .Propia("MATRICULA_", T::Codigo, [](O& o, const TValorCampo& v) { o.GetAutomovil().Datos().Matricula = TextoDeValor(v); },
                [](const O& o) { return declaracion_detail::TextoAValor(o.GetAutomovil().Datos().Matricula, T::Codigo); })
        .Json("objeto_", J::Texto)
        .FlagSN("FACTURADA", &D::Facturado).Json("facturado", J::Texto)
        .Doble("BASE", &D::Base).Json("base", J::Decimal)
        .Doble("TOTALIVA", &D::TotalIva).Json("imp_iva", J::Decimal)
        .Doble("TOTALRECARGO", &D::TotalRecargo).Json("imp_rec", J::Decimal)
        .Texto("CARGACOMBUSTIBLE", &D::CargaCombustible).Json("combustible", J::Texto).Largo(20)
        .Doble("ANTICIPO", &D::Anticipo)
        // Named by the ERP's statement; the order holds no value for it.
        .Constante("CCARTANTICIPO", "NULL")
        .Doble("ANTICIPOTOTAL", &D::AnticipoTotal).Json("anticipo", J::Decimal)
        .Propia("ESTADO_", T::Codigo, [](O& o, const TValorCampo& v) { o.GetEstado().Datos().Estado = TextoDeValor(v); },
                [](const O& o) { return declaracion_detail::TextoAValor(o.GetEstado().Datos().Estado, T::Codigo); })
        .Json("estado", J::Texto)
        .Largo(TEstadoOrdenRep::Declaracion().Identidad().longitudCodigo)
        .FechaHora("TIMEUPDATE", &D::TimeUpdate).Json("timeupdate", J::FechaHora)
        .Firma("OR_FIRMA", "OR_FECHAFIRMA")
        .Propia("NUMEROCONT_", T::CodigoEntero,
                [](O& o, const TValorCampo& v) { o.GetContacto().DatosContacto().NumeroCont = Entero32(v); },
                [](const O& o) {
                  return declaracion_detail::EnteroAValor(o.GetContacto().DatosContacto().NumeroCont, T::CodigoEntero);
                });
    TextoNulo<&D::IdTerminal>(r, "ID_TERMINAL").Json("id_terminal", J::Texto).Largo(40);
    r.Doble("TOTALTASAS", &D::TotalTasas).Json("imp_tasas", J::Decimal)
        .Doble("TOTALIVA_TASAS", &D::TotalIvaTasas)
        .Doble("TOTALRECARGO_TASAS", &D::TotalRecargoTasas);
    // Each set names the columns one kind of narrow update writes, so the rest of the row keeps
    // what is stored. A new column that must change together with a signature, an advance or the
    // stock state has to be added to its set here, besides being declared above.
    r.Parcial(TEscrituraParcial::Firma, {"OR_FIRMA", "OR_FECHAFIRMA", "NUMEROCONT_"})
        .Parcial(TEscrituraParcial::Anticipo, {"ANTICIPO", "ANTICIPOTOTAL"})
        .Parcial(TEscrituraParcial::Stock,
                 {"STOCK", "COSTETOTAL", "VENTATOTAL", "BASE", "TOTALIVA", "TOTALRECARGO", "IMPDTO", "IMPDTO_MAT",
                  "IMPDTO_MAQ", "IMPDTO_MO", "IMPDTO_ITEMS", "TOTALTASAS", "TOTALIVA_TASAS", "TOTALRECARGO_TASAS",
                  "TIPO_ALB_", "SERIE_ALB_", "NUMERO_ALB_"});
    // The delivery-note link alone: the link as the insert writes it, the order
    // finished (and invoiced where it is) while it has a note, the row stamped
    // with the current moment.
    r.Parcial("albaran", {"TIPO_ALB_", "SERIE_ALB_", "NUMERO_ALB_", "FINALIZADA", "FACTURADA", "TIMEUPDATE"});
    // Only the first pair spells out its type; the others take it from there, and their
    // captureless lambdas become plain function pointers. The `true` asks for the insert form of
    // the link, which depends on the numbers alone and not on the existence answer that Comprobar
    // obtains.
    for (const auto& [columna, valor] : {std::pair<const char*, std::int32_t (*)(const O&)>{
                                             "TIPO_ALB_", [](const O& o) { return o.EnlaceAlbaran()[0]; }},
                                         {"SERIE_ALB_", [](const O& o) { return o.EnlaceAlbaran()[1]; }},
                                         {"NUMERO_ALB_", [](const O& o) { return o.EnlaceAlbaran()[2]; }}})
      r.ValorParcial(columna, [valor](const O& o) { return ValorEnlace(o, valor(o), true); });
    // Both flags follow the link and not just the members: once series and number are 0,
    // FINALIZADA and FACTURADA are written as false even if the order's data still say true. With
    // a note, FACTURADA takes the value of Facturado. The time is taken from the clock at the
    // moment of writing, and the TimeUpdate member is not touched.
    r.ValorParcial("FINALIZADA", [](const O& o) { return declaracion_detail::LogicoAValor(ConNota(o), T::FlagSN); })
        .ValorParcial("FACTURADA",
                      [](const O& o) { return declaracion_detail::LogicoAValor(ConNota(o) && o.Datos().Facturado, T::FlagSN); })
        .ValorParcial("TIMEUPDATE", [](const O&) { return declaracion_detail::DobleAValor(RelojActual().Now(), T::FechaHora); });
    // A page's orders share what they name (the holders' objects are the
    // page's). The contact among the customer's contacts is read with them
    // (LeerObjetosConsulta); the advances are the order's extras.
    r.Nombra([](O& o) -> TMaestroCompartido<TCliente>& { return o.FCliente; },
             [](const O& o) { return o.GetCliente().Datos().Cliente > 0; })
        .Nombra([](O& o) -> TSerie& { return o.GetSerie(); })
        .Nombra([](O& o) -> TMaestroCompartido<TSubcuenta>& { return o.FSubcuenta; },
                [](const O& o) { return o.GetSubcuenta().Datos().Numero > 0; })
        .Nombra([](O& o) -> TMaestroCompartido<TAutomovil>& { return o.FAutomovil; },
                [](const O& o) { return !o.GetAutomovil().Datos().Matricula.empty(); })
        .Nombra([](O& o) -> TMaestroCompartido<TAlmacen>& { return o.FAlmacen; },
                [](const O& o) { return !o.GetAlmacen().Datos().Almacen.empty(); })
        .Nombra([](O& o) -> TMaestroCompartido<TVendedor>& { return o.FVendedor; },
                [](const O& o) { return !o.GetVendedor().DatosUsuario().Vendedor.empty(); })
        .Nombra([](O& o) -> TMaestroCompartido<TFormaPago>& { return o.FFormaPago; },
                [](const O& o) { return o.GetFormaPago().Datos().FormaPago != 0; })
        .Nombra([](O& o) -> TMaestroCompartido<TEstadoOrdenRep>& { return o.FEstado; },
                [](const O& o) { return !o.GetEstado().Datos().Estado.empty(); });
    // Runs once for a whole group of orders, which must hold at least one because the first is
    // asked for its page. That first order's walk is used for all of them, so they have to come
    // from the same read.
    r.Extras([](TIBQuery& query, std::span<O* const> ordenes) {
      std::vector<O*> todas(ordenes.begin(), ordenes.end());
      std::vector<std::vector<TValorSQL>> claves;
      for (O* o : todas) {
        // Emptied before the load, so that reading an order a second time does not add its
        // advances twice. The keys are appended in step with the orders: claves[i] is the key of
        // todas[i].
        o->LimpiarAnticipos();
        claves.push_back({TValorSQL::Entero(o->ClaveTipo()), TValorSQL::Entero(o->ClaveSerie()),
                          TValorSQL::Entero(o->ClaveNumero())});
      }
      // A page's orders read them walked with its read's orders, when it has a walk.
      TRecorridoTramos* recorrido = todas.front()->FPagina != nullptr ? todas.front()->FPagina->Recorrido() : nullptr;
      try {
        CargarAnticiposPagina(query, todas, claves, recorrido);
      } catch (const std::exception& e) {
        // One read serves the whole group, so a failure cannot be pinned on one order and each of
        // them is marked, with its own description before the message. Nothing is thrown on, and
        // the headers already read can still be served.
        for (O* o : todas) o->MarcarErrorLectura(o->GetDescripcion() + ": " + e.what());
      }
    });
    // A key without a header: its attachments, no jobs.
    r.SinCabecera(TSinCabecera::Ficheros);
    DeclararTrabajos(r);
    // A resend of an order is the same order: what the client sent of the
    // header (its totals aside: booking stores them recomputed) and each job
    // with each of its lines.
    const auto coste = [](const TDeclaracion& item, const char* maestro) {
      // Labour, machine and other-item lines are compared by the same columns, apart from the one
      // naming their master, which is the parameter. The list keeps the address of the
      // declaration, so `item` must be an object that lives as long as this register, never a
      // temporary.
      return TGemelo::TLista{.item = &item,
                             .gemelo = {.columnas = {maestro, "CANTIDAD", "COSTEUD", "VENTAUD", "FACTURABLE",
                                                     "COMENTARIO", "OBSERVACIONES"}}};
    };
    // Materials have a shape of their own: they are compared by article, concept, discount and
    // sale price, where the other three kinds use unit cost and unit sale.
    const TGemelo::TLista materias{.item = &TMateriaTrabajo::Declaracion(),
                                   .gemelo = {.columnas = {"ARTICULO_", "CONCEPTO", "COMENTARIO", "CANTIDAD", "DTO",
                                                           "PRECIOVENTA", "FACTURABLE", "OBSERVACIONES"}}};
    // The comparison goes down three levels: header, jobs, and the four kinds of line of each job.
    // The same order sent with a material quantity of 3 where 2 was stored is therefore a
    // different order. State, stock flag and note link are not among the columns. The lambda
    // returns by value, so `d` does not refer to the local `r`.
    return r.Gemelo(
        "FECHA", "NUMERO_",
        {.columnas = {"CLIENTE_", "SUBCUENTA", "ALMACENDESTINO_", "MATRICULA_", "REFERENCIA", "VENDEDOR_",
                      "FORMAPAGO_", "KILOMETROS", "OBSERVACIONES", "ID_TERMINAL", "PORDTO", "PORDTO_MAT",
                      "PORDTO_MAQ", "PORDTO_MO", "PORDTO_ITEMS", "FECHA_PREVISTA", "FECHA_ENTREGA",
                      "CARGACOMBUSTIBLE"},
         .listas = {{.item = &TTrabajoReparacion::DeclaracionEnOrden(),
                     .gemelo = {.columnas = {"TRABAJO_", "OBSERVACIONES", "CONCEPTO_FACTURA", "COMENTARIO_FACTURA",
                                             "TEXTOAMP_FACTURA"},
                                .listas = {materias, coste(TLineaManoObra::Declaracion(), "VENDEDOR_"),
                                           coste(TLineaMaquinaria::Declaracion(), "MAQUINA_"),
                                           coste(TLineaOtros::Declaracion(), "ITEMPROCESOVARIOS_")}}}}});
  }();
  return d;
}

TOrdenReparacion::TOrdenReparacion() {
  // A default for new orders; reading a stored one replaces it with the FECHA column.
  Datos().Fecha = RelojActual().Now();
  SetClassName("TOrdenReparacion");
  CrearFicheros("FICHERO_ORDENREPARACION");
  // Makes the subaccount now instead of on first use, because it has to be told which document it
  // belongs to. Nothing is shared yet at this point, so the pointer to this order goes into an
  // object of its own.
  FSubcuenta.Cambiar().SetDocumento(this);
}

TOrdenReparacion::~TOrdenReparacion() {
  // Jobs were given a pointer to this order by NuevoTrabajo. Clearing them in the destructor's
  // body destroys them while the order's members still exist.
  LimpiarTrabajos();
  LimpiarAnticipos();
}

// In this and the pairs below, the overload decides about sharing: the non-const one goes through
// Cambiar and gives the order its own copy, even if the caller only reads; the const one leaves a
// page's shared object in place. Don't keep a reference from the const overload across a Cambiar
// or Compartir, since the holder may release the object behind it.
TCliente& TOrdenReparacion::GetCliente() { return FCliente.Cambiar(); }
const TCliente& TOrdenReparacion::GetCliente() const { return FCliente.Leer(); }
// Returns a reference so that the CLIENTE_ reader can assign through it. Inside a non-const method
// a plain read picks this overload too and ends the sharing; code that must avoid that reads
// FCliente.Leer(), as the load does.
std::int32_t& TOrdenReparacion::NumeroCliente() { return FCliente.Cambiar().Datos().Cliente; }
std::int32_t TOrdenReparacion::NumeroCliente() const { return FCliente.Leer().Datos().Cliente; }
TSubcuenta& TOrdenReparacion::GetSubcuenta() { return FSubcuenta.Cambiar(); }
const TSubcuenta& TOrdenReparacion::GetSubcuenta() const { return FSubcuenta.Leer(); }
TAlmacen& TOrdenReparacion::GetAlmacen() { return FAlmacen.Cambiar(); }
const TAlmacen& TOrdenReparacion::GetAlmacen() const { return FAlmacen.Leer(); }
TVendedor& TOrdenReparacion::GetVendedor() { return FVendedor.Cambiar(); }
const TVendedor& TOrdenReparacion::GetVendedor() const { return FVendedor.Leer(); }
TFormaPago& TOrdenReparacion::GetFormaPago() { return FFormaPago.Cambiar(); }
const TFormaPago& TOrdenReparacion::GetFormaPago() const { return FFormaPago.Leer(); }
TAutomovil& TOrdenReparacion::GetAutomovil() { return FAutomovil.Cambiar(); }
const TAutomovil& TOrdenReparacion::GetAutomovil() const { return FAutomovil.Leer(); }
TEstadoOrdenRep& TOrdenReparacion::GetEstado() { return FEstado.Cambiar(); }
const TEstadoOrdenRep& TOrdenReparacion::GetEstado() const { return FEstado.Leer(); }

std::string TOrdenReparacion::GetDescripcion() const { return DescripcionNumerada("Orden de Reparación"); }

TTrabajoReparacion& TOrdenReparacion::NuevoTrabajo() {
  // The list takes ownership of the job, so the caller gets a reference that LimpiarTrabajos ends.
  // The object made is a TTrabajoOrden, handled through its base type.
  TTrabajoReparacion& trabajo = FTrabajos.Agregar(std::make_unique<TTrabajoOrden>());
  // Linked before it is handed out, so that the caller never sees a job without its order.
  trabajo.SetOrden(this);
  return trabajo;
}

void TOrdenReparacion::LimpiarTrabajos() { FTrabajos.Limpiar(); }

void TOrdenReparacion::LimpiarAnticipos() { FAnticipos.Limpiar(); }

// --- Loading -------------------------------------------------------------------------------

// The declared read raises at a column it cannot read: the order keeps what it
// read, marked, and the page load reads the header's values alone the same way.
void TOrdenReparacion::LeerCabecera(TIBCustomStatement& fila) { LeerDatosCabecera(fila); }

// A column or a load that fails stops the read: what was read is served, and
// the mark keeps the order from being written back.
bool TOrdenReparacion::LeerDatosCabecera(TIBCustomStatement& fila) {
  // A note date kept from before belongs to the link of the previous row. It is dropped outside
  // the try, so a read that fails does not leave it behind either.
  FFechaAlbaran.reset();
  try {
    TDocumento::LeerCabecera(fila);
    // Has to follow the header read, which brings the customer's number that the subaccount needs.
    // A read that throws skips this step.
    FSubcuenta.Cambiar().NumeroCliente() = FCliente.Leer().Datos().Cliente;
    return true;
  } catch (const std::exception& e) {
    // The description is built from whatever the order holds at this point, so a failure in an
    // early column may show a key that is not yet the row's.
    MarcarErrorLectura(GetDescripcion() + ": " + e.what());
    return false;
  }
}

// The contact is one of the customer's contacts, which no declaration names.
void TOrdenReparacion::LeerObjetosConsulta(TIBQuery& query) { LeerObjetosCabecera(query, nullptr); }

// The objects the declaration names, then the contact among the customer's
// contacts.
void TOrdenReparacion::LeerObjetosCabecera(TIBQuery& query, TPaginaObjetos* pagina) {
  try {
    // Goes first because the search below runs through the customer's contacts, which come with
    // the customer loaded here. With a null `pagina` the objects are loaded for this order without
    // a page to share them.
    CargarNombrados(pagina, Declaracion(), *this, query);
    // A number of 0 or less means the order names no contact, and the search is skipped.
    if (const std::int32_t contacto = GetContacto().DatosContacto().NumeroCont; contacto > 0) {
      const auto& contactos = FCliente.Leer().Contactos();
      // The match is copied into the order's own contact, and the customer stays shared because it
      // is only read. If none matches, the contact keeps just the number read from the row,
      // without an error.
      for (int i = 0; i < contactos.GetCount(); ++i)
        if (contactos.GetItem(i).DatosContacto().NumeroCont == contacto) GetContacto().Copiar(contactos.GetItem(i));
    }
  } catch (const std::exception& e) {
    // As with the header, a failure marks the order instead of stopping the read, and the objects
    // loaded before it stay.
    MarcarErrorLectura(GetDescripcion() + ": " + e.what());
  }
}

// --- Saving --------------------------------------------------------------------------------

void TOrdenReparacion::ComprobarAnticipo() const {
  const D& d = Datos();
  // Both amounts are rounded to cents before comparing, so a total held as 99.9999999 still
  // accepts an advance of 100. An advance of 100.01 against a total of 100 is refused. An advance
  // of 0 or less is not compared, which lets an order with a negative total through.
  const double anticipo = Redondear(d.AnticipoTotal, 2);
  if (anticipo > 0 && Redondear(d.VentaTotal, 2) < anticipo)
    throw std::runtime_error("El anticipo no puede superar el total del documento");
}

void TOrdenReparacion::Comprobar(TIBQuery& query, TModoGuardado) {
  // This check and the next need no query, so they refuse an order before the database is asked.
  // The mode is unnamed because inserts and updates pass the same checks.
  ComprobarAnticipo();
  if (NumeroCliente() < 1) throw std::runtime_error("¡Indique un cliente!");
  // FClienteHallado remembers the last customer number found, so checking the same order again
  // costs no query until the number changes. It is set only after a successful lookup, so a
  // refused customer is looked up again next time.
  if (FClienteHallado != NumeroCliente()) {
    if (!FCliente.Cambiar().Existe(query)) throw std::runtime_error("¡El cliente indicado no existe!");
    FClienteHallado = NumeroCliente();
  }
  // Line numbers and the line loaders go by the job's code.
  std::set<std::int32_t> codigos;
  // insert(...).second is false when the code was already in the set: with jobs 5, 7 and 5 the
  // third one is refused. A code of 0 counts like the others, so two jobs left at 0 are refused as
  // well.
  for (int i = 0; i < FTrabajos.GetCount(); ++i)
    if (const std::int32_t trabajo = FTrabajos.GetItem(i).Datos().Trabajo; !codigos.insert(trabajo).second)
      throw std::runtime_error("La orden de reparación incluye el trabajo " + std::to_string(trabajo) +
                               " más de una vez.");
  const auto enlace = EnlaceAlbaran();
  // The && keeps GetAlbaran from being called for an order without a link. The result is assigned
  // in both cases, so an answer from an earlier check does not outlive a link that has been
  // removed.
  FAlbaranExiste = (enlace[2] != 0 || enlace[1] != 0) && GetAlbaran().ExisteDocumento(query);
}

// An order with a number of its own moves no counter here (the save registers a
// final one itself): its series is not read again.
void TOrdenReparacion::Numerar(TIBQuery& query, TIBSQL& sql) {
  // Number 0 stands for an order not numbered yet, which goes on to TDocumento::Numerar. One with
  // a number goes there only if the declared numbering registers numbers that came with the
  // document.
  if (Datos().Numero != 0 && !Declarada("Numerar").RegistraNumeroPropio()) return;
  TDocumento::Numerar(query, sql);
}

// An update never deletes money received: the stored advances (those with a
// key) keep their rows, receipts and uses; only an advance without one is new.
void TOrdenReparacion::GuardarSatelites(TIBSQL& sql, TModoGuardado modo) {
  if (modo == TModoGuardado::Modificar) {
    InsertarAnticiposNuevos(sql);
    return;
  }
  // In the other modes the advances start over: rows stored under this key are deleted even when
  // the order holds none, and then all those held are written, with a key or without.
  EliminarAnticipos(sql);
  if (FAnticipos.GetCount() > 0) InsertarAnticipos(sql);
}

// The jobs with their lines go after, as the declared detail (TDocumento::Eliminar).
void TOrdenReparacion::EliminarSatelites(TIBSQL& sql) {
  // The jobs' values go while the job rows they hang from are still stored.
  EliminarValoresTrabajos(sql);
  EliminarAnticipos(sql);
}

// --- Narrow updates ------------------------------------------------------------------------

int TOrdenReparacion::ActualizarAlbaran(TIBSQL& sql) {
  // EnlaceAlbaran must already give the new link, since the values written are worked out from it
  // during this call.
  const int filas = EscribirParcial(sql, "albaran");
  // Set after the write, so an exception leaves the member as it was. Without a note the member is
  // not changed here, although the row's flag is written as false.
  if (ConNota(*this)) Datos().Finalizada = true;
  return filas;
}

