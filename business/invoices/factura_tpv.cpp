// The point-of-sale invoice's row, lines, payments and due dates in FACTURA and
// its satellites, and its stock.
#include "business/invoices/factura_tpv.h"

#include "business/core/bloqueo.h"
#include "business/documents/numeracion.h"
#include "business/pos/ticket.h"
#include "business/parties/cliente.h"
#include "platform/db/ib_error.h"
#include "platform/db/valor_campo.h"

TFacturaTPV::TFacturaTPV() {
  Datos().Tipo = kTipoDocumento;
  SetClassName("TFacturaTPV");
}

TFacturaTPV::~TFacturaTPV() { LimpiarLineas(); }

void TFacturaTPV::LimpiarLineas() { GetLineas()->Limpiar(); }

std::int32_t TFacturaTPV::NuevoNumero(TIBQuery& query) {
  Datos().Numero = PrimerNumeroLibre(query, {.tabla = "FACTURA",
                                             .columnaNumero = "FACTURA_",
                                             .columnaSerie = "SERIE_",
                                             .serie = Serie(),
                                             .tipo = std::nullopt,
                                             .suelo = 1});
  return Datos().Numero;
}

bool TFacturaTPV::ExisteDocumento(TIBQuery& query) {
  query.Close();
  query.SQL().SetText(Declaracion().SqlExiste());
  Declaracion().Enlazar(*this, query);
  query.Open();
  const bool existe = query.RecordCount() == 1;
  query.Close();
  return existe;
}

int TFacturaTPV::Consultar(TIBQuery& query) {
  query.Close();
  query.SQL().SetText(Declaracion().SqlConsultar());
  Declaracion().Enlazar(*this, query);
  query.Open();
  const int encontradas = query.IsEmpty() ? 0 : 1;
  if (encontradas > 0) LeerCabecera(query);
  query.Close();
  CargarFormasPago(query);
  return encontradas;
}

void TFacturaTPV::ErrorLectura(const std::exception& e) {
  MarcarErrorLectura("Factura TPV " + std::to_string(Serie()) + "/" + std::to_string(Datos().Numero) + ": " + e.what());
}

void TFacturaTPV::LeerCabecera(TIBCustomStatement& dataset) {
  LimpiarErrorLectura();
  TIBQuery propia(dataset.Database(), dataset.Transaction());
  try {
    Declaracion().Leer(*this, dataset);
    TCliente& cliente = GetCliente();
    if (NumeroCliente() > 0) cliente.Consultar(propia);
    // The customer as invoiced, and the discount the totals apply.
    cliente.Datos().Nombre = dataset.FieldByName("NOMCLI").AsString();
    cliente.Datos().Nif = dataset.FieldByName("NIF").AsString();
    cliente.Datos().Dto = Datos().PorDto;
    LimpiarLineas();
    CargarLineas(propia);
    CargarVencimiento(propia);
  } catch (const std::exception& e) {
    ErrorLectura(e);
    return;
  }
  // An ERP without TicketBAI has no table for it.
  try {
    CargarTicketBai(propia);
  } catch (const EIBError& e) {
    if (!e.HasGdsCode(kGdsTablaDesconocida)) ErrorLectura(e);
  } catch (const std::exception& e) {
    ErrorLectura(e);
  }
}

int TFacturaTPV::CargarLineas(TIBQuery& query) { return CargarLineasTPV(query, TTablaTPV::Factura); }

int TFacturaTPV::InsertarLineas(TIBSQL& sql) {
  SetContadorLineas(0);
  for (int i = 0; i < GetCount(); ++i) {
    TLineaVenta& linea = GetLinea(i);
    linea.SetDocumento(this);
    linea.Datos().NumLin = i;
    linea.Insertar(sql, TTablaTPV::Factura);
  }
  return GetCount();
}

int TFacturaTPV::EliminarLineas(TIBSQL& sql) {
  ExigirTransaccionActiva(sql);
  ExigirLecturaCompleta();
  int filas = 0;
  // The property values first: they belong to the rows the lines write again.
  for (const char* texto :
       {"DELETE FROM VAL_PROP_LINEAFACTURA WHERE factura_ = :factura_ AND caja_ = :caja_ AND serie_ = :serie_",
        "DELETE FROM LINEAFACTURA WHERE factura_ = :factura_ AND caja_ = :caja_ AND serie_ = :serie_"}) {
    sql.Close();
    sql.SQL().SetText(texto);
    EnlazarClaves(sql);
    filas = EjecutarSentencia(sql);
  }
  return filas;
}

void TFacturaTPV::EliminarSatelites(TIBSQL& sql) {
  EliminarLineas(sql);
  EliminarVencimientosTPV(sql);
}

int TFacturaTPV::EliminarCabecera(TIBSQL& sql) {
  const int filas =
      EjecutarCabecera(sql, "DELETE FROM FACTURA WHERE factura_ = :factura_ AND caja_ = :caja_ AND serie_ = :serie_");
  if (filas > 0) EliminarFormasPago(sql);
  return filas;
}

int TFacturaTPV::ActualizarValidado(TIBSQL& sql) { return EscribirParcial(sql, "validado"); }

int TFacturaTPV::GuardarContado(TIBSQL& sql) { return EscribirParcial(sql, "contado"); }

int TFacturaTPV::GuardarCambio(TIBSQL& sql) { return EscribirParcial(sql, "cambio"); }

int TFacturaTPV::GuardarEnviadoEmail(TIBSQL& sql) { return EscribirParcial(sql, "enviado_email"); }

void TFacturaTPV::ActualizarStock(TIBSQL& sql) { MoverStockTPV(sql, 1, Datos().FechaCierre, false); }

void TFacturaTPV::DeshacerStock(TIBSQL& sql) { MoverStockTPV(sql, -1, Datos().FechaCierre, false); }
