// The sale line's own row in the point-of-sale tables, its property values and the
// customer vouchers of a voucher it sells.
#include <cmath>
#include <stdexcept>

#include "business/catalogue/bono.h"
#include "business/catalogue/menu_tpv.h"
#include "business/lines/documento_linea.h"
#include "business/lines/fila_anexa.h"
#include "business/lines/filas_tpv.h"
#include "business/parties/cliente.h"
#include "platform/db/ibx.h"
#include "platform/rtl/clock.h"

namespace {

// An INSERT … VALUES that did not raise wrote its one row: the storage answers it
// without asking the server (a round trip per row).
constexpr int kFilaEscrita = 1;

using E = TTablaTPV;
using TC = TTipoColumna;

// A value the row takes only when `si`, else NULL.
template <class V>
TValorCampo Si(bool si, V valor) {
  // A default-built TValorCampo stands for NULL. Declaracion uses this so that an empty bar code,
  // or a line with RefTicket false, stores NULL instead of an empty text or a ticket number of 0.
  return si ? TValorCampo(valor) : TValorCampo();
}

}  // namespace

// The columns of the five tables in each table's order: a column whose place or
// value differs between tables is declared once per place, present where it
// stands there.
const TRegistro<TLineaVenta>& TLineaVenta::Declaracion() {
  using D = TDatosLineaVenta;
  using L = TLineaVenta;
  // Built once, on the first call, and shared by every line, so the lambdas must take all they
  // need from the line they receive. Solo limits the column just before it to the tables named,
  // and Como gives it another name in one of them. FACTORV and PORCOMISION appear twice because
  // their place differs; the two table sets must stay disjoint, or a table would get the column
  // twice. NUM_LIN takes the document's running counter, while NUM_LIN_ART takes the line's
  // position in the list.
  static const auto d =
      filas_tpv::Registro<L>("Línea de venta")
          .Calculada("TICKET_", TC::Entero, [](const L& l) { return l.PuntoVenta("Insertar").NumeroDocumento(); })
          .Solo(E::Venta, E::Factura, E::Aparcado, E::Reservado).Como(E::Factura, "FACTURA_")
          .Calculada("NUMEROTEMPORAL", TC::Entero, [](const L& l) { return l.PuntoVenta("Insertar").NumeroTemporal(); })
          .Solo(E::Temporal).Como(E::Temporal, "TICKET_")
          .Calculada("CAJA_", TC::Entero, [](const L& l) { return l.PuntoVenta("Insertar").Caja(); })
          .Calculada("SERIE_", TC::Entero, [](const L& l) { return l.PuntoVenta("Insertar").Serie(); })
          .Solo(E::Venta, E::Factura, E::Temporal, E::Aparcado)
          .Calculada("VENDEDOR_", TC::Texto, [](const L& l) { return l.CodigoVendedor(); })
          .Calculada("ARTICULO_", TC::Texto, [](const L& l) { return l.GetArticulo().Datos().Articulo; })
          .Calculada("MAGNITUD_", TC::Texto, [](const L& l) { return filas_tpv::CodigoMagnitud(l.GetArticulo()); })
          .Calculada("IVA_", TC::Entero, [](const L& l) { return filas_tpv::CodigoIva(l.GetArticulo()); })
          .Calculada("SUBFAMILIA_", TC::Texto, [](const L& l) { return filas_tpv::CodigoSubFamilia(l.GetArticulo()); })
          .Calculada("FAMILIA_", TC::Texto, [](const L& l) { return filas_tpv::CodigoFamilia(l.GetArticulo()); })
          .Calculada("PROVEEDOR_", TC::Texto, [](const L& l) { return filas_tpv::CodigoProveedor(l.GetArticulo()); })
          .Texto("COMENTARIO", &D::Comentario)
          .FlagSN("PARTEDEMENU", Aparte(&D::TPV, &TDatosTPVLinea::ParteDeMenu))
          .Constante("GRUPO", "NULL")
          .Calculada("CODIGOMENU", TC::Texto,
                     [](const L& l) { return l.GetMenu() ? l.GetArticulo().Datos().Articulo : std::string("0"); })
          .Texto("CONCEPTO", &D::Concepto)
          .Doble("DTO", &D::Dto)
          .Doble("CANTIDAD", &D::Cantidad)
          .FlagSN("INVITACION", &D::Invitacion)
          .Doble("PRECIO", &D::Precio)
          .Doble("PRECIO_TAR", Aparte(&D::TPV, &TDatosTPVLinea::PrecioTar)).Solo(E::Aparcado)
          .Doble("BASE", &D::Base)
          .Calculada("PRECIOCOSTE", TC::Doble, [](const L& l) { return l.GetArticulo().Datos().PrecioCoste; })
          .Doble("IVA", &D::Iva)
          .Doble("CUANTIAIVA", &D::ImporteIva)
          .FechaHora("HORA", &D::Hora)
          .Doble("RECARGO", &D::ImporteRecargo)
          .FlagSN("ENOFERTA", &D::EnOferta)
          .Doble("CUANTIADTO", &D::ImporteDto)
          .Doble("COMISION", &D::Comision)
          .FlagSN("COMANDAIMPRESA", Aparte(&D::TPV, &TDatosTPVLinea::ComandaImpresa)).Solo(E::Temporal, E::Aparcado)
          .Calculada("NUM_LIN", TC::Entero, [](const L& l) { return l.GetDocumento()->GetContadorLineas(); })
          .Doble("PORCOMISION", &D::PorComision).Solo(E::Venta, E::Factura)
          .Texto("CODBARRAS", Aparte(&D::TPV, &TDatosTPVLinea::CodBarras))
          .AlInsertar([](const L& l) { return Si(!l.Datos().TPV->CodBarras.empty(), l.Datos().TPV->CodBarras); })
          .Solo(E::Venta, E::Factura, E::Aparcado, E::Reservado)
          .Calculada("CODBARRASARTICULO", TC::Texto, [](const L& l) { return l.GetArticulo().Datos().Articulo; })
          .Solo(E::Temporal).Como(E::Temporal, "CODBARRAS")
          .Doble("CAJAS", &D::Cajas)
          .Entero("SERIE_TICKET", Aparte(&D::TPV, &TDatosTPVLinea::SerieTicket))
          .AlInsertar([](const L& l) { return Si(l.Datos().TPV->RefTicket, std::int64_t{l.Datos().TPV->SerieTicket}); })
          .Solo(E::Factura)
          .Entero("NUM_TICKET", Aparte(&D::TPV, &TDatosTPVLinea::NumTicket))
          .AlInsertar([](const L& l) { return Si(l.Datos().TPV->RefTicket, std::int64_t{l.Datos().TPV->NumTicket}); })
          .Solo(E::Factura)
          .Calculada("LORDART", TC::Entero, [](const L& l) { return l.GetArticulo().Datos().OrdArt; })
          .Calculada("POSCOMENSAL", TC::Entero, [](const L& l) { return l.GetArticulo().Datos().PosComensal; })
          .Solo(E::Venta, E::Factura, E::Temporal, E::Aparcado)
          .Flag10("ORDENVIADO", Aparte(&D::TPV, &TDatosTPVLinea::OrdEnviado)).Solo(E::Temporal, E::Aparcado)
          .Calculada("FACTORV", TC::Doble, [](const L& l) { return filas_tpv::FactorVenta(l.GetArticulo()); })
          .Solo(E::Venta, E::Factura, E::Aparcado, E::Reservado)
          .Flag10("LIN_ANULADA", Aparte(&D::TPV, &TDatosTPVLinea::LinAnulada))
          .Calculada("NUM_LIN_ANULADA", TC::Entero, filas_tpv::NumLinAnulada)
          .Calculada("COMBINADO_", TC::Texto, filas_tpv::Combinado)
          .Doble("PORCOMISION", &D::PorComision).Solo(E::Temporal, E::Aparcado, E::Reservado)
          .Doble("UDS_COMANDA", Aparte(&D::TPV, &TDatosTPVLinea::UdsComanda)).Solo(E::Venta, E::Factura, E::Temporal, E::Aparcado)
          .Calculada("FACTORV", TC::Doble, [](const L& l) { return filas_tpv::FactorVenta(l.GetArticulo()); })
          .Solo(E::Temporal)
          .Entero("NUM_LIN_ART", &D::NumLin)
          .Codigo("ID_TERMINAL_LIN", Aparte(&D::TPV, &TDatosTPVLinea::IdTerminalLin))
          .Calculada("OFERTA_", TC::Entero, filas_tpv::Oferta)
          .Entero("TFIDE_PUNTOS_CANJEADOS", Aparte(&D::TPV, &TDatosTPVLinea::TfidePuntosCanjeados)).Solo(E::Venta, E::Factura)
          .CodigoEntero("CITA_", Aparte(&D::TPV, &TDatosTPVLinea::Cita)).Solo(E::Venta, E::Factura)
          .Flag10("ARTCARGAUTO", Aparte(&D::TPV, &TDatosTPVLinea::ArtCargAuto))
          .Entero("ESTADO_ART", Aparte(&D::TPV, &TDatosTPVLinea::EstadoArt)).Solo(E::Venta, E::Factura, E::Temporal, E::Aparcado)
          .Codigo("CODTARIFA", Aparte(&D::TPV, &TDatosTPVLinea::CodTarifa))
          .Flag10("ACTCOM", Aparte(&D::TPV, &TDatosTPVLinea::ActCom)).Solo(E::Aparcado);
  return d;
}

// The line's own row goes first, since the rows that follow refer to its number. Breakdown values,
// menu dishes, extras and customer vouchers come after it, all through the same statement object.
// An exception part way leaves the earlier rows written in the caller's transaction, which the
// caller has to roll back.
int TLineaVenta::Insertar(TIBSQL& sql, TTablaTPV tabla) {
  filas_tpv::Tabla(tabla);  // an unknown table raises before anything
  TPuntoVentaLinea& dueno = PuntoVenta("Insertar");
  // The COMISION column reads the stored field, so it is refreshed from Base before the row is
  // built.
  GetComision();
  filas_tpv::InsertarFila(sql, Declaracion(), tabla, *this, *FDocumento);
  // Inserting a row moves the counter on, so the number just used is one less: a row written as 7
  // leaves the counter at 8. It is taken now because dishes and extras move the counter further.
  const std::int32_t numLin = FDocumento->GetContadorLineas() - 1;
  if (TDesglose* desglose = GetArticulo().GetDesgloses().GetSeleccionado()) {
    // A breakdown not yet stored is inserted before the property values that belong to it.
    if (desglose->GetNuevo()) desglose->Insertar(sql);
    InsertarValores(sql, tabla, *desglose, numLin, GetArticulo().Datos().Articulo);
  }
  if (FMenu) InsertarPartesMenu(sql, tabla);
  if (GetArticulo().Extras().GetCount() > 0)
    InsertarExtras(sql, tabla, GetArticulo(), FDocumento->GetContadorLineas() - 1, std::string());
  const bool cerrado = tabla == TTablaTPV::Venta || tabla == TTablaTPV::Factura;
  // Vouchers are issued only when a new document is stored as a closed ticket or invoice; parked,
  // reserved and temporary lines issue none, nor does storing an existing document again. A
  // quantity of 3 records three vouchers, and zero or a negative quantity records none. The cast
  // also gives null when the line has no kit.
  if (dueno.DocumentoNuevo() && cerrado && dynamic_cast<TBono*>(FKit.get()) != nullptr)
    for (int i = 0; i < FDatos->Cantidad; ++i) GuardarBonoCliente(sql);
  sql.Close();
  return kFilaEscrita;
}

// Writes the values for one row, either the line's or a dish's, identified by `numLin` and
// `articulo`. Invoices key their values by FACTURA_ and the other four tables by TICKET_.
void TLineaVenta::InsertarValores(TIBSQL& sql, TTablaTPV tabla, const TDesglose& desglose, std::int32_t numLin,
                                  const std::string& articulo) {
  TPuntoVentaLinea& dueno = PuntoVenta("Insertar");
  filas_tpv::InsertarValores(sql, "INSERT INTO", filas_tpv::TablaValores(tabla),
                                    tabla == TTablaTPV::Factura ? "FACTURA_" : "TICKET_", "", desglose,
                                    {dueno.Caja(), dueno.Serie(),
                                     filas_tpv::NumeroDocumento(dueno, tabla), numLin, articulo});
}

// Walks the groups in order and completes each dish before the next: its row, its breakdown
// values, then its extras. The running counter therefore numbers a dish's extras directly after
// the dish. The result is 1 however many dishes were written, so it cannot serve as a count.
int TLineaVenta::InsertarPartesMenu(TIBSQL& sql, TTablaTPV tabla) {
  if (!FMenu) return 0;
  TPuntoVentaLinea& dueno = PuntoVenta("InsertarPartesMenu");
  int filas = 0;
  // Runs across the groups without restarting: if the first group has two dishes, they get 0 and
  // 1, and the first dish of the next group gets 2.
  std::int32_t platos = 0;
  for (int g = 0; g < FMenu->GetCountGrupos(); ++g) {
    TGrupo& grupo = FMenu->GetGrupo(g);
    for (int j = 0; j < grupo.GetCount(); ++j) {
      TArticulo& plato = grupo.GetArticulo(j);
      // Only parked tickets need a kitchen line number here. A negative value means none was given
      // yet; the new number is kept in the dish itself, so storing the same menu again reuses it.
      if (tabla == TTablaTPV::Aparcado && plato.Datos().NumLinComanda < 0)
        plato.Datos().NumLinComanda = grupo.NuevoNumLinComanda(g);
      const TFilaAnexa fila = TFilaAnexa::Plato(*this, dueno, plato, grupo.Datos().Grupo, platos++);
      filas_tpv::InsertarFila(sql, TFilaAnexa::DeclaracionPlato(), tabla, fila, *FDocumento);
      filas = kFilaEscrita;
      // Kept in a variable because writing this dish's extras moves the counter, and they all have
      // to refer to the dish's own row.
      const std::int32_t numLin = FDocumento->GetContadorLineas() - 1;
      if (const TDesglose* desglose = plato.GetDesgloses().GetSeleccionado())
        InsertarValores(sql, tabla, *desglose, numLin, plato.Datos().Articulo);
      if (plato.Extras().GetCount() > 0) InsertarExtras(sql, tabla, plato, numLin, grupo.Datos().Grupo);
    }
  }
  return filas;
}

// `numLinRef` stays fixed while the counter advances with each extra. For a row numbered 7, extras
// numbered 8 and 9 both refer to 7. An empty `grupo` is what Insertar passes for the extras of the
// line's own article.
int TLineaVenta::InsertarExtras(TIBSQL& sql, TTablaTPV tabla, const TArticulo& articulo, std::int32_t numLinRef,
                                const std::string& grupo) {
  TPuntoVentaLinea& dueno = PuntoVenta("InsertarExtras");
  for (int i = 0; i < articulo.Extras().GetCount(); ++i) {
    const TFilaAnexa fila = TFilaAnexa::Extra(*this, dueno, articulo, articulo.GetExtra(i), grupo, numLinRef, i);
    filas_tpv::InsertarFila(sql, TFilaAnexa::DeclaracionExtra(), tabla, fila, *FDocumento);
  }
  return articulo.Extras().GetCount() > 0 ? kFilaEscrita : 0;
}

int TLineaVenta::GuardarBonoCliente(TIBSQL& sql) {
  auto* bono = dynamic_cast<TBono*>(FKit.get());
  // Reached for a line without a kit as well as for one with another kind of kit; nothing has been
  // written at this point.
  if (bono == nullptr) throw std::logic_error("TLineaVenta::GuardarBonoCliente: la línea no vende un bono");
  TPuntoVentaLinea& dueno = PuntoVenta("GuardarBonoCliente");
  std::string columna, nota;
  // The document's class name decides which column name and note the voucher records. For a class
  // other than these two, both stay empty.
  if (dueno.ClaseDocumento() == "TTicket") {
    columna = "ticket_";
    nota = "Ticket ";
  } else if (dueno.ClaseDocumento() == "TFacturaTPV") {
    columna = "factura_";
    nota = "Factura ";
  }
  const std::int32_t serie = dueno.Serie();
  // Series 3 and number 125 on a ticket give "Ticket 3/125".
  if (!nota.empty()) nota += std::to_string(serie) + "/" + std::to_string(dueno.NumeroDocumento());
  const std::int32_t dias = bono->Datos().DiasCaducidad;
  bono->NuevoIdCliBono(sql, dueno.BloqueBonos(), dueno.DelegacionBonos());
  // A reference into the line's own voucher, not a copy: every call reuses this record, so each of
  // the fields below is set again before the insert.
  TDatosBonoCliente& c = bono->DatosCliente();
  c.DocVenta = columna;
  // Truncating drops the time of day, so the expiry falls on a whole date: 45000.75 plus 30 days
  // gives 45030. A validity of zero or less stores 0 instead of a date.
  c.FechaCaducidad = dias > 0 ? std::trunc(RelojActual().Now()) + dias : 0;
  c.Serie = serie;
  c.NumDoc = dueno.NumeroDocumento();
  c.Delegacion = dueno.DelegacionBonos();
  c.Observaciones = nota;
  return bono->InsertarBonoCliente(sql, dueno.Cliente().Datos().Cliente);
}
