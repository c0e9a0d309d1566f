// The customer's satellite lists, its balance columns and the take-over of a
// prospect.
#include "business/parties/cliente.h"
#include "business/parties/columnas_tercero.h"
#include "business/parties/posible_cliente.h"
#include "business/parties/automovil.h"
#include "business/users/vendedor.h"
#include "platform/rtl/clock.h"

int TCliente::CargarAutomoviles(TIBQuery& query) {
  // Also drops the loaded mark, so a query that throws below leaves the list marked not loaded,
  // and an update then leaves the stored vehicles alone.
  LimpiarAutomoviles();
  query.Close();
  query.SQL().Clear();
  query.SQL().Add("SELECT *");
  // The outer join keeps a vehicle that has no sub-account. AUTOMOVIL's columns come first, so
  // CLIENTE_ and NUMERO, present in both tables, are read from the vehicle even when the
  // sub-account side is NULL.
  query.SQL().Add("FROM AUTOMOVIL A LEFT OUTER JOIN SUBCUENTA S ON A.CLIENTE_=S.CLIENTE_ AND A.NUMERO = S.NUMERO");
  query.SQL().Add("WHERE A.CLIENTE_ = :CLIENTE_");
  query.SQL().Add("ORDER BY A.NUMERO ASC");
  query.ParamByName("CLIENTE_").SetAsInteger(Datos().Cliente);
  query.Open();
  for (; !query.Eof(); query.Next()) FAutomoviles.Agregar(std::make_unique<TAutomovil>()).LeerDeDataSet(query);
  // Set only after the last row, and for a customer with no vehicles too: an empty list then
  // counts as loaded.
  FAutomovilesCargados = true;
  query.Close();
  return FAutomoviles.GetCount();
}

// Touches the table only; the items in memory and their loaded mark stay, so the list can be
// inserted again afterwards.
int TCliente::EliminarAutomoviles(TIBSQL& sql) {
  sql.Close();
  sql.SQL().SetText("DELETE FROM AUTOMOVIL WHERE cliente_ = :cliente_");
  sql.ParamByName("cliente_").SetAsInteger(Datos().Cliente);
  return EjecutarSentencia(sql);
}

int TCliente::InsertarAutomoviles(TIBSQL& sql) {
  int filas = 0;
  for (const auto& a : FAutomoviles) filas += a->Insertar(sql);
  sql.Close();
  return filas;
}

void TCliente::LimpiarAutomoviles() {
  FAutomoviles.Limpiar();
  // The mark must fall with the items: an emptied list still marked loaded would pass for a
  // customer without vehicles.
  FAutomovilesCargados = false;
}

int TCliente::ActualizarSaldo(TIBSQL& sql) {
  return columnas_tercero::ActualizarImportes(sql, *this, {{"SALDO", Datos().Saldo}});
}

int TCliente::ActualizarDebeHaber(TIBSQL& sql, double debe, double haber) {
  return columnas_tercero::ActualizarImportes(sql, *this, {{"DEBE", debe}, {"HABER", haber}});
}

int TCliente::SumarDebeHaber(TIBSQL& sql, double debe, double haber) {
  // With 100 and 40 stored, adding 50 and 0 leaves DEBE 150, HABER 40 and SALDO 110, which Datos()
  // then receives.
  return columnas_tercero::SumarImportes(sql, *this, debe, haber, false, Datos());
}

double TCliente::ConsultarSaldo(TIBQuery& query) {
  query.Close();
  query.SQL().SetText("SELECT SALDO, DEBE, HABER, IMPRIESGO FROM CLIENTE WHERE cliente_ = :cliente_");
  query.ParamByName("cliente_").SetAsInteger(Datos().Cliente);
  query.Open();
  // Without a row the result is the SALDO already in memory, which the caller cannot tell from a
  // fresh one.
  if (!query.IsEmpty()) {
    TDatosCliente& d = Datos();
    d.Saldo = query.FieldByName("SALDO").AsDouble();
    d.Debe = query.FieldByName("DEBE").AsDouble();
    d.Haber = query.FieldByName("HABER").AsDouble();
    d.ImpRiesgo = query.FieldByName("IMPRIESGO").AsDouble();
  }
  query.Close();
  return Datos().Saldo;
}

TCliente& TCliente::AsignarDePosibleCliente(const TPosibleCliente& posible) {
  const TDatosPosibleCliente& p = posible.Datos();
  TDatosCliente& d = Datos();
  d.Nif = p.Nif;
  d.Nombre = p.Nombre;
  d.Direccion = p.Direccion;
  d.Poblacion = p.Poblacion;
  d.NombreProvincia = p.NombreProvincia;
  d.NombrePais = p.NombrePais;
  d.Email = p.Email;
  d.NomComercial = p.NomComercial;
  d.CPostal = p.CPostal;
  d.TlfFijo = p.TlfFijo;
  d.TlfMovil = p.TlfMovil;
  d.Fax = p.Fax;
  d.Observaciones = p.Observaciones;
  d.TipoDocumento = p.TipoDocumento;
  GetVendedor().Copiar(posible.GetVendedor());
  // The names copied above are not enough, since writes take them from the province and country
  // objects.
  CopiarProvinciaPais(posible);
  // Being nonzero, this date survives the insert, which fills in only a FECHAALTA of 0.
  d.FechaAlta = DateOf(RelojActual().Now());
  return *this;
}
