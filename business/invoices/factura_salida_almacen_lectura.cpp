// The sales invoice's reads: its row joined with its e-invoicing record and
// collection account with the objects it names, the summary row of a list,
// existence, and its delivery notes.
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "business/catalogue/iva.h"
#include "business/catalogue/tipo_venta.h"
#include "business/documents/albaran_venta.h"
#include "business/documents/caja.h"
#include "business/documents/columnas_venta.h"
#include "business/documents/factura_del_albaran.h"
#include "business/invoices/vencimientos_factura_lado.h"
#include "business/invoices/factura_salida_almacen.h"
#include "business/parties/cliente.h"
#include "business/treasury/cuenta_bancaria.h"
#include "platform/db/ibx.h"

namespace {

// Reads `columna` into `destino` where the row has it.
template <class V, class F>
void SiHay(TIBCustomStatement& fila, const char* columna, V& destino, F leer) {
  // A column the row lacks leaves the destination as it was, so the same reading code serves
  // queries that select different columns.
  if (const TField* campo = fila.FindField(columna)) destino = leer(*campo);
}

std::string Texto(const TField& c) { return c.AsString(); }
double Doble(const TField& c) { return c.AsDouble(); }
TDateTime FechaHora(const TField& c) { return c.AsDateTime(); }
// Only the exact text "S" counts as true; "N", an empty text or a lower-case "s" reads as false.
bool Flag(const TField& c) { return c.AsString() == "S"; }

using TClienteImpreso = std::vector<std::pair<std::string TDatosCliente::*, std::string>>;

// The customer as the invoice printed it, where the row has each column; the
// tax id under `columnaNif`.
TClienteImpreso ClienteImpreso(TIBCustomStatement& fila, const char* columnaNif) {
  // Pairs each column with the customer field it fills. The tax id's column is a parameter because
  // the full load names it NIF and the list row NIFCLI.
  const std::pair<const char*, std::string TDatosCliente::*> columnas[] = {
      {columnaNif, &TDatosCliente::Nif},
      {"NOMCLI", &TDatosCliente::Nombre},
      {"NOMCOMERCIALCLI", &TDatosCliente::NomComercial},
      {"DIRECCIONCLI", &TDatosCliente::Direccion},
      {"CPOSTALCLI", &TDatosCliente::CPostal},
      {"POBLACIONCLI", &TDatosCliente::Poblacion},
      {"PROVINCIACLI", &TDatosCliente::NombreProvincia}};
  TClienteImpreso impreso;
  // A column the row lacks adds no pair, so the customer keeps its own value there. A column that
  // is present but empty does add one and will blank the field.
  for (const auto& [columna, campo] : columnas)
    if (const TField* f = fila.FindField(columna)) impreso.emplace_back(campo, f->AsString());
  return impreso;
}

void PonerClienteImpreso(const TClienteImpreso& impreso, TDatosCliente& c) {
  for (const auto& [campo, valor] : impreso) c.*campo = valor;
}

}  // namespace

// Reads the joined row only. The contact number and the printed customer data are set aside in
// FContactoLeido and FClienteImpreso, because loading the customer afterwards would overwrite
// them; LeerObjetosConsulta puts them in place.
void TFacturaSalidaAlmacen::LeerFilaConsulta(TIBCustomStatement& fila) {
  Datos().FraRectificada = fila.FieldByName("FRARECTIFICADA").AsInteger() != 0;
  Datos().FraRectificativa = fila.FieldByName("FRARECTIFICATIVA").AsInteger() != 0;
  LeerCabecera(fila);
  FContactoLeido = columnas_venta::EnteroONulo(fila, "NUMEROCONT_");
  FClienteImpreso = ClienteImpreso(fila, "NIF");
  // The collection account's check digits and IBAN come with the joined account.
  TDatosCuentaBancaria& cuenta = GetCuentaBancaria().Datos();
  // The account comes from an outer join on entity, branch and account number, and a row without
  // these columns leaves both fields alone.
  SiHay(fila, "DC", cuenta.Dc, [](const TField& f) { return f.AsInteger(); });
  SiHay(fila, "IBAN", cuenta.Iban, Texto);
  LeerFACe(fila);
  GetTipoVenta().LeerDeDataSet(fila);
}

void TFacturaSalidaAlmacen::LeerObjetosConsulta(TIBQuery& query) {
  // The order matters: the base loads the named objects first, then the contact is copied from the
  // loaded customer, and last the printed data goes over the customer's current data. Applied
  // earlier, the printed name or address would be lost to the load.
  TDocumento::LeerObjetosConsulta(query);
  TCliente& cliente = GetCliente();
  columnas_venta::CopiarContacto(cliente, FContactoLeido, GetContacto());
  PonerClienteImpreso(FClienteImpreso, cliente.Datos());
}

// Shared by the full load and the list row; each field changes only if the row carries its column.
void TFacturaSalidaAlmacen::LeerFACe(TIBCustomStatement& fila) {
  TDatosFacturaSalidaAlmacen& d = Datos();
  SiHay(fila, "FECHA_OPERACION", d.FechaOperacion, FechaHora);
  SiHay(fila, "PERIODO_FAC_INI", d.PeriodoFacIni, FechaHora);
  SiHay(fila, "PERIODO_FAC_FIN", d.PeriodoFacFin, FechaHora);
  SiHay(fila, "LITERAL_LEGAL", d.LiteralLegal, Texto);
  SiHay(fila, "OP_CODIGO", d.OpCodigo, Texto);
  SiHay(fila, "SUBVEN_IMP", d.SubvenImp, Doble);
  SiHay(fila, "SUBVEN_DESC", d.SubvenDesc, Texto);
}

// Fills the invoice from a list row alone, running no query of its own. Columns read with
// FieldByName have to be in that row, while those read through SiHay may be absent. The result is
// always 1, for the one row read.
int TFacturaSalidaAlmacen::LeerResumen(TIBCustomStatement& fila) {
  TDatosFacturaSalidaAlmacen& d = Datos();
  GetSerie().Datos().Serie = fila.FieldByName("SERIE_").AsInteger();
  d.Numero = fila.FieldByName("FACTURA_").AsInteger();
  GetTurno().GetCaja().Datos().Caja = columnas_venta::EnteroONulo(fila, "CAJA_");
  NumeroCliente() = columnas_venta::EnteroONulo(fila, "CLIENTE_");
  d.NomCli = fila.FieldByName("NOMCLI").AsString();
  GetVendedor().DatosUsuario().Vendedor = fila.FieldByName("VENDEDOR_").AsString();
  GetVendedor().Datos().Nombre = fila.FieldByName("NOMVENDEDOR").AsString();
  d.FechaCierre = fila.FieldByName("FECHACIERRE").AsDateTime();
  d.Referencia = fila.FieldByName("REFERENCIA").AsString();
  d.Validado = Flag(fila.FieldByName("VALIDADO"));
  d.Cobrado = Flag(fila.FieldByName("COBRADO"));
  d.ImporteTotal = fila.FieldByName("IMPORTETOTAL").AsDouble();
  d.Observaciones = fila.FieldByName("OBSERVACIONES").AsString();
  d.EFacturado = Flag(fila.FieldByName("EFACTURADO"));
  d.EfacEnviada = Flag(fila.FieldByName("EFAC_ENVIADA"));
  d.NumRegFace = fila.FieldByName("NUM_REG_FACE").AsString();
  d.FechaRecepFace = fila.FieldByName("FECHA_RECEP_FACE").AsDateTime();
  d.ErrorEnvioFace = fila.FieldByName("ERROR_ENVIO_FACE").AsString();
  const std::string criterio = fila.FieldByName("CRITERIOCAJA").AsString();
  LeerFACe(fila);
  // An empty text becomes the null character, since taking the first character of an empty string
  // is undefined.
  d.CriterioCaja = criterio.empty() ? '\0' : criterio.front();

  TCliente& cliente = GetCliente();
  cliente.LeerDeDataSet(fila);
  // Must follow the customer's own read from the same row, so that what the invoice printed wins
  // over what the customer's record holds now.
  PonerClienteImpreso(ClienteImpreso(fila, "NIFCLI"), cliente.Datos());
  SiHay(fila, "EFACTURABLE", cliente.Datos().EFacturable, Flag);
  d.EnviadoEmail = Flag(fila.FieldByName("ENVIADO_EMAIL"));
  return 1;
}

// Looks the invoice up by the key its declaration binds from this object, so series and number
// must be set beforehand. The query is closed before its text is replaced and handed back closed.
bool TFacturaSalidaAlmacen::ExisteDocumento(TIBQuery& query) {
  const TDeclaracionDocumento& d = Declaracion();
  query.Close();
  query.SQL().SetText(d.SqlExiste());
  d.Enlazar(*this, query);
  query.Open();
  const bool existe = query.RecordCount() == 1;
  query.Close();
  return existe;
}

int TFacturaSalidaAlmacen::ConsultarAlbaranes(TIBQuery& query) {
  // The notes must already be in the list; each is read in turn through the same query. The result
  // counts the notes listed, not those the database returned.
  for (const auto& albaran : Albaranes()) albaran->Consultar(query);
  return Albaranes().GetCount();
}

TFacturaDelAlbaran FacturaDelAlbaran(const TFacturaSalidaAlmacen& factura) {
  // The closing date goes along as the invoice's date, the same value VincularAlbaranes writes
  // into the notes.
  return {factura.GetSerie().Datos().Serie, factura.Datos().Numero, factura.Datos().FechaCierre};
}
