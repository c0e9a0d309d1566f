// The ticket's header over its three tables and the operations on a closed ticket.
#include "business/pos/ticket.h"

#include <array>
#include <stdexcept>

#include "business/core/avisos.h"
#include "business/core/bloqueo.h"
#include "business/documents/columnas_tpv.h"
#include "business/documents/numeracion.h"
#include "business/parties/cliente.h"
#include "business/pos/ticket_claves.h"
#include "platform/rtl/text_helpers.h"

using ticket_claves::CajaDe;

namespace {

using E = TLugarTicket;
using TC = TTipoColumna;
using D = TDatosTicket;
using T = TTicket;

// The partial writes in this file all go to the closed table's row, whatever place the ticket is
// working in.
constexpr int kCerrado = static_cast<int>(E::Cerrado);

// A value the row takes only when `si`, else NULL.
TValorCampo Si(bool si, TValorCampo valor) { return si ? std::move(valor) : TValorCampo(); }
TValorCampo Entero(std::int64_t v) { return v; }

// Series and number count only as a pair: a series of 3 with number 0 writes both columns as NULL,
// so no half reference is stored.
bool ConRectificado(const T& t) { return t.Datos().SerieTicketRect > 0 && t.Datos().NumeroTicketRect > 0; }

// The seller an insert writes: the ticket's, or the first line's when the
// ticket's is blank.
TValorCampo VendedorAlInsertar(const T& t) {
  // Trimming is only for the test, so a code made of spaces counts as blank, while the value
  // written keeps its spaces. A ticket without lines writes its own seller even when blank.
  const std::string& propio = t.GetVendedor().DatosUsuario().Vendedor;
  if (Trim(propio).empty() && t.GetCount() > 0) return t.GetLinea(0).GetVendedor().DatosUsuario().Vendedor;
  return propio;
}

}  // namespace

// The columns in the closed table's order. A column whose presence, reading or
// writing differs between the tables is declared once per form, present where it
// has that form; entries of one name give one value (they bind one parameter).
const TRegistroDocumento<TTicket>& TTicket::Declaracion() {
  // The lambda runs once, on the first call, and the finished registry is then shared by all
  // tickets, so nothing in it may depend on one particular ticket.
  static const auto d = [] {
    TRegistroDocumento<T> r({.nombre = "Ticket", .codigoEntidad = "TICKET"},
                            {{E::Cerrado, "TICKET"}, {E::Aparcado, "TICKET_APARCADO"}, {E::Reservado, "TICKET_RESERVADO"}});
    // CAJA_ has two forms that share these functions: the closed table writes it on insert only,
    // while the other two places also write it on update.
    const auto caja = [](const T& t) { return Entero(CajaDe(t).Datos().Caja); };
    // Reading sets the code on the register reached through the ticket, not on a copy of the
    // ticket's own, so others using that register see the change.
    const auto leerCaja = [](T& t, const TValorCampo& v) { CajaDe(t).Datos().Caja = static_cast<std::int32_t>(EnteroDeValor(v)); };
    const auto nombreCliente = [](const T& t) { return TValorCampo(t.GetCliente().Datos().Nombre); };
    const auto leerNombreCliente = [](T& t, const TValorCampo& v) { t.GetCliente().Datos().Nombre = TextoDeValor(v); };
    // Calls such as Solo, SoloInsertar, Opcional and SoloLectura qualify the column declared just
    // before them. When a column is moved or inserted, its qualifiers must stay directly behind
    // it.
    r.ClaveEntera("TICKET_", &D::Numero)
        .Propia("CAJA_", TC::Entero, leerCaja, caja).Solo(E::Cerrado).SoloInsertar()
        .Propia("CAJA_", TC::Entero, leerCaja, caja).Solo(E::Aparcado, E::Reservado)
        .Entero("TURNO", [](auto& t) -> auto& { return t.GetTurno().Datos().Turno; })
        .Texto("VENDEDOR_", [](auto& t) -> auto& { return t.GetVendedor().DatosUsuario().Vendedor; })
        .AlInsertar(VendedorAlInsertar)
        .Texto("NOMVENDEDOR", [](auto& t) -> auto& { return t.GetVendedor().Datos().Nombre; })
        .Texto("ALMACEN_", [](auto& t) -> auto& { return CajaDe(t).GetAlmacen().Datos().Almacen; })
        .Entero("SERIE_", [](auto& t) -> auto& { return CajaDe(t).GetSerie().Datos().Serie; })
        .EsClave().Solo(E::Cerrado, E::Aparcado)
        .FechaHora("FECHA_APERTURA", [](auto& t) -> auto& { return t.GetTurno().Datos().FechaApertura; })
        .Propia("CLIENTE_", TC::Entero, [](T& t, const TValorCampo& v) { t.LeerCliente(v); },
                [](const T& t) { return Entero(t.GetCliente().Datos().Cliente); });
    // The locator's shared columns are added at this point, and the chain goes on from what the
    // call returns, so their position among the ticket's columns is fixed here.
    columnas_tpv::Localizador(r)
        .Texto("TARLOC", [](auto& t) -> auto& { return t.GetLocalizador().Datos().Tarifa; })
        .Solo(E::Aparcado).Opcional().SoloLectura()
        .FechaHora("FECHAAPERTURA", &D::FechaApertura)
        .FechaHora("FECHACIERRE", &D::FechaCierre)
        .Calculada("NUMLINEAS", TC::Entero, [](const T& t) { return t.GetNumLineas(); })
        .Propia("NOMCLI", TC::Texto, leerNombreCliente, nombreCliente).Solo(E::Cerrado, E::Reservado)
        .Propia("NOMCLI", TC::Texto, leerNombreCliente, nombreCliente).Solo(E::Aparcado).Opcional()
        // A closed ticket's discount is its customer's too.
        .Propia("PORDTO", TC::Doble,
                [](T& t, const TValorCampo& v) { t.GetCliente().Datos().Dto = t.Datos().PorDto = DobleDeValor(v); },
                [](const T& t) { return TValorCampo(t.Datos().PorDto); })
        .Solo(E::Cerrado)
        .Doble("PORDTO", &D::PorDto).Solo(E::Aparcado, E::Reservado)
        .Doble("IMPORTEDTO", &D::ImporteDto)
        .Doble("PORCOMI_VENDEDOR", &D::PorComiVendedor)
        .Doble("BASE", &D::Subtotal)
        .Doble("CUANTIAIVA", &D::CuantiaIva)
        .Doble("CUANTIARECARGO", &D::CuantiaRecargo)
        .Doble("IMPORTETOTAL", &D::ImporteTotal)
        .Doble("CONTADO", &D::Contado)
        .Doble("CUENTA", &D::Cuenta)
        .Doble("TARJETA", &D::Tarjeta)
        .Doble("VALE", &D::Vale)
        .Calculada("OTRASFP", TC::Doble, [](const T& t) { return t.GetFormasPago()->GetTotal(); })
        .Solo(E::Cerrado)
        .Doble("RAVELMO", &D::Ravelmo)
        .Texto("HABITACION_RAVELMO", &D::HabitacionRavelmo)
        .Grupo("BASE", 1, 3, &D::Bases)
        .Doble("BASEEXENTA", &D::BaseExenta)
        .Grupo("IMPORTEIVA", 1, 3, &D::ImportesIva)
        .Grupo("RECARGO", 1, 3, &D::Recargos)
        .Doble("CAMBIO", &D::Cambio).Solo(E::Cerrado, E::Aparcado)
        // A closed ticket's update writes IMPRESO apart (Modificar).
        .FlagSN("IMPRESO", &D::Impreso).Solo(E::Cerrado).SoloInsertar()
        .FlagSN("IMPRESO", &D::Impreso).Solo(E::Aparcado)
        .FlagSN("IMPRESOBORRADOR", &D::ImpresoBorrador).Solo(E::Aparcado).Opcional()
        .FlagSN("VALIDADO", &D::Validado).Solo(E::Cerrado)
        .FlagSN("VALIDADO_APARCADO", &D::ValidadoAparcado).Solo(E::Aparcado).Como(E::Aparcado, "VALIDADO")
        .Doble("BONIFICACION", &D::Bonificacion).Solo(E::Cerrado)
        .Doble("APAGAR", &D::APagar).Solo(E::Cerrado)
        .FlagSN("SINCRONIZADO", &D::Sincronizado).Solo(E::Cerrado)
        .FlagSN("SINCRONIZADO", &D::Sincronizado).Solo(E::Aparcado).Opcional().SoloLectura()
        .Texto("OBSERVACIONES", &D::Observaciones).Solo(E::Cerrado)
        .Entero("NUMCOMANDA", &D::NumComanda).Solo(E::Cerrado, E::Aparcado).Opcional()
        // Read by ConsultarAparcado itself, after the header.
        .CodigoEntero("SERIE_DEF", &D::SerieDef).Solo(E::Aparcado).SoloEscritura()
        .CodigoEntero("TICKET_DEF", &D::TicketDef).Solo(E::Aparcado).SoloEscritura()
        .Entero("MAXORDENVIADO", &D::MaxOrdenViado).Solo(E::Aparcado).SoloEscritura()
        .Texto("REFERENCIA", &D::Referencia).Opcional()
        .Codigo("ID_TERMINAL", &D::IdTerminal).Solo(E::Cerrado).Opcional().SoloInsertar()
        .Codigo("ID_TERMINAL", &D::IdTerminal).Solo(E::Aparcado, E::Reservado).Opcional().SoloLectura()
        .FechaHora("HORAIMPCUENTA", &D::HoraImpCuenta).Solo(E::Cerrado, E::Aparcado).Opcional()
        .FechaHora("HORAENVORDEN", &D::HoraEnvOrden).Solo(E::Aparcado)
        .Codigo("ID", &D::Id).Solo(E::Cerrado).Opcional().SoloInsertar()
        .Codigo("ID", &D::Id).Solo(E::Aparcado).Opcional().SoloLectura()
        .Codigo("TFIDE_NUMERO_", &D::TfideNumero).Solo(E::Cerrado, E::Aparcado).Opcional()
        .Propia("TFIDE_MOV_PUNTOS", TC::Entero,
                [](T& t, const TValorCampo& v) { t.Datos().TfideMovPuntos = static_cast<std::int32_t>(EnteroDeValor(v)); },
                columnas_tpv::MovimientoPuntos<T>)
        .Solo(E::Cerrado, E::Aparcado).Opcional()
        .Texto("TPVPC_CECABANK", &D::TpvpcCecabank).Solo(E::Cerrado).Opcional()
        .Texto("TPVPC_REDSYS", &D::TpvpcRedsys).Solo(E::Cerrado).Opcional()
        .Entero("TICKETBAI_ID", &D::TicketBaiId).Solo(E::Cerrado).Opcional().SoloInsertar()
        .Propia("SERIE_TICKET_RECT", TC::Entero,
                [](T& t, const TValorCampo& v) { t.Datos().SerieTicketRect = static_cast<std::int32_t>(EnteroDeValor(v)); },
                [](const T& t) { return Si(ConRectificado(t), Entero(t.Datos().SerieTicketRect)); })
        .Solo(E::Cerrado).Opcional()
        .Propia("NUMERO_TICKET_RECT", TC::Entero,
                [](T& t, const TValorCampo& v) { t.Datos().NumeroTicketRect = static_cast<std::int32_t>(EnteroDeValor(v)); },
                [](const T& t) { return Si(ConRectificado(t), Entero(t.Datos().NumeroTicketRect)); })
        .Solo(E::Cerrado).Opcional()
        .FlagSN("ENVIADO_EMAIL", &D::EnviadoEmail).Solo(E::Cerrado).Opcional()
        .FlagSN("ENVIADO_EMAIL", &D::EnviadoEmail).Solo(E::Aparcado).Opcional().SoloLectura()
        .Propia("FACTURADO", TC::Entero, [](T& t, const TValorCampo& v) { t.Datos().Facturado = EnteroDeValor(v) > 0; },
                [](const T&) { return TValorCampo(); })
        .Solo(E::Cerrado).Opcional().SoloLectura()
        .Propia("CID", TC::Texto, [](T& t, const TValorCampo& v) { t.SetCID(TextoDeValor(v)); },
                [](const T&) { return TValorCampo(); })
        .Solo(E::Cerrado).Opcional().SoloLectura();
    // A load starts from no lines and reads the payments, which TICKET_FP
    // keeps by series and number alone.
    r.PorClave([](TIBQuery& query, T& t) {
      t.LimpiarLineas();
      t.CargarFormasPago(query);
    });
    // The closed row's single-purpose writes. The printed, validated and
    // TicketBAI marks of a stored ticket are written on its register's row.
    r.Parcial("impreso", {"IMPRESO"})
        .Parcial("impreso_caja", {"IMPRESO"}, {"CAJA_"})
        .Parcial("validado", {"VALIDADO"}, {"CAJA_"})
        .Parcial("ticketbai", {"TICKETBAI_ID"}, {"CAJA_"})
        .Parcial("contado", {"CONTADO"})
        .Parcial("cambio", {"CAMBIO", "OBSERVACIONES"})
        .Parcial("enviado_email", {"ENVIADO_EMAIL"});
    // The lines of each place, by its own key: a reserved ticket's by its
    // number alone, a parked one's in the order of its kitchen lines.
    TDocumentoTPV::DeclararLineas<T>(r, TTablaTPV::Venta, {"TICKET_", "SERIE_"}).Solo(E::Cerrado);
    // NUM_LIN comes last to settle the order of lines that are equal in the first two columns.
    TDocumentoTPV::DeclararLineas<T>(r, TTablaTPV::Aparcado, {"TICKET_", "SERIE_"},
                                     "L.NUM_LIN_ART, L.NUM_LIN_COMANDA, L.NUM_LIN")
        .Solo(E::Aparcado);
    TDocumentoTPV::DeclararLineas<T>(r, TTablaTPV::Reservado, {"TICKET_"}).Solo(E::Reservado);
    return r;
  }();
  return d;
}

TTicket::TTicket() { SetClassName("TTicket"); }

// Lines are given a pointer back to their ticket, so they are cleared while the ticket is still
// whole.
TTicket::~TTicket() { LimpiarLineas(); }

// Follows the place that EnLugar sets and gives the sales table outside it. The switch has no
// default, so a compiler that warns of unhandled enumerators will point here when a place is
// added.
TTablaTPV TTicket::TablaLineas() const {
  switch (FLugar) {
    case TLugarTicket::Aparcado:
      return TTablaTPV::Aparcado;
    case TLugarTicket::Reservado:
      return TTablaTPV::Reservado;
    case TLugarTicket::Cerrado:
      break;
  }
  return TTablaTPV::Venta;
}

void TTicket::LimpiarLineas() { GetLineas()->Limpiar(); }

// A ticket number of 0 in the key means that the ticket has no parked row; callers get a copy and
// cannot change the key through it.
std::optional<TClaveAparcado> TTicket::ClaveAparcado() const {
  if (FClaveAparcado.Ticket == 0) return std::nullopt;
  return FClaveAparcado;
}

// Sets the number alone; the rest of the customer's data is not loaded here.
void TTicket::LeerCliente(const TValorCampo& valor) { NumeroCliente() = static_cast<std::int32_t>(EnteroDeValor(valor)); }

// Name and discount are the two customer values a closed ticket's own row also carries; the
// customer's other data is left alone.
void TTicket::ClienteImpreso(const TDatosCliente& leidos) {
  GetCliente().Datos().Nombre = leidos.Nombre;
  GetCliente().Datos().Dto = leidos.Dto;
}

// Runs `escritura` with the ticket working in another place and returns its result. The place goes
// back to closed on an exception too. It goes back to closed and not to the former place, so calls
// must not be nested: after an inner one ends, the rest of the outer one would work on the closed
// tables.
int TTicket::EnLugar(TLugarTicket lugar, const std::function<int()>& escritura) {
  struct TVuelta {
    TLugarTicket& lugar;
    ~TVuelta() { lugar = TLugarTicket::Cerrado; }
  } vuelta{FLugar};
  FLugar = lugar;
  return escritura();
}

void TTicket::EnlazarCabecera(TIBCustomStatement& statement) {
  // A parked ticket is found by the key it was parked under, which is kept apart from the ticket's
  // current number and register, so those parameters are bound from that key.
  if (FLugar == TLugarTicket::Aparcado) ticket_claves::EnlazarAparcado(statement, FClaveAparcado);
}

// An insert only requires that the ticket was read completely, whatever the place. The checks
// before an update depend on the place, and a reserved ticket has none.
void TTicket::Comprobar(TIBQuery& query, TModoGuardado modo) {
  if (modo == TModoGuardado::Insertar) {
    ExigirLecturaCompleta();
    return;
  }
  switch (FLugar) {
    case TLugarTicket::Cerrado:
      TDocumentoTPV::Comprobar(query, modo);
      break;
    case TLugarTicket::Aparcado:
      // A parked ticket may name the closed ticket it belongs to. If that one no longer exists,
      // number and series both drop to 0, so the header about to be written does not point at a
      // missing row.
      if (Datos().TicketDef > 0 && !ExisteTicketDefinitivo(query)) Datos().TicketDef = Datos().SerieDef = 0;
      break;
    case TLugarTicket::Reservado:
      break;
  }
}

int TTicket::GuardarCabecera(TIBSQL& sql, TModoGuardado modo) {
  // The parked copy goes before the new row is written and through the same statement object, so
  // both changes share one transaction.
  if (modo == TModoGuardado::Insertar) EliminarAparcado(sql, true);
  const int filas = TDocumentoTPV::GuardarCabecera(sql, modo);
  // IMPRESO stays as it is once the ticket came from a parked one.
  if (modo == TModoGuardado::Modificar && filas > 0 && FLugar == TLugarTicket::Cerrado && Datos().TicketDef < 1) {
    // IMPRESO is declared for insert only in the closed table, so the general update above skips
    // it and this write supplies it. It is not tried when the update matched no row.
    EscribirParcial(sql, "impreso", kCerrado);
  }
  return filas;
}

// Parked and reserved lines are deleted and inserted again, so lines removed in memory also
// disappear from the table. A closed ticket leaves the work to the base class.
int TTicket::GuardarLineas(TIBSQL& sql) {
  switch (FLugar) {
    case TLugarTicket::Aparcado:
      EliminarLineasAparcado(sql, true);
      InsertarLineasAparcado(sql);
      // Set only after both steps succeed; if either raises, the mark keeps its former value.
      FAparcado = true;
      return GetCount();
    case TLugarTicket::Reservado:
      EliminarLineasReservado(sql);
      return InsertarLineasReservado(sql);
    case TLugarTicket::Cerrado:
      break;
  }
  return TDocumentoTPV::GuardarLineas(sql);
}

void TTicket::GuardarSatelites(TIBSQL& sql, TModoGuardado modo) {
  if (FLugar != TLugarTicket::Cerrado) return;
  // The account charge is receivable from the start.
  if (modo == TModoGuardado::Insertar && Datos().Cuenta != 0 && GetVencimientoTPV() == nullptr)
    CrearVencimientoTPV(Datos().Cuenta);
  TDocumentoTPV::GuardarSatelites(sql, modo);
}

// A reserved ticket has only its lines to remove; the other places follow the base class.
void TTicket::EliminarSatelites(TIBSQL& sql) {
  if (FLugar == TLugarTicket::Reservado)
    EliminarLineasReservado(sql);
  else
    TDocumentoTPV::EliminarSatelites(sql);
}

// A failed read does not raise: the message is stored on the ticket and the result is false.
// Callers must check it before they use or save the ticket.
bool TTicket::LeerDeclarado(TIBCustomStatement& dataset, TLugarTicket lugar) {
  try {
    Declaracion().Leer(*this, dataset, {}, static_cast<int>(lugar));
  } catch (const std::exception& e) {
    MarcarErrorLectura(TextoLectura() + e.what());
  }
  return GetErrorLectura().empty();
}

std::int32_t TTicket::UltimoNumero(TIBQuery& query) {
  query.Close();
  // MAX without grouping returns one row even when no ticket matches, so the field can be read
  // without testing for an empty result.
  query.SQL().SetText("SELECT MAX(ticket_) as LASTTICKET FROM ticket WHERE serie_=:serie_ AND caja_=:caja_");
  ticket_claves::Enlazar(query, *this);
  query.Open();
  const std::int32_t ultimo = query.FieldByName("LASTTICKET").AsInteger();
  query.Close();
  return ultimo;
}

// Looks in the closed table whatever place the ticket is working in, and closes the query before
// returning so that the caller can reuse it.
bool TTicket::ExisteDocumento(TIBQuery& query) {
  query.Close();
  query.SQL().SetText(Declaracion().SqlExiste(static_cast<int>(TLugarTicket::Cerrado)));
  Declaracion().Enlazar(*this, query);
  query.Open();
  const bool existe = query.RecordCount() == 1;
  query.Close();
  return existe;
}

int TTicket::CargarLineasCerrado(TIBQuery& query) { return CargarLineasDe(query, TLugarTicket::Cerrado); }

// The place is set for the duration of the load so that the table and key of that place are used.
// Naming TDocumento calls its version directly and passes over any override.
int TTicket::CargarLineasDe(TIBQuery& query, TLugarTicket lugar) {
  return EnLugar(lugar, [&] { return TDocumento::CargarLineas(query); });
}

// The opening date decides which rebates apply, and DeshacerStock passes the same one, so both
// directions look for the same rebates. The last argument stamps the ticket's number and series on
// the lines that have a rebate.
void TTicket::ActualizarStock(TIBSQL& sql) { MoverStockTPV(sql, 1, Datos().FechaApertura, true); }

void TTicket::DeshacerStock(TIBSQL& sql) { MoverStockTPV(sql, -1, Datos().FechaApertura, true); }

int TTicket::CargarLineasAparcado(TIBQuery& query) { return CargarLineasDe(query, TLugarTicket::Aparcado); }

// Lines are numbered again from 0 in their current order, so three lines become 0, 1 and 2 even if
// one between them was removed. The link to the ticket is set before each insert because the line
// takes its keys from its document.
int TTicket::InsertarLineasEn(TIBSQL& sql, TTablaTPV tabla) {
  for (int i = 0; i < GetCount(); ++i) {
    TLineaVenta& linea = GetLinea(i);
    linea.SetDocumento(this);
    linea.Datos().NumLin = i;
    linea.Insertar(sql, tabla);
  }
  return GetCount();
}

int TTicket::InsertarLineas(TIBSQL& sql) {
  // Taken before anything else because the register's code may be replaced below for the length of
  // this insert.
  ticket_claves::TClavesGuardadas guardadas(*this);
  if (Datos().TicketDef > 0) {
    TIBQuery query(sql.Database(), sql.Transaction());
    // A ticket with a definitive number may already have a closed row made at another register.
    // The lines are then written under that row's register and not the current one.
    query.SQL().SetText("SELECT CAJA_ FROM TICKET WHERE TICKET_=:TICKET_ AND SERIE_=:SERIE_");
    ticket_claves::Enlazar(query, *this);
    query.Open();
    // No row gives 0, and the register is then left as it is.
    const std::int32_t caja = query.Eof() ? 0 : query.FieldByName("CAJA_").AsInteger();
    query.Close();
    if (caja > 0) CajaDe(*this).Datos().Caja = caja;
  }
  SetContadorLineas(0);
  return InsertarLineasEn(sql, TTablaTPV::Venta);
}

// Both checks come before the first delete, so a ticket that was not read completely does not lose
// its stored lines.
int TTicket::EliminarLineas(TIBSQL& sql) {
  ExigirTransaccionActiva(sql);
  ExigirLecturaCompleta();
  return EliminarFilasLineas(sql, TLugarTicket::Cerrado, Datos().Numero, CajaDe(*this).GetSerie().Datos().Serie);
}

// The key comes in as arguments, so rows can be deleted under a number or series other than the
// ticket's current one, and the working place does not matter.
int TTicket::EliminarFilasLineas(TIBSQL& sql, TLugarTicket lugar, std::int32_t ticket, std::int32_t serie) {
  // The value of the place is the index into this table, so its rows must stay in the order of the
  // enumeration: closed, parked, reserved. Within a row the lines' table must stay last.
  static constexpr std::array<std::array<const char*, 2>, 3> kTablas = {{{"VAL_PROP_LINEAVENTA", "LINEAVENTA"},
                                           {"VAL_PROP_LINEAVENTA_APARCADO", "LINEAVENTA_APARCADO"},
                                           {"VAL_PROP_LINEAVENTA_RESERVADO", "LINEAVENTA_RESERVADO"}}};
  const auto& tablas = kTablas[static_cast<std::size_t>(lugar)];
  // Reserved lines are keyed by number alone; the condition and its parameter must be left out
  // together, or the binding would not match the text.
  const bool conSerie = lugar != TLugarTicket::Reservado;
  int filas = 0;
  // The property values first: they belong to the rows the lines write again.
  for (const char* tabla : tablas) {
    sql.Close();
    sql.SQL().SetText(std::string("DELETE FROM ") + tabla + " WHERE ticket_ = :ticket_" +
                      (conSerie ? " AND serie_ = :serie_" : ""));
    sql.ParamByName("ticket_").SetAsInteger(ticket);
    if (conSerie) sql.ParamByName("serie_").SetAsInteger(serie);
    // Overwritten on each pass, so the result counts the lines and not their property values: with
    // 5 values and 3 lines it is 3.
    filas = EjecutarSentencia(sql);
  }
  return filas;
}

// Matches the register as well as the series and number, unlike the "impreso" write made after a
// header update.
int TTicket::ActualizarImpreso(TIBSQL& sql) { return EscribirParcial(sql, "impreso_caja", kCerrado); }

int TTicket::ActualizarValidado(TIBSQL& sql) { return EscribirParcial(sql, "validado", kCerrado); }

// TICKETBAI_ID is left out of the general update of a closed ticket, so an identifier that arrives
// after the insert is stored through here.
int TTicket::GuardarTicketBai(TIBSQL& sql) { return EscribirParcial(sql, "ticketbai", kCerrado); }

// Matches by series and number without the register, as do the change and e-mail writes below.
int TTicket::ActualizarContado(TIBSQL& sql) { return EscribirParcial(sql, "contado", kCerrado); }

// Writes the observations together with the change, so whatever text the ticket holds in memory
// replaces the stored one.
int TTicket::ActualizarCambio(TIBSQL& sql) { return EscribirParcial(sql, "cambio", kCerrado); }

int TTicket::ActualizarEnviadoEmail(TIBSQL& sql) { return EscribirParcial(sql, "enviado_email", kCerrado); }

std::int32_t TTicket::NuevoNumero(TIBQuery& query) { return NumeroLibre(query, TLugarTicket::Cerrado); }

// Sets the number on the ticket as well as returning it, so the former number is lost and must be
// saved first if it is still needed. With 1, 2 and 5 taken, the result is 3. Any place but the
// reserved one searches the closed table within the ticket's series; reserved tickets are numbered
// over their whole table, without a series.
std::int32_t TTicket::NumeroLibre(TIBQuery& query, TLugarTicket lugar) {
  const bool porSerie = lugar != TLugarTicket::Reservado;
  Datos().Numero = PrimerNumeroLibre(query, {.tabla = porSerie ? "TICKET" : "TICKET_RESERVADO",
                                             .columnaNumero = "TICKET_",
                                             .columnaSerie = porSerie ? "SERIE_" : "",
                                             .serie = porSerie ? ticket_claves::SerieDe(*this) : 0,
                                             .tipo = std::nullopt,
                                             .suelo = 1});
  return Datos().Numero;
}
