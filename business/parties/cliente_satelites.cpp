// The customer's satellite lists, its balance columns and the take-over of a
// prospect.
#include "business/parties/cliente.h"
#include "business/parties/columnas_tercero.h"
#include "business/parties/posible_cliente.h"
#include "business/production/automovil.h"
#include "business/users/vendedor.h"
#include "platform/rtl/clock.h"

void TCliente::FijarPropietario() {
  const TValorCampo cliente = std::int64_t{Datos().Cliente};
  FObservaciones.SetPropietario(cliente);
  FDireccionesEnvio.SetPropietario(cliente);
  FContactos.SetPropietario(cliente);
  FSubcuentas.SetPropietario(cliente);
}

int TCliente::CargarObservaciones(TIBQuery& query) {
  FijarPropietario();
  const int filas = FObservaciones.Cargar(query);
  for (int i = 0; i < filas; ++i) FObservaciones.GetItem(i).SetCliente(this);
  return filas;
}

int TCliente::CargarDireccionesEnvio(TIBQuery& query) {
  FijarPropietario();
  return FDireccionesEnvio.Cargar(query);
}

int TCliente::CargarContactos(TIBQuery& query) {
  FijarPropietario();
  return FContactos.Cargar(query);
}

int TCliente::CargarSubcuentas(TIBQuery& query) {
  FijarPropietario();
  const int filas = FSubcuentas.Cargar(query);
  FSubcuentasCargadas = true;
  return filas;
}

int TCliente::CargarAutomoviles(TIBQuery& query) {
  LimpiarAutomoviles();
  query.Close();
  query.SQL().Clear();
  query.SQL().Add("SELECT *");
  query.SQL().Add("FROM AUTOMOVIL A LEFT OUTER JOIN SUBCUENTA S ON A.CLIENTE_=S.CLIENTE_ AND A.NUMERO = S.NUMERO");
  query.SQL().Add("WHERE A.CLIENTE_ = :CLIENTE_");
  query.SQL().Add("ORDER BY A.NUMERO ASC");
  query.ParamByName("CLIENTE_").SetAsInteger(Datos().Cliente);
  query.Open();
  for (; !query.Eof(); query.Next()) FAutomoviles.Agregar(std::make_unique<TAutomovil>()).LeerDeDataSet(query);
  FAutomovilesCargados = true;
  query.Close();
  return FAutomoviles.GetCount();
}

int TCliente::EliminarObservaciones(TIBSQL& sql) {
  FijarPropietario();
  return FObservaciones.Eliminar(sql);
}

int TCliente::EliminarDireccionesEnvio(TIBSQL& sql) {
  FijarPropietario();
  return FDireccionesEnvio.Eliminar(sql);
}

int TCliente::EliminarContactos(TIBSQL& sql) {
  FijarPropietario();
  return FContactos.Eliminar(sql);
}

int TCliente::EliminarAutomoviles(TIBSQL& sql) {
  sql.Close();
  sql.SQL().SetText("DELETE FROM AUTOMOVIL WHERE cliente_ = :cliente_");
  sql.ParamByName("cliente_").SetAsInteger(Datos().Cliente);
  return EjecutarSentencia(sql);
}

int TCliente::InsertarObservaciones(TIBSQL& sql) {
  FijarPropietario();
  return FObservaciones.Insertar(sql);
}

int TCliente::InsertarDireccionesEnvio(TIBSQL& sql) {
  FijarPropietario();
  return FDireccionesEnvio.Insertar(sql);
}

int TCliente::GuardarContactos(TIBSQL& sql) {
  FijarPropietario();
  return FContactos.GuardarEnSitio(sql);
}

int TCliente::GuardarSubcuentas(TIBSQL& sql) {
  FijarPropietario();
  return FSubcuentas.GuardarEnSitio(sql);
}

int TCliente::InsertarAutomoviles(TIBSQL& sql) {
  int filas = 0;
  for (const auto& a : FAutomoviles) filas += a->Insertar(sql);
  sql.Close();
  return filas;
}

void TCliente::LimpiarObservaciones() { FObservaciones.Limpiar(); }

void TCliente::LimpiarDireccionesEnvio() { FDireccionesEnvio.Limpiar(); }

void TCliente::LimpiarContactos() { FContactos.Limpiar(); }

void TCliente::LimpiarSubcuentas() {
  FSubcuentas.Limpiar();
  FSubcuentasCargadas = false;
}

void TCliente::LimpiarAutomoviles() {
  FAutomoviles.Limpiar();
  FAutomovilesCargados = false;
}

int TCliente::ActualizarSaldo(TIBSQL& sql) {
  return columnas_tercero::ActualizarImportes(sql, *this, {{"SALDO", Datos().Saldo}});
}

int TCliente::ActualizarDebeHaber(TIBSQL& sql, double debe, double haber) {
  return columnas_tercero::ActualizarImportes(sql, *this, {{"DEBE", debe}, {"HABER", haber}});
}

double TCliente::ConsultarSaldo(TIBQuery& query) {
  query.Close();
  query.SQL().SetText("SELECT SALDO, DEBE, HABER, IMPRIESGO FROM CLIENTE WHERE cliente_ = :cliente_");
  query.ParamByName("cliente_").SetAsInteger(Datos().Cliente);
  query.Open();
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
  FVendedor->Copiar(posible.GetVendedor());
  CopiarProvinciaPais(posible);
  d.FechaAlta = DateOf(RelojActual().Now());
  return *this;
}
